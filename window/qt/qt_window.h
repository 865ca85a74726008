#pragma once

#include "downloading/main_window.h"
#include "window/qt/qt_text_widget.h"

#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QWidget>

#include <memory>
#include <vector>

// The program's window on Linux: Qt widgets in a grid, the bar a rectangle on a graphics view.
class qt_window : public QWidget, public main_window {
public:
    qt_window() = default;

    void lay_out(couldmusic &program) override;
    void draw_bar(double length) override;
    void handle_pending_events() override;
    bool is_shown() const override;

    QGraphicsView *canvas = nullptr;
    QGraphicsRectItem *processbar = nullptr;

private:
    std::vector<std::unique_ptr<text_widget>> texts;
};
