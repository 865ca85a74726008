#pragma once

// doctest's run for a program whose entry is wmain (-municode): doctest takes its options as
// char strings, so the wide ones are passed on in UTF-8.

#include "downloading/disk/win32_file_error.h"

#include <doctest/doctest.h>

#include <span>
#include <string>
#include <vector>

inline int run_doctest(const wchar_t *program, std::span<wchar_t *const> options)
{
    std::vector<std::string> texts{utf8(program)};
    for (const wchar_t *option : options)
        texts.push_back(utf8(option));
    std::vector<const char *> arguments;
    for (const std::string &text : texts)
        arguments.push_back(text.c_str());
    doctest::Context context(static_cast<int>(arguments.size()), arguments.data());
    return context.run();
}
