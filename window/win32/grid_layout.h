#pragma once

#include "downloading/disk/windows_api.h"

#include <array>
#include <string>

// The window's grid, as the Linux window's: column 0 as wide as its widest widget (the labels
// and the button), column 1 the rest; rows 0 to 2 as high as an entry, row 3 the canvas's
// height. Entries, the canvas and the button fill their cells; a label keeps its text's size,
// a little in from the left of its cell and centred in its height. No padding between cells.
struct grid_measures {
    std::array<SIZE, 3> labels{}; // their texts' extents, rows 0 to 2
    int button_width = 0;         // what its text needs
    int entry_height = 0;
    int canvas_height = 0;
    int label_indent = 0; // of a label's text from the window's edge
};

// The children's rectangles in the client area, in their order of creation: label and entry
// of rows 0 to 2, then the canvas and the button.
using grid_cells = std::array<RECT, 8>;

// What the texts need in that font on the window, at that DPI.
grid_measures measure_grid(HWND window, HFONT font, UINT dpi,
                           const std::array<std::wstring, 3> &labels, const std::wstring &button);

grid_cells lay_out_grid(SIZE client, const grid_measures &measures);
