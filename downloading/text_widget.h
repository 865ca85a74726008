#pragma once

#include <optional>
#include <string>

// A widget whose text a bound_text shares: an entry or the button. Texts are UTF-8.
class text_widget {
public:
    virtual ~text_widget() = default;

    // What it shows, including what the user typed; none once the widget is gone.
    virtual std::optional<std::string> text() const = 0;
    virtual void set_text(const std::string &value) = 0;
    // What it shows when the pointer rests on it; empty for nothing.
    virtual void set_tip(const std::string &value) = 0;
};
