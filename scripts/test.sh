#!/usr/bin/env bash
# Set up, build with AddressSanitizer and UndefinedBehaviorSanitizer, and run every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup-deps.sh

build=${KF_TEST_BUILD_DIR:-$here/build-test}
jobs=$(nproc)
# Every target of the default configuration is built, the benchmarks included (they are not run
# here), so a change that breaks any of them fails the run.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKF_SANITIZE=ON -DKF_BENCH=ON >/dev/null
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
temp=Testing/Temporary
# The end of the output of the named tests' runs in a ctest log: "[name]", then its last 12 lines.
ends_of_runs() {
    local log=$1
    shift
    awk -v wanted="$*" '
        BEGIN { split(wanted, names, " "); for (i in names) want[names[i]] = 1 }
        /^[0-9]+\/[0-9]+ Test: / { name = $3; n = 0 }
        /^Output:$/ { keep = 1; next }
        /^<end of output>$/ {
            keep = 0
            if (name in want) {
                print "[" name "]"
                for (i = (n > 12 ? n - 12 : 0); i < n; i++) print "  " line[i % 12]
            }
            next
        }
        keep && !/^-+$/ { line[n++ % 12] = $0 }' "$log" | head -n 200 || true
}

# Every test runs once: a test that fails now and then fails the run, which is what the tests
# that race threads and processes are there to show.
rm -f "$temp/LastTestsFailed.log"
status=0
dbus-run-session -- ctest --output-on-failure -j "$jobs" "$@" || status=$?
[ "$status" -eq 0 ] && exit 0

first=$scratch/first-run.log
cp "$temp/LastTest.log" "$first" 2>/dev/null || : >"$first"
failed=$(sed -n 's/^[0-9]*:\([^ ]*\).*/\1/p' "$temp/LastTestsFailed.log" 2>/dev/null | LC_ALL=C sort -u || true)
# The one failure that earns a second run: every test of the program passed, and then
# LeakSanitizer's scan at exit crashed or reported Qt's own thread data, as it has been seen to do
# on a machine under heavy load.
exit_scan=$(awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $3; passed = 0; broken = 0; scan = 0 }
    /^\[  PASSED  \]/ { passed = 1 }
    /^\[  FAILED  \]/ { broken = 1 }
    passed && /LeakSanitizer/ { scan = 1 }
    /^<end of output>$/ && passed && !broken && scan { print name }' "$first" | LC_ALL=C sort -u)
faults=$(LC_ALL=C comm -23 <(printf '%s\n' "$failed") <(printf '%s\n' "$exit_scan") | sed '/^$/d')
retry=$(LC_ALL=C comm -12 <(printf '%s\n' "$failed") <(printf '%s\n' "$exit_scan") | sed '/^$/d')

if [ -n "$faults" ] || [ -z "$retry" ]; then
    # Gathered here where a short excerpt of this output still shows it.
    echo "--- the end of the output of each failed run ---"
    ends_of_runs "$first" $failed
    exit "$status"
fi

echo "--- run again, having failed only in LeakSanitizer's scan at exit: $(echo $retry) ---"
pattern=$(printf '%s\n' $retry | sed 's|[][\\.*^$+?(){}]|\\&|g' | paste -sd '|')
rerun=0
dbus-run-session -- ctest --output-on-failure -j "$jobs" -R "^($pattern)( |\$)" || rerun=$?
if [ "$rerun" -ne 0 ]; then
    echo "--- the end of the output of each failed run, first and second ---"
    ends_of_runs "$first" $retry
    ends_of_runs "$temp/LastTest.log" $retry
    exit "$rerun"
fi
echo "--- passed only on a second run; the end of the output of the first ---"
ends_of_runs "$first" $retry
exit 0
