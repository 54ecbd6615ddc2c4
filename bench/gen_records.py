#!/usr/bin/env python3
"""Writes N deterministic benchmark records as CSV files with a header row, CHUNK records
per file (part-000.csv, part-001.csv, ...), for both dbtool import and sqlite3 .import.

Fields: CODE (12 characters, unique), NAME (30, "Last First 123", the last name in mixed or upper case), CITY (20),
BORN (a date 1930..2009, YYYY-MM-DD), AMOUNT (an integer -1,000,000..1,000,000).
The same N always gives the same bytes.

Usage: bench/gen_records.py N OUTDIR [CHUNK]   (CHUNK default 1,000,000)
"""
import datetime
import os
import sys

FIRST = ("Anna Bernd Carla David Emma Felix Greta Hugo Ines Jonas Karin Lukas Marie Noah Olga "
         "Paul Rosa Sven Tina Uwe Vera Willi Xaver Yvonne Zoe Ahmed Bea Chen Dana Enzo Fatma "
         "Gil Hana Ivo Jana Kemal Lea Milo Nina Omar").split()
LAST = ("Albrecht Baumann Conrad Dietrich Eckert Fischer Graf Hoffmann Illing Jung Keller "
        "Lorenz Mayer Neumann Otto Peters Quandt Richter Schmidt Thiel Ulrich Vogel Wagner "
        "Xylander Yilmaz Zimmermann Arnold Brandt Claussen Dorn Engel Fuchs Gross Hahn Iversen "
        "Jaeger Kuhn Lange Moser Nagel").split()
CITIES = [f"{p}{s}" for p in ("Nord", "Sued", "Ost", "West", "Alt", "Neu", "Ober", "Unter",
                             "Gross", "Klein")
          for s in ("hausen", "dorf", "berg", "feld", "stadt", "heim", "bach", "burg",
                    "tal", "brueck")]
BASE = datetime.date(1930, 1, 1).toordinal()
DAYS = datetime.date(2009, 12, 31).toordinal() - BASE + 1
DATES = [datetime.date.fromordinal(BASE + d).isoformat() for d in range(DAYS)]
CODE_SPACE = 10 ** 11
CODE_STEP = 2654435761  # coprime with CODE_SPACE: i -> code is one-to-one


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    n = int(sys.argv[1])
    out = sys.argv[2]
    chunk = int(sys.argv[3]) if len(sys.argv) == 4 else 1_000_000
    os.makedirs(out, exist_ok=True)
    state = 0x9E3779B97F4A7C15
    mask = (1 << 64) - 1
    nf, nl, nc = len(FIRST), len(LAST), len(CITIES)
    for part, start in enumerate(range(0, n, chunk)):
        rows = ["CODE,NAME,CITY,BORN,AMOUNT"]
        for i in range(start, min(n, start + chunk)):
            state = (state * 6364136223846793005 + 1442695040888963407) & mask
            r = state >> 16
            code = "K%011d" % ((i * CODE_STEP + 12345) % CODE_SPACE)
            last = LAST[r % nl]
            name = f"{last if r & 1 else last.upper()} {FIRST[(r >> 8) % nf]} {(r >> 14) % 1000}"
            city = CITIES[(r >> 24) % nc]
            born = DATES[(r >> 32) % DAYS]
            amount = ((r >> 3) % 2_000_001) - 1_000_000
            rows.append(f"{code},{name},{city},{born},{amount}")
        with open(os.path.join(out, "part-%03d.csv" % part), "w", encoding="ascii") as f:
            f.write("\n".join(rows))
            f.write("\n")


if __name__ == "__main__":
    main()
