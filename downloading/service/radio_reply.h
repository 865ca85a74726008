#pragma once

#include "downloading/tags/song_tags.h"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>

// A radio (电台) as its programs' replies and its own name it: the DJ's nickname and its name.
struct radio_heading {
    std::string name;
    std::string dj;
};

// One page of /api/dj/program/byradio: its programs, whether more follow and how many the
// radio holds. reply_field_error when it holds no array of programs.
struct radio_page {
    const boost::json::array &programs;
    bool more;
    std::optional<std::int64_t> count;
};
radio_page read_radio_page(const boost::json::value &reply);

// The radio a program belongs to: its radio / name and dj / nickname. reply_field_error when
// either is missing or empty.
radio_heading read_program_radio(const boost::json::value &program);

// The radio of /api/djradio/get: its data (or djRadio) / name and dj / nickname.
radio_heading read_radio(const boost::json::value &reply);

// A program as an entry of a run: its file's name, "<serial> - <name>" with the serial as three
// digits at least, or its place in the radio's order when it has none (its name alone when that
// is not known either); its key (program_key);
// its tag as a show's episode; its cover, else the radio's; and its main track's id, whose audio
// it is. A paid radio's program may come as a clip, and says why. reply_field_error when it
// lacks its id, its name or its main track.
struct program_entry {
    std::string name;
    std::string key;
    song_details details;
};
program_entry read_program(const boost::json::value &program, std::optional<std::int64_t> place);

// The program of /api/dj/program/detail.
const boost::json::value &program_of_detail(const boost::json::value &reply);

// "001" for 1, "1234" for 1234.
std::string episode_number(std::int64_t serial);

// The reason a paid radio's program that came short failed.
inline constexpr const char *paid_program_reason = "付费节目（只能试听）";
