#!/usr/bin/env bash
# The players' package on a machine without the WebView2 runtime: unzipped into a fresh wine
# prefix, tarrowin.exe goes through the real WebView2Loader.dll of the package and takes the
# missing-runtime route (the notice box, the failure logged, exit code 1).
#   real_loader_test.sh <package zip> <box_probe.exe>
set -uo pipefail
zip=$1 probe=$2
work=$(mktemp -d /tmp/tarrowin-real-loader.XXXXXX)
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
failed=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi; }

(cd "$work" && cmake -E tar xf "$zip") || { echo "FAILED: cannot unpack $zip"; exit 1; }
app=$(echo "$work"/tarrowin-*-win64)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
wineboot --init >/dev/null 2>&1
check "the fresh prefix has no WebView2 runtime" \
  '! ls "$WINEPREFIX/drive_c/Program Files (x86)/Microsoft/EdgeWebView" >/dev/null 2>&1'

# Notepad on older Windows 10 reads a file without a byte-order mark as the ANSI code page and
# shows LF-only lines as one: the read-me has both.
check "the read-me starts with a UTF-8 byte-order mark" '[ "$(head -c 3 "$app/README.txt" | od -An -tx1 | tr -d " ")" = efbbbf ]'
readme_lines=$(wc -l < "$app/README.txt") readme_crlf=$(grep -c $'\r$' "$app/README.txt")
check "every line of the read-me ends in CRLF" '[ "$readme_lines" -gt 10 ] && [ "$readme_crlf" = "$readme_lines" ]'
check "the read-me says up front that most coordinates are stand-ins" 'head -c 300 "$app/README.txt" | grep -q "大部分坐标还没有在游戏里核对过"'

(cd "$app" && wine tarrowin.exe) &
exe=$!
wine "$probe" "Tarrowin - 启动失败" "$work/box.txt" 60
probe_rc=$?
wait $exe
code=$?
box=$(cat "$work/box.txt" 2>/dev/null)
log=$(cat "$app/启动日志.txt" 2>/dev/null)
check "the start-up failure box appeared" '[ $probe_rc = 0 ]'
check "exit code 1 (got $code)" '[ $code = 1 ]'
check "the box explains the missing runtime" '[[ $box == "这台电脑上没找到 WebView2 运行时，界面画不出来。"* ]]'
check "the box carries the loader's own answer" '[[ $box == *"Failed to setup app: CreateCoreWebView2EnvironmentWithOptions: "*"0x80070002"* ]]'
check "the log says the runtime is missing" '[[ $log == *"WebView2 = 未找到（界面会画不出来）"* ]]'
check "the log holds the failure report" '[[ $log == *"-------- 启动失败 --------"* ]]'
check "no setup line, no normal exit" '[[ $log != *"setup 完成"* && $log != *"程序正常退出"* ]]'
if [ $failed = 1 ]; then echo "--- box:"; echo "$box"; echo "--- log:"; echo "$log"; fi
exit $failed
