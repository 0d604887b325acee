#!/usr/bin/env bash
# Checks how the package gives the modifier-key helper its group: shipped 0755 root:root, made
# setgid "input" by postinst through dpkg-statoverride only when no override exists, the group
# made when missing, the override dropped by postrm. The maintainer scripts run against
# stand-ins of dpkg-statoverride, getent and addgroup that record what they are asked.
#
#   tests/package/check_helper_privilege.sh build/orvane-keyturn_<version>_amd64.deb
set -euo pipefail

deb=$1
helper=/usr/lib/orvane-keyturn/orvane-keyturn-modkeys
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check_helper_privilege: $*" >&2
  exit 1
}

echo "-- the helper as shipped: 0755 root:root"
contents=$(dpkg-deb -c "$deb")
grep -qE "^-rwxr-xr-x root/root .* \.$helper\$" <<<"$contents" ||
  fail "the package does not ship $helper as -rwxr-xr-x root/root"

dpkg-deb -e "$deb" "$scratch/control"
stubs=$scratch/stubs
mkdir "$stubs"
calls=$scratch/calls
# Stand-ins: an override is listed when the file "override" exists, the group when "group" does.
cat >"$stubs/dpkg-statoverride" <<STUB
#!/bin/sh
echo "dpkg-statoverride \$*" >>"$calls"
case "\$1" in
  --list) [ -e "$scratch/override" ] ;;
  --update) touch "$scratch/override" ;;
  --remove) rm -f "$scratch/override" ;;
esac
STUB
cat >"$stubs/getent" <<STUB
#!/bin/sh
[ -e "$scratch/group" ]
STUB
cat >"$stubs/addgroup" <<STUB
#!/bin/sh
echo "addgroup \$*" >>"$calls"
touch "$scratch/group"
STUB
chmod +x "$stubs"/*

run() {  # SCRIPT ARGUMENT...: the calls it made, one a line
  : >"$calls"
  PATH="$stubs:/usr/bin:/bin" sh "$scratch/control/$1" "${@:2}"
  cat "$calls"
}
expect() {  # WHAT EXPECTED ACTUAL
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

echo "-- postinst and postrm against dpkg-statoverride"
list="dpkg-statoverride --list $helper"
expect "first configure" "addgroup --system input
$list
dpkg-statoverride --update --add root input 2755 $helper" "$(run postinst configure)"
expect "configure again: the override stays as it is" "$list" "$(run postinst configure 1.0.0)"
expect "remove" "$list
dpkg-statoverride --remove $helper" "$(run postrm remove)"
expect "purge after remove" "$list" "$(run postrm purge)"
expect "upgrade: nothing" "" "$(run postrm upgrade 1.0.0)"
echo "check_helper_privilege: passed"
