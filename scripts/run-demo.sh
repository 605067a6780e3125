#!/usr/bin/env bash
# Builds the workstation, creates the demo station (once) and starts the
# program on it. Without a display it runs under Xvfb on :99; see README.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# Configure once; later starts only build what changed.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja
fi
cmake --build build -j"$(nproc)" --target usworkstation usws-dbtool usws-passwd usws-templatetool usws-queue-seed

station=${USWS_DEMO_STATION:-$PWD/demo-station}
if [ ! -f "$station/config.xml" ]; then
  build/src/usworkstation --init-station "$station"
  # The demonstration database: schema plus invented doctors and pick lists.
  build/src/cases/usws-dbtool init --station "$station" --seed "$station/seed/demo-seed.json"
  # The template database ("model.udl"): invented disease templates to send.
  build/src/authoring/templates/usws-templatetool init --station "$station" --seed "$station/seed/demo-templates.json"
  # This morning's queue: invented patients, registered as the front desk would.
  build/src/queue/usws-queue-seed --station "$station"
  # Demonstration accounts (see README): password "demo" + staff number.
  for staff in 9001 9002 9003 9004; do
    echo "demo$staff" | build/src/users/usws-passwd --station "$station" --staff "$staff"
  done
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export DISPLAY=:99
  if ! xdpyinfo -display :99 >/dev/null 2>&1; then
    Xvfb :99 -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
    sleep 1
  fi
  echo "No display: running under Xvfb on :99."
  echo "Screenshot: xwd -root -display :99 | convert xwd:- /tmp/usws.png"
fi
exec build/src/usworkstation --station "$station" "$@"
