#!/usr/bin/env bash
# The manual pages against the programs: every option that a --help lists (the window's, each
# command's, the virtual sensor's and the service's) is described in its page, and man renders the pages
# without a warning.
#   tests/packaging/manual_pages.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
fail=0

# The page's text with the troff escapes for hyphens and fonts taken out.
page_text() { sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$1"; }

check() {  # PAGE HELP-TEXT...
  local page=$1 text
  shift
  text=$(page_text "$page")
  for option in $(printf '%s\n' "$@" | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
    if ! grep -qF -- "$option" <<< "$text"; then
      echo "FAIL: $(basename "$page") does not describe $option"
      fail=1
    fi
  done
  local warnings
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || echo "man failed")
  if [ -n "$warnings" ]; then
    echo "FAIL: man -l $(basename "$page"): $warnings"
    fail=1
  fi
}

helps=("$("$build/orvex-zevor" --help)")
# The sub-commands as the overview lists them: the first word of each line below "Commands",
# up to a blank line.
commands=$(printf '%s\n' "${helps[0]}" | awk '/^Commands/ {on=1; next} on && /^$/ {exit} on {print $1}')
[ -n "$commands" ] || { echo "FAIL: orvex-zevor --help lists no command"; fail=1; }
for command in $commands; do
  helps+=("$("$build/orvex-zevor" "$command" --help)")
  grep -qE "^\.B orvex-zevor $command\b" "$here/man/orvex-zevor.1" ||
    { echo "FAIL: orvex-zevor.1 has no synopsis for $command"; fail=1; }
done
check "$here/man/orvex-zevor.1" "${helps[@]}"
check "$here/man/orvex-sensor-sim.1" "$("$build/sim/orvex-sensor-sim" --help)"
check "$here/man/orvex-zevord.8" "$("$build/serve/orvex-zevord" --help)"
[ "$fail" = 0 ] && echo "the manual pages describe every option --help lists"
exit "$fail"
