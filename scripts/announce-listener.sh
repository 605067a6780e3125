#!/usr/bin/env bash
# Prints what the calling server and the door screen would receive from the
# workstations, so that a department can check its set-up without the devices.
#   scripts/announce-listener.sh [ADDRESS] [SERVER_PORT] [SCREEN_PORT]
# Point "/config/叫号系统" "Screen_ip"/"port" and "/config/RoomScreen"
# "S_RoomScreenIp"/"I_RoomScreenPort" at this machine. One JSON line per message.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 tests/peers/announce_peer.py --bind "${1:-127.0.0.1}" --server-port "${2:-8192}" \
  --screen-port "${3:-6688}" --lifetime 864000
