#!/usr/bin/env bash
# Installs what is missing, builds both programs and writes the players' packages:
# out/tarrowin-<version>-win64.zip (tarrowin.exe, WebView2Loader.dll, a read-me, licence texts)
# and out/tarrowin_<version>_amd64.deb (the Linux program laid out as a desktop application).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh package
cmake --preset release >/dev/null
cmake --build --preset release
(cd build-release && cpack >/dev/null)
cmake --preset mingw >/dev/null
cmake --build --preset mingw --target tarrowin_zip
mkdir -p out
for zip in build-windows/tarrowin-*-win64.zip; do
  cp "$zip" out/
  echo "package: $PWD/out/$(basename "$zip")"
done
for deb in build-release/deb/tarrowin_*_amd64.deb; do
  cp "$deb" out/
  echo "package: $PWD/out/$(basename "$deb")"
done
