#pragma once

// UTF-16 text as doctest shows it in a check's values, CAPTURE and INFO: UTF-8, with controls
// and unpaired surrogates as \uXXXX, so that a name's every unit can be read in the report.

#include "downloading/disk/win32_file_error.h"

#include <doctest/doctest.h>

#include <array>
#include <cstdio>
#include <string>

inline std::string shown(const std::wstring &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        const bool pair = c >= 0xd800 && c <= 0xdbff && i + 1 < text.size() &&
                          text[i + 1] >= 0xdc00 && text[i + 1] <= 0xdfff;
        if (pair) {
            out += utf8(text.substr(i, 2));
            ++i;
        } else if (c < 0x20 || c == 0x7f || (c >= 0xd800 && c <= 0xdfff)) {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\u%04x", static_cast<unsigned>(c));
            out += escaped.data();
        } else {
            out += utf8(std::wstring(1, c));
        }
    }
    return out;
}

// doctest has no way of its own to show a std::wstring: it would print "{?}".
template <> struct doctest::StringMaker<std::wstring> {
    static doctest::String convert(const std::wstring &text)
    {
        return ("\"" + shown(text) + "\"").c_str();
    }
};
