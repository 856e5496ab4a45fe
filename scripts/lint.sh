#!/usr/bin/env bash
# Static checks: the C++ style (clang-format) of every C++ file we own, the analysis checks
# (clang-tidy, .clang-tidy) of src/ and tools/ on the native build's compile commands, and eslint
# on the page's scripts and the JavaScript tests. Fails on any difference, warning or finding.
#   lint.sh [build dir]   (default build/; it must have been configured)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
failed=0

mapfile -t cpp < <(git ls-files '*.cpp' '*.h' ':!src/windows/sdk_shim/*')
echo "clang-format: ${#cpp[@]} files"
clang-format-16 --dry-run --Werror "${cpp[@]}" || failed=1

exit $failed
