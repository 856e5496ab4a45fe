#!/usr/bin/env bash
# Runs the benchmarks: start-up and memory against a bare WebKitGTK window, the list/tab timings
# in Chromium and in the Linux host, the largest catalogue import (Chromium), what the page keeps
# alive (Chromium), and a soak of the real window (memory over a play session). Results are
# described in bench/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
cmake --preset dev >/dev/null
cmake --build --preset dev --target tarrowin bare_webkit tarrowin_bench
source scripts/xsession.sh
node bench/startup.mjs
node bench/render.mjs
node bench/catalogue_import.mjs
node bench/page_heap.mjs
node bench/soak.mjs
