#include "downloading/song_list.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

// Two songs of one name are two entries; the same id twice is one song, kept where it came first.
TEST_CASE("one entry per id in insertion order")
{
    song_list_map list;
    CHECK(list.store("晴天", "1"));
    CHECK(list.store("Intro", "2"));
    CHECK(list.store("晴天", "3"));
    CHECK(!list.store("other name", "1"));

    const std::vector<song_list_map::entry> seen(list.begin(), list.end());
    const std::vector<song_list_map::entry> expected{{"晴天", "1"}, {"Intro", "2"}, {"晴天", "3"}};
    CHECK(seen == expected);
    CHECK(list.contains("3"));
    CHECK(!list.contains("4"));
}

TEST_CASE("clear forgets ids")
{
    song_list_map list;
    list.store("a", "1");
    list.clear();
    CHECK(list.empty());
    CHECK(list.store("b", "2"));
    CHECK(list.store("a", "1"));
    CHECK(list.begin()->first == "b");
    CHECK(list.size() == 2);
}
