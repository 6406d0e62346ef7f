#!/usr/bin/env bash
# Runs one scenario against the real program under a virtual X server: qor is started, its main
# window found (mapped and visible) and the scenario sourced with $main (its window id), $qor and
# $shot (where to put a screenshot). Exits 77 (skipped) where Xvfb or the X tools are absent.
# QOR_XVFB_SCREEN sets the virtual screen (1024x768x24), QOR_XVFB_TIMEOUT the time allowed (60 s).
# Usage: xvfb_run_qor.sh SCENARIO.sh QOR_BINARY [SCREENSHOT.png]
set -euo pipefail
scenario=$1
qor=$2
shot=${3:-$(mktemp --suffix=.png)}
for tool in xvfb-run xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/deps.sh installs Xvfb, xdotool and ImageMagick)"
    exit 77
  fi
done
inner='set -euo pipefail
scenario=$1; qor=$2; shot=$3
"$qor" &
pid=$!
trap "kill $pid 2>/dev/null || true" EXIT
main=$(timeout 20 xdotool search --sync --onlyvisible --class qor | head -n 1)
[ -n "$main" ] || { echo "FAIL: no mapped window"; exit 1; }
source "$scenario"'
timeout "${QOR_XVFB_TIMEOUT:-60}" xvfb-run -a -s "-screen 0 ${QOR_XVFB_SCREEN:-1024x768x24}" bash -c "$inner" _ "$scenario" "$qor" "$shot"
