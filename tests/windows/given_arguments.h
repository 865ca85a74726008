#pragma once

// The name=value arguments of a Windows test program (its CA file, its servers' ports), the
// others left for doctest.

#include <map>
#include <string>
#include <string_view>
#include <vector>

inline std::map<std::string, std::string, std::less<>> &given_arguments()
{
    static std::map<std::string, std::string, std::less<>> values;
    return values;
}

inline const std::string &given(std::string_view name)
{
    return given_arguments().find(name)->second;
}

inline bool has_given(std::string_view name)
{
    return given_arguments().contains(name);
}

// Keeps the name=value arguments; the program's name and the rest are doctest's.
inline std::vector<char *> take_given(int argc, char **argv)
{
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto equals = arg.find('=');
        if (!arg.starts_with('-') && equals != std::string_view::npos)
            given_arguments()[std::string(arg.substr(0, equals))] = arg.substr(equals + 1);
        else
            rest.push_back(argv[i]);
    }
    return rest;
}
