#include "downloading/bound_text.h"

#include <utility>

bound_text::bound_text(QString initial)
    : text(std::move(initial))
{
}

void bound_text::bind(QLineEdit *widget)
{
    entry = widget;
    button = nullptr;
    widget->setText(text);
    widget->setToolTip(tip);
}

void bound_text::bind(QAbstractButton *widget)
{
    button = widget;
    entry = nullptr;
    widget->setText(text);
    widget->setToolTip(tip);
}

QString bound_text::get() const
{
    if (entry)
        return entry->text();
    if (button)
        return button->text();
    return text;
}

void bound_text::set(const QString &value)
{
    text = value;
    if (entry)
        entry->setText(value);
    else if (button)
        button->setText(value);
}

void bound_text::set_tip(const QString &value)
{
    tip = value;
    if (entry)
        entry->setToolTip(value);
    else if (button)
        button->setToolTip(value);
}
