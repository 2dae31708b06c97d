#!/usr/bin/env bash
# A commissioning rehearsal against the bundled simulator, inside a private
# test network made for this run (network namespaces; run as root). Nothing
# is sent on the machine's own interfaces.
#
#   scripts/rehearse.sh            Lumaset on your display, else the scripted run
#   scripts/rehearse.sh window     Lumaset on your display ($DISPLAY)
#   scripts/rehearse.sh scripted   the scripted run under a virtual X server
#
# The simulated installation (tools/vexasim/scenarios/commissioning.json): two
# supplies of protocol versions 1 and 2 with two ports each, memory-addressed
# and RDM fixtures, a multi-cell fixture, a TFTP-updatable node and a wall
# keypad (tools/keypaddouble). The scripted run discovers it, sets properties,
# addresses, tests the output, runs effects, updates firmware, saves the map
# and loads it in a fresh start, saving a PNG of each step in
# $build/rehearsal-shots/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VEXA_BUILD_DIR:-build}
scenario=tools/vexasim/scenarios/commissioning.json
mode=${1:-auto}

display_usable() {
    # The X server is reached through its socket file, which crosses the
    # network namespace (its abstract socket does not).
    [ -n "${DISPLAY:-}" ] || return 1
    local number=${DISPLAY#*:}
    number=${number%%.*}
    [ -S "/tmp/.X11-unix/X$number" ]
}

if [ "$mode" = auto ]; then
    if display_usable; then mode=window; else mode=scripted; fi
fi

case "$mode" in
window)
    display_usable || { echo "rehearse.sh: no X display reachable (DISPLAY=${DISPLAY:-unset})" >&2; exit 1; }
    [ -x "$build/app/shell/Lumaset" ] || bash scripts/build.sh --target Lumaset
    echo "== Simulated installation in a private test network; Lumaset opens on $DISPLAY"
    echo "   Choose the network vexa0 in the tree, then \"Discover Ethernet devices\" on the Settings page."
    exec tests/testnet/run-in-testnet.sh --sim tools/vexasim/vexasim.py --config "$scenario" -- \
        env DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}" QT_QPA_PLATFORM=xcb \
            LUMASET="$build/app/shell/Lumaset" bash -c '
            set -e
            prefix=${VEXA_TESTNET_PREFIX:-24}
            keypad=$(python3 -c "import ipaddress,sys; n=ipaddress.ip_interface(sys.argv[1]+\"/\"+sys.argv[2]).network; print(n.network_address+200)" \
                     "$VEXA_TESTNET_LOCAL_IP" "$prefix")
            ip -n "$VEXA_TESTNET_SIM_NS" addr replace "$keypad/$prefix" dev sim0
            ip netns exec "$VEXA_TESTNET_SIM_NS" python3 tools/keypaddouble/keypaddouble.py serve \
                --ip "$keypad" --control "$VEXA_TESTNET_DIR/keypad.sock" --stranger "$VEXA_TESTNET_STRANGER_IP" \
                >"$VEXA_TESTNET_DIR/keypad.log" 2>&1 &
            echo "== Supplies at ${VEXA_TESTNET_SIM_IPS//,/ }; wall keypad at $keypad; this machine is $VEXA_TESTNET_LOCAL_IP"
            status=0
            "$LUMASET" || status=$?
            kill %1 2>/dev/null || true
            exit $status
        '
    ;;
scripted)
    [ -x "$build/tools/rehearsal/LumasetRehearsal" ] || bash scripts/build.sh --target LumasetRehearsal
    shots="$PWD/$build/rehearsal-shots"
    echo "== Simulated installation in a private test network; the scripted run drives Lumaset"
    echo "   under a virtual X server and saves a screenshot of each step in $shots/"
    rm -rf "$shots"
    status=0
    VEXA_TIME_SCALE=${VEXA_TIME_SCALE:-0.2} VEXA_SOURCE_DIR="$PWD" \
        tests/testnet/run-in-testnet.sh --sim tools/vexasim/vexasim.py --config "$scenario" -- \
        tools/rehearsal/run-rehearsal.sh "$build/tools/rehearsal/LumasetRehearsal" "$shots" || status=$?
    echo "== Screenshots:"
    ls -1 "$shots" 2>/dev/null | sed 's/^/   /' || echo "   (none)"
    if [ "$status" -eq 0 ]; then echo "== Rehearsal passed"; else echo "== Rehearsal failed (status $status)"; fi
    exit "$status"
    ;;
*)
    echo "usage: scripts/rehearse.sh [window|scripted]" >&2
    exit 1
    ;;
esac
