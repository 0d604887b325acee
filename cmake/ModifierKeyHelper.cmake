# The modifier-key helper, orvane-keyturn-modkeys: a small program of its own, without Qt, that
# reads the keyboards of the user's seat and passes on only the modifier keys. Installed
# beside the application bundle and made setgid "input" by the package.
pkg_check_modules(MODKEYS REQUIRED IMPORTED_TARGET libevdev libudev libsystemd libseccomp)

set(keyturn_modkeys_common
  platform/linux/modkeys/main.cpp
  platform/linux/modkeys/modifier_key_helper.cpp
  platform/linux/modkeys/modifier_merge.cpp
  platform/linux/modkeys/input_device.cpp
  platform/linux/modkeys/seat_watch.cpp
  platform/linux/modkeys/syscall_filter.cpp
  platform/linux/evdev/device_seat.cpp)

# The helper from its common part and the files that reach the devices.
function(keyturn_modkeys_helper name)
  add_executable(${name} ${keyturn_modkeys_common} ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE keyturn_linux_keys PkgConfig::MODKEYS)
endfunction()

keyturn_modkeys_helper(orvane-keyturn-modkeys
  platform/linux/modkeys/input_device_evdev.cpp
  platform/linux/modkeys/hotplug_udev.cpp)

# The tests' build: FIFOs in a fixed directory stand for the event devices, written with
# struct input_event records, and appear and go as files do. Never installed.
set(KEYTURN_MODKEYS_TEST_INPUT_DIRECTORY /tmp/orvane-keyturn-modkeys-test-input)
keyturn_modkeys_helper(orvane-keyturn-modkeys-test-devices
  platform/linux/modkeys/input_device_fifo.cpp
  platform/linux/modkeys/hotplug_inotify.cpp)
target_compile_definitions(orvane-keyturn-modkeys-test-devices PRIVATE
  KEYTURN_MODKEYS_INPUT_DIRECTORY="${KEYTURN_MODKEYS_TEST_INPUT_DIRECTORY}")
