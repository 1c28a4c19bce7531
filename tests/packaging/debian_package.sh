#!/usr/bin/env bash
# Builds the Debian package of BUILD_DIR with cpack into a temporary folder, runs lintian on it
# (any E: line fails) and checks that it holds what a desktop and a packager expect.
#   tests/packaging/debian_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in cpack lintian dpkg-deb man; do
  command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") \
       > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"
fail=0

lintian --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E:' "$work/lintian.log"; then
  echo "FAIL: lintian reports errors"
  fail=1
fi

dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' > "$work/files"
for f in /usr/bin/orvex-zevor /usr/bin/orvex-sensor-sim /usr/bin/orvex-zevord \
         /usr/lib/systemd/system/orvex-zevor@.service /usr/share/man/man8/orvex-zevord.8.gz \
         /usr/share/doc/orvex-zevor/examples/orvex-zevor.conf.example \
         /usr/share/doc/orvex-zevor/copyright /usr/share/doc/orvex-zevor/changelog.Debian.gz \
         /usr/share/man/man1/orvex-zevor.1.gz /usr/share/man/man1/orvex-sensor-sim.1.gz \
         /usr/share/applications/orvex-zevor.desktop \
         /usr/share/icons/hicolor/scalable/apps/orvex-zevor.svg; do
  grep -qx -- "$f" "$work/files" || { echo "FAIL: the package lacks $f"; fail=1; }
done
for size in 16 22 24 32 48 64 128 256; do
  f=/usr/share/icons/hicolor/${size}x${size}/apps/orvex-zevor.png
  grep -qx -- "$f" "$work/files" || { echo "FAIL: the package lacks $f"; fail=1; }
done

dpkg-deb -x "$deb" "$work/root"
grep -q '^Exec=orvex-zevor --simulate$' "$work/root/usr/share/applications/orvex-zevor.desktop" ||
  { echo "FAIL: no desktop action for the virtual sensor"; fail=1; }
for page in man1/orvex-zevor.1 man1/orvex-sensor-sim.1 man8/orvex-zevord.8; do
  MANWIDTH=80 man -l "$work/root/usr/share/man/$page.gz" 2>/dev/null | grep -q "^NAME" ||
    { echo "FAIL: man -l cannot show $page.gz"; fail=1; }
done
[ "$fail" = 0 ] && echo "the package is complete and lintian finds no error"
exit "$fail"
