# Sourced: makes sure DISPLAY names a working X server with a window manager. On a machine
# without one it starts Xvfb (with a 32-bit visual for the transparent window) and openbox,
# and stops them when the calling script exits.
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  for n in $(seq 91 140); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
  Xvfb ":$n" -screen 0 1600x1000x24 +extension COMPOSITE -nolisten tcp >/tmp/tarrowin-xvfb.log 2>&1 &
  TARROWIN_XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/tmp/tarrowin-openbox.log 2>&1 &
  TARROWIN_WM_PID=$!
  sleep 0.5
  trap 'kill $TARROWIN_WM_PID $TARROWIN_XVFB_PID 2>/dev/null || true' EXIT
  echo "xsession: started Xvfb on $DISPLAY"
fi
