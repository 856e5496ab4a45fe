#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: unit tests (ctest), page
# tests in headless Chromium and end-to-end tests of the real host under X (node's runner),
# the Debian package's checks, and the Windows side cross-built with mingw-w64 and run under wine (ctest).
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
failed=0
step() { echo; echo "==== $*"; }

step "native build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARROWIN_TESTS=ON >/dev/null && ninja -C build || exit 1

source scripts/xsession.sh

step "unit tests (ctest)"
ctest --test-dir build --output-on-failure -j2 || failed=1

step "page and end-to-end tests (node --test)"
# The end-to-end tests share one display and clipboard: test files run one at a time.
export TARROWIN_BUILD="$PWD/build"
if [ "$(node -p 'process.versions.node.split(".")[0]')" -ge 20 ]; then
  node --test --test-concurrency=1 tests/page/ tests/e2e/ || failed=1
else  # node 18 (Debian 12's) has no --test-concurrency
  for f in tests/page/*.test.mjs tests/e2e/*.test.mjs; do node --test "$f" || failed=1; done
fi

step "Debian package (cpack): validators, a run by an ordinary user, lintian (node --test)"
(cd build && cpack >/dev/null) && node --test tests/package/ || failed=1

if [ -f cmake/mingw-w64.cmake ]; then
  step "Windows build (mingw-w64) and tests under wine (ctest)"
  if cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
       -DTARROWIN_HOST_TOOLS="$PWD/build" >/dev/null && ninja -C build-windows; then
    # A wine prefix of the build's own, set up once; wine draws on the X display above.
    export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all
    [ -f "$WINEPREFIX/system.reg" ] || wineboot --init >/dev/null 2>&1
    ctest --test-dir build-windows --output-on-failure || failed=1
  else
    failed=1
  fi
fi

step "static checks: clang-format, clang-tidy (native and Windows sources), eslint"
bash scripts/lint.sh build build-windows || failed=1

step "sanitizer build (ASan, UBSan, _GLIBCXX_ASSERTIONS): unit and end-to-end tests"
if cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARROWIN_SANITIZE=ON \
     -DTARROWIN_TESTS=ON -DTARROWIN_BENCH=OFF >/dev/null && ninja -C build-sanitize; then
  # The host reports its own crashes (its handlers must see SIGSEGV, SIGBUS and SIGABRT), and a
  # sanitizer finding aborts into that same report, so the tests see it fail. Leak checking is
  # off: what is left at exit is GTK's and WebKit's, which are not instrumented.
  (
    export ASAN_OPTIONS=detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_abort=0:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1 TARROWIN_BUILD="$PWD/build-sanitize"
    ok=0
    ctest --test-dir build-sanitize --output-on-failure -j2 || ok=1
    if [ "$(node -p 'process.versions.node.split(".")[0]')" -ge 20 ]; then
      node --test --test-concurrency=1 tests/e2e/ || ok=1
    else
      for f in tests/e2e/*.test.mjs; do node --test "$f" || ok=1; done
    fi
    exit $ok
  ) || failed=1
else
  failed=1
fi

step "fuzzing (libFuzzer, 20 s per target)"
bash scripts/fuzz.sh 20 || failed=1

echo
[ $failed = 0 ] && echo "all test suites passed" || echo "some test suites FAILED"
exit $failed
