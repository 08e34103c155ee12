#!/usr/bin/env bash
# Starts (or stops) the print system the tests print to: cupsd in the
# background and a CUPS-PDF queue "VortanePDF" as the default printer, whose
# PDF files land in $VORTANE_PDF_DIR (/var/spool/cups-pdf/vortane by default).
#   cups.sh start   starts cupsd unless a scheduler is already running; idempotent
#   cups.sh stop    stops the cupsd this script started (and only that one)
#   cups.sh status  says whether the queue is ready
set -euo pipefail
queue=VortanePDF
outdir=${VORTANE_PDF_DIR:-/var/spool/cups-pdf/vortane}
pidfile=${VORTANE_CUPSD_PID:-/run/vortane-cupsd.pid}
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

running() { lpstat -r 2>/dev/null | grep -q "is running"; }

start() {
  if ! command -v cupsd >/dev/null; then
    echo "cups.sh: cupsd is not installed" >&2
    return 1
  fi
  if ! running; then
    $SUDO mkdir -p /run/cups /var/spool/cups /var/log/cups
    $SUDO sh -c "cupsd -f >/dev/null 2>&1 & echo \$! > '$pidfile'"
    for _ in $(seq 1 100); do running && break; sleep 0.1; done
    running || { echo "cups.sh: cupsd did not start" >&2; return 1; }
  fi
  # One CUPS-PDF instance of our own, with its own output folder.
  $SUDO mkdir -p "$outdir"
  $SUDO chmod 1777 "$outdir"
  # Label 2: every file name starts with its job number, so that no job
  # overwrites another's file.
  conf=/etc/cups/cups-pdf-vortane.conf
  want=$(printf 'Out %s\nAnonDirName %s\nLabel 2\nUserUMask 0000\nAnonUMask 0000\nGrp lpadmin\n' "$outdir" "$outdir")
  if [ ! -f "$conf" ] || [ "$(cat "$conf")" != "$want" ]; then
    printf '%s\n' "$want" | $SUDO tee "$conf" >/dev/null
  fi
  if ! lpstat -p "$queue" >/dev/null 2>&1; then
    ppd=$(ls /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd /usr/share/ppd/cups-pdf/*.ppd 2>/dev/null | head -1)
    $SUDO lpadmin -p "$queue" -E -v cups-pdf:/vortane -P "$ppd" -o printer-is-shared=false
  fi
  $SUDO cupsenable "$queue" 2>/dev/null || true
  $SUDO cupsaccept "$queue" 2>/dev/null || true
  $SUDO lpadmin -d "$queue"
  echo "cups.sh: queue $queue ready, output in $outdir"
}

stop() {
  if [ -f "$pidfile" ]; then
    pid=$(cat "$pidfile")
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      $SUDO kill "$pid"
      for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    $SUDO rm -f "$pidfile"
  fi
}

case ${1:-start} in
  start) start ;;
  stop) stop ;;
  status) running && lpstat -p "$queue" ;;
  *) echo "usage: cups.sh start|stop|status" >&2; exit 2 ;;
esac
