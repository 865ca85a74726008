/*
 * Adapts a Qt widget to the application's text_widget, converting the text on each call. It does
 * not own the widget: once Qt has deleted it, text() gives nullopt and the setters do nothing.
 */
#pragma once

#include "downloading/text_widget.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>

// An entry or a button as the application's text widget: UTF-8 on one side, QString on Qt's.
template <typename widget_type> class qt_text_widget : public text_widget {
public:
    explicit qt_text_widget(widget_type *widget)
        : widget(widget)
    {
    }

    std::optional<std::string> text() const override
    {
        if (!widget)
            return std::nullopt;
        return widget->text().toStdString();
    }
    void set_text(const std::string &value) override
    {
        if (widget)
            widget->setText(QString::fromStdString(value));
    }
    void set_tip(const std::string &value) override
    {
        if (widget)
            widget->setToolTip(QString::fromStdString(value));
    }

private:
    // QPointer turns null by itself when the widget is destroyed, which the checks above rely on.
    QPointer<widget_type> widget;
};

using qt_entry_text = qt_text_widget<QLineEdit>;
using qt_button_text = qt_text_widget<QAbstractButton>;
