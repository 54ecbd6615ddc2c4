#!/usr/bin/env python3
"""Load test of dbserver on loopback (never run by ctest).

    bench/server_load.py [--bin build/bin] [--seconds 60] [--readers 50] [--appenders 5]
                         [--rebuilders 1] [--rows 500]

1. Starts BIN/dbserver on a fresh folder, on a free loopback port (PORT=0, --port-file).
2. Through the server (server type REMOTE) it creates the shared tables Shared1 and Shared2
   (--rows records each, two orders) and the tables Rebuild1 and Rebuild2 (4 x --rows records,
   two orders).
3. For --seconds, every client on its own thread with its own connection (its own session
   with the server): the readers scan Shared1/Shared2 (20 records per scan, three fields per
   record, and the record count); the appenders append records with unique keys to both
   shared tables in turn; the rebuilder rebuilds every order of Rebuild1 and Rebuild2 in turn.
   Each client counts its operations and the calls that did not return 0.
4. Afterwards every table must verify (IxVerifyTable: no problems) and hold exactly its
   initial records plus the appends that returned 0, key for key.
5. Prints the figures; exit 0 only when there were no errors and every check held. The work
   folder (data, server log) is removed after a pass and kept after a failure.

The client library is loaded with ctypes; its calls release the GIL, so the clients' calls
overlap inside the library and the server.
"""
import argparse
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

IX_OPEN_EXCLUSIVE = 1


class Api:
    def __init__(self, bin_dir):
        self.lib = ctypes.CDLL(os.path.join(bin_dir, "libace32.so"))
        u32, u16, p = ctypes.c_uint32, ctypes.c_uint16, ctypes.POINTER
        self.lib.AdsConnect101.argtypes = [ctypes.c_char_p, ctypes.c_void_p, p(u32)]
        self.lib.AdsDisconnect.argtypes = [u32]
        self.lib.AdsOpenTable90.argtypes = [u32, ctypes.c_char_p, ctypes.c_char_p, u16, u16, u16,
                                            u16, u32, ctypes.c_char_p, p(u32)]
        self.lib.AdsCloseTable.argtypes = [u32]
        self.lib.IxCreateTable.argtypes = [u32, ctypes.c_char_p, ctypes.c_char_p, p(u32)]
        self.lib.IxAppendRecord.argtypes = [u32, u16, p(ctypes.c_char_p), ctypes.c_void_p]
        self.lib.AdsCreateIndex90.argtypes = [u32, ctypes.c_char_p, ctypes.c_char_p,
                                              ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                                              u32, u32, ctypes.c_char_p, p(u32)]
        self.lib.AdsReindex61.argtypes = [u32, u32]
        self.lib.AdsGotoBOF.argtypes = [u32]
        self.lib.AdsSkip.argtypes = [u32, ctypes.c_int32]
        self.lib.AdsAtEOF.argtypes = [u32, p(u16)]
        self.lib.AdsGetField.argtypes = [u32, ctypes.c_char_p, ctypes.c_char_p, p(u32), u16]
        self.lib.AdsGetRecordCount.argtypes = [u32, u16, p(u32)]
        self.lib.IxVerifyTable.argtypes = [u32, ctypes.c_char_p, p(u32), p(u32)]
        self.lib.AdsGetLastError.argtypes = [p(u32), ctypes.c_char_p, p(u16)]

    def last_error(self):
        code, text, length = ctypes.c_uint32(), ctypes.create_string_buffer(600), ctypes.c_uint16(600)
        self.lib.AdsGetLastError(ctypes.byref(code), text, ctypes.byref(length))
        return "%d %s" % (code.value, text.value.decode(errors="replace"))

    def check(self, result, what):
        if result != 0:
            raise RuntimeError("%s: %s" % (what, self.last_error()))

    def connect(self, folder, server):
        h = ctypes.c_uint32()
        cs = "Data Source=%s;ServerType=REMOTE;ServerAddress=%s;" % (folder, server)
        self.check(self.lib.AdsConnect101(cs.encode(), None, ctypes.byref(h)), "connect")
        return h.value

    def open(self, connection, name, exclusive=False):
        h = ctypes.c_uint32()
        self.check(self.lib.AdsOpenTable90(connection, name.encode(), None, 3, 1, 1, 2,
                                           IX_OPEN_EXCLUSIVE if exclusive else 0, None,
                                           ctypes.byref(h)), "open " + name)
        return h.value

    def append(self, table, values):
        arr = (ctypes.c_char_p * len(values))(*[v.encode() for v in values])
        return self.lib.IxAppendRecord(table, len(values), arr, None)

    def field(self, table, name, buf, length):
        length.value = 64
        return self.lib.AdsGetField(table, name, buf, ctypes.byref(length), 0)

    def count(self, table):
        n = ctypes.c_uint32()
        self.check(self.lib.AdsGetRecordCount(table, 0, ctypes.byref(n)), "count")
        return n.value

    def create_index(self, table, tag, expr):
        h = ctypes.c_uint32()
        self.check(self.lib.AdsCreateIndex90(table, None, tag.encode(), expr.encode(), None, None,
                                             0, 0, None, ctypes.byref(h)), "index " + tag)

    def verify(self, table):
        report, length, problems = ctypes.create_string_buffer(65536), ctypes.c_uint32(65536), ctypes.c_uint32()
        self.check(self.lib.IxVerifyTable(table, report, ctypes.byref(length), ctypes.byref(problems)),
                   "verify")
        return problems.value, report.value.decode(errors="replace")

    def keys(self, table):
        out = []
        buf, length, eof = ctypes.create_string_buffer(64), ctypes.c_uint32(), ctypes.c_uint16()
        self.check(self.lib.AdsGotoBOF(table), "top")
        while self.lib.AdsAtEOF(table, ctypes.byref(eof)) == 0 and not eof.value:
            self.check(self.field(table, b"ID", buf, length), "ID")
            out.append(buf.value.decode())
            self.check(self.lib.AdsSkip(table, 1), "skip")
        return out


