#pragma once

#include <exception>

// The program's two message loops, run_message_loop() (win32_window.h) and this one, deliver
// a message the same way: a key the window takes first, as a dialog would (Return starts a
// run), any other translated and dispatched.

// Delivers the messages waiting for this thread and returns. A WM_QUIT taken is posted again,
// so that the loop around ends.
void pump_pending_messages();

// A failure in a window procedure, to be rethrown by the loop that dispatched the message: no
// exception may cross the system's frames.
void keep_for_pump(std::exception_ptr failure);
