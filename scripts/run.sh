#!/usr/bin/env bash
# Installs what is missing, builds the overlay and runs it. Without a display it runs under
# Xvfb, saves a screenshot, closes the window and says where the screenshot and log are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
# The release build (no tests: their needs are the test command's), in a folder of its own.
cmake --preset release >/dev/null
cmake --build --preset release --target tarrowin

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec ./build-release/tarrowin
fi

source scripts/xsession.sh
mkdir -p out
log="$PWD/build-release/启动日志.txt"
# The log keeps earlier runs: this run's page is loaded once one more such line is there.
loaded() { local n; n=$(grep -c "页面加载完成" "$log" 2>/dev/null || true); echo "${n:-0}"; }
before=$(loaded)
./build-release/tarrowin &
pid=$!
for _ in $(seq 150); do [ "$(loaded)" -gt "$before" ] && break; sleep 0.2; done
sleep 1.5
import -window root out/screenshot.png
# Closed the way a window manager closes it (WM_DELETE_WINDOW), as a user would.
wmctrl -c Quillomar || kill "$pid"
wait "$pid" && code=0 || code=$?
echo "tarrowin ran under Xvfb (exit code $code)"
echo "screenshot: $PWD/out/screenshot.png"
echo "startup log: $log"
