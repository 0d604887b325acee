#include "platform/linux/qt/x11_display.h"

#include <QGuiApplication>

namespace keyturn::platform::qt {

Display* qtX11Display() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->display() : nullptr;
}

}  // namespace keyturn::platform::qt
