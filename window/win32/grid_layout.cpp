/*
 * Turns the grid's texts into pixel rectangles in two steps. measure_grid() asks GDI how large the
 * texts come out in the window's font and scales the fixed lengths from 96 DPI to the given one.
 * lay_out_grid() is arithmetic alone on those measures and a client size, wholly in device pixels,
 * so it touches no window and a resize with the same texts, font and DPI could reuse the measures.
 */
#include "window/win32/grid_layout.h"

#include "window/layout.h"
#include "window/win32/last_error.h"

#include <algorithm>

namespace {

// MulDiv rounds to the nearest: 3 pixels at 120 DPI are 3.75 and become 4.
int scaled(int pixels, UINT dpi)
{
    return ::MulDiv(pixels, static_cast<int>(dpi), 96);
}

SIZE extent(HDC dc, const std::wstring &text)
{
    SIZE size{};
    if (!::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size))
        throw_last_error("GetTextExtentPoint32W");
    return size;
}

// A window's DC with a font selected, both put back when done.
class font_dc {
public:
    font_dc(HWND window_, HFONT font)
        : window(window_)
        , dc(::GetDC(window_))
    {
        // A throw here skips the destructor, which is right, as there is no DC to release yet.
        if (!dc)
            throw_last_error("GetDC");
        // The font belongs to the caller and can't be deleted while a DC has it selected, so the
        // destructor selects this one back before the release.
        previous = ::SelectObject(dc, font);
    }
    ~font_dc()
    {
        ::SelectObject(dc, previous);
        ::ReleaseDC(window, dc);
    }
    font_dc(const font_dc &) = delete;
    font_dc &operator=(const font_dc &) = delete;

    HDC get() const { return dc; }

private:
    HWND window;
    HDC dc;
    HGDIOBJ previous = nullptr;
};

// A negative width or height counts as 0: a client area narrower than column 0 gives empty cells,
// not inverted ones.
RECT cell(int left, int top, int width, int height)
{
    return {left, top, left + std::max(width, 0), top + std::max(height, 0)};
}

} // namespace

grid_measures measure_grid(HWND window, HFONT font, UINT dpi,
                           const std::array<std::wstring, 3> &labels, const std::wstring &button)
{
    const font_dc selected(window, font);
    HDC dc = selected.get();
    grid_measures measures;
    for (std::size_t row = 0; row < labels.size(); ++row)
        measures.labels[row] = extent(dc, labels[row]);
    // A push button's margins, and the least width the Linux window gives one with a text.
    measures.button_width =
        std::max<int>(extent(dc, button).cx + 2 * scaled(10, dpi), scaled(80, dpi));
    TEXTMETRICW metrics{};
    if (!::GetTextMetricsW(dc, &metrics))
        throw_last_error("GetTextMetricsW");
    // The text, its edit's sunken edge and two pixels of air above and below it.
    measures.entry_height =
        metrics.tmHeight + 2 * ::GetSystemMetricsForDpi(SM_CYEDGE, dpi) + 2 * scaled(2, dpi);
    measures.canvas_height = scaled(window_layout::canvas_height, dpi);
    // Text flush against the window's edge looks cut off.
    measures.label_indent = scaled(3, dpi);
    return measures;
}

grid_cells lay_out_grid(SIZE client, const grid_measures &measures)
{
    // With a button 80 wide and a widest label of 100 indented by 3, column 0 is 103 wide, and a
    // client area 260 wide leaves 157 to the entries.
    int label_column = measures.button_width;
    for (const SIZE &label : measures.labels)
        label_column = std::max<int>(label_column, measures.label_indent + label.cx);
    const int entry_column = client.cx - label_column;
    const int row = measures.entry_height;

    grid_cells cells{};
    for (std::size_t at = 0; at < measures.labels.size(); ++at) {
        const int top = static_cast<int>(at) * row;
        const SIZE label = measures.labels[at];
        // A label 15 high in a row of 23 starts 4 pixels below the row's top.
        cells[2 * at] = cell(measures.label_indent, top + (row - label.cy) / 2, label.cx, label.cy);
        cells[2 * at + 1] = cell(label_column, top, entry_column, row);
    }
    const int bar_top = 3 * row;
    cells[6] = cell(label_column, bar_top, entry_column, measures.canvas_height);
    cells[7] = cell(0, bar_top, label_column, measures.canvas_height);
    return cells;
}
