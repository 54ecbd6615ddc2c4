#!/usr/bin/env bash
# Writes the seed files of the table and index fuzz targets with dbtool: a small table with
# every field type (nulls and empty texts included) and five orders of different kinds, and a
# table of 120 records with one order on 512-byte pages, so that its tree has branch pages.
# Usage: fuzz/make_seeds.sh [DBTOOL]   (default build-bench/bin/dbtool, then build/bin/dbtool)
# Overwrites fuzz/table_file/seeds/*.ADT and fuzz/index_file/seeds/*.Adi.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
dbtool=${1:-$root/build-bench/bin/dbtool}
[[ -x "$dbtool" ]] || dbtool=$root/build/bin/dbtool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fields='CODE:C:12,NAME:C:30,CITY:V:20,BORN:D,QTY:I,PRICE:N:10.2,ACTIVE:L'

cat > "$work/small.csv" <<'CSV'
CODE,NAME,CITY,BORN,QTY,PRICE,ACTIVE
A00000000001,Smith,Paris,2000-01-01,42,12.50,T
A00000000002,,,,,,
A00000000003,"","",,0,0.00,F
B00000000004,O'Brien,Évora,1969-12-31,-7,-99999.99,T
B00000000005,smith,paris,2038-01-19,2147483647,0.01,F
CSV
"$dbtool" create "$work/small.ADT" --fields "$fields" >/dev/null
"$dbtool" import "$work/small.ADT" "$work/small.csv" >/dev/null
"$dbtool" index "$work/small.ADT" CODE CODE --unique --page-size 512 >/dev/null
"$dbtool" index "$work/small.ADT" NAMECITY "NAME;CITY" --page-size 512 >/dev/null
"$dbtool" index "$work/small.ADT" UNAME "UPPER(NAME)" --page-size 1024 >/dev/null
"$dbtool" index "$work/small.ADT" BORN BORN --descending --page-size 512 >/dev/null
"$dbtool" index "$work/small.ADT" QTY "STR(QTY,11)+DTOS(BORN)" --page-size 512 >/dev/null

{
  echo "CODE,NAME,CITY,BORN,QTY,PRICE,ACTIVE"
  for i in $(seq 1 120); do
    printf 'C%011d,Name %d,City %d,2001-02-%02d,%d,%d.25,T\n' $(( (i * 37) % 120 )) $i $((i % 7)) \
      $(( i % 28 + 1 )) $i $i
  done
} > "$work/deep.csv"
"$dbtool" create "$work/deep.ADT" --fields "$fields" >/dev/null
"$dbtool" import "$work/deep.ADT" "$work/deep.csv" >/dev/null
"$dbtool" index "$work/deep.ADT" CODE CODE --page-size 512 >/dev/null
"$dbtool" verify "$work/small.ADT" >/dev/null
"$dbtool" verify "$work/deep.ADT" >/dev/null

mkdir -p "$here/table_file/seeds" "$here/index_file/seeds"
cp "$work/small.ADT" "$here/table_file/seeds/small.ADT"
cp "$work/small.Adi" "$here/index_file/seeds/small.Adi"
cp "$work/deep.Adi" "$here/index_file/seeds/deep.Adi"
ls -l "$here/table_file/seeds" "$here/index_file/seeds"
