#pragma once

// What the test sees of the X screen and does with the pointer: windows by name, the pixels
// shown in a part of the screen, clicks through XTest.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/linux/x11/x_display.h"

namespace keyturn::testing {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A shown window: the class of its program, where it is on the screen, and whether it lies
// inside the panel of a tray host.
struct ShownWindow {
    std::string className;
    ScreenRect rect;
    bool inTray = false;
    bool overrideRedirect = false;
};

// Shares of the pixels of a part of the screen.
struct PixelShares {
    double blue = 0;   // clearly blue: the icon's face
    double white = 0;  // near white: the icon's arrow
};

class TestScreen {
public:
    TestScreen();
    bool connected() const { return display_ != nullptr; }

    // Whether a tray host has claimed the tray of screen 0.
    bool hasTrayHost();
    // The first shown window, depth first from the root, that matches.
    std::optional<ShownWindow> findWindow(const std::function<bool(const ShownWindow&)>& match);
    // Looks again and again until a matching window is shown, at most for limit.
    std::optional<ShownWindow> waitForWindow(const std::function<bool(const ShownWindow&)>& match,
                                             std::chrono::milliseconds limit);
    PixelShares pixelShares(const ScreenRect& rect);
    void click(int x, int y);

private:
    std::optional<ShownWindow> search(unsigned long window, int depth, bool inTray,
                                      const std::function<bool(const ShownWindow&)>& match);

    platform::x11::DisplayPtr display_;
};

}  // namespace keyturn::testing
