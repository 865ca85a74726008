/*
 * Builds the controls' font from the system's message font and replaces only its face name, and
 * that only when an enumeration finds the wanted family installed.
 */
#include "window/win32/ui_font.h"

#include "window/win32/last_error.h"

#include <cwchar>

namespace {

constexpr const wchar_t *chinese_face = L"Microsoft YaHei UI";

// Called only for fonts that match the request, so the call itself is the answer; found carries
// the address of has_family()'s flag.
int CALLBACK note_family(const LOGFONTW *, const TEXTMETRICW *, DWORD, LPARAM found)
{
    *reinterpret_cast<bool *>(found) = true;
    return 0; // one is enough
}

bool has_family(const wchar_t *face)
{
    LOGFONTW wanted{};
    // Matches fonts of every character set, so the name alone decides.
    wanted.lfCharSet = DEFAULT_CHARSET;
    // The struct is zeroed and the last place left alone, so the name stays terminated even when
    // cut.
    std::wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    HDC screen = ::GetDC(nullptr);
    if (!screen)
        throw_last_error("GetDC");
    ::EnumFontFamiliesExW(screen, &wanted, note_family, reinterpret_cast<LPARAM>(&found), 0);
    ::ReleaseDC(nullptr, screen);
    return found;
}

} // namespace

owned_font ui_font(UINT dpi)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // The metrics come back already scaled to dpi, so the font's height needs no scaling of its
    // own.
    if (!::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        throw_last_error("SystemParametersInfoForDpi");
    LOGFONTW font = metrics.lfMessageFont;
    if (has_family(chinese_face))
        std::wcsncpy(font.lfFaceName, chinese_face, LF_FACESIZE - 1);
    owned_font made(::CreateFontIndirectW(&font));
    if (!made)
        throw_last_error("CreateFontIndirectW");
    return made;
}
