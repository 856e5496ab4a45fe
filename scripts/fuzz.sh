#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz, clang) and runs each for a bounded time from its
# seed corpus: bash scripts/fuzz.sh [seconds per target, default 20]. New inputs go to a
# scratch corpus in build-fuzz/; a finding is written to build-fuzz/findings/ and fails the run
# (keep it as a seed in tests/fuzz/corpus/<name>/ once fixed).
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
cmake --preset fuzz >/dev/null || exit 1
targets=(bridge commands serve policy log settings window_place)
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}" || exit 1
mkdir -p build-fuzz/findings
passed=0 failed=0
for t in "${targets[@]}"; do
  work="build-fuzz/corpus-work/$t"
  mkdir -p "$work"
  if build-fuzz/tests/fuzz/fuzz_$t -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="build-fuzz/findings/$t-" "$work" "tests/fuzz/corpus/$t" >"build-fuzz/$t.log" 2>&1; then
    echo "fuzz_$t: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "build-fuzz/$t.log")"
    passed=$((passed + 1))
  else
    echo "fuzz_$t: FINDING"; grep -E 'ERROR|SUMMARY|Test unit written' "build-fuzz/$t.log"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" = 0 ]
