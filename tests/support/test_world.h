#pragma once

#include "app_under_test.h"
#include "fake_service.h"

// A scratch working directory, the two fake services and the window wired to them.
struct test_world {
    explicit test_world(bool show_window = true)
        : app(test_services(music, resolver), show_window)
    {
    }

    scratch_directory here;
    fake_service music;
    fake_service resolver;
    app_under_test app;
};
