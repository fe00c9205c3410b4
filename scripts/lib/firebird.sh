# Starts the local Firebird 3 SuperServer when none answers, and stops it
# again only when this script started it. Sourced, not run; needs common.sh.

FB_PASSWORD=quillbarn
FB_PIDFILE=/run/firebird3.0/fbguard-zelbor.pid
FB_STARTED_BY_US=0
FB_GUARD_PID= # the fbguard this script started
FB_CONF=/etc/firebird/3.0/firebird.conf

# The program and the tests reach the server at 127.0.0.1.
firebird_answers() {
  fbsvcmgr 127.0.0.1:service_mgr user SYSDBA password "$FB_PASSWORD" info_server_version >/dev/null 2>&1
}

firebird_port_open() {
  (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null
}

# Sets the SYSDBA password in the security database (server stopped: embedded
# access as the server's user) so that the system's password logs in.
firebird_set_password_offline() {
  as_firebird "printf '%s\n' \"create or alter user SYSDBA password '$FB_PASSWORD' using plugin Srp;\" 'commit;' | isql-fb -q -user SYSDBA security.db" >/dev/null
}

# Sets it through a running server, logging in with the password the package
# generated (kept in /etc/firebird/3.0/SYSDBA.password).
firebird_set_password_online() {
  local pw
  pw=$(as_root sh -c '. /etc/firebird/3.0/SYSDBA.password 2>/dev/null; printf %s "$ISC_PASSWORD"')
  [ -n "$pw" ] || return 1
  as_root fbsvcmgr localhost:service_mgr user SYSDBA password "$pw" \
    action_modify_user sec_username SYSDBA sec_password "$FB_PASSWORD" >/dev/null 2>&1
}

# Debian's firebird.conf binds the server to "localhost", which is [::1] alone
# where /etc/hosts also names ::1 localhost (a fresh Debian 12 does): then
# nothing listens on 127.0.0.1. Binds it there; returns 1 when it already was.
firebird_bind_ipv4_loopback() {
  grep -Eq '^[[:space:]]*RemoteBindAddress[[:space:]]*=[[:space:]]*127\.0\.0\.1[[:space:]]*$' "$FB_CONF" && return 1
  as_root sed -i -E 's/^[[:space:]]*RemoteBindAddress[[:space:]]*=/#&/' "$FB_CONF"
  echo 'RemoteBindAddress = 127.0.0.1' | as_root tee -a "$FB_CONF" >/dev/null
}

start_firebird() {
  if firebird_answers; then
    echo "Firebird answers on 127.0.0.1:3050."
    return 0
  fi
  if firebird_bind_ipv4_loopback && pidof fbguard firebird >/dev/null 2>&1; then
    echo "Firebird runs but not on 127.0.0.1; restarting it there."
    as_root service firebird3.0 restart >/dev/null 2>&1 || true
    for _ in $(seq 1 50); do firebird_port_open && break; sleep 0.2; done
    if firebird_answers; then
      echo "Firebird answers on 127.0.0.1:3050."
      return 0
    fi
  fi
  if firebird_port_open; then
    echo "Firebird runs but refuses the system password; setting it."
    firebird_set_password_online || { echo "Cannot set the SYSDBA password of the running server." >&2; return 1; }
    firebird_answers && return 0
    echo "Firebird still refuses SYSDBA/$FB_PASSWORD." >&2
    return 1
  fi
  echo "Starting Firebird 3 SuperServer..."
  as_root mkdir -p /run/firebird3.0 /tmp/firebird
  as_root chown firebird:firebird /run/firebird3.0 /tmp/firebird
  firebird_set_password_offline
  # A pid file left by a guard that is gone would name another process.
  if ! process_is "$(firebird_guard_pidfile)" fbguard; then
    as_root rm -f "$FB_PIDFILE"
  fi
  as_firebird "/usr/sbin/fbguard -daemon -forever -pidfile $FB_PIDFILE"
  FB_STARTED_BY_US=1
  for _ in $(seq 1 50); do
    firebird_note_guard
    firebird_answers && { echo "Firebird started."; return 0; }
    sleep 0.2
  done
  echo "Firebird did not start (see /var/log/firebird/firebird3.0.log)." >&2
  return 1
}

# The PID in the guard's pid file, empty when there is none.
firebird_guard_pidfile() {
  as_root cat "$FB_PIDFILE" 2>/dev/null || true
}

# Records the PID of the guard this script started once its pid file names it.
firebird_note_guard() {
  [ -z "$FB_GUARD_PID" ] || return 0
  local pid
  pid=$(firebird_guard_pidfile)
  if process_is "$pid" fbguard; then
    FB_GUARD_PID=$pid
  fi
  return 0
}

# Stops the server only when this script started it: its guard by the PID
# recorded, then the servers that guard was running. Never fails.
stop_firebird() {
  [ "$FB_STARTED_BY_US" = 1 ] || return 0
  FB_STARTED_BY_US=0
  firebird_note_guard
  process_is "$FB_GUARD_PID" fbguard || return 0
  local servers=() pid
  mapfile -t servers < <(pgrep -P "$FB_GUARD_PID" -x firebird 2>/dev/null || true)
  # fbguard stops the server it guards when it is terminated.
  stop_process fbguard "$FB_GUARD_PID" as_root
  for pid in "${servers[@]}"; do
    stop_process firebird "$pid" as_root
  done
  if [ "$(firebird_guard_pidfile)" = "$FB_GUARD_PID" ]; then
    as_root rm -f "$FB_PIDFILE"
  fi
  FB_GUARD_PID=
  return 0
}
