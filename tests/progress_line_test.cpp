// The terminal's progress line: its parts, its bar, and its cut to the terminal's width.

#include "window/terminal/progress_line.h"

#include <doctest/doctest.h>

TEST_CASE("the line holds the title, the counter, the bar, the rate and the song")
{
    CHECK(progress_line({"小明 的歌单", "3/12", 0.5, "1.5 MiB/s", "晴天.mp3"}, 200) ==
          "小明 的歌单  3/12  [##########          ]  1.5 MiB/s  晴天.mp3");
    // Before any song is counted or any byte came, and a bar that has nothing.
    CHECK(progress_line({"小明 的歌单", "", 0, "", ""}, 200) ==
          "小明 的歌单  [                    ]");
    // A bar never past its end.
    CHECK(progress_line({"", "1/1", 1.5, "", ""}, 200) == "1/1  [####################]");
}

TEST_CASE("the rate in bytes, KiB and MiB a second")
{
    CHECK(rate_text(0) == "0 B/s");
    CHECK(rate_text(1023) == "1023 B/s");
    CHECK(rate_text(1024) == "1.0 KiB/s");
    CHECK(rate_text(97587) == "95.3 KiB/s");
    CHECK(rate_text(2.4 * 1024 * 1024) == "2.4 MiB/s");
    CHECK(rate_text(-5) == "0 B/s");
}

TEST_CASE("where the line does not fit, the bar goes first, then the rate, then the title")
{
    const progress_view view{"小明 的歌单", "3/12", 0.5, "1.5 MiB/s", "晴天.mp3"};
    struct fitting {
        std::size_t columns;
        std::string line;
    };
    for (const fitting &one : {
             fitting{63, "小明 的歌单  3/12  [##########          ]  1.5 MiB/s  晴天.mp3"},
             fitting{62, "小明 的歌单  3/12  1.5 MiB/s  晴天.mp3"},
             fitting{39, "小明 的歌单  3/12  1.5 MiB/s  晴天.mp3"},
             fitting{38, "小明 的歌单  3/12  晴天.mp3"},
             fitting{28, "小明 的歌单  3/12  晴天.mp3"},
             fitting{27, "3/12  晴天.mp3"},
         }) {
        CAPTURE(one.columns);
        CHECK(progress_line(view, one.columns) == one.line);
    }
    // A 40-column terminal and the wait for the music service.
    CHECK(progress_line({"小明 的歌单", "0/1", 0, "", "音乐服务请求频繁，等待 20 秒"}, 40) ==
          "0/1  音乐服务请求频繁，等待 20 秒");
}

TEST_CASE("what still does not fit is cut to the width, wide characters counting two, never in "
          "the last column")
{
    const progress_view view{"小明 的歌单", "3/12", 0.5, "", "晴天.mp3"};
    // "小明 的歌单" is 11 columns wide.
    CHECK(display_width("小明 的歌单") == 11);
    CHECK(progress_line(view, 12) == "3/12  晴天.");
    // A wide character that would reach the last column is left out whole.
    CHECK(progress_line({"", "", 0, "", "小明"}, 3) == "小");
    CHECK(progress_line(view, 8) == "3/12  ");
    CHECK(progress_line(view, 2) == "3");
    CHECK(progress_line(view, 0) == "");
    for (std::size_t columns = 1; columns < 60; ++columns)
        CHECK(display_width(progress_line(view, columns)) < columns);
}
