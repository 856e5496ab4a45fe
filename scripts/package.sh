#!/usr/bin/env bash
# Installs what is missing, builds the Windows program and writes the players' package:
# out/tarrowin-<version>-win64.zip (tarrowin.exe, WebView2Loader.dll, a read-me, licence texts).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build embed_assets make_icons
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTARROWIN_HOST_TOOLS="$PWD/build" >/dev/null
ninja -C build-windows tarrowin_zip
mkdir -p out
for zip in build-windows/tarrowin-*-win64.zip; do
  cp "$zip" out/
  echo "package: $PWD/out/$(basename "$zip")"
done
