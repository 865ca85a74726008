#include "downloading/bound_text.h"

#include <utility>

bound_text::bound_text(std::string initial)
    : text(std::move(initial))
{
}

void bound_text::bind(text_widget *widget_)
{
    widget = widget_;
    widget->set_text(text);
    widget->set_tip(tip);
}

std::string bound_text::get() const
{
    if (widget)
        if (auto shown = widget->text())
            return *shown;
    return text;
}

void bound_text::set(const std::string &value)
{
    text = value;
    if (widget)
        widget->set_text(value);
}

void bound_text::set_tip(const std::string &value)
{
    tip = value;
    if (widget)
        widget->set_tip(value);
}
