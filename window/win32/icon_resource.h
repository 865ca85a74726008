#pragma once

// The program's icon in its resources (packaging/windows/melvoran.rc), read by the window's
// class. A macro, as the resource compiler reads it too.
#define MELVORAN_ICON 1
