#pragma once

// Xlib's display type, declared as Xlib declares it: Xlib's header has to come after Qt's.
typedef struct _XDisplay Display;  // NOLINT(modernize-use-using)

namespace keyturn::platform::qt {

// The display of Qt's own X11 connection; none outside X11 or before the application exists.
Display* qtX11Display();

}  // namespace keyturn::platform::qt
