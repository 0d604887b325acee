#pragma once

// Whether a tray host is there to show a status item, and word when one appears: an owner of
// the X11 tray manager selection (it announces itself to the root window) or the
// StatusNotifierWatcher on the session bus. Nothing is polled.

#include <functional>
#include <memory>

class QDBusServiceWatcher;

namespace keyturn::platform::qt {

class TrayHostWatch {
public:
    // appeared runs on the main thread whenever a host announces itself.
    explicit TrayHostWatch(std::function<void()> appeared);
    ~TrayHostWatch();
    TrayHostWatch(const TrayHostWatch&) = delete;
    TrayHostWatch& operator=(const TrayHostWatch&) = delete;

    bool isHostPresent() const;

private:
    class X11Announcements;

    std::function<void()> appeared_;
    // On Qt's own X connection, which already hears the root window's client messages.
    std::unique_ptr<X11Announcements> x11_;
    std::unique_ptr<QDBusServiceWatcher> bus_;
};

}  // namespace keyturn::platform::qt
