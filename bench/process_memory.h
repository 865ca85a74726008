#pragma once

#include <QtGlobal>

// A field of /proc/self/status in KiB, such as "VmRSS:".
qint64 status_kib(const char *field);

// From here on VmHWM is the peak over the current resident size.
void reset_peak_memory();

// Hands back to the system what the allocator holds free, so that a run's reuse of it shows in
// its resident size.
void release_free_memory();
