#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QString>

// A text shared between the application and one widget. It holds its value until a widget is
// bound; from then on reading gives what the widget shows (including what the user typed) and
// setting changes what it shows. If the widget is destroyed the last known text remains.
class bound_text {
public:
    explicit bound_text(QString initial = {});

    void bind(QLineEdit *widget);
    void bind(QAbstractButton *widget);

    QString get() const;
    void set(const QString &value);
    // What the widget shows when the pointer rests on it; empty for nothing.
    void set_tip(const QString &value);

private:
    QString text;
    QString tip;
    QPointer<QLineEdit> entry;
    QPointer<QAbstractButton> button;
};
