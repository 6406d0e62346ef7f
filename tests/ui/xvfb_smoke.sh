#!/usr/bin/env bash
# The real program under a virtual X server: qor starts, its window is mapped, the "Fichiers"
# menu opens on a click, and the screen is not blank. Exits 77 (skipped) without Xvfb.
# Usage: xvfb_smoke.sh QOR_BINARY [SCREENSHOT.png]
set -euo pipefail
qor=$1
shot=${2:-$(mktemp --suffix=.png)}
for tool in xvfb-run xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/deps.sh installs Xvfb, xdotool and ImageMagick)"
    exit 77
  fi
done

inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<'INNER'
set -euo pipefail
qor=$1; shot=$2
"$qor" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wid=$(timeout 20 xdotool search --sync --onlyvisible --class qor | head -n 1)
[ -n "$wid" ] || { echo "FAIL: no mapped window"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$wid")"
before=$(xdotool search --onlyvisible --class qor | wc -l)
xdotool mousemove $((X + 30)) $((Y + 8)) click 1
for _ in $(seq 50); do
  after=$(xdotool search --onlyvisible --class qor | wc -l)
  [ "$after" -gt "$before" ] && break
  sleep 0.1
done
[ "$after" -gt "$before" ] || { echo "FAIL: the Fichiers menu did not open"; exit 1; }
sleep 0.3
import -window root "$shot"
colours=$(convert "$shot" -format '%k' info:)
[ "$colours" -gt 8 ] || { echo "FAIL: the screenshot is blank ($colours colours)"; exit 1; }
echo "OK: window $wid mapped at ${X},${Y} ${WIDTH}x${HEIGHT}, menu open, $colours colours in $shot"
INNER
timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" bash "$inner" "$qor" "$shot"
