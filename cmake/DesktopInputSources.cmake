# The desktops' own layout services as input-source providers: one target per folder of
# platform/linux/input_sources, each linking only what it talks through.

# What the providers that select layouts by index share.
keyturn_input_source(indexed PUBLIC keyturn_platform_api)

# What sway's and Hyprland's IPC share: Unix sockets with deadlines, event streams, and the
# layouts of a compositor read, selected and watched through them.
keyturn_input_source(sockets PUBLIC keyturn_platform_api keyturn_linux_loop keyturn_linux_indexed
  keyturn_linux_common Qt6::Core)

keyturn_input_source(kde PROVIDER PUBLIC keyturn_linux_dbus keyturn_linux_indexed
  PRIVATE keyturn_linux_posix)

keyturn_input_source(sway PROVIDER PUBLIC keyturn_linux_sockets Qt6::Core
  PRIVATE keyturn_linux_posix)

keyturn_input_source(hyprland PROVIDER PUBLIC keyturn_linux_sockets Qt6::Core
  PRIVATE keyturn_linux_posix)

keyturn_input_source(gnome PROVIDER PUBLIC keyturn_linux_dbus keyturn_linux_indexed
  PRIVATE keyturn_linux_common keyturn_linux_posix PkgConfig::GIO)
