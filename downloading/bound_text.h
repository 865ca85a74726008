#pragma once

#include "downloading/text_widget.h"

#include <string>

// A text shared between the application and one widget, in UTF-8. It holds its value until a
// widget is bound; from then on reading gives what the widget shows (including what the user
// typed) and setting changes what it shows. Once the widget is gone the last known text remains.
class bound_text {
public:
    explicit bound_text(std::string initial = {});

    // The widget takes the text and tip held so far. It must outlive its binding.
    void bind(text_widget *widget);

    std::string get() const;
    void set(const std::string &value);
    void set_tip(const std::string &value);

private:
    std::string text;
    std::string tip;
    text_widget *widget = nullptr;
};
