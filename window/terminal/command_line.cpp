/*
 * Turns the raw arguments into a command_line in one pass and turns list files into further
 * arguments of the same sort. Nothing is opened or fetched here: a list stays a name in items
 * until the caller opens it and hands the stream to read_argument_list, which decodes it through
 * list_text. run_of and entry_text then read the single texts, and what the user got wrong leaves
 * as usage_error.
 */
#include "window/terminal/command_line.h"

#include "downloading/text/utf16.h"
#include "downloading/text/utf8.h"

#include <iterator>
#include <sstream>

namespace {

// "--name=x" as "--name" "x".
struct option_text {
    std::string name;
    // Empty optional when there was no "=", while "--name=" gives a present, empty string.
    std::optional<std::string> value;
};

option_text split_option(const std::string &argument)
{
    // The first "=" splits, so a value may hold more of them: "--name={id}=x" gives "--name" and
    // "{id}=x". Short options are not split, so "-q=1" stays whole and ends as an unknown option.
    const auto equals = argument.find('=');
    if (argument.starts_with("--") && equals != std::string::npos)
        return {argument.substr(0, equals), argument.substr(equals + 1)};
    return {argument, std::nullopt};
}

} // namespace

command_line parse_command_line(const std::vector<std::string> &arguments)
{
    command_line asked;
    // The kind holds from its option onward and is copied into the items that follow: "1 --song 2
    // --playlist 3" asks for playlist 1, song 2 and playlist 3.
    id_kind entry = id_kind::playlist;
    bool options_over = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string &argument = arguments[at];
        if (options_over || argument == "-" || !argument.starts_with('-')) {
            asked.items.push_back({argument, entry, false});
            continue;
        }
        const auto [name, inline_value] = split_option(argument);
        // Called at most once for an option, since without an inline value it moves `at` on, which
        // keeps the loop from reading the value again as an argument. The next argument is taken
        // even when it starts with "-", which "--list -" needs.
        const auto value = [&, name = name, inline_value = inline_value] {
            if (inline_value)
                return *inline_value;
            if (at + 1 == arguments.size())
                throw usage_error("option " + name + " needs a value");
            return arguments[++at];
        };
        const auto no_value = [&, name = name, inline_value = inline_value] {
            if (inline_value)
                throw usage_error("option " + name + " takes no value");
        };
        if (name == "--") {
            options_over = true;
        } else if (name == "--song") {
            no_value();
            entry = id_kind::song;
        } else if (name == "--playlist") {
            no_value();
            entry = id_kind::playlist;
        } else if (name == "--radio") {
            no_value();
            entry = id_kind::radio;
        } else if (name == "--user") {
            no_value();
            entry = id_kind::user;
        } else if (name == "--folder") {
            asked.folder = value();
        } else if (name == "--list") {
            asked.items.push_back({value(), entry, true});
        } else if (name == "--name") {
            asked.name_pattern = value();
        } else if (name == "--quiet" || name == "-q") {
            no_value();
            asked.quiet = true;
        } else if (name == "--help" || name == "-h") {
            no_value();
            asked.help = true;
        } else if (name == "--version") {
            no_value();
            asked.version = true;
        } else {
            throw usage_error("unknown option " + name);
        }
    }
    return asked;
}

std::string list_text(const std::string &bytes)
{
    constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";
    if (bytes.starts_with(utf8_bom))
        return bytes.substr(utf8_bom.size());
    const bool little_end = bytes.starts_with("\xFF\xFE");
    if (!little_end && !bytes.starts_with("\xFE\xFF"))
        return bytes;
    std::u16string units;
    // Starts past the two BOM bytes and takes whole pairs; an odd last byte is left out. FF FE 41
    // 00 and FE FF 00 41 both give the unit 0x0041, "A".
    for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
        const auto low = static_cast<unsigned char>(bytes[little_end ? at : at + 1]);
        const auto high = static_cast<unsigned char>(bytes[little_end ? at + 1 : at]);
        units.push_back(static_cast<char16_t>(high << 8 | low));
    }
    return utf8_of_utf16(units);
}

std::vector<std::string> read_argument_list(std::istream &list)
{
    // The whole stream is read before it is split, because the BOM decides the encoding and a
    // UTF-16 line end is two bytes wide.
    std::istringstream text(list_text(
        std::string(std::istreambuf_iterator<char>(list), std::istreambuf_iterator<char>())));
    std::vector<std::string> arguments;
    std::string line;
    while (std::getline(text, line)) {
        // Trimmed before the "#" test, so an indented comment is skipped too. A "#" further in
        // stays, as links such as /#/program?id=N need it.
        std::string argument = trimmed(line);
        if (!argument.empty() && !argument.starts_with('#'))
            arguments.push_back(std::move(argument));
    }
    return arguments;
}

typed_id run_of(const std::string &argument, id_kind entry)
{
    if (auto typed = read_typed_id(argument, entry))
        return *typed;
    throw usage_error("not a link or ID: " + argument);
}

std::string entry_text(const std::string &argument, id_kind entry)
{
    // These two kinds go back unread, so a caller that wants them checked calls run_of first, as
    // runs_asked does.
    if (entry == id_kind::playlist || entry == id_kind::song)
        return argument;
    return link_of(run_of(argument, entry));
}
