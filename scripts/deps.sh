# Installs the build and test packages that are missing (sourced by start.sh
# and test.sh). Runs apt-get update only when something has to be installed.
orvane_packages="build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev \
libsodium-dev libgtest-dev libgmock-dev libbenchmark-dev console-data clang-format \
dosbox xdg-utils \
libvterm-dev ncurses-term"

orvane_install_missing() {
  local missing=()
  local package
  for package in $orvane_packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "Missing packages (install them by hand): ${missing[*]}" >&2
    return 1
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  echo "Installing: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}
