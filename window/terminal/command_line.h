#pragma once

#include "downloading/service/typed_id.h"

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// What the program is asked on its command line, before anything is read or fetched.
struct command_line {
    // One argument for a run, or a file of them, each with the kind a bare number takes there.
    struct item {
        std::string text;
        id_kind entry = id_kind::playlist;
        bool is_list = false; // text is a file of arguments, "-" for standard input
    };
    std::vector<item> items;
    std::optional<std::string> folder; // where 网易云音乐 goes instead of the working directory
    std::optional<std::string> name_pattern;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// What is wrong with the command line, in words for its user: the program exits with 64.
class usage_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments after the program's name. Throws usage_error on an unknown option or one without
// its value. `--` ends the options.
command_line parse_command_line(const std::vector<std::string> &arguments);

// The arguments of a list: one a line, without surrounding white space, "#" comments and blank
// lines skipped, a "\r" before the line's end dropped. The list is UTF-8, its BOM skipped (Notepad
// writes one), or UTF-16 by its BOM (what PowerShell 5.1's ">" writes).
std::vector<std::string> read_argument_list(std::istream &list);

// A list's bytes as UTF-8 text, by their BOM as above.
std::string list_text(const std::string &bytes);

// The run an argument asks for; throws usage_error when it is no link or ID.
typed_id run_of(const std::string &argument, id_kind entry);

// What the program's entry is given for an argument: the entries take a bare number as a
// playlist's or a song's, so after --radio or --user the argument goes as the link of what it
// names (a link there as its own kind's); after --song or --playlist as it is. Throws
// usage_error as run_of does.
std::string entry_text(const std::string &argument, id_kind entry);
