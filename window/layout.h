#pragma once

// What the window is, whatever draws it: both toolkits build it from these. Texts are UTF-8.
namespace window_layout {

inline constexpr const char *title = "Melvoran";
inline constexpr int left = 600;
inline constexpr int top = 300;
inline constexpr int width = 260;
inline constexpr int height = 100;

// The bar's full length in canvas pixels: the window's width, not the canvas's.
inline constexpr double total_length = 260;
inline constexpr int canvas_height = 26;

inline constexpr const char *playlist_label = "歌单ID:";
inline constexpr const char *song_label = "歌曲ID:";
inline constexpr const char *status_label = "正在下载:";
// The canvas's name for a screen reader.
inline constexpr const char *canvas_name = "下载进度";

// Grid cells, row and column from 0: labels and entries in rows 0 to 2, then the button beside
// the canvas.
inline constexpr int label_column = 0;
inline constexpr int entry_column = 1;
inline constexpr int playlist_row = 0;
inline constexpr int song_row = 1;
inline constexpr int status_row = 2;
inline constexpr int bar_row = 3;

} // namespace window_layout
