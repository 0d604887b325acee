# The Linux backend: one target per stand-in family, so each links only what it needs.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
find_package(PkgConfig REQUIRED)
pkg_check_modules(X11LIBS REQUIRED IMPORTED_TARGET x11 xi xtst xkbfile)
pkg_check_modules(EVDEV REQUIRED IMPORTED_TARGET libevdev libudev)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)

# Files, process, bundles, preferred languages, property lists, user defaults, login items.
keyturn_sources(posix_sources platform/linux/posix/*.cpp)
add_library(keyturn_linux_posix STATIC ${posix_sources})
target_link_libraries(keyturn_linux_posix PUBLIC keyturn_platform_api PRIVATE PkgConfig::PLIST)

# The event loop: monotonic clock, main queue and descriptor watching on Qt's loop.
keyturn_sources(loop_sources platform/linux/loop/*.cpp)
add_library(keyturn_linux_loop STATIC ${loop_sources})
target_link_libraries(keyturn_linux_loop PUBLIC keyturn_platform_api Qt6::Core)

# What the tap and the monitor share: the key-code translation and the key state that turns
# raw key changes into the platform's events. No library beyond the standard one.
keyturn_sources(keys_sources platform/linux/keys/*.cpp)
add_library(keyturn_linux_keys STATIC ${keys_sources})
target_link_libraries(keyturn_linux_keys PUBLIC keyturn_platform_api)

# The session tap (XInput2 raw events) and the input sources (XKB groups).
keyturn_sources(x11_sources platform/linux/x11/*.cpp)
add_library(keyturn_linux_x11 STATIC ${x11_sources})
target_link_libraries(keyturn_linux_x11 PUBLIC keyturn_linux_loop keyturn_linux_keys
  PRIVATE PkgConfig::X11LIBS)

# The global monitor (evdev keyboards).
keyturn_sources(evdev_sources platform/linux/evdev/*.cpp)
add_library(keyturn_linux_evdev STATIC ${evdev_sources})
target_link_libraries(keyturn_linux_evdev PUBLIC keyturn_linux_loop keyturn_linux_keys
  PRIVATE PkgConfig::EVDEV)

# The window toolkit on Qt Widgets.
keyturn_sources(toolkit_sources platform/linux/qt/*.cpp)
add_library(keyturn_linux_toolkit STATIC ${toolkit_sources})
target_link_libraries(keyturn_linux_toolkit PUBLIC keyturn_platform_api Qt6::Widgets)

include(cmake/DesktopInputSources.cmake)

# The assembled backend.
file(GLOB linux_backend_sources CONFIGURE_DEPENDS platform/linux/*.cpp)
list(APPEND linux_backend_sources ${CMAKE_BINARY_DIR}/keyturn_empty.cpp)
add_library(keyturn_linux STATIC ${linux_backend_sources})
target_link_libraries(keyturn_linux PUBLIC keyturn_linux_posix keyturn_linux_loop keyturn_linux_x11
  keyturn_linux_evdev keyturn_linux_toolkit keyturn_linux_desktops)

if(EXISTS ${CMAKE_SOURCE_DIR}/app/main.cpp)
  add_executable(OrvaneKeyturn app/main.cpp)
  target_link_libraries(OrvaneKeyturn PRIVATE keyturn_app keyturn_linux)
  set_target_properties(OrvaneKeyturn PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${KEYTURN_APP_BUNDLE}/Contents/MacOS)
  add_dependencies(OrvaneKeyturn keyturn_resources)
endif()
