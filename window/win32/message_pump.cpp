#include "window/win32/message_pump.h"

#include "window/win32/last_error.h"
#include "window/win32/win32_window.h"
#include "window/win32/window_state.h"

#include <utility>

namespace {

std::exception_ptr &kept_failure()
{
    thread_local std::exception_ptr failure;
    return failure;
}

void rethrow_kept()
{
    if (std::exception_ptr failure = std::exchange(kept_failure(), nullptr))
        std::rethrow_exception(failure);
}

void deliver(const MSG &message)
{
    win32_window::state *window = win32_window::state::of(message.hwnd);
    if (!window || !window->take_key(message)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    rethrow_kept();
}

} // namespace

void keep_for_pump(std::exception_ptr failure)
{
    // The first failure is the one to tell; those after it are likely its consequences.
    if (!kept_failure())
        kept_failure() = std::move(failure);
}

void pump_pending_messages()
{
    // What arrives while this pump works waits for the next one: a burst of input or a timer
    // due again must not keep the run from going on.
    const ULONGLONG until = ::GetTickCount64() + 50;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        deliver(message);
        if (::GetTickCount64() >= until)
            return;
    }
}

int run_message_loop()
{
    MSG message;
    for (;;) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == -1)
            throw_last_error("GetMessageW");
        if (!got)
            return static_cast<int>(message.wParam);
        deliver(message);
    }
}
