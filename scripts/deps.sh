#!/usr/bin/env bash
# Installs the Debian packages the project needs, once. Sourced by ./test and ./run.
# As root it installs what is missing with apt-get; otherwise it prints the one line to run.

qelu_packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libexpat1-dev zlib1g-dev
  libsodium-dev
  tinyproxy dante-server
  postgresql
  libcurl4-openssl-dev libpugixml-dev libicu-dev libopencc-dev opencc newsboat
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql qt6-httpserver-dev qt6-websockets-dev libgl-dev
  fonts-noto-cjk
  qtkeychain-qt6-dev gnome-keyring
  firefox-esr
  desktop-file-utils appstream
)

qelu_install_deps() {
  local missing=()
  local p
  for p in "${qelu_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q || return 1
    apt-get install -y -q --no-install-recommends "${missing[@]}" || return 1
  else
    echo "Missing packages. Run:"
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}"
    return 1
  fi
}
