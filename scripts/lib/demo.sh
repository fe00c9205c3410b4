# Demo set-up of scripts/run: a printer to see the output on, and the settings
# folder with its databases. Sourced, not run.

DEMO_PRINTER=Zelbor-PDF
XVFB_PID= # the Xvfb this script started

# Without a default printer (none installed, or none chosen as default), adds
# a PDF printer (cups-pdf) and makes it the default, so that tickets and bills
# can be seen as PDF files.
ensure_demo_printer() {
  if [ -n "$(default_printer)" ]; then
    return 0
  fi
  if ! lpstat -p "$DEMO_PRINTER" >/dev/null 2>&1; then
    local ppd
    ppd=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF/ {print $1; exit}')
    echo "No default printer: adding the PDF printer $DEMO_PRINTER (files in ~/PDF)."
    as_root lpadmin -p "$DEMO_PRINTER" -E -v cups-pdf:/ ${ppd:+-m "$ppd"}
  fi
  # Converted by Ghostscript the text of the PDFs becomes unreadable glyphs;
  # through cairo it stays text that can be searched and copied.
  as_root lpadmin -p "$DEMO_PRINTER" -o pdftops-renderer-default=pdftocairo
  as_root lpadmin -d "$DEMO_PRINTER"
}

# The default destination, also one chosen through PRINTER or LPDEST (lpstat
# then writes "System" with a capital).
default_printer() {
  lpstat -d 2>/dev/null | sed -n 's/^[Ss]ystem default destination: //p'
}

# The settings folder, writable by this user and by the Firebird server (which
# creates the database files), then the demo databases and settings files
# where they are missing.
prepare_settings_folder() {
  if [ ! -d "$KAVRIN_DIR" ]; then
    as_root install -d -m 2775 -o "$(id -un)" -g firebird "$KAVRIN_DIR"
  fi
  "$BUILD_DIR/tools/zelbor-demo-setup" "$(default_printer)"
}

# Starts Xvfb on the first free display and exports DISPLAY; stop_xvfb stops it.
start_xvfb() {
  local n=99
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    process_is "$XVFB_PID" Xvfb || { echo "Xvfb did not start on $DISPLAY." >&2; return 1; }
    sleep 0.1
  done
  cat <<EOT
No display: the window runs on the virtual display $DISPLAY.
  To watch it:      apt-get install x11vnc && x11vnc -display $DISPLAY -localhost  (then a VNC viewer on localhost:5900)
  For a screenshot: apt-get install imagemagick && DISPLAY=$DISPLAY import -window root /tmp/zelbor.png
EOT
}

# Stops the Xvfb start_xvfb started, by its PID. Never fails.
stop_xvfb() {
  [ -n "$XVFB_PID" ] || return 0
  stop_process Xvfb "$XVFB_PID"
  XVFB_PID=
  return 0
}
