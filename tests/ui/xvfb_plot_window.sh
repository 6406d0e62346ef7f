# Scenario for xvfb_run_qor.sh: the frequency panel's command opens the Bode plot window, and the
# read-out above the picture shows a pulsation when the mouse is over the magnitude graph (its
# highlighted label is then wider than the "X=?" of the gap between the two graphs).
eval "$(xdotool getwindowgeometry --shell "$main")"
mx=$X; my=$Y
# "Graphiques", then its first item "Courbes Frequentielles".
xdotool mousemove $((mx + 97)) $((my + 8)) click 1
sleep 0.5
xdotool key Down Return
sleep 0.5
# "Lancer leTracé" of the frequency panel (72, 288 in the panel, under the menu bar).
xdotool mousemove $((mx + 72 + 60)) $((my + 20 + 288 + 12)) click 1
plot=""
for _ in $(seq 50); do
  plot=$(xdotool search --onlyvisible --name '^Bode$' | head -n 1 || true)
  [ -n "$plot" ] && break
  sleep 0.1
done
[ -n "$plot" ] || { echo "FAIL: the plot window did not open"; exit 1; }
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$plot")"
# The paint box spans 98 % of the width from 1 % and 89 % of the height from 10 %; the magnitude
# graph is its lower band, the gap between the graphs at its middle.
box_top=$((HEIGHT / 10)); box_h=$((HEIGHT * 89 / 100))
cx=$((X + WIDTH / 2))
# Pixels that are not the window's background along a row through the read-out's first label:
# the label's highlighted width.
label_width() {
  import -window root -crop "300x1+$((X + 30))+$((Y + 12))" +repage txt:- | tail -n +2 \
    | grep -vci "$background" || true
}
background=$(import -window root -crop "1x1+$((X + 2))+$((Y + 12))" +repage -format '%[hex:p{0,0}]' info:)
xdotool mousemove "$cx" $((Y + box_top + box_h / 2))
sleep 0.4
gap=$(label_width)
xdotool mousemove "$cx" $((Y + box_top + box_h * 3 / 4))
sleep 0.4
over=$(label_width)
import -window root "$shot"
echo "read-out width: $gap px over the gap, $over px over the magnitude graph"
[ "$over" -gt $((gap + 20)) ] || { echo "FAIL: the read-out shows no pulsation"; exit 1; }
echo "OK: Bode plot window $plot, read-out shows a pulsation, screenshot $shot"
