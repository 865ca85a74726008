#pragma once

// How doctest shows the values the engine's tests compare, so that a failed check says what
// was read.

#include <doctest/doctest.h>

#include <optional>
#include <string>
#include <vector>

namespace doctest {

template <typename value> struct StringMaker<std::optional<value>> {
    static String convert(const std::optional<value> &optional)
    {
        return optional ? toString(*optional) : String("nullopt");
    }
};

template <typename item> struct StringMaker<std::vector<item>> {
    static String convert(const std::vector<item> &items)
    {
        String text = "{";
        for (std::size_t i = 0; i < items.size(); ++i)
            text += (i ? ", " : "") + toString(items[i]);
        return text + "}";
    }
};

} // namespace doctest
