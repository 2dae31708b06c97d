#!/usr/bin/env bash
# VexaCLI's main job against the bundled device simulator: discovers the
# supplies of a small simulated installation, lists the fixtures behind one
# of them, scans the whole network and reads one property, all inside a
# private test network made for this run (network namespaces; run as root).
# Nothing is sent on the machine's own interfaces. Each command is printed
# exactly as it runs, --nic included; its diagnostics (standard error) are
# shown as they come.
#
# With real devices run VexaCLI directly on your own network, e.g.
#   build/cli/VexaCLI discover-supplies --nic <address of your interface>
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VEXA_BUILD_DIR:-build}
cli="$build/cli/VexaCLI"
if [ ! -x "$cli" ]; then
    echo "== Building VexaCLI in $build/"
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --target VexaCLI
fi

supply='{"serial":"0x5A5101000001","name":"Lobby","version_text":"Orvane :PDS-150e :2.1 :7","protocol_version":2,"universe":1,
 "tokens":{"32":4294967040,"33":0,"34":0,"35":0,"45":1,"47":176},
 "ports":[{"port":1,"type":1,"fixtures":[{"kind":"serial","serial":"0x00120001","memory":{"64":0,"65":0}},
                                         {"kind":"serial","serial":"0x00120002","memory":{"64":0,"65":3}}]},
          {"port":2,"type":1,"fixtures":[{"kind":"kt","count":2}]}]}'
node='{"serial":"0x5A5103000007","name":"Stage node","version_text":"Orvane :Vexa Node 4 :1.4 :2","protocol_version":2,"universe":5,
 "tokens":{"32":4294967040,"33":0,"34":0,"35":0}}'

echo "== Starting the simulated installation: a private test network with a supply (two fixtures"
echo "   and two nodes behind it) and an Ethernet node; VexaCLI runs on its interface vexa0"
exec tests/testnet/run-in-testnet.sh --sim tools/vexasim/vexasim.py --device "$supply" --device "$node" -- \
    env CLI="$cli" bash -c '
        set -e
        echo "== Simulated installation ready: this machine is $VEXA_TESTNET_LOCAL_IP, the supply $VEXA_TESTNET_SIM_IP"
        run() {
            local command=("$CLI" "$@" --nic "$VEXA_TESTNET_LOCAL_IP")
            echo
            printf "\$"; printf " %q" "${command[@]}"; echo
            "${command[@]}"
        }
        run discover-supplies --format csv
        run discover-lights -i "$VEXA_TESTNET_SIM_IP" --format csv
        run scan --category address --format csv
        run get -i "$VEXA_TESTNET_SIM_IP" -s 5A5101000001 -p "DMX Break Length"
    '
