#pragma once

#include <cstddef>
#include <string>

// What the line a terminal shows during a run holds: the window's texts, drawn as text.
struct progress_view {
    std::string title;   // the run's: "<nickname> 的歌单", an album's, an artist's
    std::string counter; // the button's "k/n"
    double bar = 0;      // the share of the bar drawn, 0 to 1
    std::string rate;    // the bytes a second, as rate_text gives them; empty before it is known
    std::string status;  // the song in transfer, or the wait for the music service
};

// The line, "<title>  k/n  [####    ]  <rate>  <status>", no wider than `columns` display columns
// (a Chinese character takes two) and never filling the last column, where a terminal would wrap.
// Where it does not fit, the bar is left out, then the rate, then the title; then it is cut between
// characters.
std::string progress_line(const progress_view &view, std::size_t columns);

// The text's start that takes at most `room` columns, cut between characters.
std::string cut_to(const std::string &text, std::size_t room);

// Bytes a second as a terminal shows them: "512 B/s", "95.3 KiB/s", "2.4 MiB/s".
std::string rate_text(double bytes_per_second);

// How many columns a terminal gives the text: two for wide characters, none for combining marks.
std::size_t display_width(const std::string &text);
