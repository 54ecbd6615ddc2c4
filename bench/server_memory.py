#!/usr/bin/env python3
"""Resident memory of dbserver over many client connections (never run by ctest).

    bench/server_memory.py [--bin build/bin] [--connections 100000] [--every 10000]
                           [--limit-mb 4]

Starts BIN/dbserver on a fresh folder (as bench/server_load.py does), then, one after the
other, connects a client through the server, opens and closes a table, and disconnects, for
--connections rounds. The server's resident set (VmRSS of /proc/PID/status) is sampled before
the first round and after every --every rounds, and printed. The first --every rounds warm the
server up (allocator pools, thread stacks); the growth from there to the end must stay within
--limit-mb, else the exit code is 1. Linux only.
"""
import argparse
import ctypes
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from server_load import Api, start_server  # noqa: E402


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS for %d" % pid)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bin", default=os.path.join(here, "..", "build", "bin"))
    ap.add_argument("--connections", type=int, default=100000)
    ap.add_argument("--every", type=int, default=10000)
    ap.add_argument("--limit-mb", type=float, default=4.0)
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix="server_memory_")
    proc, data, port = start_server(args.bin, work)
    ok = False
    try:
        api = Api(args.bin)
        server = "127.0.0.1:%d" % port
        setup = api.connect(data, server)
        handle = ctypes.c_uint32()  # the table every round opens
        api.check(api.lib.IxCreateTable(setup, b"Items", b"ID:I,NAME:C:10", ctypes.byref(handle)),
                  "create")
        api.check(api.lib.AdsCloseTable(handle.value), "close")
        api.check(api.lib.AdsDisconnect(setup), "disconnect")

        samples = [(0, rss_kb(proc.pid))]
        print("connections  rss_kb")
        print("%11d  %6d" % samples[0])
        start = time.time()
        for i in range(1, args.connections + 1):
            c = api.connect(data, server)
            table = api.open(c, "Items")
            api.check(api.lib.AdsCloseTable(table), "close")
            api.check(api.lib.AdsDisconnect(c), "disconnect")
            if i % args.every == 0:
                samples.append((i, rss_kb(proc.pid)))
                print("%11d  %6d" % samples[-1], flush=True)
        seconds = time.time() - start
        warm = samples[1] if len(samples) > 2 else samples[0]
        growth_mb = (samples[-1][1] - warm[1]) / 1024.0
        print("%d connections in %.1f s; growth after the first %d: %.2f MB (limit %.1f MB)"
              % (args.connections, seconds, warm[0], growth_mb, args.limit_mb))
        ok = growth_mb <= args.limit_mb
    finally:
        proc.terminate()
        proc.wait()
        if ok:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("work folder kept: %s" % work)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
