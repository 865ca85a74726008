#pragma once

// What the loopback HTTPS servers serve, made the same way by them (Linux) and by the Windows
// test that checks what it received.

#include <cstddef>
#include <string>

// Bytes of every value, NULs and CR LF included, with no short period: a transfer that drops,
// repeats or reorders a block does not come out equal. Larger than a TLS record, so the reply
// arrives in many.
inline std::string song_bytes()
{
    std::string bytes(300'000, '\0');
    unsigned state = 1;
    for (char &byte : bytes) {
        state = state * 1103515245U + 12345U;
        byte = static_cast<char>(state >> 23);
    }
    return bytes;
}

// Text that compresses well, so that its gzip coding is far shorter than itself.
inline std::string lyrics_text()
{
    std::string text;
    for (int line = 0; line < 2000; ++line)
        text += "line " + std::to_string(line) + ": 故事的小黄花，从出生那年就飘着\n";
    return text;
}
