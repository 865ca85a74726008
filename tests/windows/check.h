#pragma once

// A minimal check for the Windows test programs, which run without Qt: a failed check is
// reported with its place and the program goes on; main returns failures() as its status.

#include "downloading/disk/win32_file_error.h"

#include <array>
#include <cstdio>
#include <exception>
#include <string>

inline int &failure_count()
{
    static int count = 0;
    return count;
}

inline void check_failed(const char *condition, const std::string &context, const char *file,
                         int line)
{
    std::fprintf(stderr, "%s:%d: FAIL: %s%s%s\n", file, line, condition,
                 context.empty() ? "" : " -- ", context.c_str());
    ++failure_count();
}

// Runs one group of checks; an exception out of it is a failure, and the next group still runs.
template <typename Checks> void run(const char *name, Checks checks)
{
    try {
        checks();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "FAIL: %s: unexpected exception: %s\n", name, error.what());
        ++failure_count();
    }
}

inline int failures()
{
    if (failure_count() == 0)
        std::printf("all checks passed\n");
    else
        std::fprintf(stderr, "%d checks failed\n", failure_count());
    return failure_count() == 0 ? 0 : 1;
}

// For names in messages: UTF-8, with controls and unpaired surrogates as \uXXXX.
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

#define CHECK(condition) CHECK_IN(condition, std::string())
#define CHECK_IN(condition, context)                                                               \
    ((condition) ? void() : check_failed(#condition, (context), __FILE__, __LINE__))
