#!/usr/bin/env bash
# Runs hushpane for real on a virtual X display and prints what a user would notice: that its
# window appears, how long it stays, and how much processor time the wait costs.
#
#   bench/hushpane-run.sh [path/to/hushpane]      (default: build/bin/hushpane)
#
# Exit status 0 when the window was seen, the program ended by itself after 9 to 12 seconds and
# used less than 10 % of one core over its run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/bin/hushpane}
[[ -x $program ]] || { echo "no program at $program (build the hushpane target first)" >&2; exit 2; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Inside the virtual display: start the program under /usr/bin/time, look for its window after
# two seconds, then wait for it to end on its own.
xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
    /usr/bin/time -f "%e %U %S" -o "$2/time" "$1" &
    pid=$!
    sleep 2
    xwininfo -root -tree > "$2/windows" || true
    wait $pid
' run "$program" "$out"

read -r wall user sys < "$out/time"
seen=no
grep -q '"Registering: Kestrafin"' "$out/windows" && seen=yes
geometry=$(grep '"Registering: Kestrafin"' "$out/windows" | head -1 | grep -oE '[0-9]+x[0-9]+\+[0-9]+\+[0-9]+' | head -1 || true)

awk -v wall="$wall" -v user="$user" -v sys="$sys" -v seen="$seen" -v geometry="$geometry" 'BEGIN {
    cpu = user + sys
    share = wall > 0 ? 100 * cpu / wall : 0
    printf "window seen:      %s %s\n", seen, geometry
    printf "ran for:          %.2f s\n", wall
    printf "processor time:   %.2f s (user %.2f, system %.2f)\n", cpu, user, sys
    printf "processor share:  %.1f %%\n", share
    ok = seen == "yes" && wall >= 9 && wall <= 12 && share < 10
    printf "result:           %s\n", ok ? "as expected" : "NOT as expected"
    exit ok ? 0 : 1
}'
