# The Linux backend: one target per stand-in family, so each links only what it needs.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets DBus)
find_package(PkgConfig REQUIRED)
pkg_check_modules(X11LIBS REQUIRED IMPORTED_TARGET x11 xi xtst xkbfile)
pkg_check_modules(EVDEV REQUIRED IMPORTED_TARGET libevdev libudev)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)

# Files, process, bundles, preferred languages, property lists, user defaults, login items.
keyturn_sources(posix_sources platform/linux/posix/*.cpp)
add_library(keyturn_linux_posix STATIC ${posix_sources})
target_link_libraries(keyturn_linux_posix PUBLIC keyturn_platform_api PRIVATE PkgConfig::PLIST)

# The event loop: monotonic clock, main queue and descriptor watching on Qt's loop.
keyturn_sources(loop_sources platform/linux/loop/*.cpp)
add_library(keyturn_linux_loop STATIC ${loop_sources})
target_link_libraries(keyturn_linux_loop PUBLIC keyturn_platform_api keyturn_linux_posix Qt6::Core)

# What the tap and the monitor share: the key-code translation and the key state that turns
# raw key changes into the platform's events. No library beyond the standard one.
keyturn_sources(keys_sources platform/linux/keys/*.cpp)
add_library(keyturn_linux_keys STATIC ${keys_sources})
target_link_libraries(keyturn_linux_keys PUBLIC keyturn_platform_api)

# The session tap (XInput2 raw events) and our X connections.
keyturn_sources(x11_sources platform/linux/x11/*.cpp)
add_library(keyturn_linux_x11 STATIC ${x11_sources})
target_link_libraries(keyturn_linux_x11 PUBLIC keyturn_linux_loop keyturn_linux_keys
  PRIVATE PkgConfig::X11LIBS)

# The global monitor (evdev keyboards).
keyturn_sources(evdev_sources platform/linux/evdev/*.cpp)
add_library(keyturn_linux_evdev STATIC ${evdev_sources})
target_link_libraries(keyturn_linux_evdev PUBLIC keyturn_linux_loop keyturn_linux_keys
  PRIVATE PkgConfig::EVDEV)

# The login session (logind on the system bus): the seat and whether the session is in front.
keyturn_sources(logind_sources platform/linux/logind/*.cpp)
add_library(keyturn_linux_logind STATIC ${logind_sources})
set_target_properties(keyturn_linux_logind PROPERTIES AUTOMOC ON)
target_link_libraries(keyturn_linux_logind PUBLIC keyturn_linux_evdev Qt6::DBus)

# The window toolkit on Qt Widgets.
keyturn_sources(toolkit_sources platform/linux/qt/*.cpp)
add_library(keyturn_linux_toolkit STATIC ${toolkit_sources})
target_link_libraries(keyturn_linux_toolkit PUBLIC keyturn_platform_api Qt6::Widgets
  PRIVATE Qt6::DBus PkgConfig::X11LIBS)

# The input-source providers, one target each by what it links, and the chain that chooses
# among them. What the D-Bus providers share: calls bounded in time, name presence, signals.
keyturn_sources(dbus_sources platform/linux/input_sources/dbus/*.cpp)
add_library(keyturn_linux_dbus STATIC ${dbus_sources})
set_target_properties(keyturn_linux_dbus PROPERTIES AUTOMOC ON)
target_link_libraries(keyturn_linux_dbus PUBLIC keyturn_platform_api Qt6::DBus)

keyturn_sources(fcitx5_sources platform/linux/input_sources/fcitx5/*.cpp)
add_library(keyturn_linux_fcitx5 STATIC ${fcitx5_sources})
target_link_libraries(keyturn_linux_fcitx5 PUBLIC keyturn_linux_dbus)

# IBus: its daemon's bus through Qt, its engine list through GSettings (GIO).
keyturn_sources(ibus_sources platform/linux/input_sources/ibus/*.cpp)
add_library(keyturn_linux_ibus STATIC ${ibus_sources})
target_link_libraries(keyturn_linux_ibus PUBLIC keyturn_linux_dbus keyturn_linux_loop
  PRIVATE PkgConfig::GIO)

keyturn_sources(xkb_sources platform/linux/input_sources/xkb/*.cpp)
add_library(keyturn_linux_xkb STATIC ${xkb_sources})
target_link_libraries(keyturn_linux_xkb PUBLIC keyturn_linux_x11 PRIVATE PkgConfig::X11LIBS)

include(cmake/DesktopInputSources.cmake)

file(GLOB input_sources_sources CONFIGURE_DEPENDS platform/linux/input_sources/*.cpp)
add_library(keyturn_linux_input_sources STATIC ${input_sources_sources})
target_link_libraries(keyturn_linux_input_sources PUBLIC keyturn_linux_fcitx5 keyturn_linux_ibus
  keyturn_linux_kde keyturn_linux_sway keyturn_linux_hyprland keyturn_linux_gnome keyturn_linux_xkb)

# The assembled backend.
file(GLOB linux_backend_sources CONFIGURE_DEPENDS platform/linux/*.cpp)
add_library(keyturn_linux STATIC ${linux_backend_sources})
target_link_libraries(keyturn_linux PUBLIC keyturn_linux_posix keyturn_linux_loop keyturn_linux_x11
  keyturn_linux_evdev keyturn_linux_logind keyturn_linux_toolkit keyturn_linux_input_sources)

add_executable(OrvaneKeyturn app/main.cpp)
target_link_libraries(OrvaneKeyturn PRIVATE keyturn_app keyturn_linux)
set_target_properties(OrvaneKeyturn PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${KEYTURN_APP_BUNDLE}/Contents/MacOS)
add_dependencies(OrvaneKeyturn keyturn_resources)

include(cmake/ModifierKeyHelper.cmake)
