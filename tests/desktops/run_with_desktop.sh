#!/usr/bin/env bash
# Runs a command inside a private, headless desktop session and always stops the session
# afterwards. The command's exit status is the script's.
#
#   tests/desktops/run_with_desktop.sh kde|sway|gnome COMMAND [ARGUMENT ...]
#
# Every session has its own session bus, runtime, configuration and data directories and the
# layouts us, de(nodeadkeys), fr. The command finds the desktop through the usual variables
# (DBUS_SESSION_BUS_ADDRESS, WAYLAND_DISPLAY, SWAYSOCK) and its Xwayland through DISPLAY;
# KEYTURN_TEST_SESSION names the session's directory. For GNOME,
# "$KEYTURN_TEST_SESSION/restart-desktop" restarts the shell (and so its Xwayland, whose new
# display is then in "$KEYTURN_TEST_SESSION/display").
#
#   kde:   kwin_wayland --virtual with Xwayland. Its file capability cannot be granted in a
#          container, so a copy without it runs (KWin only takes its own Qt platform when the
#          program is called kwin_wayland).
#   sway:  the headless backend with Xwayland, as the user nobody (sway refuses to run as root;
#          its Xwayland then lets root in by xhost, and its IPC socket is given to root), and a
#          virtual keyboard (wtype) since the headless backend has no keyboard.
#   gnome: gnome-shell --headless with a private system bus as well (the shell asks it for
#          logind), in unsafe mode so that tests can read its keyboard state.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 kde|sway|gnome COMMAND [ARGUMENT ...]" >&2
  exit 2
fi

# The session runs in PID and mount namespaces of its own (with its own /proc, which the shell
# reads about itself): when the script ends, the kernel ends every process the desktop started
# (GNOME Shell's IBus daemon and accessibility bus, KWin's helpers), wherever they were
# reparented, before the session's directory is removed. unshare ignores SIGTERM, so a stop from
# outside (a timeout) ends the namespace by killing unshare.
if [ -z "${KEYTURN_TEST_SESSION_NAMESPACE:-}" ]; then
  session=$(mktemp -d /tmp/keyturn-desktop.XXXXXX)
  chmod 755 "$session"
  KEYTURN_TEST_SESSION_NAMESPACE=$session unshare --pid --fork --kill-child --mount-proc \
    bash "$0" "$@" &
  namespace=$!
  trap 'kill -KILL "$namespace" 2>/dev/null' TERM INT
  status=0
  wait "$namespace" || status=$?
  # A trapped signal ends the first wait early; the second waits for the namespace to be gone.
  wait "$namespace" 2>/dev/null || true
  rm -rf "$session"
  exit "$status"
fi
session=$KEYTURN_TEST_SESSION_NAMESPACE
unset KEYTURN_TEST_SESSION_NAMESPACE

# The entries at the top of /tmp that hold the given paths, each as written and as resolved
# through symbolic links; a command is looked up on PATH first.
tmp_entries() {
  local path
  for path in "$@"; do
    path=$(command -v -- "$path" 2>/dev/null || echo "$path")
    [ -e "$path" ] || continue
    realpath -s -- "$path"
    realpath -- "$path"
  done | sed -n 's|^\(/tmp/[^/]\+\).*|\1|p' | sort -u
}

# A private /tmp: the desktops' Xwayland keeps its lock files (/tmp/.X<n>-lock) and sockets
# (/tmp/.X11-unix) there, so they neither meet other X servers' nor stay behind when the
# namespace ends. What the session needs from the old /tmp (its own directory, and a checkout or
# build tree there: the working directory, this script, the command and paths among its
# arguments) is bound back from descriptors opened before, since the new /tmp hides the paths.
private_tmp() {
  local entries=() fds=() entry fd i
  mapfile -t entries < <(tmp_entries "$session" "$PWD" "$0" "${@:2}")
  for entry in "${entries[@]}"; do
    exec {fd}<"$entry"
    fds+=("$fd")
  done
  mount -t tmpfs -o mode=1777 keyturn-tmp /tmp
  mkdir -m 1777 /tmp/.X11-unix
  for i in "${!entries[@]}"; do
    if [ -d "/proc/self/fd/${fds[$i]}" ]; then
      mkdir "${entries[$i]}"
    else
      touch "${entries[$i]}"
    fi
    mount --no-canonicalize --bind "/proc/self/fd/${fds[$i]}" "${entries[$i]}"
    fd=${fds[$i]}
    exec {fd}<&-
  done
}
private_tmp "$@"

desktop=$1
shift

