#!/usr/bin/env bash
# Checks scripts/lib/firebird.sh without touching the machine's Firebird
# server: the login it exports, that no command it starts carries the password
# on its command line, and that it stops the guard and server it started.
# Commands that would change the system are recorded instead of run; the
# guard and server it stops are stand-ins of this test.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$ROOT/scripts/lib/common.sh"
. "$ROOT/scripts/lib/firebird.sh"

WORK=$(mktemp -d)
STANDINS=() # the stand-in guard and server, stopped on the way out whatever happened
trap 'kill "${STANDINS[@]}" 2>/dev/null; rm -rf "$WORK"' EXIT
failures=0
check() { # description, then the test command
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# --- The login ---------------------------------------------------------------

login_of() { # mode of the file ("none" for no file); prints user/password, then stderr
  local folder="$WORK/folder-$RANDOM"
  mkdir -p "$folder"
  if [ "$1" != none ]; then
    printf 'CAIXA\r\nsegredo 9\r\n' >"$folder/acessobanco.ini"
    chmod "$1" "$folder/acessobanco.ini"
  fi
  (
    unset ISC_USER ISC_PASSWORD
    [ -n "${2:-}" ] && export ISC_PASSWORD=$2
    KAVRIN_DIR=$folder firebird_login 2>"$folder/err"
    printf '%s/%s|%s' "$ISC_USER" "$ISC_PASSWORD" "$(cat "$folder/err")"
  )
}
check "no file: SYSDBA and the default password" [ "$(login_of none)" = "SYSDBA/quillbarn|" ]
check "the site's own file, any letter case, mode 600" [ "$(login_of 600)" = "CAIXA/segredo 9|" ]
check "a file others may read is refused and told, password not shown" \
  [ "$(login_of 644)" = "SYSDBA/quillbarn|acessobanco.ini: pode ser lido ou alterado por outros usuários (modo 644; deve ser 600); arquivo ignorado, valem o usuário e a senha padrão" ]
check "ISC_PASSWORD takes the file's place" [ "$(login_of 600 'da sessao')" = "CAIXA/da sessao|" ]
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  folder="$WORK/other"
  mkdir -p "$folder"
  printf 'CAIXA\nsegredo\n' >"$folder/AcessoBanco.INI"
  chmod 600 "$folder/AcessoBanco.INI"
  chown nobody "$folder/AcessoBanco.INI"
  got=$( (unset ISC_USER ISC_PASSWORD; KAVRIN_DIR=$folder firebird_login 2>/dev/null; echo "$ISC_USER") )
  check "another user's file is refused" [ "$got" = SYSDBA ]
fi

# --- No password on a command line ------------------------------------------

# Every command the start runs is recorded with its arguments; what goes to
# a command's standard input is kept apart.
BIN="$WORK/bin"
mkdir -p "$BIN"
ARGS="$WORK/args.log"
: >"$ARGS"
cat >"$BIN/fbsvcmgr" <<'FAKE'
#!/bin/sh
echo "fbsvcmgr $*" >>"$ARGS"
# Refuses the login the first few times, then answers.
n=$(cat "$WORK/answers" 2>/dev/null || echo 0)
echo $((n + 1)) >"$WORK/answers"
[ "$n" -ge "${REFUSALS:-0}" ]
FAKE
cat >"$BIN/gsec" <<'FAKE'
#!/bin/sh
echo "gsec $*" >>"$ARGS"
cat >>"$WORK/stdin.log"
FAKE
chmod +x "$BIN/fbsvcmgr" "$BIN/gsec"
export ARGS WORK
as_root() { echo "as_root $*" >>"$ARGS"; [ "$1" != sh ] || echo generated-pw; }
as_firebird() { echo "as_firebird $*" >>"$ARGS"; cat >>"$WORK/stdin.log"; }
FB_CONF="$WORK/firebird.conf"
echo 'RemoteBindAddress = 127.0.0.1' >"$FB_CONF"
FB_PIDFILE="$WORK/fbguard.pid"

run_start() { # port open (0: yes, 1: no), refusals before the server answers
  : >"$WORK/stdin.log"
  rm -f "$WORK/answers"
  PORT_CLOSED=$1
  (
    export PATH="$BIN:$PATH" REFUSALS=$2 ISC_USER=SYSDBA ISC_PASSWORD='Pa55-s3cret'
    firebird_port_open() { return "$PORT_CLOSED"; }
    FB_STARTED_BY_US=0
    start_firebird >/dev/null 2>&1
    echo "$FB_STARTED_BY_US" >"$WORK/started"
  )
}
run_start 1 1 # no server: started here, its password set offline
check "a server not running is started here and counted as such" [ "$(cat "$WORK/started")" = 1 ]
check "the offline password is set through the standard input" grep -q "password 'Pa55-s3cret'" "$WORK/stdin.log"
run_start 0 1 # a server that refuses the login: set through gsec
check "the online password is set through the standard input" grep -q "modify SYSDBA -pw Pa55-s3cret" "$WORK/stdin.log"
check "the started commands are recorded" grep -q "fbsvcmgr 127.0.0.1:service_mgr info_server_version" "$ARGS"
check "no command line carries a password" bash -c "! grep -E 'Pa55-s3cret|generated-pw|quillbarn|(^| )-?password ' '$ARGS'"

# --- Stopping what was started ----------------------------------------------

# Stand-ins for fbguard and the server it runs, named as they are, so that
# the script finds them as it finds the real ones: the guard writes the
# server's PID (not its own) to the pid file, and stops the server when
# terminated.
unset -f as_root as_firebird
as_root() { "$@"; }
cp "$(command -v sleep)" "$BIN/firebird"
# Run by bash itself (not through env), so that its process is named fbguard.
cat >"$BIN/fbguard" <<FAKE
#!$(command -v bash)
"$BIN/firebird" 300 &
server=\$!
echo \$server >"$FB_PIDFILE"
trap 'kill \$server; wait \$server; exit 0' TERM
wait
FAKE
chmod +x "$BIN/fbguard"
setsid "$BIN/fbguard" </dev/null >/dev/null 2>&1 &
STANDINS+=("$!")
for _ in $(seq 1 50); do process_is "$(cat "$FB_PIDFILE" 2>/dev/null)" firebird && break; sleep 0.1; done
server=$(cat "$FB_PIDFILE")
STANDINS+=("$server")
guard=$(parent_pid "$server")
check "the stand-ins run" process_is "$guard" fbguard
FB_STARTED_BY_US=1
FB_GUARD_PID=
stop_firebird
check "the guard started here is stopped" bash -c "! [ -d /proc/$guard ] || grep -q '^[^)]*) Z' /proc/$guard/stat"
check "the server it ran is stopped" bash -c "! [ -d /proc/$server ] || grep -q '^[^)]*) Z' /proc/$server/stat"
check "its pid file is removed" [ ! -e "$FB_PIDFILE" ]

[ "$failures" -eq 0 ]
