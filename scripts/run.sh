#!/usr/bin/env bash
# Set up, build and start Kestra_Fin stand-alone on the demo project.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup-deps.sh

build=${KF_RUN_BUILD_DIR:-$here/build-run}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DKF_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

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
  exec "$build/bin/kestra_fin" "$@"
fi
