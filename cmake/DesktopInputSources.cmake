# The desktops' own layout services as input-source providers: one target per folder of
# platform/linux/input_sources, each linking only what it talks through.

# Unix sockets with deadlines (sway's and Hyprland's IPC).
keyturn_sources(desktop_socket_sources platform/linux/input_sources/sockets/*.cpp)
add_library(keyturn_linux_sockets STATIC ${desktop_socket_sources})
target_link_libraries(keyturn_linux_sockets PUBLIC keyturn_platform_api keyturn_linux_loop)

# What the providers that select layouts by index share.
keyturn_sources(indexed_layout_sources platform/linux/input_sources/indexed/*.cpp)
add_library(keyturn_linux_indexed_layouts STATIC ${indexed_layout_sources})
target_link_libraries(keyturn_linux_indexed_layouts PUBLIC keyturn_platform_api)

keyturn_sources(kde_sources platform/linux/input_sources/kde/*.cpp)
add_library(keyturn_linux_kde STATIC ${kde_sources})
target_link_libraries(keyturn_linux_kde PUBLIC keyturn_linux_dbus keyturn_linux_indexed_layouts
  PRIVATE keyturn_linux_posix)

keyturn_sources(sway_sources platform/linux/input_sources/sway/*.cpp)
add_library(keyturn_linux_sway STATIC ${sway_sources})
target_link_libraries(keyturn_linux_sway PUBLIC keyturn_linux_sockets keyturn_linux_indexed_layouts Qt6::Core
  PRIVATE keyturn_linux_posix)

keyturn_sources(hyprland_sources platform/linux/input_sources/hyprland/*.cpp)
add_library(keyturn_linux_hyprland STATIC ${hyprland_sources})
target_link_libraries(keyturn_linux_hyprland PUBLIC keyturn_linux_sockets keyturn_linux_indexed_layouts Qt6::Core
  PRIVATE keyturn_linux_posix)

keyturn_sources(gnome_sources platform/linux/input_sources/gnome/*.cpp)
add_library(keyturn_linux_gnome STATIC ${gnome_sources})
target_link_libraries(keyturn_linux_gnome PUBLIC keyturn_linux_dbus keyturn_linux_indexed_layouts
  PRIVATE keyturn_linux_posix PkgConfig::GIO)
