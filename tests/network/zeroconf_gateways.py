#!/usr/bin/env python3
"""Gateways announced by python3-zeroconf, a standard mDNS responder.

  zeroconf_gateways.py --interface IP --address IP --count N --txt-bytes B
                       [--prefix GW] [--port 5000] [--serial 1000]
                       [--without-serial]

Registers N instances "<prefix>-<i>._tavix._tcp.local." on host
"<prefix>-host.local." (A record --address), port --port + i, text record
SN=<serial + i> (none with --without-serial), BN=5, and a padding key that
brings the record to about --txt-bytes bytes. Prints "ready" once all are announced, then reads
commands from standard input, one a line, and prints "done <command>":
  goodbye <i>             unregister instance i (its records with TTL 0)
  update <i> <port> <bn>  new port and box number for instance i
"""

import argparse
import asyncio
import socket
import sys

from zeroconf import IPVersion, ServiceInfo
from zeroconf.asyncio import AsyncZeroconf

SERVICE = "_tavix._tcp.local."


def properties(serial, box, size):
    base = {"BN": str(box)} if serial is None else {"SN": str(serial), "BN": str(box)}
    used = sum(len(k) + 1 + len(v) + 1 for k, v in base.items())
    if size > used + 4:
        base["PAD"] = "x" * (size - used - 4 - 1)
    return base


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--interface", required=True)
    parser.add_argument("--address", required=True)
    parser.add_argument("--count", type=int, default=1)
    parser.add_argument("--txt-bytes", type=int, default=0)
    parser.add_argument("--prefix", default="GW")
    parser.add_argument("--port", type=int, default=5000)
    parser.add_argument("--serial", type=int, default=1000)
    parser.add_argument("--without-serial", action="store_true")
    args = parser.parse_args()
    serial = lambda i: None if args.without_serial else args.serial + i

    zc = AsyncZeroconf(interfaces=[args.interface], ip_version=IPVersion.V4Only)
    infos = []
    for i in range(args.count):
        infos.append(ServiceInfo(
            SERVICE, "%s-%d.%s" % (args.prefix, i, SERVICE), port=args.port + i,
            properties=properties(serial(i), 5, args.txt_bytes),
            server="%s-host.local." % args.prefix.lower(), addresses=[socket.inet_aton(args.address)]))
    tasks = await asyncio.gather(*[zc.async_register_service(info) for info in infos])
    await asyncio.gather(*tasks)
    print("ready", flush=True)

    loop = asyncio.get_running_loop()
    while True:
        line = await loop.run_in_executor(None, sys.stdin.readline)
        if not line:
            break
        words = line.split()
        if words and words[0] == "goodbye":
            await zc.async_unregister_service(infos[int(words[1])])
        elif words and words[0] == "update":
            old = infos[int(words[1])]
            info = ServiceInfo(SERVICE, old.name, port=int(words[2]),
                               properties=properties(serial(int(words[1])), int(words[3]), args.txt_bytes),
                               server=old.server, addresses=old.addresses)
            infos[int(words[1])] = info
            await zc.async_update_service(info)
        print("done " + line.strip(), flush=True)
    await zc.async_close()


asyncio.run(main())
