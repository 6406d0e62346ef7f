# Scenario for xvfb_run_qor.sh: screenshots of the main window and its panels at the design size
# and on a large screen, of the help window and the value entry, and of the plot window at the
# design paint size (525 x 310), at 1600 x 1000 and in a low window, for a person to look at. $shot names the folder they go to (created if needed).
# Run it by hand: QOR_XVFB_SCREEN=2560x1600x24 QOR_XVFB_TIMEOUT=300 tests/ui/xvfb_run_qor.sh \
#   tests/ui/xvfb_screenshots.sh build/dev/ui/qor /tmp/shots
shots=${shot%.png}
mkdir -p "$shots"
take() {  # take NAME WINDOW: the window's own pixels
  sleep 0.6
  import -window "$2" "$shots/$1.png"
  echo "screenshot $shots/$1.png"
}
wait_window() {  # wait_window TITLE-REGEX: the id of the visible window with that title
  local id=""
  for _ in $(seq 50); do
    id=$(xdotool search --onlyvisible --name "$1" | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "FAIL: no window titled $1"; exit 1; }
  echo "$id"
}
focus() {  # focus WINDOW: the keyboard to that window (there is no window manager)
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
}
menu() {  # menu KEYS...: the main window focused, then the keys
  focus "$main"
  xdotool key --delay 150 "$@"
  sleep 0.5
}
for size in small large; do
  if [ "$size" = large ]; then
    xdotool windowsize --sync "$main" 1600 1000 || true
  fi
  sleep 0.5
  take "main-$size-start" "$main"
  menu ctrl+Return
  take "main-$size-entry-after-script" "$main"
  if [ "$size" = small ]; then
    # F1: the formula guide.
    menu F1
    help=$(wait_window '^Guide des formules$')
    take help "$help"
    focus "$help"
    xdotool key Escape
    # The value entry, by the keyboard: back to the description, its fourth line, Return; then a
    # comma refused.
    menu shift+Tab shift+Tab Home Down Down Down Return
    entry=$(wait_window 'Coefficient 0 du numerateur')
    take value-entry "$entry"
    focus "$entry"
    xdotool key ctrl+a
    xdotool type '7,5'
    xdotool key Return
    sleep 0.5
    entry=$(wait_window 'Coefficient 0 du numerateur')
    take value-entry-refused "$entry"
    focus "$entry"
    xdotool key Escape
  fi
  menu alt+g Return
  take "main-$size-frequency" "$main"
  menu alt+g Down Return
  take "main-$size-time" "$main"
  menu alt+s
done
xdotool windowsize --sync "$main" 580 539 || true
sleep 0.3
# The plot windows: Bode, Black, Nyquist at the design size and at a paint box of 1600 x 1000.
for kind in 0 1 2; do
  for size in 536x348 1633x1124 400x180; do
    menu alt+g Return
    # The plot type: the combo's text, then the button, by the keyboard.
    xdotool key Tab
    xdotool key --delay 30 ctrl+a
    case $kind in 0) xdotool type Bode ;; 1) xdotool type Black ;; 2) xdotool type 'LinLog Nyquist' ;; esac
    xdotool key Return
    plot=$(wait_window '^(Bode|Black|Nyquist)$')
    xdotool windowsize --sync "$plot" "${size%x*}" "${size#*x}" || true
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$plot")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 3 / 4))
    take "plot-$kind-$size" "$plot"
    focus "$plot"
    xdotool key Escape
    sleep 0.4
  done
done
for kind in 1; do
  for size in 536x348 1633x1124; do
    menu alt+g Down Return
    xdotool key Tab Tab
    xdotool key Return
    plot=$(wait_window 'ponse indicielle$')
    xdotool windowsize --sync "$plot" "${size%x*}" "${size#*x}" || true
    sleep 0.5
    take "plot-time-$size" "$plot"
    focus "$plot"
    xdotool key Escape
    sleep 0.4
  done
done
echo "OK: screenshots in $shots"
