#pragma once

#include "downloading/disk/windows_api.h"

#include <memory>
#include <type_traits>

// A GDI object of the window's own, a font, deleted with its owner.
struct gdi_object_deleter {
    void operator()(HGDIOBJ object) const { ::DeleteObject(object); }
};
template <typename Handle>
using gdi_object = std::unique_ptr<std::remove_pointer_t<Handle>, gdi_object_deleter>;

using owned_font = gdi_object<HFONT>;
