#!/usr/bin/env bash
# QOR's main job: build the desktop application and start it. Without a display, build it all the same,
# then show what it computes through qor-cli (the same library) and say how to start the windows.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release -DQOR_BUILD_TESTS=OFF -DQOR_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target qor qor-cli
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec build/release/ui/qor "$@"
fi
echo "Pas d'affichage graphique : voici le script par défaut calculé par qor-cli." \
     "Pour ouvrir les fenêtres sans écran : xvfb-run build/release/ui/qor"
build/release/cli/qor-cli run --line "G=1/p/(p+2)" --line "C=10" --line "H=C*G/(1+C*G)" --show
build/release/cli/qor-cli freq --type bode --png build/release/bode.png >/dev/null
echo "Diagramme de Bode des formules du panneau (1/(p+1) et 1/(p*p+2*0.2*p+1)) : build/release/bode.png"
