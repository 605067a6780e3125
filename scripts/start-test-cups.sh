#!/usr/bin/env bash
# Starts or stops a throw-away CUPS print server for the printing test.
#
#   eval "$(scripts/start-test-cups.sh start DIR)"
#       writes a private configuration into DIR, starts cupsd in the
#       foreground mode (-f) in the background on 127.0.0.1 at a free port
#       with one queue, and prints on stdout only:
#       export USWS_TEST_CUPS='127.0.0.1:PORT' USWS_TEST_CUPS_QUEUE='usws-pdf' \
#              USWS_TEST_CUPS_OUTPUT='DIR/out/usws-pdf.pdf'
#   scripts/start-test-cups.sh stop DIR
#
# The queue is a raw queue whose device is a small backend of this script
# that copies each job into the output file: what a program prints (Qt sends
# PDF to CUPS) lands there unchanged, so the test can read the printed pages
# back. CUPS's own "file:" device would not do: it writes only to devices
# under /dev and sends anything else to /dev/null. No printer driver or filter
# is involved, and the server needs no root rights (run as root, it keeps to
# DIR as well).
# Messages go to stderr; the server log is DIR/log/error_log.
set -euo pipefail

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
dir=$(realpath -m "$2")
queue=usws-pdf

cupsd=$(command -v cupsd || true)
[ -n "$cupsd" ] || cupsd=/usr/sbin/cupsd

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

stop_server() {
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -f "$dir/cupsd.pid"
  fi
}

case "$action" in
start)
  if [ ! -x "$cupsd" ]; then
    echo "start-test-cups: no CUPS server installed (package cups-daemon)" >&2
    exit 1
  fi
  stop_server
  mkdir -p "$dir"/{conf/ppd,spool,cache,state,tmp,log,out,serverbin/backend}
  chmod 700 "$dir"
  # The server's programs are Debian's, except for the one backend.
  for sub in filter daemon notifier cgi-bin monitor driver; do
    if [ -e "/usr/lib/cups/$sub" ]; then ln -sfn "/usr/lib/cups/$sub" "$dir/serverbin/$sub"; fi
  done
  cat >"$dir/serverbin/backend/usws-file" <<'EOF'
#!/bin/sh
# usws-file:/PATH writes the job into PATH (the job file, or standard input).
[ $# -eq 0 ] && { echo 'direct usws-file "Unknown" "Test file output"'; exit 0; }
target=${DEVICE_URI#usws-file:}
if [ $# -ge 6 ]; then cat "$6" >"$target.part"; else cat >"$target.part"; fi || exit 1
mv -f "$target.part" "$target"
EOF
  # Mode 0700: cupsd run as root runs the backend as root, like its own.
  chmod 700 "$dir/serverbin/backend/usws-file"
  port=$(free_port)
  group=$(id -gn)
  cat >"$dir/conf/cups-files.conf" <<EOF
SystemGroup $group
ServerRoot $dir/conf
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
ServerBin $dir/serverbin
DataDir /usr/share/cups
Printcap $dir/state/printcap
EOF
  cat >"$dir/conf/cupsd.conf" <<EOF
Listen 127.0.0.1:$port
LogLevel info
WebInterface No
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
MaxJobs 100
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  # A queue without a PPD is a raw queue: the job goes to the device as sent.
  cat >"$dir/conf/printers.conf" <<EOF
<DefaultPrinter $queue>
Info Test PDF queue
DeviceURI usws-file:$dir/out/$queue.pdf
State Idle
Accepting Yes
Shared No
JobSheets none none
QuotaPeriod 0
PageLimit 0
KLimit 0
OpPolicy default
ErrorPolicy abort-job
</DefaultPrinter>
EOF
  "$cupsd" -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" >>"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$dir/cupsd.pid"
  ready=""
  for _ in $(seq 100); do
    if CUPS_SERVER=127.0.0.1:$port lpstat -p "$queue" >/dev/null 2>&1; then
      ready=1
      break
    fi
    kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$ready" ]; then
    echo "start-test-cups: server did not start, see $dir/log/error_log and $dir/log/cupsd.out" >&2
    stop_server
    exit 1
  fi
  echo "$port" >"$dir/port"
  echo "export USWS_TEST_CUPS='127.0.0.1:$port' USWS_TEST_CUPS_QUEUE='$queue' USWS_TEST_CUPS_OUTPUT='$dir/out/$queue.pdf'"
  ;;
stop)
  stop_server
  ;;
*)
  usage
  ;;
esac
