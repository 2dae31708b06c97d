#!/usr/bin/env bash
# Runs one test command inside a private test network made for this run only.
#
#   run-in-testnet.sh --sim <path/to/vexasim.py> [sim args...] -- <command> [args...]
#
# Two network namespaces with names unique to this run are joined by a veth
# pair: the program namespace holds "vexa0" with 198.51.100.1/24, the device
# namespace holds "sim0" with 198.51.100.2/24 (the simulator adds further
# addresses of 198.51.100.0/24 for further devices). Each namespace has its
# loopback up and a default route through its veth end, so every datagram,
# 255.255.255.255 and multicast included, stays inside the pair. Nothing is
# ever sent on the machine's own interfaces.
#
# The simulator runs in the device namespace; the command runs in the program
# namespace once the simulator is ready, with these variables set:
#   VEXA_TESTNET=1
#   VEXA_TESTNET_IFACE       interface of the program namespace ("vexa0")
#   VEXA_TESTNET_LOCAL_IP    its address (198.51.100.1)
#   VEXA_TESTNET_PREFIX      prefix length (24)
#   VEXA_TESTNET_NETMASK     netmask (255.255.255.0)
#   VEXA_TESTNET_BROADCAST   directed broadcast address (198.51.100.255)
#   VEXA_TESTNET_SIM_IP      address of the first simulated device
#   VEXA_TESTNET_SIM_IPS     every simulated device address, comma separated
#   VEXA_TESTNET_STRANGER_IP a simulator address that belongs to no device
#   VEXA_TESTNET_NS          name of the program namespace
#   VEXA_TESTNET_SIM_NS      name of the device namespace
#   VEXA_TESTNET_DIR         scratch folder of this run (removed at the end)
#   VEXA_SIM_CONTROL         path of the simulator's control socket (Unix domain)
# The exit status is the command's (125 when the network could not be built).
# VEXA_TESTNET_KEEP=1 keeps the scratch folder (simulator log) for a look.
# VEXA_TESTNET_WIDE=1 builds 10.77.0.0/16 instead (program end 10.77.0.1,
# simulator 10.77.0.2, broadcast 10.77.255.255) for more devices than a /24
# holds; the simulator gets the same prefix.
set -u

die() { echo "run-in-testnet: $*" >&2; exit 125; }

sim=""
sim_args=()
if [ "${1:-}" != "--sim" ] || [ -z "${2:-}" ]; then
    die "usage: run-in-testnet.sh --sim <vexasim.py> [sim args...] -- <command> [args...]"
fi
sim="$2"
shift 2
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    sim_args+=("$1")
    shift
