#pragma once

// A note over everything near the middle of the screen: a tooltip-like window the window
// manager does not manage, so it takes neither the focus nor a place in the taskbar.

#include <QLabel>
#include <QTimer>
#include <memory>

#include "platform/api/toolkit.h"

namespace keyturn::platform::qt {

class QtNote : public ui::Note {
public:
    QtNote();

    void showText(const std::string& text, int milliseconds) override;
    bool isVisible() const override { return label_->isVisible(); }

    QWidget* widget() const { return label_.get(); }

private:
    void placeOnScreen();

    std::unique_ptr<QLabel> label_;
    QTimer hideTimer_;
};

}  // namespace keyturn::platform::qt
