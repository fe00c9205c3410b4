# Starts the local Firebird 3 SuperServer when none answers. Sourced, not run.

FB_PASSWORD=quillbarn
FB_PIDFILE=/run/firebird3.0/fbguard-zelbor.pid
FB_STARTED_BY_US=0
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
  as_firebird "/usr/sbin/fbguard -daemon -forever -pidfile $FB_PIDFILE"
  local i
  for i in $(seq 1 50); do
    firebird_answers && { FB_STARTED_BY_US=1; echo "Firebird started."; return 0; }
    sleep 0.2
  done
  echo "Firebird did not start (see /var/log/firebird/firebird3.0.log)." >&2
  return 1
}

# Stops the server only when this script started it.
stop_firebird() {
  [ "$FB_STARTED_BY_US" = 1 ] || return 0
  local pid
  pid=$(as_root cat "$FB_PIDFILE" 2>/dev/null)
  if [ -n "$pid" ]; then
    as_root kill "$pid" 2>/dev/null
    # fbguard stops the server it guards when it is terminated.
    for _ in $(seq 1 50); do firebird_port_open || break; sleep 0.2; done
    as_root pkill -u firebird -x firebird 2>/dev/null || true
  fi
  as_root rm -f "$FB_PIDFILE"
}
