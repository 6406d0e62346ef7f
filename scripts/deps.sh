#!/usr/bin/env bash
# Installs the Debian 12 packages QOR builds with, skipping those already installed.
# Usage: scripts/deps.sh [extra-package...]   (as root)
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libpng-dev
          libeigen3-dev libcairo2-dev qt6-base-dev qt6-translations-l10n locales fonts-dejavu-core
          xvfb xauth xdotool imagemagick "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installation de : ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The windows' tests run under a French locale, as students do.
if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
  localedef -i fr_FR -f UTF-8 fr_FR.UTF-8
fi
