#!/usr/bin/env bash
# Checks the Debian package as a user's machine meets it: lintian with no error and no warning,
# the menu entry and the AppStream metadata through their validators, the GNOME Shell extension
# in both its formats, one version everywhere, the options of --help in the manual page; then
# the unpacked program: --version, --help and a mistake, each touching no file, and a start
# under a private Xvfb (start_unpacked.sh).
#
#   tests/package/check_package.sh build/orvane-keyturn_<version>_amd64.deb
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 PACKAGE.deb" >&2
  exit 2
fi
deb=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check_package: $*" >&2
  exit 1
}

echo "-- lintian $(basename "$deb") (errors and warnings fail)"
lintian --display-info --fail-on error,warning "$deb"

"$here/check_helper_privilege.sh" "$deb"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
command=$root/usr/bin/orvane-keyturn
share=$root/usr/share
bundle=$root/usr/lib/orvane-keyturn/OrvaneKeyturn.app

echo "-- desktop-file-validate, appstreamcli validate"
desktop-file-validate "$share/applications/example.orvane.keyturn.desktop"
appstreamcli validate --no-net --pedantic "$share/metainfo/example.orvane.keyturn.metainfo.xml"

echo "-- the GNOME Shell extension for GNOME 43-44 and for 45 and later"
for format in 43 45; do
  extension=$bundle/Contents/Resources/gnome-shell/$format/keyturn-input-sources@orvane.example
  for file in metadata.json extension.js; do
    [ -s "$extension/$file" ] || fail "the package has no $extension/$file"
  done
  grep -q "\"shell-version\": \[\"$format\"" "$extension/metadata.json" ||
    fail "the extension for GNOME $format does not say it is for $format"
done

echo "-- one version: package, changelog, metainfo, the bundle (About), --version"
version=$(dpkg-deb -f "$deb" Version)
zcat "$share/doc/orvane-keyturn/changelog.gz" >"$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's latest entry is not $version"
grep -q "<release version=\"$version\"" "$share/metainfo/example.orvane.keyturn.metainfo.xml" ||
  fail "the metainfo has no release $version"
for key in CFBundleShortVersionString CFBundleVersion; do
  bundled=$(sed -n "/<key>$key<\/key>/{n;s/.*<string>\(.*\)<\/string>.*/\1/p}" \
    "$bundle/Contents/Info.plist")
  [ "$bundled" = "$version" ] || fail "the bundle's $key is \"$bundled\", not $version"
done

# The program's options never start it: nothing is written under its home or runtime directory.
home=$scratch/home
mkdir "$home"
run() {
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_RUNTIME_DIR="$home" "$command" "$@" >"$scratch/out" 2>"$scratch/err"
}
expect() {  # STATUS ARGUMENT...
  local expected=$1 status=0
  shift
  run "$@" || status=$?
  [ "$status" -eq "$expected" ] || fail "$* ended with status $status, not $expected"
  [ -z "$(ls -A "$home")" ] || fail "$* wrote $(ls -A "$home")"
}
expect 0 --version
[ "$(cat "$scratch/out")" = "Orvane Keyturn $version" ] || fail "--version printed $(cat "$scratch/out")"
expect 0 --help
grep -q '^Usage: orvane-keyturn' "$scratch/out" && [ ! -s "$scratch/err" ] ||
  fail "--help did not print the usage on standard output alone"
cp "$scratch/out" "$scratch/help"
expect 2 --no-such-option
grep -q '^Usage: orvane-keyturn' "$scratch/err" && [ ! -s "$scratch/out" ] ||
  fail "a mistake did not print the usage on standard error alone"

echo "-- every option and variable of --help in the manual page"
MANWIDTH=200 man -l "$share/man/man1/orvane-keyturn.1.gz" >"$scratch/manual" 2>/dev/null
for name in $(grep -oE -- '--[a-z][a-z-]*|KEYTURN_[A-Z_]+' "$scratch/help" | sort -u); do
  grep -qF -- "$name" "$scratch/manual" || fail "the manual page does not mention $name"
done

echo "-- start under Xvfb"
"$here/../e2e/run_with_xvfb.sh" bash "$here/start_unpacked.sh" "$root" "$home"
echo "check_package: all checks passed"
