/*
 * Turns the program's arguments into a command_line in one pass from left to right, with no file
 * read and nothing fetched. The kind a bare number takes is a running state: --song and --playlist
 * change it, and each item keeps the value in force where it stood. Arguments and list names stay
 * plain text here; run_of later gives an argument its meaning or throws usage_error.
 */
#include "window/terminal/command_line.h"

#include "downloading/text/utf8.h"

namespace {

// "--name=x" as "--name" "x".
struct option_text {
    std::string name;
    std::optional<std::string> value;
};

option_text split_option(const std::string &argument)
{
    // Cut at the first "=", so "--name=a=b" gives "--name" and "a=b"; a short option such as
    // "-q=x" stays whole and is then unknown.
    const auto equals = argument.find('=');
    if (argument.starts_with("--") && equals != std::string::npos)
        return {argument.substr(0, equals), argument.substr(equals + 1)};
    return {argument, std::nullopt};
}

} // namespace

command_line parse_command_line(const std::vector<std::string> &arguments)
{
    command_line asked;
    id_kind entry = id_kind::playlist;
    bool options_over = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string &argument = arguments[at];
        if (options_over || argument == "-" || !argument.starts_with('-')) {
            asked.items.push_back({argument, entry, false});
            continue;
        }
        const auto [name, inline_value] = split_option(argument);
        // An inline value wins, even an empty one; otherwise the next argument is taken whatever
        // it looks like, so "--folder -q" names a folder "-q". Moving `at` here keeps the loop
        // from reading that argument again.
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

std::vector<std::string> read_argument_list(std::istream &list)
{
    std::vector<std::string> arguments;
    std::string line;
    while (std::getline(list, line)) {
        // Lines are not parsed for options: "--song" here would be an argument. A "#" counts only
        // as the first character left after trimming, so one inside a link stays.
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
