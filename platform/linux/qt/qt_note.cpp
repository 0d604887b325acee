#include "platform/linux/qt/qt_note.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace keyturn::platform::qt {

namespace {

// Large enough to read at a glance, as a name and not as a sentence.
constexpr double kFontScale = 1.6;
constexpr int kMargin = 14;

}  // namespace

QtNote::QtNote() : label_(std::make_unique<QLabel>()) {
    // A tooltip window is override-redirect on X11: no window manager frame, focus or stacking
    // of its own; the other hints say the same to platforms that look at them instead.
    label_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    label_->setAttribute(Qt::WA_ShowWithoutActivating);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setFocusPolicy(Qt::NoFocus);
    // A source's name is shown as it is, never read as markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignCenter);
    label_->setMargin(kMargin);
    label_->setForegroundRole(QPalette::ToolTipText);
    label_->setBackgroundRole(QPalette::ToolTipBase);
    label_->setAutoFillBackground(true);
    QFont font = label_->font();
    font.setPointSizeF(font.pointSizeF() * kFontScale);
    label_->setFont(font);
    hideTimer_.setSingleShot(true);
    QObject::connect(&hideTimer_, &QTimer::timeout, label_.get(), &QWidget::hide);
}

void QtNote::showText(const std::string& text, int milliseconds) {
    label_->setText(QString::fromStdString(text));
    label_->adjustSize();
    placeOnScreen();
    label_->show();
    label_->raise();
    hideTimer_.start(milliseconds);
}

// The middle of the screen the pointer is on, or of the first screen.
void QtNote::placeOnScreen() {
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    QRect frame = label_->rect();
    frame.moveCenter(screen->geometry().center());
    label_->move(frame.topLeft());
}

}  // namespace keyturn::platform::qt
