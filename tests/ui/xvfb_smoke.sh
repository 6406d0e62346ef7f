# Scenario for xvfb_run_qor.sh: the main window is mapped, the "Fichiers" menu opens on a click,
# and the screen is not blank.
wid=$main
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
