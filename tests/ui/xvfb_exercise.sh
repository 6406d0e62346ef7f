# Scenario for xvfb_run_qor.sh: "Fichiers", "Ouvrir un exercice" opens an exercise file through the
# file dialog; the exercise window opens beside the main window, the answers typed are checked
# with Entrée, and the main window's menus still open while the exercise window is shown.
folder=$(mktemp -d)
trap 'rm -rf "$folder"; kill $pid 2>/dev/null || true' EXIT
cat >"$folder/marges.Qex" <<'QEX'
TITRE : Marges d'une boucle
ENONCE : Le procédé G est commandé par un gain C, en boucle fermée à retour unitaire.
ENONCE : Analysez la boucle ouverte C*G et la boucle fermée (Outils, Analyse d'un transfert).
SCRIPT : G=10/(p*(p+2)*(p+5))
SCRIPT : C=1
QUESTION : Marge de gain de C*G, en dB
ATTENDU : marge_gain(C*G)
TOLERANCE : 0.1
INDICE : Cherchez la pulsation où la phase vaut -180°.
QUESTION : Marge de phase de C*G, en degrés
ATTENDU : marge_phase(C*G)
TOLERANCE : ± 2 %
QUESTION : Les pôles de la boucle fermée C*G/(1+C*G)
ATTENDU : poles(BF(C*G))
TOLERANCE : 0.01
INDICE : Ce sont les racines de p^3 + 7p^2 + 10p + 10.
QUESTION : Dépassement de la réponse indicielle de la boucle fermée, en %
ATTENDU : depassement(BF(C*G))
TOLERANCE : 0.5
QUESTION : La boucle fermée de 10*C*G est-elle stable ?
ATTENDU : stable(BF(10*C*G))
INDICE : Comparez 10 au gain critique de C*G.
QEX
wait_window() {
  local found=""
  for _ in $(seq 50); do
    found=$(xdotool search --onlyvisible --name "$1" | head -n 1 || true)
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}
eval "$(xdotool getwindowgeometry --shell "$main")"
mx=$X; my=$Y
# "Fichiers", then its third item "Ouvrir un exercice".
xdotool mousemove $((mx + 30)) $((my + 8)) click 1
sleep 0.5
xdotool key Down Down Down Return
dialog=$(wait_window '^Ouvrir un exercice$')
[ -n "$dialog" ] || { echo "FAIL: the file dialog did not open"; exit 1; }
sleep 0.5
xdotool type --delay 20 "$folder/marges.Qex"
xdotool key Return
exercise=$(wait_window '^Exercice : ')
[ -n "$exercise" ] || { echo "FAIL: the exercise window did not open"; exit 1; }
xdotool windowmove "$exercise" 360 40
sleep 0.5
# Five answers, the fourth wrong; Entrée in the last one checks them.
for answer in "16,9" "55" "-5.52, -0.74+1.12j, -0.74-1.12j" "20" "non"; do
  xdotool type --delay 20 -- "$answer"
  xdotool key Tab
done
xdotool key shift+Tab Return
sleep 0.5
import -window root "$shot"
# The main window's menus still open.
xdotool mousemove $((mx + 30)) $((my + 8)) click 1
sleep 0.3
menus=$(xdotool search --onlyvisible --class qor | wc -l)
xdotool key Escape
[ "$menus" -ge 3 ] || { echo "FAIL: the Fichiers menu did not open beside the exercise ($menus windows)"; exit 1; }
echo "OK: exercise window $exercise beside the main window, answers checked, screenshot $shot"
