#!/usr/bin/env bash
# Proves the widget double against a standard peer: Debian's olad, whose
# usbpro plugin finds the double on a pty (serial number, parameters, RDM
# support from the firmware version) and sends it the DMX frames of
# ola_streaming_client.
#
# olad opens its RPC port, so this runs inside the private test network:
#   tests/testnet/run-in-testnet.sh --sim tools/vexasim/vexasim.py -- tools/usbfakes/check-with-ola.sh
set -euo pipefail
if [ "${VEXA_TESTNET:-}" != 1 ]; then
  echo "check-with-ola.sh: run it inside tests/testnet/run-in-testnet.sh" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${OLA_CHECK_KEEP:-}" ] && cp -r "$work" /tmp/ola-check-kept
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/dev" "$work/config"
socat pty,raw,echo=0,perm=0666,link="$work/dev/ttyFAKE0" pty,raw,echo=0,link="$work/device" &
pids+=($!)
for _ in $(seq 100); do [ -e "$work/device" ] && break; sleep 0.05; done
/usr/bin/python3 "$here/fake_widget.py" --port "$work/device" --log "$work/log.jsonl" --responders 0 \
  --firmware 0x0204 --break-time 20 >"$work/fake.out" &
pids+=($!)

# Only the usbpro plugin ("Serial USB", ola-usbserial.conf), looking at the pty alone.
cat >"$work/config/ola-usbserial.conf" <<CONF
device_dir = $work/dev
device_prefix = ttyFAKE
enabled = true
pro_fps_limit = 190
CONF
for plugin in artnet dummy e131 espnet ftdidmx gpio karate kinet milinst nanoleaf opendmx openpixelcontrol \
  osc pathport renard sandnet shownet spi stageprofi uartdmx usbdmx dmx4linux; do
  echo "enabled = false" >"$work/config/ola-$plugin.conf"
done
# olad refuses to run as root.
chmod -R a+rwX "$work"
runner=()
if [ "$(id -u)" -eq 0 ]; then runner=(runuser -u nobody --); fi
"${runner[@]}" olad -c "$work/config" --no-http --no-register-with-dns-sd -l 3 >"$work/olad.log" 2>&1 &
pids+=($!)

device=""
for _ in $(seq 40); do
  if info=$(ola_dev_info 2>/dev/null) && device=$(echo "$info" | sed -n 's/^Device \([0-9]*\):.*/\1/p' | head -1) \
    && [ -n "$device" ]; then
    break
  fi
  sleep 0.2
done
if [ -z "$device" ]; then
  echo "check-with-ola.sh: olad found no widget on the pty" >&2
  tail -40 "$work/olad.log" >&2 || true
  exit 1
fi
echo "$info" | head -3
if ! grep -q "serial: 0x00a1b2c3, f/w version: 2.4" "$work/olad.log"; then
  echo "check-with-ola.sh: olad read another serial number or firmware version" >&2
  grep "Detected USB Device" "$work/olad.log" >&2 || true
  exit 1
fi

ola_patch -d "$device" -p 0 -u 1
# The patch starts olad's own RDM discovery; frames follow it.
for _ in $(seq 30); do
  ola_streaming_client -u 1 -d 10,20,30
  grep -q '"head": "000a141e' "$work/log.jsonl" 2>/dev/null && break
  sleep 1
done
if ! grep -q '"head": "000a141e' "$work/log.jsonl"; then
  echo "check-with-ola.sh: the DMX frame did not reach the double" >&2
  exit 1
fi
echo "DMX frame from ola_streaming_client reached the double"