FIELDS = b"ID:C:16,WHO:I,N:I,NOTE:C:40"


def start_server(bin_dir, work):
    data = os.path.join(work, "data")
    os.makedirs(data)
    cfg, port_file = os.path.join(work, "server.cfg"), os.path.join(work, "server.port")
    with open(cfg, "w") as f:
        f.write("[SERVER]\nADDRESS=127.0.0.1\nPORT=0\nMAX_CLIENTS=512\n")
    log = open(os.path.join(work, "server.log"), "w")
    proc = subprocess.Popen([os.path.join(bin_dir, "dbserver"), data, "--config", cfg,
                             "--port-file", port_file], stderr=log)
    for _ in range(600):
        if os.path.exists(port_file):
            return proc, data, int(open(port_file).read())
        time.sleep(0.05)
    proc.kill()
    raise RuntimeError("dbserver did not start")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--bin", default=os.path.join(here, "..", "build", "bin"))
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--readers", type=int, default=50)
    ap.add_argument("--appenders", type=int, default=5)
    ap.add_argument("--rebuilders", type=int, default=1)
    ap.add_argument("--rows", type=int, default=500)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin)
    api = Api(bin_dir)
    work = tempfile.mkdtemp(prefix="server_load_")
    proc, data, port = start_server(bin_dir, work)
    server = "127.0.0.1:%d" % port
    shared, rebuilt = ["Shared1", "Shared2"], ["Rebuild1", "Rebuild2"]
    expected = {name: [] for name in shared + rebuilt}
    ok = True
    try:
        setup = api.connect(data, server)
        for name in shared + rebuilt:
            t = ctypes.c_uint32()
            api.check(api.lib.IxCreateTable(setup, name.encode(), FIELDS, ctypes.byref(t)), "create")
            rows = args.rows * (4 if name in rebuilt else 1)
            for i in range(rows):
                key = "%s-%06d" % (name[0], i)
                api.check(api.append(t.value, [key, str(i % 7), str(i), "initial record %d" % i]),
                          "fill")
                expected[name].append(key)
            api.create_index(t.value, "BYID", "ID")
            api.create_index(t.value, "BYWHO", "STR(WHO,3)+ID")
            api.lib.AdsCloseTable(t.value)
        api.lib.AdsDisconnect(setup)

        stop = threading.Event()
        stats = {}  # role -> [operations, errors]
        lock = threading.Lock()

        def add(role, ops, errors, detail=None):
            with lock:
                s = stats.setdefault(role, [0, 0, []])
                s[0] += ops
                s[1] += errors
                if detail and len(s[2]) < 5:
                    s[2].append(detail)

        def reader(k):
            c = api.connect(data, server)
            tables = [api.open(c, name) for name in shared]
            buf, length = ctypes.create_string_buffer(64), ctypes.c_uint32()
            ops = errors = 0
            detail = None
            n = k
            while not stop.is_set():
                t = tables[n % 2]
                n += 1
                r = api.lib.AdsGotoBOF(t)
                for _ in range(20):
                    for f in (b"ID", b"WHO", b"NOTE"):
                        r = r or api.field(t, f, buf, length)
                    r = r or api.lib.AdsSkip(t, 1)
                cnt = ctypes.c_uint32()
                r = r or api.lib.AdsGetRecordCount(t, 0, ctypes.byref(cnt))
                ops += 1
                if r:
                    errors += 1
                    detail = detail or api.last_error()
            api.lib.AdsDisconnect(c)
            add("reader scans", ops, errors, detail)

        appended = {name: [] for name in shared}

        def appender(k):
            c = api.connect(data, server)
            tables = [api.open(c, name) for name in shared]
            ops = errors = 0
            detail = None
            mine = {name: [] for name in shared}
            while not stop.is_set():
                name = shared[ops % 2]
                key = "A%d-%07d" % (k, ops)
                r = api.append(tables[ops % 2], [key, str(k), str(ops), "appended by %d" % k])
                ops += 1
                if r == 0:
                    mine[name].append(key)
                else:
                    errors += 1
                    detail = detail or api.last_error()
            api.lib.AdsDisconnect(c)
            with lock:
                for name in shared:
                    appended[name].extend(mine[name])
            add("appends", ops, errors, detail)

        def rebuilder(k):
            c = api.connect(data, server)
            tables = [api.open(c, name) for name in rebuilt]
            ops = errors = 0
            detail = None
            while not stop.is_set():
                r = api.lib.AdsReindex61(tables[ops % 2], 0)
                ops += 1
                if r:
                    errors += 1
                    detail = detail or api.last_error()
            api.lib.AdsDisconnect(c)
            add("order rebuilds", ops, errors, detail)

        threads = [threading.Thread(target=reader, args=(k,)) for k in range(args.readers)]
        threads += [threading.Thread(target=appender, args=(k,)) for k in range(args.appenders)]
        threads += [threading.Thread(target=rebuilder, args=(k,)) for k in range(args.rebuilders)]
        started = time.monotonic()
        for t in threads:
            t.start()
        time.sleep(args.seconds)
        stop.set()
        for t in threads:
            t.join()
        elapsed = time.monotonic() - started

        print("dbserver load: %d readers, %d appenders, %d rebuilders, %.1f s, loopback"
              % (args.readers, args.appenders, args.rebuilders, elapsed))
        for role, (ops, errors, details) in sorted(stats.items()):
            print("  %-15s %9d  %9.1f/s  errors %d %s" % (role, ops, ops / elapsed, errors,
                                                       "; ".join(details)))
            ok = ok and errors == 0
        scans = stats.get("reader scans", [0])[0]
        reads = scans * 20 * 3
        print("  field reads     %9d  %9.1f/s" % (reads, reads / elapsed))
        # A scan is 82 calls: top, 20 x (3 fields + skip), the count.
        calls = scans * 82 + sum(s[0] for r, s in stats.items() if r != "reader scans")
        print("  calls           %9d  %9.1f/s" % (calls, calls / elapsed))

        check = api.connect(data, server)
        for name in shared:
            expected[name].extend(appended[name])
        for name in shared + rebuilt:
            t = api.open(check, name, exclusive=True)
            problems, report = api.verify(t)
            keys = api.keys(t)
            exact = sorted(keys) == sorted(expected[name]) and len(keys) == api.count(t)
            print("  %-9s records %7d (expected %7d)  verify: %s  keys exact: %s"
                  % (name, len(keys), len(expected[name]),
                     "ok" if problems == 0 else "%d problems: %s" % (problems, report[:200]),
                     "yes" if exact else "NO"))
            ok = ok and problems == 0 and exact
            api.lib.AdsCloseTable(t)
        api.lib.AdsDisconnect(check)
    finally:
        proc.send_signal(signal.SIGTERM)
        rc = proc.wait(timeout=120)
        print("  dbserver exit status %d (log: %s)" % (rc, os.path.join(work, "server.log")))
        ok = ok and rc == 0
    print("result: %s" % ("PASS" if ok else "FAIL"))
    if ok:
        shutil.rmtree(work, ignore_errors=True)  # kept for inspection after a failure
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