done
[ "${1:-}" = "--" ] || die "missing -- before the test command"
shift
[ $# -gt 0 ] || die "missing test command"
[ "$(id -u)" -eq 0 ] || die "must run as root (network namespaces)"
command -v ip >/dev/null 2>&1 || die "ip (iproute2) not found"
[ -f "$sim" ] || die "simulator not found: $sim"

# Names carry this script's pid, so leftovers of a killed run can be found.
tag="$$-$(printf '%04x' $((RANDOM)))"
ns_prog="vexa-p-$tag"
ns_dev="vexa-d-$tag"
work=$(mktemp -d "${TMPDIR:-/tmp}/vexanet.XXXXXXXX") || die "mktemp failed"
sim_pid=""
cmd_pid=""

cleanup() {
    local rc=$?
    trap - EXIT INT TERM HUP
    if [ -n "$cmd_pid" ] && kill -0 "$cmd_pid" 2>/dev/null; then
        kill -TERM "$cmd_pid" 2>/dev/null
        wait "$cmd_pid" 2>/dev/null
    fi
    if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
        kill -TERM "$sim_pid" 2>/dev/null
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            kill -0 "$sim_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$sim_pid" 2>/dev/null
        wait "$sim_pid" 2>/dev/null
    fi
    for ns in "$ns_prog" "$ns_dev"; do
        for p in $(ip netns pids "$ns" 2>/dev/null); do
            kill -KILL "$p" 2>/dev/null
        done
        ip netns del "$ns" 2>/dev/null
    done
    if [ "${VEXA_TESTNET_KEEP:-0}" = "1" ]; then
        echo "run-in-testnet: kept $work" >&2
    else
        rm -rf "$work"
    fi
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Remove namespaces of earlier runs whose script is gone (killed with SIGKILL).
for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -E '^vexa-[pd]-[0-9]+-[0-9a-f]+$'); do
    owner=${ns#vexa-?-}
    owner=${owner%%-*}
    if ! kill -0 "$owner" 2>/dev/null; then
        for p in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$p" 2>/dev/null; done
        ip netns del "$ns" 2>/dev/null
    fi
done

if [ "${VEXA_TESTNET_WIDE:-0}" = "1" ]; then
    net=10.77.0.0
    prefix=16
    netmask=255.255.0.0
    local_ip=10.77.0.1
    sim_ip=10.77.0.2
    broadcast=10.77.255.255
    sim_net_args=(--prefix-len "$prefix")
else
    net=198.51.100.0
    prefix=24
    netmask=255.255.255.0
    local_ip=198.51.100.1
    sim_ip=198.51.100.2
    broadcast=198.51.100.255
    sim_net_args=()
fi

ip netns add "$ns_prog" || die "cannot create namespace $ns_prog"
ip netns add "$ns_dev" || die "cannot create namespace $ns_dev"
# The pair is made directly inside the namespaces: it never exists outside.
ip link add vexa0 netns "$ns_prog" type veth peer name sim0 netns "$ns_dev" \
    || die "cannot create the veth pair"
ip -n "$ns_prog" link set lo up || die "lo up failed"
ip -n "$ns_dev" link set lo up || die "lo up failed"
ip -n "$ns_prog" addr add "$local_ip/$prefix" broadcast "$broadcast" dev vexa0 || die "address failed"
ip -n "$ns_dev" addr add "$sim_ip/$prefix" broadcast "$broadcast" dev sim0 || die "address failed"
ip -n "$ns_prog" link set vexa0 up || die "vexa0 up failed"
ip -n "$ns_dev" link set sim0 up || die "sim0 up failed"
# Off-subnet destinations go to the simulator, whose sniffer records them.
ip -n "$ns_prog" route add default via "$sim_ip" dev vexa0 || die "route failed"
ip -n "$ns_dev" route add default dev sim0 || die "route failed"
# Multicast leaves through the veth as well.
ip -n "$ns_prog" route add 224.0.0.0/4 dev vexa0 2>/dev/null
ip -n "$ns_dev" route add 224.0.0.0/4 dev sim0 2>/dev/null

# Wait until both ends report carrier (the veth is running).
for _ in $(seq 1 50); do
    if ip -n "$ns_prog" link show vexa0 | grep -q 'LOWER_UP' \
        && ip -n "$ns_dev" link show sim0 | grep -q 'LOWER_UP'; then
        break
    fi
    sleep 0.05
done

control="$work/control.sock"
ready="$work/ready.json"
VEXA_SIM_IFACE=sim0 VEXA_SIM_NET="$net/$prefix" \
    ip netns exec "$ns_dev" python3 "$sim" \
        --control "$control" --ready-file "$ready" --first-ip "$sim_ip" \
        "${sim_net_args[@]}" "${sim_args[@]}" >"$work/sim.log" 2>&1 &
sim_pid=$!

for _ in $(seq 1 200); do
    [ -s "$ready" ] && break
    if ! kill -0 "$sim_pid" 2>/dev/null; then
        cat "$work/sim.log" >&2
        die "simulator exited before it was ready"
    fi
    sleep 0.05
done
if [ ! -s "$ready" ]; then
    cat "$work/sim.log" >&2
    die "simulator not ready after 10 s"
fi

# The ready file holds one line per key: key=value.
sim_ips=$(sed -n 's/^device_ips=//p' "$ready")
stranger_ip=$(sed -n 's/^stranger_ip=//p' "$ready")
first_ip=${sim_ips%%,*}

env VEXA_TESTNET=1 \
    VEXA_TESTNET_IFACE=vexa0 \
    VEXA_TESTNET_LOCAL_IP="$local_ip" \
    VEXA_TESTNET_PREFIX="$prefix" \
    VEXA_TESTNET_NETMASK="$netmask" \
    VEXA_TESTNET_BROADCAST="$broadcast" \
    VEXA_TESTNET_SIM_IP="${first_ip:-$sim_ip}" \
    VEXA_TESTNET_SIM_IPS="$sim_ips" \
    VEXA_TESTNET_STRANGER_IP="$stranger_ip" \
    VEXA_TESTNET_NS="$ns_prog" \
    VEXA_TESTNET_SIM_NS="$ns_dev" \
    VEXA_TESTNET_DIR="$work" \
    VEXA_SIM_CONTROL="$control" \
    ip netns exec "$ns_prog" "$@" &
cmd_pid=$!
wait "$cmd_pid"
rc=$?
cmd_pid=""
if [ "$rc" -ne 0 ]; then
    echo "run-in-testnet: command exited with $rc; simulator log follows" >&2
    tail -n 50 "$work/sim.log" >&2
fi
exit "$rc"
