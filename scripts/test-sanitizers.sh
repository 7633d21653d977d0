#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer into build-asan/, and runs every test under a virtual X
# server. Any report of either fails the test that made it, programs started by the
# tests included. GTK, GLib and fontconfig keep memory until the process ends; those
# allocations alone are suppressed, by tests/sanitizer/lsan.supp.
#
#   scripts/test-sanitizers.sh [CTEST OPTIONS...]     e.g. scripts/test-sanitizers.sh -R test_text
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# -O1 and line tables only: what the sanitizers need for their checks and for reports
# that name the file and line, in about half the compile time of -O2 -g.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build build-asan --parallel "${CORVANE_BUILD_JOBS:-2}"

# The options reach every program the tests start. abort_on_error stays off: an error
# ends the program with status 1 (23 for leaks), which is what the tests look at.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=2"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
xvfb-run --auto-servernum --server-args='-screen 0 1280x1024x24' \
  ctest --test-dir build-asan --output-on-failure "$@"
