# Starts the CUPS scheduler when it is not running. Sourced, not run.

CUPS_STARTED_BY_US=0

cups_answers() {
  lpstat -r 2>/dev/null | grep -q 'is running'
}

start_cups() {
  if cups_answers; then
    echo "CUPS is running."
    return 0
  fi
  echo "Starting CUPS..."
  as_root mkdir -p /run/cups
  as_root cupsd
  local i
  for i in $(seq 1 50); do
    cups_answers && { CUPS_STARTED_BY_US=1; echo "CUPS started."; return 0; }
    sleep 0.2
  done
  echo "CUPS did not start (see /var/log/cups/error_log)." >&2
  return 1
}

stop_cups() {
  [ "$CUPS_STARTED_BY_US" = 1 ] || return 0
  as_root pkill -x cupsd 2>/dev/null || true
}
