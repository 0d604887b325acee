#pragma once

#include <memory>

namespace keyturn::platform {

// The real platform of this process, installed as the backend while it lives: the Qt
// application first (the event loop everything else is served by), then files, settings,
// login items, the input sources (the chain of providers), the X tap, the evdev monitor and
// the Qt toolkit. On a platform without X (Qt's offscreen one, or Wayland without Xwayland)
// there is no tap, but the rest works.
class LinuxBackend {
public:
    // argc must outlive the backend (Qt keeps a reference to it).
    LinuxBackend(int& argc, char** argv);
    ~LinuxBackend();
    LinuxBackend(const LinuxBackend&) = delete;
    LinuxBackend& operator=(const LinuxBackend&) = delete;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace keyturn::platform
