/*
 * Checks how songs get file names that are safe and unique within one folder. A song_file_names is
 * told how the folder compares names and may be given names already in use; it then hands out one
 * name per claim, and the order of the claims decides who gets the plain name. The last test
 * checks how that comparison is found out from a folder.
 */
#include "downloading/disk/folder_case.h"
#include "downloading/disk/song_file_names.h"
#include "tests/support/scratch_folder.h"

#include <doctest/doctest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct playlist_case {
    const char *what;
    bool case_blind;
    std::vector<std::string> songs;
    std::vector<std::string> files;
};

// Starts with a fresh song_file_names on each call, so no name is remembered from an earlier one.
std::vector<std::string> claimed(bool case_blind, const std::vector<std::string> &songs)
{
    song_file_names names(case_blind);
    std::vector<std::string> given;
    given.reserve(songs.size());
    for (const std::string &song : songs)
        given.push_back(names.claim(song));
    return given;
}

} // namespace

TEST_CASE("names in playlist order")
{
    // Uniqueness is judged on the finished file name. With 晴天, 晴天, 晴天 (2), the second song takes
    // 晴天 (2).mp3, so the third finds its own name gone and gets a number of its own: 晴天 (2)
    // (2).mp3. When 晴天 (2) comes first, the second 晴天 skips to 3. In the case-blind rows the
    // spelling of the song is kept and only the comparison ignores case.
    const std::vector<playlist_case> cases{
        {"distinct names", false, {"晴天", "七里香"}, {"晴天.mp3", "七里香.mp3"}},
        {"three of one name",
         false,
         {"Intro", "Intro", "Intro"},
         {"Intro.mp3", "Intro (2).mp3", "Intro (3).mp3"}},
        {"the same once safe",
         false,
         {"a:b", "a?b", "a_b"},
         {"a_b.mp3", "a_b (2).mp3", "a_b (3).mp3"}},
        {"a song named like a copy comes first",
         false,
         {"晴天 (2)", "晴天", "晴天"},
         {"晴天 (2).mp3", "晴天.mp3", "晴天 (3).mp3"}},
        {"a song named like a copy comes later",
         false,
         {"晴天", "晴天", "晴天 (2)"},
         {"晴天.mp3", "晴天 (2).mp3", "晴天 (2) (2).mp3"}},
        {"empty names", false, {"", ""}, {"_.mp3", "_ (2).mp3"}},
        {"case kept apart", false, {"Intro", "INTRO"}, {"Intro.mp3", "INTRO.mp3"}},
        {"case-blind file system",
         true,
         {"Intro", "INTRO", "intro (2)"},
         {"Intro.mp3", "INTRO (2).mp3", "intro (2) (2).mp3"}},
        // Dotted capital I is another letter to the file system in every locale.
        {"case-blind, the Turkish i",
         true,
         {"İstanbul", "istanbul", "ISTANBUL"},
         {"İstanbul.mp3", "istanbul.mp3", "ISTANBUL (2).mp3"}},
    };
    for (const playlist_case &c : cases) {
        SUBCASE(c.what)
        {
            CHECK(claimed(c.case_blind, c.songs) == c.files);
            // A second run of the same songs finds the same files.
            CHECK(claimed(c.case_blind, c.songs) == c.files);
        }
    }
}

TEST_CASE("many copies of one name")
{
    song_file_names names(false);
    std::string last;
    for (int i = 0; i < 5000; ++i)
        last = names.claim("Intro");
    // The first copy has no number and the second gets 2, so the number equals the count of
    // claims.
    CHECK(last == "Intro (5000).mp3");
}

TEST_CASE("names that files of other songs hold are skipped")
{
    struct taken_case {
        const char *what;
        bool case_blind;
        std::vector<std::string> taken;
        std::vector<std::string> songs;
        std::vector<std::string> files;
    };
    // Taken names are whole file names with their extension, while songs are bare names. With x
    // (2).mp3 taken, the first x gets x.mp3 and the second passes over 2 to x (3).mp3.
    const std::vector<taken_case> cases{
        {"the first name", false, {"晴天.mp3"}, {"晴天", "晴天"}, {"晴天 (2).mp3", "晴天 (3).mp3"}},
        {"an older copy", false, {"x (2).mp3"}, {"x", "x"}, {"x.mp3", "x (3).mp3"}},
        {"case-blind", true, {"INTRO.mp3"}, {"Intro"}, {"Intro (2).mp3"}},
        {"case kept apart", false, {"INTRO.mp3"}, {"Intro"}, {"Intro.mp3"}},
    };
    for (const taken_case &c : cases) {
        SUBCASE(c.what)
        {
            song_file_names names(c.case_blind);
            // Marked before the first claim, since a claim can only avoid names known by then.
            for (const std::string &file : c.taken)
                names.mark_taken(file);
            std::vector<std::string> given;
            for (const std::string &song : c.songs)
                given.push_back(names.claim(song));
            CHECK(given == c.files);
        }
    }
}

// Found out on the folder itself: Wine's and Windows' folders compare names case-blind, the
// Linux suite's case-exact. The look leaves nothing behind, and a folder that cannot be written
// in takes the system's usual way.
TEST_CASE("a folder tells how it compares names")
{
    const scratch_folder folder;
#if defined(_WIN32)
    CHECK(folder_is_case_blind(folder.path()));
#else
    CHECK_FALSE(folder_is_case_blind(folder.path()));
#endif
    // Looked at after the check above, so anything it created for the comparison must be gone
    // again.
    CHECK(std::filesystem::is_empty(folder.path()));
    // The missing subfolder cannot be tried out, so the answer has to be the constant
    // file_names_case_blind.
    CHECK(folder_is_case_blind(folder / "missing") == file_names_case_blind);
}
