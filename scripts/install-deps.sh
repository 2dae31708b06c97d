#!/usr/bin/env bash
# Installs the Debian packages needed to build and test the project. Idempotent.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-scxml-dev qt6-5compat-dev qt6-serialport-dev qt6-svg-dev
  libqt6svg6 libgl-dev libusb-1.0-0-dev
  python3 iproute2 procps
  clang libclang-rt-14-dev
  python3-intelhex tftpd-hpa
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
