# Starts the local Firebird 3 SuperServer when none answers, and stops it
# again only when this script started it. Sourced, not run; needs common.sh.
#
# The login travels in the environment (ISC_USER, ISC_PASSWORD), where
# Firebird's tools and the program look for it: never on a command line, which
# every user of the machine can read.

FB_DEFAULT_USER=SYSDBA
FB_DEFAULT_PASSWORD=quillbarn
FB_LOGIN_FILE_NAME=AcessoBanco.INI
FB_PIDFILE=/run/firebird3.0/fbguard-zelbor.pid
FB_STARTED_BY_US=0
FB_GUARD_PID= # the fbguard this script started
FB_CONF=/etc/firebird/3.0/firebird.conf

# The settings folder's login file (its name in any letter case), empty when
# there is none.
firebird_login_file() {
  local folder=${KAVRIN_DIR:-/var/lib/kavrin/bares} entry name
  folder=${folder%/}
  if [ -e "$folder/$FB_LOGIN_FILE_NAME" ] || [ -L "$folder/$FB_LOGIN_FILE_NAME" ]; then
    printf '%s\n' "$folder/$FB_LOGIN_FILE_NAME"
    return 0
  fi
  for entry in "$folder"/* "$folder"/.[!.]*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    name=${entry##*/}
    if [ "${name,,}" = "${FB_LOGIN_FILE_NAME,,}" ]; then
      printf '%s\n' "$entry"
      return 0
    fi
  done
  return 0
}

# Sets and exports ISC_USER and ISC_PASSWORD as the program reads its login:
# the variables themselves when set; else lines 0 and 1 of the settings
# folder's AcessoBanco.INI when it is a regular file of at most 1 MB that
# belongs to the running user and nobody else may read or change (mode 600);
# else SYSDBA and quillbarn. A file refused is said on the standard error.
firebird_login() {
  local file user='' password='' owner mode size
  file=$(firebird_login_file)
  if [ -n "$file" ]; then
    if [ ! -f "$file" ]; then
      echo "${file##*/}: não é um arquivo comum; arquivo ignorado, valem o usuário e a senha padrão" >&2
    else
      owner=$(stat -L -c %u "$file")
      mode=$(stat -L -c %a "$file")
      size=$(stat -L -c %s "$file")
      if [ "$owner" != "$(id -u)" ]; then
        echo "${file##*/}: pertence a outro usuário (uid $owner); arquivo ignorado, valem o usuário e a senha padrão" >&2
      elif [ $((8#$mode & 8#077)) -ne 0 ]; then
        echo "${file##*/}: pode ser lido ou alterado por outros usuários (modo $mode; deve ser 600); arquivo ignorado, valem o usuário e a senha padrão" >&2
      elif [ "$size" -gt 1048576 ]; then
        echo "${file##*/}: tem $size bytes, mais que o limite de 1048576; arquivo ignorado, valem o usuário e a senha padrão" >&2
      else
        { IFS= read -r user || true; IFS= read -r password || true; } <"$file"
        user=${user%$'\r'}
        password=${password%$'\r'}
      fi
    fi
  fi
  ISC_USER=${ISC_USER:-${user:-$FB_DEFAULT_USER}}
  ISC_PASSWORD=${ISC_PASSWORD:-${password:-$FB_DEFAULT_PASSWORD}}
  export ISC_USER ISC_PASSWORD
}

# True when the login is SYSDBA's: only then do the scripts set its password
# on a server that refuses it. Another user is the site's to manage.
firebird_login_is_sysdba() {
  [ "${ISC_USER^^}" = SYSDBA ]
}

# The program and the tests reach the server at 127.0.0.1.
firebird_answers() {
  fbsvcmgr 127.0.0.1:service_mgr info_server_version >/dev/null 2>&1
}

firebird_port_open() {
  (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null
}

# Sets the SYSDBA password in the security database (server stopped: embedded
# access as the server's user) so that the login's password logs in. The
# statement goes in on the standard input (printf is the shell's own: no
# process shows it).
firebird_set_password_offline() {
  local quoted=${ISC_PASSWORD//\'/\'\'}
  printf '%s\n' "create or alter user SYSDBA password '$quoted' using plugin Srp;" 'commit;' |
    as_firebird "isql-fb -q -user SYSDBA security.db" >/dev/null
}

# Sets it through a running server, logging in with the password the package
# generated (kept in /etc/firebird/3.0/SYSDBA.password). gsec takes its login
# from the environment and its command from the standard input.
firebird_set_password_online() {
  local pw
  pw=$(as_root sh -c '. /etc/firebird/3.0/SYSDBA.password 2>/dev/null; printf %s "$ISC_PASSWORD"')
  [ -n "$pw" ] || return 1
  # gsec reads its command word by word: a password with blanks cannot pass.
  case "$ISC_PASSWORD" in
    *[[:space:]]*)
      echo "The SYSDBA password to set contains blanks, which gsec cannot take; set it by hand." >&2
      return 1 ;;
  esac
  printf 'modify SYSDBA -pw %s\nquit\n' "$ISC_PASSWORD" |
    ISC_USER=SYSDBA ISC_PASSWORD="$pw" gsec >/dev/null 2>&1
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
  firebird_login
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
    if ! firebird_login_is_sysdba; then
      echo "Firebird refuses the login of $ISC_USER (password not shown); the site manages that user." >&2
      return 1
    fi
    echo "Firebird runs but refuses the SYSDBA password; setting it."
    firebird_set_password_online || { echo "Cannot set the SYSDBA password of the running server." >&2; return 1; }
    firebird_answers && return 0
    echo "Firebird still refuses the login of $ISC_USER (password not shown)." >&2
    return 1
  fi
  echo "Starting Firebird 3 SuperServer..."
  as_root mkdir -p /run/firebird3.0 /tmp/firebird
  as_root chown firebird:firebird /run/firebird3.0 /tmp/firebird
  if firebird_login_is_sysdba; then
    firebird_set_password_offline
  fi
  # A pid file left by a server that is gone would name another process.
  if ! process_is "$(firebird_pidfile_pid)" firebird; then
    as_root rm -f "$FB_PIDFILE"
  fi
  # Set before the start: a signal during it still stops what it started.
  FB_STARTED_BY_US=1
  as_firebird "/usr/sbin/fbguard -daemon -forever -pidfile $FB_PIDFILE"
  for _ in $(seq 1 50); do
    firebird_note_guard
    firebird_answers && { echo "Firebird started."; return 0; }
    sleep 0.2
  done
  echo "Firebird did not start (see /var/log/firebird/firebird3.0.log)." >&2
  return 1
}

# The PID in the guard's pid file, empty when there is none. fbguard writes
# there the PID of the server it runs, not its own.
firebird_pidfile_pid() {
  as_root cat "$FB_PIDFILE" 2>/dev/null || true
}

# The parent of a process, empty when it is gone.
parent_pid() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  set -- $stat
  printf '%s\n' "$2"
}

# Records the PID of the guard this script started once its pid file names
# the server it runs: the guard is that server's parent.
firebird_note_guard() {
  [ -z "$FB_GUARD_PID" ] || return 0
  local server guard
  server=$(firebird_pidfile_pid)
  process_is "$server" firebird || return 0
  guard=$(parent_pid "$server")
  if process_is "$guard" fbguard; then
    FB_GUARD_PID=$guard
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
  if ! process_is "$(firebird_pidfile_pid)" firebird; then
    as_root rm -f "$FB_PIDFILE"
  fi
  FB_GUARD_PID=
  return 0
}
