# Shared helpers of scripts/run and scripts/test. Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# Root runs commands as they are; anyone else goes through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "This step needs root: run the script as root, or install sudo and allow this user to use it." >&2
    return 1
  fi
}

# Runs a command as the user the Firebird server runs as.
as_firebird() {
  as_root su -s /bin/sh firebird -c "$*"
}

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6
  firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
  cups cups-client cups-bsd cups-filters printer-driver-cups-pdf libcups2-dev
  libxlsxwriter-dev libgtest-dev googletest
  xvfb xauth x11-apps poppler-utils
  qt6-translations-l10n
  fonts-dejavu-core fonts-liberation
  python3 procps
)

# Installs the Debian packages that are missing; does nothing when all are there.
install_packages() {
  local missing=()
  local p
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_project() {
  run_in_group cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
  run_in_group cmake --build "$BUILD_DIR" -j2
}

# --- What a script starts, and stopping it on the way out -------------------

# Runs CLEANUP (a command line) once when the script ends, whatever the way:
# its last line, a failed command (set -e), or HUP, INT or TERM (exit status
# 129, 130, 143). Signals that arrive meanwhile are ignored and the script's
# exit status is kept. Installed before anything that CLEANUP stops is started,
# so that an interrupted start still stops what it started.
EXIT_CLEANUP=
on_exit() {
  EXIT_CLEANUP=$1
  trap run_exit_cleanup EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

run_exit_cleanup() {
  local status=$?
  trap '' HUP INT TERM
  set +e
  eval "$EXIT_CLEANUP"
  exit "$status"
}

# True when PID is a live process (not one that has exited and waits to be
# reaped).
process_running() {
  local stat
  [ -n "$1" ] || return 1
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  case "${stat##*) }" in
    Z* | X*) return 1 ;;
  esac
  return 0
}

# True when PID is a live process named NAME (its name as /proc gives it), so
# that a PID the system has since given to another program is left alone.
process_is() {
  process_running "$1" && [ "$(cat "/proc/$1/comm" 2>/dev/null)" = "$2" ]
}

# Stops one process this script started, by the PID it recorded: SIGTERM, then
# SIGKILL when it is still there after ten seconds; as root when the third
# argument is "as_root". Does nothing when PID is no longer NAME. Never fails:
# it runs in the exit clean-up.
stop_process() {
  local name=$1 pid=$2 run=()
  [ "${3:-}" = as_root ] && run=(as_root)
  process_is "$pid" "$name" || return 0
  "${run[@]}" kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    process_is "$pid" "$name" || break
    sleep 0.2
  done
  if process_is "$pid" "$name"; then
    "${run[@]}" kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true # reaps it when it is this shell's child
  return 0
}

# The command run_in_group is waiting for: the leader of its process group.
CHILD_PID=

# Runs a command (a program, not a shell function) in a session and process
# group of its own and returns its exit status. The script waits for it in the
# background, so that a signal runs the script's traps at once rather than when
# the command ends; stop_child_group then stops the command with everything it
# started.
run_in_group() {
  setsid "$@" &
  CHILD_PID=$!
  local status=0
  wait "$CHILD_PID" || status=$?
  CHILD_PID=
  return "$status"
}

# Stops the process group of the command run_in_group is waiting for, if any:
# SIGTERM to the group, SIGKILL to what is left once the leader has gone or ten
# seconds have passed. Never fails.
stop_child_group() {
  local pid=$CHILD_PID
  [ -n "$pid" ] || return 0
  CHILD_PID=
  kill -TERM -- "-$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    process_running "$pid" || break
    sleep 0.2
  done
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  return 0
}
