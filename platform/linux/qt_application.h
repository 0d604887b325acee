#pragma once

#include <QApplication>
#include <functional>
#include <memory>

namespace keyturn::platform {

// Whether there is a display to start on: DISPLAY or WAYLAND_DISPLAY is set, or the user
// named Qt's platform in QT_QPA_PLATFORM (the offscreen one, say).
bool hasDisplayToOpen();

// The Qt application of the process. When the platform Qt chose cannot start (Wayland
// without Qt's Wayland platform, say), one line of ours and status 1 replace Qt's abort
// (status 134); Qt's warnings before it still say what was missing.
std::unique_ptr<QApplication> makeApplication(int& argc, char** argv);

// Calls lost, which must end the process, when Qt finds its X connection broken: Qt would
// otherwise end the process itself, running destructors on a connection that is gone.
// An empty function takes the call back.
void handleQtConnectionLoss(std::function<void()> lost);

}  // namespace keyturn::platform
