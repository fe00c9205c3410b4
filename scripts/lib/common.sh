# Shared helpers of scripts/run and scripts/test. Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# Root runs commands as they are; anyone else goes through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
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
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_project() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$BUILD_DIR" -j2
}
