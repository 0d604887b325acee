#include "platform/linux/qt/qt_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "platform/linux/qt/qt_conversions.h"
#include "platform/linux/qt/qt_view.h"
#include "platform/linux/qt/x11_window_hints.h"

namespace keyturn::platform::qt {

// The top-level widget: reports resizing and closing, closes on Escape, presses its default
// button on Return, and lets the window be dragged by its background when asked to.
class WindowWidget : public QWidget {
public:
    std::function<void()> resized;
    std::function<void()> closed;
    bool movableByBackground = false;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (resized) {
            resized();
        }
    }
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (closed) {
            closed();
        }
    }
    // Keys that no control takes end up here.
    void keyPressEvent(QKeyEvent* event) override {
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QPushButton* button = defaultButton();
        if (plain && button && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            button->click();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    // Presses that no control takes end up here.
    void mousePressEvent(QMouseEvent* event) override {
        if (movableByBackground && event->button() == Qt::LeftButton && windowHandle()) {
            windowHandle()->startSystemMove();
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    QPushButton* defaultButton() const {
        for (auto* button : findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                return button;
            }
        }
        return nullptr;
    }
};

namespace {

Qt::WindowFlags windowFlags(unsigned styleMask, bool toolWindow) {
    Qt::WindowFlags flags = (toolWindow ? Qt::Tool : Qt::Window) | Qt::CustomizeWindowHint;
    flags.setFlag(Qt::WindowTitleHint, styleMask & ui::kWindowStyleTitled);
    flags.setFlag(Qt::WindowCloseButtonHint, styleMask & ui::kWindowStyleClosable);
    flags.setFlag(Qt::WindowMinimizeButtonHint, styleMask & ui::kWindowStyleMiniaturizable);
    flags.setFlag(Qt::WindowMaximizeButtonHint, styleMask & ui::kWindowStyleResizable);
    return flags;
}

QSize pixelSize(ui::Size size) {
    return QSize(static_cast<int>(std::lround(size.width)),
                 static_cast<int>(std::lround(size.height)));
}

ui::Rect wholeArea(ui::Size size) {
    return {0, 0, size.width, size.height};
}

}  // namespace

QtWindow::QtWindow(ui::Rect contentRect, unsigned styleMask, bool toolWindow,
                   std::shared_ptr<WindowOrder> order,
                   std::shared_ptr<KeyEquivalents> keyEquivalents)
    : widget_(std::make_unique<WindowWidget>()),
      order_(std::move(order)),
      keyEquivalents_(std::move(keyEquivalents)),
      styleMask_(styleMask) {
    widget_->resized = [this] { contentResized(); };
    widget_->closed = [this] { closed(); };
    widget_->setWindowFlags(windowFlags(styleMask, toolWindow));
    widget_->move(static_cast<int>(contentRect.x), static_cast<int>(contentRect.y));
    resizeClientArea({contentRect.width, contentRect.height});
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, widget_.get(),
                     [this](Qt::ApplicationState state) {
                         if (hidesOnDeactivate_ && state != Qt::ApplicationActive) {
                             widget_->hide();
                         }
                     });
}

// The widget goes first, while everything its hooks reach is still there.
QtWindow::~QtWindow() {
    releaseContent();
    widget_.reset();
}

QWidget* QtWindow::widget() const {
    return widget_.get();
}

void QtWindow::setTitle(const std::string& title) {
    widget_->setWindowTitle(toQString(title));
}

// Closing only hides the window; whoever holds it decides when it goes.
void QtWindow::setReleasedWhenClosed(bool) {}

void QtWindow::center() {
    const QScreen* screen = widget_->screen();
    if (!screen) {
        return;
    }
    QRect placed = widget_->geometry();
    placed.moveCenter(screen->availableGeometry().center());
    widget_->move(placed.topLeft());
}

ui::Rect QtWindow::contentRect() {
    const QRect area = widget_->geometry();
    return {double(area.x()), double(area.y()), double(area.width()), double(area.height())};
}

void QtWindow::setContentView(std::shared_ptr<ui::View> view) {
    releaseContent();
    content_ = std::move(view);
    auto* node = nodeOf(content_.get());
    if (!node) {
        return;
    }
    node->widget()->setParent(widget_.get());
    node->place(wholeArea({double(widget_->width()), double(widget_->height())}));
    node->widget()->show();
    // The window grows when its content needs more room than it has.
    node->setSizeChangeHandler([this](ui::Size size) { resizeClientArea(size); });
    node->setNeedsLayout();
}

void QtWindow::releaseContent() {
    if (auto* node = nodeOf(content_.get())) {
        node->setSizeChangeHandler({});
        node->widget()->setParent(nullptr);
    }
    content_.reset();
}

void QtWindow::setContentSize(ui::Size size) {
    resizeClientArea(size);
    if (auto* node = nodeOf(content_.get())) {
        node->place(wholeArea(size));
        node->layoutTree(RootSizing::preferred);
    }
}

void QtWindow::resizeClientArea(ui::Size size) {
    const QSize pixels = pixelSize(size);
    if (styleMask_ & ui::kWindowStyleResizable) {
        widget_->resize(pixels);
    } else {
        widget_->setFixedSize(pixels);
    }
}

// The user (or the window manager) has the last word on the size: the content fills it.
void QtWindow::contentResized() {
    if (auto* node = nodeOf(content_.get())) {
        node->place(wholeArea({double(widget_->width()), double(widget_->height())}));
        node->layoutTree(RootSizing::exact);
    }
}

void QtWindow::makeKeyAndOrderFront() {
    if (auto* node = nodeOf(content_.get())) {
        node->layoutTree(RootSizing::preferred);
        // The smallest size the controls allow: the user cannot squeeze them. Solved at the
        // window's own width, since wrapping text laid out at no width at all would ask for a
        // height of hundreds of lines.
        if (styleMask_ & ui::kWindowStyleResizable) {
            const ui::Size atCurrentWidth{double(widget_->width()), 0};
            widget_->setMinimumSize(
                pixelSize(node->solvedSize(RootSizing::preferred, atCurrentWidth)));
        }
    }
    for (const auto& action : keyEquivalents_->actions) {
        if (action) {
            widget_->addAction(action);
        }
    }
    if (!widget_->isVisible() && (collectionBehavior_ & ui::kCollectionCanJoinAllSpaces)) {
        // Withdrawn windows lose their desktop: asked for again at every showing.
        showOnAllDesktops(*widget_);
    }
    // A window the window manager minimised comes back.
    widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
    widget_->show();
    widget_->raise();
    widget_->activateWindow();
    order_->front = widget_.get();
    keepAlive_ = shared_from_this();
}

bool QtWindow::isVisible() const {
    return widget_->isVisible();
}

void QtWindow::close() {
    widget_->close();
}

void QtWindow::closed() {
    if (closedHandler_) {
        closedHandler_();
    }
    if (keepAlive_.use_count() > 1) {
        keepAlive_.reset();
    } else if (keepAlive_) {
        // The last reference: let go once the close event is over, not inside it.
        QMetaObject::invokeMethod(
            qGuiApp, [window = std::move(keepAlive_)] {}, Qt::QueuedConnection);
    }
}

void QtWindow::setLevel(int level) {
    const bool shown = widget_->isVisible();
    // Changing flags hides a window; show it again where it was.
    widget_->setWindowFlag(Qt::WindowStaysOnTopHint, level > 0);
    if (shown) {
        widget_->show();
    }
}

// Every desktop is asked of the window manager when the window is shown; sitting beside
// full-screen windows has no counterpart there and is kept for the callers only.
void QtWindow::setCollectionBehavior(unsigned behavior) {
    collectionBehavior_ = behavior;
}

void QtWindow::setMovableByWindowBackground(bool movable) {
    widget_->movableByBackground = movable;
}

bool QtWindow::isMovableByWindowBackground() const {
    return widget_->movableByBackground;
}

}  // namespace keyturn::platform::qt
