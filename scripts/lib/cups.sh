# Starts the CUPS scheduler when it is not running, and stops it again only
# when this script started it. Sourced, not run; needs common.sh.

CUPS_STARTED_BY_US=0
CUPS_PID=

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
  # Run in the foreground (-F: detached from the terminal) by a shell that
  # leaves it behind, so that its PID is known and it is the one stopped.
  CUPS_PID=$(as_root sh -c 'cupsd -F </dev/null >/dev/null 2>&1 & echo $!')
  CUPS_STARTED_BY_US=1
  for _ in $(seq 1 50); do
    cups_answers && { echo "CUPS started."; return 0; }
    process_is "$CUPS_PID" cupsd || break
    sleep 0.2
  done
  echo "CUPS did not start (see /var/log/cups/error_log)." >&2
  return 1
}

# Stops the scheduler this script started (by its PID); one that was running
# before is left alone. Never fails.
stop_cups() {
  [ "$CUPS_STARTED_BY_US" = 1 ] || return 0
  CUPS_STARTED_BY_US=0
  stop_process cupsd "$CUPS_PID" as_root
  return 0
}
