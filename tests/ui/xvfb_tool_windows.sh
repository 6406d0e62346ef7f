# Scenario for xvfb_run_qor.sh: "Outils, Boucle échantillonnée" draws the loop of the course in the
# plot window, then "Outils, Comparer les discrétisations" compares and shows the Bode diagram.
# Screenshots: $shot (the sampled loop's plot window), and beside it -dialog, -figures, -compare
# and -bode.
eval "$(xdotool getwindowgeometry --shell "$main")"
mx=$X; my=$Y
base=${shot%.png}
wait_for() {  # a visible window whose name is $1; its id in $found
  found=""
  for _ in $(seq 50); do
    found=$(xdotool search --onlyvisible --name "$1" | head -n 1 || true)
    [ -n "$found" ] && return 0
    sleep 0.1
  done
  echo "FAIL: no window named $1"; exit 1
}
open_tool() {  # the item $1 (counted from 1) of the Outils menu
  xdotool mousemove $((mx + 220)) $((my + 8)) click 1
  sleep 0.5
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
}
open_tool 4
wait_for '^Boucle échantillonnée$'

sleep 0.5
import -window root "$base-dialog.png"
xdotool key Return  # "Tracer", the default button
wait_for '^Boucle échantillonnée : réponse indicielle$'
plot=$found
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$plot")"
xdotool mousemove $((X + WIDTH / 3)) $((Y + HEIGHT / 3))
sleep 0.4
import -window root "$shot"
xdotool key Escape
sleep 0.5
import -window root "$base-figures.png"
xdotool key Escape
sleep 0.5
open_tool 5
wait_for '^Comparer les discrétisations$'

sleep 0.3
xdotool key Return  # "Comparer"
sleep 0.8
import -window root "$base-compare.png"
for _ in $(seq 12); do xdotool key Tab; done
xdotool key space  # "Diagramme de Bode"
wait_for '^Comparaison des discrétisations : Bode$'
sleep 0.5
import -window root "$base-bode.png"
xdotool key Escape
sleep 0.3
xdotool key Escape
echo "OK: sampled loop plot $plot and comparison Bode, screenshots $base*.png"
