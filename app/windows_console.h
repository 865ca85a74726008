#pragma once

// A Windows GUI program has no console, so its stderr lines go nowhere. Started from one, the
// program attaches to it and its stderr and stdout lines show there; a stream redirected to a
// file or pipe is kept. Does nothing when there is no console to attach to.
void attach_parent_console();
