#include "platform/linux/qt/qt_window.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "platform/linux/qt/qt_conversions.h"
#include "platform/linux/qt/qt_view.h"

namespace keyturn::platform::qt {

// The top-level widget: reports resizing and closing, and lets the window be dragged by its
// background when asked to.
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
    // Presses that no control takes end up here.
    void mousePressEvent(QMouseEvent* event) override {
        if (movableByBackground && event->button() == Qt::LeftButton && windowHandle()) {
            windowHandle()->startSystemMove();
            return;
        }
        QWidget::mousePressEvent(event);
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
                   std::shared_ptr<WindowOrder> order)
    : widget_(std::make_unique<WindowWidget>()), order_(std::move(order)), styleMask_(styleMask) {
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

// Window managers offer no standard way to follow the user to every desktop or to sit beside
// full-screen windows that Qt exposes, so the behaviour is kept for the callers only.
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
