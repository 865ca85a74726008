/*
 * Checks the text that lists a run's failures: one line per failure up to twenty, then a single
 * "…" for the rest.
 */
#include "downloading/run_in_hand/song_failure.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

namespace {

struct tip_case {
    const char *what;
    int failed;
    std::size_t lines;
    bool more; // ends in "…"
};

// Empty text gives no lines, not one empty line, which the row without failures relies on. A
// trailing newline would show up as an extra empty line.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        // On the last line end is npos; the huge length is cut off at the end of the text.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

} // namespace

TEST_CASE("tooltip lists the first twenty")
{
    // Both 21 and 1000 failures give 21 lines: twenty failures and the "…".
    const std::vector<tip_case> cases{
        {"none", 0, 0, false},        {"one", 1, 1, false},           {"twenty", 20, 20, false},
        {"twenty-one", 21, 21, true}, {"a thousand", 1000, 21, true},
    };
    for (const tip_case &c : cases) {
        SUBCASE(c.what)
        {
            std::vector<song_failure> failures;
            for (int i = 1; i <= c.failed; ++i)
                failures.push_back({"歌" + std::to_string(i) + ".mp3", "原因" + std::to_string(i)});
            const std::vector<std::string> shown = lines_of(failure_tip(failures));

            REQUIRE(shown.size() == c.lines);
            if (c.failed > 0)
                CHECK(shown.front() == "歌1.mp3：原因1");
            if (c.failed >= 20)
                CHECK(shown[19] == "歌20.mp3：原因20");
            // Compared both ways, so a "…" after exactly twenty failures fails too.
            CHECK((!shown.empty() && shown.back() == "…") == c.more);
        }
    }
}
