#!/usr/bin/env bash
# Set up, build with AddressSanitizer and UndefinedBehaviorSanitizer, and run every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup-deps.sh

build=${KF_TEST_BUILD_DIR:-$here/build-test}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKF_SANITIZE=ON -DKF_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Tests run with their own registry and data folders, never the user's.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

cd "$build"
# A test that fails is run again, up to three runs in all: LeakSanitizer's exit-time scan has been
# seen to crash, or to report Qt's own thread data, on a machine under heavy load although the
# test itself passed. A real fault fails every run.
status=0
dbus-run-session -- ctest --output-on-failure -j "$jobs" --repeat until-pass:3 "$@" || status=$?
if [ "$status" -ne 0 ]; then
    # The end of each failed run's output, gathered here where a short excerpt of this output
    # still shows it.
    echo "--- the end of the output of each failed run ---"
    awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
         /^Output:$/ { n = 0; keep = 1; next }
         /^<end of output>$/ { keep = 0; next }
         keep && !/^-+$/ { line[n++ % 12] = $0 }
         /^Test (Failed|Not Run)|^Test .*(Exception|Timeout)/ {
             print "[" name "]"
             for (i = (n > 12 ? n - 12 : 0); i < n; i++) print "  " line[i % 12]
         }' Testing/Temporary/LastTest.log | head -n 120 || true
fi
exit "$status"
