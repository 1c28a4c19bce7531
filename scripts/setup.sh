#!/usr/bin/env bash
# Installs the Debian 12 packages the tool and its tests need, when they are missing.
set -euo pipefail
packages=(build-essential cmake qt6-base-dev qt6-serialport-dev qt6-tools-dev libqt6opengl6-dev
          libgl-dev libxkbcommon-dev libqcustomplot-dev libgtest-dev libbenchmark-dev ccache
          clang libclang-rt-14-dev mosquitto libmosquitto-dev qtkeychain-qt6-dev openssl
          xvfb xauth imagemagick libsystemd-dev lintian mbpoll
          python3-pymodbus python3-serial-asyncio man-db pkg-config python3-jsonschema
          libmodbus-dev systemd poppler-utils strace
          qt6-httpserver-dev qt6-websockets-dev libqt6sql6-sqlite libqt6sql6-psql postgresql
          chromium chromium-driver python3-selenium firefox-esr python3-websocket)
# The web page's chart library comes from npm (web/package-lock.json): Node.js and npm are the
# machine's own when it has them, Debian's otherwise.
command -v npm > /dev/null || packages+=(nodejs npm)
# One query for all of them: a machine that has everything is through in a moment.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
            awk '$NF == "installed" && $(NF-1) == "ok" { print $1 }' || true)
missing=()
for p in "${packages[@]}"; do
  grep -qx -- "$p" <<< "$installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The page's chart library, pinned by web/package-lock.json, into web/node_modules (not part of the
# tree): the build embeds its files into the service, so nothing is fetched when the page opens.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ ! -f "$here/web/node_modules/uplot/dist/uPlot.iife.min.js" ] ||
   [ "$here/web/package-lock.json" -nt "$here/web/node_modules/.package-lock.json" ]; then
  (cd "$here/web" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
