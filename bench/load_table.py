#!/usr/bin/env python3
"""Appends the rows of benchmark CSV files to a table that `dbtool create` made, writing the
records straight into the table file in its documented layout (src/dbengine/table/
table_format.h), byte for byte what `dbtool import` writes, without going through the
engine. Only the field types the benchmark uses are handled (C, D as YYYY-MM-DD, I); an empty
cell is null. The header's record count and checksum are rewritten at the end.

Usage: bench/load_table.py TABLE CSV...
"""
import csv
import datetime
import struct
import sys
import zlib

JULIAN_OF_ORDINAL = 1721425  # Julian day number of date.fromordinal(n) is n + this


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    path = sys.argv[1]
    with open(path, "r+b") as f:
        fixed = f.read(64)
        if fixed[:8] != b"INXTABLE":
            sys.exit(f"{path}: not a table file")
        header_length, record_length, count, nfields = struct.unpack_from("<IIIH", fixed, 12)
        f.seek(0)
        header = bytearray(f.read(header_length))
        fields = []
        for i in range(nfields):
            at = 64 + 48 * i
            name = header[at:at + 32].rstrip(b"\0").decode("ascii")
            ftype, length = struct.unpack_from("<HH", header, at + 32)
            (offset,) = struct.unpack_from("<I", header, at + 40)
            if ftype not in (3, 4, 11):
                sys.exit(f"{path}: field {name} has a type this loader does not write")
            fields.append((name, ftype, length, offset))
        f.seek(header_length + count * record_length)
        out = []
        for part in sys.argv[2:]:
            with open(part, newline="", encoding="ascii") as src:
                rows = csv.reader(src)
                columns = next(rows)
                where = [columns.index(name) for name, _, _, _ in fields]
                for row in rows:
                    rec = bytearray(record_length)
                    rec[0] = 0x20
                    for (name, ftype, length, offset), col in zip(fields, where):
                        cell = row[col]
                        if cell == "":
                            rec[offset] = 1
                            if ftype == 4:
                                rec[offset + 1:offset + 1 + length] = b" " * length
                            continue
                        if ftype == 4:
                            text = cell.encode("ascii")[:length]
                            rec[offset + 1:offset + 1 + length] = text.ljust(length, b" ")
                        elif ftype == 11:
                            struct.pack_into("<i", rec, offset + 1, int(cell))
                        else:
                            day = datetime.date.fromisoformat(cell).toordinal() + JULIAN_OF_ORDINAL
                            struct.pack_into("<i", rec, offset + 1, day)
                    struct.pack_into("<I", rec, record_length - 4,
                                     zlib.crc32(bytes(rec[:record_length - 4])))
                    out.append(bytes(rec))
                    count += 1
                    if len(out) >= 100000:
                        f.write(b"".join(out))
                        out.clear()
        f.write(b"".join(out))
        f.flush()
        struct.pack_into("<I", header, 20, count)
        struct.pack_into("<I", header, 60, 0)
        struct.pack_into("<I", header, 60, zlib.crc32(bytes(header)))
        f.seek(0)
        f.write(header)
    print(f"{count} records in {path}")


if __name__ == "__main__":
    main()
