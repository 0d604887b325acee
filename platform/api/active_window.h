#pragma once

namespace keyturn::platform {

// The window the user is working in now, whoever's it is.
class ActiveWindow {
public:
    virtual ~ActiveWindow() = default;
    // Whether it fills its screen (a film, a game, a presentation); false when there is no
    // active window or the platform cannot tell.
    virtual bool isFullScreen() = 0;
};

}  // namespace keyturn::platform
