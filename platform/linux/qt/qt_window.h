#pragma once

// Top-level windows: a widget whose client area is the content view.

#include <QAction>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/toolkit.h"

namespace keyturn::platform::qt {

// The window of the application last brought to the front.
struct WindowOrder {
    QPointer<QWidget> front;
};

// The menu items that have a key equivalent: their keys work in every window of the application.
struct KeyEquivalents {
    std::vector<QPointer<QAction>> actions;
};

class WindowWidget;

class QtWindow : public ui::Window, public std::enable_shared_from_this<QtWindow> {
public:
    // A tool window has no taskbar entry of its own.
    QtWindow(ui::Rect contentRect, unsigned styleMask, bool toolWindow,
             std::shared_ptr<WindowOrder> order, std::shared_ptr<KeyEquivalents> keyEquivalents);
    ~QtWindow() override;
    QtWindow(const QtWindow&) = delete;
    QtWindow& operator=(const QtWindow&) = delete;

    void setTitle(const std::string& title) override;
    void setReleasedWhenClosed(bool released) override;
    void center() override;
    ui::Rect contentRect() override;
    void setContentView(std::shared_ptr<ui::View> view) override;
    void setContentSize(ui::Size size) override;
    void makeKeyAndOrderFront() override;
    bool isVisible() const override;
    void close() override;
    void setClosedHandler(std::function<void()> handler) override {
        closedHandler_ = std::move(handler);
    }
    void setLevel(int level) override;
    void setCollectionBehavior(unsigned behavior) override;
    void setHidesOnDeactivate(bool hides) override { hidesOnDeactivate_ = hides; }
    void setMovableByWindowBackground(bool movable) override;

    QWidget* widget() const;
    const std::shared_ptr<ui::View>& contentView() const { return content_; }
    unsigned collectionBehavior() const { return collectionBehavior_; }
    bool hidesOnDeactivate() const { return hidesOnDeactivate_; }
    bool isMovableByWindowBackground() const;

private:
    void resizeClientArea(ui::Size size);
    void contentResized();
    void closed();
    void releaseContent();

    std::unique_ptr<WindowWidget> widget_;
    std::shared_ptr<WindowOrder> order_;
    std::shared_ptr<KeyEquivalents> keyEquivalents_;
    std::shared_ptr<ui::View> content_;
    // A shown window lives until it is closed, even when its owner has let go of it.
    std::shared_ptr<QtWindow> keepAlive_;
    std::function<void()> closedHandler_;
    unsigned styleMask_;
    unsigned collectionBehavior_ = 0;
    bool hidesOnDeactivate_ = false;
};

}  // namespace keyturn::platform::qt
