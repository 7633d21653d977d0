#!/usr/bin/env bash
# Builds and runs every test, as CI does: the test suite (build/), the same suite built
# with AddressSanitizer and UBSan (build-asan/), each fuzz program for SECONDS (default
# 20; build-fuzz/), and the Windows edition's tests under Wine (build-windows/). Every
# step runs even when one before it failed; the end says how long each took and which
# failed.
#
#   scripts/check.sh [SECONDS]
set -uo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds=${1:-20}

steps=("scripts/test.sh" "scripts/test-sanitizers.sh" "scripts/fuzz.sh $fuzz_seconds"
       "scripts/test-windows.sh")
results=()
failures=0
for step in "${steps[@]}"; do
  echo "check: $step"
  start=$(date +%s)
  if $step; then outcome=passed; else outcome=FAILED; failures=$((failures + 1)); fi
  took=$(( $(date +%s) - start ))
  results+=("$(printf '%-30s %-7s %dm%02ds' "$step" "$outcome" $((took / 60)) $((took % 60)))")
done

echo
for result in "${results[@]}"; do echo "check: $result"; done
[ "$failures" -eq 0 ]
