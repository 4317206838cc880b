#!/usr/bin/env bash
# Set up, build and start Kestra_Fin stand-alone on the demo project.
#   scripts/run.sh plugin   plug-in mode instead: the demo LNS network, and an LNS application
#                           (lnsctl) that opens it and sends "Configure" for channel "Hall A".
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup-deps.sh

build=${KF_RUN_BUILD_DIR:-$here/build-run}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DKF_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

# The demo keeps its own registry, LonWorks folder and project directory under demo/, so it never
# touches the user's settings.
export KESTRA_FIN_REGISTRY=${KESTRA_FIN_REGISTRY:-$here/demo/registry}
export XDG_DATA_HOME=$here/demo/data
mkdir -p "$KESTRA_FIN_REGISTRY" "$here/demo" "$XDG_DATA_HOME"

# A project directory with a sample channel, and the plug-in registered with it as its project
# directory and COM1: as its port (registration runs once; the user's later choices are kept).
project=$here/demo/project
mkdir -p "$project"
[[ -e "$project/Demo Hall.uxp" ]] || cp "$here/tools/demo/Demo Hall.uxp" "$project/"
if ! grep -qi 'Plug-Ins\\Kestra_Fin\]' "$KESTRA_FIN_REGISTRY/HKLM.reg" 2>/dev/null; then
  QT_QPA_PLATFORM=offscreen "$build/bin/kestra_fin" /regplugin
  sed -i "s|^\"DirPath\"=.*|\"DirPath\"=\"$project\"|" "$KESTRA_FIN_REGISTRY/HKLM.reg"
fi

# The simulated Hov Ux unit on a pseudo-terminal, registered as COM1 in the demo registry; its
# EEPROM survives in demo/unit.eeprom, and what it stores is logged in demo/unitsim.log.
unit_log=$here/demo/unitsim.log
"$build/bin/unitsim" --register-com 1 --eeprom "$here/demo/unit.eeprom" --flash-dump "$here/demo/unit-flash.bin" \
  >"$unit_log" & unit_pid=$!
trap 'kill $unit_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do [[ -s $unit_log ]] && break; sleep 0.1; done
echo "Simulated unit on $(head -n 1 "$unit_log") as COM1"

if [[ "${1:-}" == plugin ]]; then
  shift
  # The demo LNS network, made once from its description; the program's object server uses the
  # demo's database folder.
  export KESTRA_FIN_LNS_DATABASE=$here/demo/lns
  [[ -e "$KESTRA_FIN_LNS_DATABASE/Demo.db" ]] ||
    "$build/bin/lnsctl" create "$here/tools/lnsctl/examples/demo.json" --folder "$KESTRA_FIN_LNS_DATABASE"
  # A session bus of the demo's own: it reads the activation file that the registration wrote
  # under demo/data, so the first call of the LNS application starts the program in plug-in mode.
  # (A script text rather than a function: xvfb-run's shell would drop an exported function.)
  plugin_session=$(cat <<'SESSION'
    "$build/bin/lnsctl" plugin --network Demo --command 13 12 "Demo/Hall A" --set Visible=true --get-all
    echo "Kestra_Fin shows channel Hall A in plug-in mode; it ends when its window is closed."
    owner() {
      dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:Kestrafin.LNSPlugInAPI 2>/dev/null | awk '{print $2}'
    }
    if [[ -n "${KF_SCREENSHOT:-}" ]]; then
      sleep 3
      xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$KF_SCREENSHOT" || true
      pid=$(owner); [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
      echo "No display: screenshot saved to $KF_SCREENSHOT"
    else
      while [[ -n "$(owner)" ]]; do sleep 1; done
    fi
SESSION
  )
  export build
  if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    KF_SCREENSHOT=$build/kestra_fin-plugin-screenshot.png xvfb-run -a -s "-screen 0 1280x900x24" \
      dbus-run-session -- bash -c "$plugin_session"
  else
    dbus-run-session -- bash -c "$plugin_session"
  fi
  exit 0
fi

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
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >'$shot' || true
    kill \$pid 2>/dev/null; wait \$pid 2>/dev/null || true
  " -- "$@"
  echo "No display: screenshot saved to $shot"
else
  "$build/bin/kestra_fin" "$@"
fi
