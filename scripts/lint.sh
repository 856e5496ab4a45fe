#!/usr/bin/env bash
# Static checks: the C++ style (clang-format) of every C++ file we own, the analysis checks
# (clang-tidy, .clang-tidy) of src/ and tools/ on the native build's compile commands, a reason on
# every clang-tidy suppression there, eslint on the page's scripts and the JavaScript tests, and
# the docs against the tree (tools/check_docs.mjs).
# Fails on any difference, warning or finding.
#   lint.sh [--fast | --tidy] [native build dir] [Windows build dir]
#   (default build/ and build-windows/; the native one must have been configured, e.g.
#   `cmake --preset dev`; the Windows sources are checked when the other has been too).
#   --fast runs only the checks that take seconds (clang-format, the suppressions' reasons,
#   eslint, the docs); --tidy only clang-tidy, which takes minutes.
set -uo pipefail
cd "$(dirname "$0")/.."
fast=1 tidy=1
case "${1:-}" in
  --fast) tidy=0; shift ;;
  --tidy) fast=0; shift ;;
esac
build=${1:-build}
win_build=${2:-build-windows}
failed=0

if [ $fast = 1 ]; then
  mapfile -t cpp < <(git ls-files '*.cpp' '*.h' ':!src/windows/sdk_shim/*')
  echo "clang-format: ${#cpp[@]} files"
  clang-format-16 --dry-run --Werror "${cpp[@]}" || failed=1

  # A suppression says why on its own line, so a reader sees the reason where the check is off.
  echo "clang-tidy suppressions: each NOLINT in src/ and tools/ gives its reason on its line"
  if git grep -n 'NOLINT' -- src tools | grep -v -E 'NOLINT(NEXTLINE)?\([^)]+\): [^ ]'; then
    echo "lint: the NOLINT above has no reason after it (// NOLINT(check): why)" >&2
    failed=1
  fi

  echo "eslint: the page's scripts, the JavaScript tests, benchmarks and tools"
  npx --no-install eslint --max-warnings 0 . || failed=1

  echo "docs: every path they write exists, every source file is in docs/architecture.md's file map"
  node tools/check_docs.mjs || failed=1
fi
[ $tidy = 1 ] || exit $failed

# Debian's clang 16 reports __cpp_concepts as 201907, so libstdc++ 12 would hide <expected>;
# it does implement what <expected> needs (drop both defines with clang 19).
tidy=(clang-tidy-16 --quiet --extra-arg=-std=gnu++2b --extra-arg=-U__cpp_concepts
      --extra-arg=-D__cpp_concepts=202002L)
# Runs clang-tidy on the files given on stdin (NUL-separated) with the compile commands of $1,
# one file per call, as many calls as there are cores; the extra arguments follow $1. Files whose
# clean check is on record for the same inputs are skipped (tools/tidy_cache.mjs says what a
# key covers; TARROWIN_TIDY_CACHE=off checks every file).
run_tidy() {
  local db=$1 keys passed status
  shift
  keys=$(mktemp) passed=$(mktemp)
  node tools/tidy_cache.mjs pending "$db" "$keys" "${tidy[@]}" "$@" |
    PASSED=$passed xargs -0 -r -n 1 -P "$(nproc)" bash -c 'f=${*: -1}; "$@" && printf "%s\0" "$f" >>"$PASSED"' _ \
      "${tidy[@]}" -p "$db" "$@" 2> >(grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2)
  status=$?
  node tools/tidy_cache.mjs record "$keys" <"$passed"
  rm -f "$keys" "$passed"
  return $status
}

mapfile -t own < <(git ls-files 'src/*.cpp' 'tools/*.cpp' ':!src/windows/*')
echo "clang-tidy: ${#own[@]} files"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: $build/compile_commands.json is missing (configure it first: cmake --preset dev)" >&2
  failed=1
else
  printf '%s\0' "${own[@]}" | run_tidy "$build" || failed=1
fi

# The Windows sources through the cross build's compile commands: clang takes the target from
# the mingw-w64 compiler's name, and the C++ headers from mingw-w64's GCC (its intrinsics
# headers are GCC's own, so clang keeps its own for those).
if [ -f "$win_build/compile_commands.json" ]; then
  mapfile -t win < <(git ls-files 'src/windows/*.cpp')
  echo "clang-tidy (Windows): ${#win[@]} files"
  win_args=(--extra-arg=-nostdinc++)
  for d in $(echo | x86_64-w64-mingw32-g++-posix -E -x c++ -v - 2>&1 |
               sed -n '/#include <...> search starts here/,/End of search list/p' | grep '^ ' |
               grep -v -E 'gcc/x86_64-w64-mingw32/[^/]+/include(-fixed)?$'); do
    win_args+=(--extra-arg=-isystem"$d")
  done
  printf '%s\0' "${win[@]}" | run_tidy "$win_build" "${win_args[@]}" || failed=1
fi


exit $failed
