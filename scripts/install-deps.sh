#!/usr/bin/env bash
# Installs the Debian packages needed to build and test the project. Idempotent.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-scxml-dev qt6-5compat-dev qt6-serialport-dev qt6-svg-dev
  libqt6svg6 libgl-dev libusb-1.0-0-dev
  python3 iproute2 procps
  clang libclang-rt-14-dev lld
  python3-intelhex tftpd-hpa tftp-hpa tshark
  python3-webcolors libxml2-utils xclip
  python3-jsonschema jq socat
  avahi-daemon avahi-utils
  openssl
  python3-pil python3-numpy pngcheck xvfb xauth
  fonts-liberation fonts-open-sans fonts-dejavu-core
)
# USB layer: libftdi1 for real widgets, socat pty pairs for the device doubles,
# ola and libola-dev as independent checks, scapy for packet checksums.
packages+=(libftdi1-dev socat ola libola-dev python3-scapy)
# A second TFTP server for the firmware tests: atftpd conflicts with
# tftpd-hpa, so it is unpacked, not installed (below); these are its
# libraries. nftables drops chosen datagrams inside the test network.
packages+=(libwrap0 libpcre2-8-0 nftables)
# A standard mDNS responder the gateway lookup tests also run against.
packages+=(python3-zeroconf)

# Where the unpacked atftpd lives (tests/firmware/tst_tftpserver.cpp looks there).
atftpd_root=/opt/vexa-test-peers/atftpd

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ] && [ -x "$atftpd_root/usr/sbin/atftpd" ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive

# Some packages (the TFTP server, the mDNS responder) ship a daemon that the
# tests start themselves inside their private network: keep the package
# scripts from starting it on the machine's own interfaces.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod +x "$policy"
  own_policy=1
fi
cleanup() { if [ "$own_policy" -eq 1 ]; then $SUDO rm -f "$policy"; fi; }
trap cleanup EXIT

$SUDO apt-get update -q
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ ! -x "$atftpd_root/usr/sbin/atftpd" ]; then
  download=$(mktemp -d)
  chmod 755 "$download"
  (cd "$download" && $SUDO apt-get download -q atftpd)
  $SUDO mkdir -p "$atftpd_root"
  $SUDO dpkg -x "$download"/atftpd_*.deb "$atftpd_root"
  $SUDO rm -rf "$download"
  "$atftpd_root/usr/sbin/atftpd" --version >/dev/null 2>&1 || { echo "unpacked atftpd does not run" >&2; exit 1; }
fi
