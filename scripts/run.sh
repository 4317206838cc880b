#!/usr/bin/env bash
# Set up, build and start Kestra_Fin stand-alone on the demo project.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup-deps.sh

build=${KF_RUN_BUILD_DIR:-$here/build-run}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DKF_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

# The simulated Hov Ux unit on a pseudo-terminal, registered as COM1 in the demo registry; its
# EEPROM survives in demo/unit.eeprom, and what it stores is logged in demo/unitsim.log.
export KESTRA_FIN_REGISTRY=${KESTRA_FIN_REGISTRY:-$here/demo/registry}
mkdir -p "$KESTRA_FIN_REGISTRY" "$here/demo"
unit_log=$here/demo/unitsim.log
"$build/bin/unitsim" --register-com 1 --eeprom "$here/demo/unit.eeprom" --flash-dump "$here/demo/unit-flash.bin" \
  >"$unit_log" & unit_pid=$!
trap 'kill $unit_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do [[ -s $unit_log ]] && break; sleep 0.1; done
echo "Simulated unit on $(head -n 1 "$unit_log") as COM1"

# A firmware image and its load script for File > Flash Loader: demo/firmware/Demo.ldr.
firmware=$here/demo/firmware
mkdir -p "$firmware"
head -c 8192 /dev/urandom >"$firmware/demo.bin"
srec_cat "$firmware/demo.bin" -binary -offset 0x10000 -o "$firmware/demo.s28" -motorola -address-length=3
printf 'setloader\reraseflash\rfsr16 %s 10000 12000 10000\rreboot\rend\r' "$firmware/demo.s28" >"$firmware/Demo.ldr"

if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  # No display: run on a virtual one and keep a screenshot of the main window.
  shot=$build/kestra_fin-screenshot.png
  xvfb-run -a -s "-screen 0 1280x900x24" bash -c "
    '$build/bin/kestra_fin' \"\$@\" & pid=\$!
    sleep 3
    import -window root '$shot' 2>/dev/null || xwd -root -silent | convert xwd:- '$shot' 2>/dev/null || true
    kill \$pid 2>/dev/null; wait \$pid 2>/dev/null || true
  " -- "$@"
  echo "No display: screenshot saved to $shot"
else
  "$build/bin/kestra_fin" "$@"
fi
