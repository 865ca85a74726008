#include "window/win32/canvas.h"

#include "window/layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF green = RGB(0, 255, 0);

// The DC's own brush, coloured: no brush to make and free.
void fill(HDC dc, const RECT &area, COLORREF colour)
{
    ::SetDCBrushColor(dc, colour);
    ::FillRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

// The bar's right edge at that DPI, in device pixels from the canvas's left.
int bar_right(double length, UINT dpi)
{
    return static_cast<int>(std::lround(std::max(length, 0.0) * dpi / 96.0));
}

} // namespace

void paint_canvas(HDC dc, const RECT &canvas, double length, UINT dpi)
{
    fill(dc, canvas, white);
    const int height = ::MulDiv(window_layout::canvas_height, static_cast<int>(dpi), 96);
    RECT bar{canvas.left, canvas.top, canvas.left + bar_right(length, dpi), canvas.top + height};
    bar.right = std::min(bar.right, canvas.right);
    bar.bottom = std::min(bar.bottom, canvas.bottom);
    if (bar.right > bar.left && bar.bottom > bar.top)
        fill(dc, bar, green);
}
