#!/usr/bin/env bash
# The Debian package of qor and qor-cli: built from the release build with CPack, then checked
# as a lab machine would receive it. It is unpacked in a scratch folder (dpkg -x) and its file
# list compared with cmake/debian/files.txt; its dependencies, the desktop entry, the MIME type,
# the AppStream metainfo and the man pages are validated; qor-cli runs from the scratch folder;
# lintian finds no error and no warning. The package is left in build/release/.
# Usage: scripts/package.sh   (as root on Debian 12, like scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh dpkg-dev lintian desktop-file-utils appstream shared-mime-info man-db
jobs=${JOBS:-$(nproc)}
fail() { echo "FAIL: $*"; exit 1; }
cmake --preset release -DQOR_WERROR=ON >/dev/null
cmake --build build/release -j "$jobs"
rm -f build/release/qor_*.deb
(cd build/release && cpack -G DEB >/dev/null) || fail "cpack"
deb=$(ls build/release/qor_*.deb)

root=build/release/deb-root
rm -rf "$root"
mkdir -p "$root"
dpkg -x "$deb" "$root"
diff -u cmake/debian/files.txt <(cd "$root" && find . ! -type d | LC_ALL=C sort) \
  || fail "the package's files differ from cmake/debian/files.txt (- expected, + packaged)"

depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libstdc++6 libpng16-16 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] \
    || fail "Depends lacks $package: $depends"
done
version=$(dpkg-deb -f "$deb" Version)

desktop-file-validate "$root/usr/share/applications/qor.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.qor.qor.metainfo.xml" >/dev/null \
  || appstreamcli validate --no-net "$root/usr/share/metainfo/org.qor.qor.metainfo.xml"
mime=$(mktemp -d)
trap 'rm -rf "$mime"' EXIT
mkdir -p "$mime/packages"
cp "$root/usr/share/mime/packages/qor.xml" "$mime/packages/"
update-mime-database "$mime" >"$mime/log" 2>&1 || { cat "$mime/log"; fail "update-mime-database"; }
grep -q 'application/x-qor-configuration' "$mime/globs2" || fail "the MIME type does not register"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

[ "$("$root/usr/bin/qor-cli" --version)" = "qor-cli $version" ] || fail "qor-cli --version"
"$root/usr/bin/qor-cli" run --line "G=1/p/(p+2)" --show | grep -q "Type du Transfert : CONTINU" \
  || fail "qor-cli does not run from the package"

# Informational tags stay (see README, "Installing QOR on the lab's machines"); errors and
# warnings fail.
lintian --fail-on error,warning "$deb"
echo "OK: $deb ($(dpkg-deb -f "$deb" Installed-Size) KiB installed), Depends: $depends"
