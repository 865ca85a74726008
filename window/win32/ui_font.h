#pragma once

#include "downloading/disk/windows_api.h"
#include "window/win32/gdi_object.h"

// The font of the window's controls at that DPI: the system's message font, in its size, with
// the face "Microsoft YaHei UI" where the system has it, as the texts are Chinese.
owned_font ui_font(UINT dpi);
