#!/usr/bin/env bash
# The first start beside a taskbar along the top of the screen. Wine takes the monitors' work
# area from the X server's _NET_WORKAREA when its server starts: this sets a work area that leaves
# 60 px at the top, restarts the prefix's wine server, runs the one test that expects it, and puts
# both back.
#   work_area_test.sh <win_window_tests.exe>
set -uo pipefail
exe=$1
before=$(xprop -root -notype _NET_WORKAREA 2>/dev/null | sed -n 's/^_NET_WORKAREA = //p')
read -r width height < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
restart_wine() { wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; }

restart_wine
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0,60,$width,$((height - 60))"
TARROWIN_TOP_TASKBAR=1 wine "$exe" --gtest_filter='WorkArea.*'
rc=$?
if [ -n "$before" ]; then
  xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "${before// /}"
else
  xprop -root -remove _NET_WORKAREA
fi
restart_wine
exit $rc
