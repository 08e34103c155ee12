#!/usr/bin/env bash
# Starts (or stops) the print system the tests and benchmarks print to: a
# cupsd of this tree's own, never the system's scheduler. Its configuration,
# spool, state, logs and domain socket all live under build/cups/ of the tree
# this script belongs to, so that several trees (and parallel test runs) each
# have their own. Queues:
#   VortanePDF      CUPS-PDF printer description (300 dpi), the default queue;
#                   its PDF files land in $VORTANE_PDF_DIR (build/cups/pdf)
#   VortanePDF1200  the same printer description at 1200 dpi; its PDF files
#                   land in build/cups/pdf-1200
#   VortaneRaw      a raw queue (no printer description) whose default colour
#                   mode is monochrome; it prints to /dev/null
# The scheduler keeps every job's documents in its spool folder
# ($VORTANE_CUPS_SPOOL, d<job>-001 files), so the data handed to it can be read.
# Clients reach it only through CUPS_SERVER (its socket):
#   eval "$(bash scripts/cups.sh env)"
#
#   cups.sh start   starts this tree's cupsd unless it runs already; idempotent
#   cups.sh stop    stops it (and only it)
#   cups.sh status  says whether it runs and lists its queues
#   cups.sh env     prints the export lines for CUPS_SERVER, VORTANE_PDF_DIR
#                   and VORTANE_CUPS_SPOOL
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd -P)
root=$tree/build/cups
hash=$(printf '%s' "$tree" | md5sum | cut -c1-12)
# The filters run as lp: where lp cannot reach into the tree (a checkout under
# /root, say), the daemon's folders live under /var/tmp and build/cups links
# to them.
if [ "$(id -u)" -eq 0 ] && ! runuser -u lp -- test -x "$tree" 2>/dev/null; then
  root=/var/tmp/vortane-cups-$hash
  if [ "${1:-start}" = start ]; then
    mkdir -p "$root" "$tree/build"
    [ -L "$tree/build/cups" ] || { rm -rf "$tree/build/cups"; ln -s "$root" "$tree/build/cups"; }
  fi
fi
queue=VortanePDF
outdir=${VORTANE_PDF_DIR:-$root/pdf}
pidfile=$root/cupsd.pid
# A domain socket's path is at most 107 bytes; a deeper tree gets its socket
# in a folder of its own under /tmp, named after the tree.
sockdir=$root/run
if [ ${#sockdir} -gt 90 ]; then
  sockdir=${TMPDIR:-/tmp}/vortane-cups-$hash-run
fi
socket=$sockdir/cups.sock
# CUPS-PDF reads its settings from /etc/cups/cups-pdf-<instance>.conf (a
# fixed folder): each tree has an instance of its own.
instance=vortane-${hash:0:8}
pdfconf=/etc/cups/cups-pdf-$instance.conf
pdfconf1200=/etc/cups/cups-pdf-$instance-1200.conf
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export CUPS_SERVER=$socket

# The cupsd this script started for this tree, if it still runs.
ours() {
  local pid
  [ -f "$pidfile" ] && pid=$(cat "$pidfile") && [ -n "$pid" ] &&
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = cupsd ] && echo "$pid"
}

running() {
  ours >/dev/null && [ -S "$socket" ] && lpstat -r 2>/dev/null | grep -q "is running"
}

write_config() {
  $SUDO mkdir -p "$root"/{etc/ppd,spool,cache,state,tmp,log} "$sockdir"
  # Only whoever started the daemon can reach its socket.
  $SUDO chown "$(id -u):$(id -g)" "$sockdir"
  $SUDO chmod 700 "$sockdir"
  $SUDO chmod 1777 "$root/tmp"
  $SUDO tee "$root/etc/cups-files.conf" >/dev/null <<EOF
ServerRoot $root/etc
RequestRoot $root/spool
CacheDir $root/cache
StateDir $root/state
TempDir $root/tmp
AccessLog $root/log/access_log
ErrorLog $root/log/error_log
PageLog $root/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
User lp
Group lp
SystemGroup root lpadmin
FileDevice No
EOF
  $SUDO tee "$root/etc/cupsd.conf" >/dev/null <<EOF
LogLevel warn
MaxLogSize 4m
Listen $socket
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
PreserveJobHistory Yes
PreserveJobFiles Yes
MaxJobs 200
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  # Label 2: every file name starts with its job number, so that no job
  # overwrites another's file.
  local conf=$pdfconf dir
  for dir in "$outdir" "$root/pdf-1200"; do
    printf 'Out %s\nAnonDirName %s\nLabel 2\nUserUMask 0000\nAnonUMask 0000\nGrp lpadmin\n' \
      "$dir" "$dir" | $SUDO tee "$conf" >/dev/null
    $SUDO mkdir -p "$dir"
    $SUDO chmod 1777 "$dir"
    conf=$pdfconf1200
  done
}

# lpadmin, without its warning that printer descriptions are deprecated.
admin() {
  lpadmin "$@" 2>&1 | { grep -v "are deprecated" >&2 || true; }
  return "${PIPESTATUS[0]}"
}

add_queues() {
  local ppd
  ppd=$(ls /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd /usr/share/ppd/cups-pdf/*.ppd 2>/dev/null | head -1)
  if [ -z "$ppd" ]; then
    echo "cups.sh: no CUPS-PDF printer description (printer-driver-cups-pdf)" >&2
    return 1
  fi
  # Set every time, so that a tree's older queues take the settings of now.
  admin -p "$queue" -E -v "cups-pdf:/$instance" -P "$ppd" -o printer-is-shared=false
  admin -p VortanePDF1200 -E -v "cups-pdf:/$instance-1200" -P "$ppd" -o Resolution=1200dpi \
    -o printer-is-shared=false
  admin -p VortaneRaw -E -v file:///dev/null -o print-color-mode-default=monochrome \
    -o printer-is-shared=false
  for q in "$queue" VortanePDF1200 VortaneRaw; do
    cupsenable "$q" 2>/dev/null || true
    cupsaccept "$q" 2>/dev/null || true
  done
  lpadmin -d "$queue"
}

start() {
  if ! command -v cupsd >/dev/null; then
    echo "cups.sh: cupsd is not installed" >&2
    return 1
  fi
  if ! running; then
    stop
    write_config
    $SUDO rm -f "$socket"
    $SUDO sh -c "cupsd -f -c '$root/etc/cupsd.conf' -s '$root/etc/cups-files.conf' \
      >>'$root/log/cupsd.out' 2>&1 & echo \$! > '$pidfile'"
    for _ in $(seq 1 100); do running && break; sleep 0.1; done
    if ! running; then
      echo "cups.sh: cupsd did not start; see $root/log/error_log" >&2
      tail -5 "$root/log/error_log" "$root/log/cupsd.out" >&2 2>/dev/null || true
      return 1
    fi
  fi
  add_queues
  echo "cups.sh: queue $queue ready on $socket, output in $outdir"
}

stop() {
  local pid
  if pid=$(ours); then
    $SUDO kill "$pid"
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  $SUDO rm -f "$pidfile" "$socket" "$pdfconf" "$pdfconf1200"
}

case ${1:-start} in
  start) start ;;
  stop) stop ;;
  status) running && lpstat -r && lpstat -p ;;
  env) printf 'export CUPS_SERVER=%q\nexport VORTANE_PDF_DIR=%q\nexport VORTANE_CUPS_SPOOL=%q\n' \
         "$socket" "$outdir" "$root/spool" ;;
  *) echo "usage: cups.sh start|stop|status|env" >&2; exit 2 ;;
esac
