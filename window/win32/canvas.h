#pragma once

#include "downloading/disk/windows_api.h"

// Paints the canvas: white, with the bar a green rectangle from (0, 0) to (length, 26) in canvas
// pixels at 96 DPI, scaled to the DPI given and cut off at the canvas's edge.
void paint_canvas(HDC dc, const RECT &canvas, double length, UINT dpi);
