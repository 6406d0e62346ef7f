# Scenario for xvfb_run_qor.sh: "Outils, Lieu des racines" draws the locus of the course's loop in
# the plot window; the mouse on a branch shows the gain and the closed-loop poles beside the
# picture, a click fixes the gain, "Valider K" keeps it and shows the closed loop's step response.
# Screenshots: $shot (the read-out on a branch), and beside it -dialog, -fixed, -gain and -step.
eval "$(xdotool getwindowgeometry --shell "$main")"
mx=$X; my=$Y
base=${shot%.png}
wait_for() {  # a visible window whose name matches $1; its id in $found
  found=""
  for _ in $(seq 50); do
    found=$(xdotool search --onlyvisible --name "$1" | head -n 1 || true)
    [ -n "$found" ] && return 0
    sleep 0.1
  done
  echo "FAIL: no window named $1"; exit 1
}
# "Outils", then its sixth item.
xdotool mousemove $((mx + 220)) $((my + 8)) click 1
sleep 0.5
for _ in $(seq 6); do xdotool key Down; done
xdotool key Return
wait_for '^Lieu des racines$'
dialog=$found
sleep 0.5
import -window root "$base-dialog.png"
xdotool key Return  # "Tracer", the default button
wait_for '^Lieu des racines : '
plot=$found
sleep 0.8
eval "$(xdotool getwindowgeometry --shell "$plot")"
# A pixel of the green branch (from -2 to the breakaway point, then upwards across the imaginary
# axis), a third of the way down its pixels: on the arc, before the crossing.
import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$base-find.png"
green=$(convert "$base-find.png" txt:- | grep -i '#008000' | cut -d: -f1)
at=$(echo "$green" | sed -n "$(( $(echo "$green" | wc -l) / 3 ))p")
rm -f "$base-find.png"
[ -n "$at" ] || { echo "FAIL: no branch drawn in the plot window"; exit 1; }
bx=$((X + ${at%,*})); by=$((Y + ${at#*,}))
xdotool mousemove "$bx" "$by"
sleep 0.5
import -window root "$shot"
xdotool click 1
sleep 0.5
xdotool mousemove $((X + 5)) $((Y + HEIGHT - 5))
sleep 0.4
import -window root "$base-fixed.png"
xdotool key Escape
sleep 0.5
import -window root "$base-gain.png"
xdotool key alt+v  # "Valider K"
wait_for '^Boucle fermée pour K = '
step=$found
sleep 0.6
eval "$(xdotool getwindowgeometry --shell "$step")"
xdotool mousemove $((X + WIDTH / 4)) $((Y + HEIGHT / 2))
sleep 0.4
import -window root "$base-step.png"
xdotool key Escape
sleep 0.4
xdotool key Escape
echo "OK: locus plot $plot, branch at $bx,$by, step plot $step, screenshots $base*.png"