pids=()
stop_desktop() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  [ -f "$session/shell.pid" ] && kill "$(cat "$session/shell.pid")" 2>/dev/null || true
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_desktop EXIT

export KEYTURN_TEST_SESSION=$session
export XDG_RUNTIME_DIR=$session/runtime XDG_CONFIG_HOME=$session/config
export XDG_DATA_HOME=$session/data HOME=$session/home
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK HYPRLAND_INSTANCE_SIGNATURE XDG_CURRENT_DESKTOP

# Waits up to 60 s for a command to succeed.
wait_for() {
  for _ in $(seq 600); do
    if "$@" >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  echo "run_with_desktop: gave up waiting for: $*" >&2
  tail -20 "$session"/*.log >&2 || true
  return 1
}

has_bus_name() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q "boolean true"
}

start_session_bus() {
  local lines
  lines=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 \
    --address="unix:path=$XDG_RUNTIME_DIR/bus")
  export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$lines")
  pids+=("$(sed -n 2p <<<"$lines")")
}

start_kde() {
  printf '[Layout]\nLayoutList=us,de,fr\nVariantList=,nodeadkeys,\nUse=true\n' \
    >"$XDG_CONFIG_HOME/kxkbrc"
  mkdir -p "$session/bin"
  cp /usr/bin/kwin_wayland "$session/bin/kwin_wayland"
  printf '#!/bin/sh\necho "$DISPLAY" >"%s/display"\nexec sleep infinity\n' "$session" \
    >"$session/bin/session"
  chmod +x "$session/bin/session"
  "$session/bin/kwin_wayland" --virtual --xwayland --socket wayland-keyturn \
    --exit-with-session "$session/bin/session" >"$session/kwin.log" 2>&1 &
  pids+=($!)
  export WAYLAND_DISPLAY=wayland-keyturn
  wait_for has_bus_name org.kde.keyboard
  wait_for test -s "$session/display"
}

start_sway() {
  chown nobody:nogroup "$XDG_RUNTIME_DIR"
  cat >"$session/sway.conf" <<CONF
xwayland enable
exec sh -c 'xhost +si:localuser:root && echo "\$DISPLAY" >"\$XDG_RUNTIME_DIR/display"'
CONF
  chmod 644 "$session/sway.conf"
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
    sway -c "$session/sway.conf" >"$session/sway.log" 2>&1 &
  pids+=($!)
  wait_for compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock"
  export SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock")
  # In a real session the user of the programs owns the compositor's socket, and a socket of
  # another user is never used: here sway runs as nobody, so its socket is given to the tests'
  # user.
  chown "$(id -u)" "$SWAYSOCK"
  export WAYLAND_DISPLAY=$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-*[0-9]")")
  wtype -s 100000000 a &
  pids+=($!)
  # sway configures a virtual keyboard only by a command given once it exists.
  wait_for sh -c 'swaymsg -t get_inputs | grep -q virtual_keyboard'
  swaymsg 'input "0:0:virtual_keyboard" xkb_variant ",nodeadkeys,"' >/dev/null
  swaymsg 'input "0:0:virtual_keyboard" xkb_layout "us,de,fr"' >/dev/null
  wait_for sh -c 'swaymsg -t get_inputs | grep -q French'
  wait_for test -s "$XDG_RUNTIME_DIR/display"
  cp "$XDG_RUNTIME_DIR/display" "$session/display"
}

start_system_bus() {
  cat >"$session/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$session/system-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/>
    <allow send_destination="*"/><allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
  local lines
  lines=$(dbus-daemon --config-file="$session/system-bus.conf" --fork --print-address=1 \
    --print-pid=1)
  export DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p <<<"$lines")
  pids+=("$(sed -n 2p <<<"$lines")")
}

# The shell in the background, its pid in shell.pid; written as a script of its own so the
# command under test can restart the shell.
write_gnome_restart() {
  cat >"$session/restart-desktop" <<SCRIPT
#!/usr/bin/env bash
set -euo pipefail
$(declare -f has_bus_name)
# A shell whose main loop is stuck never handles SIGTERM: after 10 s it is killed, with its
# children. A start-up that never ends leaves the shell waiting on a child it forked that never
# came to run its program; that child holds the shell's bus connection, so org.gnome.Shell
# stays owned until it is gone, and a shell started before then refuses to run. A stopped
# shell's children are stopped as well: its IBus daemons would live on and take the next
# shell's calls while that shell replaces them.
stop_shell() {
  [ -f "$session/shell.pid" ] || return 0
  local pid children
  pid=\$(cat "$session/shell.pid")
  children=\$(pgrep -P "\$pid" || true)
  kill "\$pid" 2>/dev/null || true
  for _ in \$(seq 100); do
    kill -0 "\$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "\$pid" 2>/dev/null; then
    kill -KILL "\$pid" \$children 2>/dev/null || true
    while kill -0 "\$pid" 2>/dev/null; do sleep 0.1; done
  fi
  kill \$children 2>/dev/null || true
  for _ in \$(seq 100); do
    has_bus_name org.gnome.Shell || return 0
    sleep 0.1
  done
}
# During its start-up the shell restarts its IBus daemon for X11 (--xim), and whenever IBus
# becomes ready or goes it activates the first of its saved most-recently-used sources again,
# undoing a source chosen meanwhile. Its start-up is over once it is that daemon's panel. A
# daemon that is being replaced can take the call and never answer, or take the connection and
# never finish its greeting, which gdbus's own limit does not cover: hence the limit on the
# whole command. The daemon's address is looked up by the new shell's display (the argument):
# the display this script was called with is the stopped shell's, whose daemon is gone, and a
# new shell takes another number while the old Xwayland still holds its own.
ibus_ready() {
  command -v ibus-daemon >/dev/null || return 0
  pgrep -f "ibus-daemon .*--xim" >/dev/null &&
    timeout 5 gdbus call --timeout 2 --address "\$(DISPLAY=\$1 ibus address)" \\
      --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \\
      --method org.freedesktop.DBus.NameHasOwner org.freedesktop.IBus.Panel \\
      2>/dev/null | grep -q true
}
# Whether the shell started last still runs (a crashed one may stay a zombie until reaped).
shell_runs() {
  local state
  state=\$(ps -o stat= -p "\$(cat "$session/shell.pid")") && [[ \$state != Z* ]]
}
# Starts the shell and waits up to 30 s for its start-up to end; false when it ended before.
start_shell() {
  rm -f "$session/display"
  # Raised priority: the shell draws in software, and on a machine busy with builds its
  # replies would otherwise come later than the providers' time limit allows. Unsafe mode lets
  # a test read the shell's own keyboard state through org.gnome.Shell.Eval, apart from what
  # the program under test is told; the program never asks for it.
  nice -n -10 gnome-shell --headless --wayland --virtual-monitor 800x600 --unsafe-mode \
    >"$session/shell.log" 2>&1 &
  echo \$! >"$session/shell.pid"
  local deadline=\$((SECONDS + 30))
  while [ \$SECONDS -lt \$deadline ]; do
    shell_runs || return 1
    display=\$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$session/shell.log")
    # The shell says this line once its start-up is over: its extensions are loaded and it no
    # longer keeps its main loop busy for seconds.
    if [ -n "\$display" ] && grep -q "GNOME Shell started at" "$session/shell.log" &&
      ibus_ready "\$display"; then
      # The newest: a shell that was stopped may have left its own behind.
      cp "\$(ls -t "\$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -1)" "$session/xauthority"
      echo "\$display" >"$session/display"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
# Now and then a shell crashes during its start-up, or its start-up never ends (its log stops
# before "GNOME Shell started"); such a shell is stopped and started again, four times in all at
# most. The end of each failed start's log is shown.
for attempt in 1 2 3 4; do
  stop_shell
  if start_shell; then
    exit 0
  fi
  if shell_runs; then
    echo "restart-desktop: GNOME Shell did not finish starting within 30 s (attempt \$attempt)" >&2
    ps -eo pid,ppid,stat,wchan:20,args >&2
  else
    wait "\$(cat "$session/shell.pid")" && status=0 || status=\$?
    echo "restart-desktop: GNOME Shell ended with status \$status while starting" \\
      "(attempt \$attempt)" >&2
  fi
  tail -40 "$session/shell.log" >&2
done
exit 1
SCRIPT
  chmod +x "$session/restart-desktop"
}

start_gnome() {
  start_system_bus
  # Without animations a shell drawn in software answers on the bus sooner.
  gsettings set org.gnome.desktop.interface enable-animations false
  gsettings set org.gnome.desktop.input-sources sources \
    "[('xkb', 'us'), ('xkb', 'de+nodeadkeys'), ('xkb', 'fr')]"
  export XDG_CURRENT_DESKTOP=GNOME XAUTHORITY=$session/xauthority
  write_gnome_restart
  "$session/restart-desktop"
}

start_session_bus
case "$desktop" in
  kde) start_kde ;;
  sway) start_sway ;;
  gnome) start_gnome ;;
  *)
    echo "run_with_desktop: unknown desktop $desktop" >&2
    exit 2
    ;;
esac
export DISPLAY=$(cat "$session/display")
"$@"
