#!/usr/bin/env bash
# Installs what is missing, builds both programs and writes the players' packages:
# out/tarrowin-<version>-win64.zip (tarrowin.exe, WebView2Loader.dll, a read-me, licence texts)
# and out/tarrowin_<version>_amd64.deb (the Linux program laid out as a desktop application).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build embed_assets make_icons tarrowin tarrowin_desktop_files
(cd build && cpack >/dev/null)
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTARROWIN_HOST_TOOLS="$PWD/build" >/dev/null
ninja -C build-windows tarrowin_zip
mkdir -p out
for zip in build-windows/tarrowin-*-win64.zip; do
  cp "$zip" out/
  echo "package: $PWD/out/$(basename "$zip")"
done
for deb in build/deb/tarrowin_*_amd64.deb; do
  cp "$deb" out/
  echo "package: $PWD/out/$(basename "$deb")"
done
