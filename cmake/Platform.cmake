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
# among them.
#
# Adds the target keyturn_linux_<folder> of the provider (or shared part) in
# platform/linux/input_sources/<folder>, with the link items that follow. A PROVIDER is also
# linked into the chain.
function(keyturn_input_source folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PROVIDER" "" "")
  keyturn_sources(sources platform/linux/input_sources/${folder}/*.cpp)
  add_library(keyturn_linux_${folder} STATIC ${sources})
  target_link_libraries(keyturn_linux_${folder} ${arg_UNPARSED_ARGUMENTS})
  if(arg_PROVIDER)
    set_property(GLOBAL APPEND PROPERTY keyturn_input_source_providers keyturn_linux_${folder})
  endif()
endfunction()

# Source names, joined lists and the session's desktop, for every provider.
keyturn_input_source(common PUBLIC keyturn_platform_api PRIVATE keyturn_linux_posix)

# What the D-Bus providers share: calls bounded in time, name presence, signals.
keyturn_input_source(dbus PUBLIC keyturn_platform_api keyturn_linux_common Qt6::DBus)
set_target_properties(keyturn_linux_dbus PROPERTIES AUTOMOC ON)

keyturn_input_source(fcitx5 PROVIDER PUBLIC keyturn_linux_dbus PRIVATE keyturn_linux_common)

include(cmake/DesktopInputSources.cmake)

# IBus: its daemon's bus through Qt (after a bounded handshake on the socket), its engine list
# through GSettings (GIO).
keyturn_input_source(ibus PROVIDER PUBLIC keyturn_linux_dbus keyturn_linux_loop
  PRIVATE keyturn_linux_common keyturn_linux_sockets keyturn_linux_posix PkgConfig::GIO)

keyturn_input_source(xkb PROVIDER PUBLIC keyturn_linux_x11 keyturn_linux_loop Qt6::Core
  PRIVATE keyturn_linux_common PkgConfig::X11LIBS)

file(GLOB input_sources_sources CONFIGURE_DEPENDS platform/linux/input_sources/*.cpp)
add_library(keyturn_linux_input_sources STATIC ${input_sources_sources})
get_property(input_source_providers GLOBAL PROPERTY keyturn_input_source_providers)
target_link_libraries(keyturn_linux_input_sources PUBLIC ${input_source_providers}
  PRIVATE keyturn_linux_common keyturn_linux_posix)

# The assembled backend.
file(GLOB linux_backend_sources CONFIGURE_DEPENDS platform/linux/*.cpp)
# The backend's assembly is compiled into each program that makes one: a test build of the
# program assembles it differently.
list(REMOVE_ITEM linux_backend_sources ${CMAKE_SOURCE_DIR}/platform/linux/linux_backend.cpp)
add_library(keyturn_linux STATIC ${linux_backend_sources})
target_link_libraries(keyturn_linux PUBLIC keyturn_linux_posix keyturn_linux_loop keyturn_linux_x11
  keyturn_linux_evdev keyturn_linux_logind keyturn_linux_toolkit keyturn_linux_input_sources)

add_executable(OrvaneKeyturn app/main.cpp platform/linux/linux_backend.cpp)
target_link_libraries(OrvaneKeyturn PRIVATE keyturn_app keyturn_linux)
set_target_properties(OrvaneKeyturn PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${KEYTURN_APP_BUNDLE}/Contents/MacOS)
# Every build of the program makes its whole bundle, the GNOME Shell extension included, so
# that no script or package can leave it out.
add_dependencies(OrvaneKeyturn keyturn_resources keyturn_gnome_extension)

include(cmake/ModifierKeyHelper.cmake)
