#include "test_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <thread>

namespace keyturn::testing {

namespace {

// WM_CLASS: the instance and class names (the title can be empty, as on a tray icon).
std::pair<std::string, std::string> windowClass(Display* display, Window window) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) {
        return {};
    }
    std::pair<std::string, std::string> names{hint.res_name ? hint.res_name : "",
                                              hint.res_class ? hint.res_class : ""};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return names;
}

bool isBlue(unsigned long r, unsigned long g, unsigned long b) {
    return b > 150 && b > r + 60 && b > g + 20;
}

bool isWhite(unsigned long r, unsigned long g, unsigned long b) {
    return r > 220 && g > 220 && b > 220;
}

}  // namespace

TestScreen::TestScreen() : display_(platform::x11::openDisplay()) {}

bool TestScreen::hasTrayHost() {
    const Atom tray = XInternAtom(display_.get(), "_NET_SYSTEM_TRAY_S0", False);
    return XGetSelectionOwner(display_.get(), tray) != None;
}

std::optional<ShownWindow> TestScreen::search(
    unsigned long window, int depth, bool inTray,
    const std::function<bool(const ShownWindow&)>& match) {
    Display* display = display_.get();
    XWindowAttributes attributes{};
    if (depth > 0) {
        if (!XGetWindowAttributes(display, window, &attributes) ||
            attributes.map_state != IsViewable) {
            return std::nullopt;
        }
        const auto [instance, className] = windowClass(display, window);
        // The tray host's top-level window is its panel; icons are embedded below it.
        const bool belowTray =
            inTray || (depth == 1 && instance == "panel" && className == "trayer");
        ShownWindow shown{className, {}, belowTray, attributes.override_redirect != False};
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &shown.rect.x,
                              &shown.rect.y, &child);
        shown.rect.width = attributes.width;
        shown.rect.height = attributes.height;
        if (match(shown)) {
            return shown;
        }
        inTray = shown.inTray;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
        return std::nullopt;
    }
    std::optional<ShownWindow> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        found = search(children[i], depth + 1, inTray, match);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

std::optional<ShownWindow> TestScreen::findWindow(
    const std::function<bool(const ShownWindow&)>& match) {
    return search(DefaultRootWindow(display_.get()), 0, false, match);
}

std::optional<ShownWindow> TestScreen::waitForWindow(
    const std::function<bool(const ShownWindow&)>& match, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (auto found = findWindow(match)) {
            return found;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        // Another program maps the window; there is no event of ours to wait on.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PixelShares TestScreen::pixelShares(const ScreenRect& rect) {
    Display* display = display_.get();
    XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y,
                              static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
        return {};
    }
    int blue = 0;
    int white = 0;
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned long r = (pixel & image->red_mask) >> 16;
            const unsigned long g = (pixel & image->green_mask) >> 8;
            const unsigned long b = pixel & image->blue_mask;
            blue += isBlue(r, g, b) ? 1 : 0;
            white += isWhite(r, g, b) ? 1 : 0;
        }
    }
    XDestroyImage(image);
    const double all = static_cast<double>(rect.width) * rect.height;
    return {blue / all, white / all};
}

void TestScreen::click(int x, int y) {
    Display* display = display_.get();
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

}  // namespace keyturn::testing
