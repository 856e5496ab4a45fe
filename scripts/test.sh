#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, one stage after the other,
# each with its elapsed time: the quick static checks; the page tests in headless Chromium; the
# sanitizer build with the unit tests and the end-to-end tests of the real host under X; the
# release build and its Debian package's checks; the Windows side cross-built with mingw-w64 and
# run under wine; clang-tidy. The fuzz targets replay their seed corpora on the sanitizer build
# with the unit tests. docs/development.md says what each stage catches.
set -uo pipefail
cd "$(dirname "$0")/.."
failed=0
started=$SECONDS
stage_name="" stage_start=0
# stage <title>: ends the stage before (printing its time) and starts the next.
stage() {
  [ -n "$stage_name" ] && echo "---- $stage_name: $((SECONDS - stage_start)) s"
  stage_name=$1 stage_start=$SECONDS
  [ -n "$stage_name" ] && { echo; echo "==== $stage_name"; }
  return 0
}
# The end-to-end tests share one display and clipboard: test files run one at a time.
node_tests() {
  if [ "$(node -p 'process.versions.node.split(".")[0]')" -ge 20 ]; then
    # A test that hangs (a window that never comes) fails after two minutes instead of
    # holding the command until CI gives up on it.
    node --test --test-concurrency=1 --test-timeout=120000 "$@"
  else # node 18 (Debian 12's) has neither --test-concurrency nor --test-timeout
    # Each file runs one at a time and is ended after ten minutes, so a hung window fails its
    # file instead of holding the command until CI gives up on it.
    local f rc ok=0
    for f in $(find "$@" -name '*.test.mjs' | sort); do
      timeout --kill-after=10 600 node --test "$f"
      rc=$?
      [ $rc = 0 ] || ok=1
      case $rc in 124 | 137) echo "$f: ended after 600 s" ;; esac
    done
    return $ok
  fi
}

stage "set-up (scripts/setup.sh test)"
bash scripts/setup.sh test || exit 1
# Without the WebView2 SDK (no dotnet CLI to restore it) the Windows side cannot be built.
wv2_version=$(sed -n 's/.*"Microsoft.Web.WebView2" Version="\[\([0-9.]*\)\]".*/\1/p' cmake/webview2-sdk.csproj)
windows=1
[ -f "/var/cache/tarrowin/nuget/microsoft.web.webview2/$wv2_version/build/native/include/WebView2.h" ] || windows=0

stage "static checks: clang-format, suppression reasons, eslint, the docs; the lint rules' tests"
bash scripts/lint.sh --fast || failed=1
node_tests tests/tools/ || failed=1

source scripts/xsession.sh

# The page tests need no build, and their Chromium mostly waits on its pages while the sanitizer
# build keeps both cores busy: they run beside that build, their output kept in a file and printed
# whole as a stage of its own when they end, before the end-to-end tests start (those must have
# the display and the machine to themselves).
page_stage="page tests (headless Chromium, node --test), beside the sanitizer build"
page_log=$(mktemp) page_start=$SECONDS
node_tests tests/page/ >"$page_log" 2>&1 &
page_pid=$!
# page_tests_end: waits for the page tests and prints their stage: their output and time.
page_tests_end() {
  wait "$page_pid" || failed=1
  echo; echo "==== $page_stage"
  cat "$page_log"
  echo "---- $page_stage: $((SECONDS - page_start)) s"
  rm -f "$page_log"
}

# The sanitizer build carries the unit tests and the whole end-to-end suite: every run of the
# real host there also checks it for memory and undefined-behaviour faults. The host reports its
# own crashes (its handlers must see SIGSEGV, SIGBUS and SIGABRT), and a sanitizer finding aborts
# into that same report, so the tests see it fail. Leak checking is off: what is left at exit is
# GTK's and WebKit's, which are not instrumented.
stage "sanitizer build (ASan, UBSan, _GLIBCXX_ASSERTIONS)"
cmake --preset asan >/dev/null && cmake --build --preset asan
built=$?
stage ""
page_tests_end
if [ $built = 0 ]; then
  # ctest runs the unit tests and each fuzz target on its seed corpus (tests/fuzz/CMakeLists.txt).
  stage "unit tests and the fuzz targets' seed replay on the sanitizer build (ctest)"
  ctest --preset asan || failed=1
  stage "end-to-end tests: the real Linux host under X, sanitizer build (node --test)"
  (
    export ASAN_OPTIONS=detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_abort=0:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1 TARROWIN_BUILD="$PWD/build-asan"
    node_tests tests/e2e/
  ) || failed=1
else
  failed=1
fi

stage "release build and the Debian package: validators, a run by an ordinary user, lintian"
if cmake --preset release >/dev/null && cmake --build --preset release; then
  (cd build-release && cpack >/dev/null) && TARROWIN_BUILD="$PWD/build-release" node --test tests/package/ || failed=1
else
  failed=1
fi

if [ $windows = 1 ]; then
  stage "Windows build (mingw-w64) and its tests under wine (ctest)"
  if [ -x build-release/embed_assets ] && cmake --preset mingw >/dev/null && cmake --build --preset mingw; then
    # A wine prefix of the build's own, set up once; wine draws on the X display above.
    export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all
    [ -f "$WINEPREFIX/system.reg" ] || wineboot --init >/dev/null 2>&1
    ctest --preset mingw || failed=1
  else
    failed=1
  fi
else
  stage "Windows build: SKIPPED (no WebView2 SDK: scripts/setup.sh needs the dotnet CLI to restore it)"
fi

stage "static checks: clang-tidy (native sources, and the Windows sources when built)"
if cmake --preset dev >/dev/null; then
  bash scripts/lint.sh --tidy build build-windows || failed=1
else
  failed=1
fi

stage ""
echo
echo "total: $((SECONDS - started)) s"
[ $failed = 0 ] && echo "all test suites passed" || echo "some test suites FAILED"
[ $windows = 1 ] || echo "(the Windows build and its tests were skipped: no WebView2 SDK)"
exit $failed
