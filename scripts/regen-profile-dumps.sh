#!/usr/bin/env bash
# Regenerates the profile-reader corpus (tests/data/profile/*.ini, from make_corpus.py) and its
# expected dumps, asking the Windows profile functions themselves through Wine:
#   <name>.expected        section names, key names and values (the shared profile oracle)
#   <name>.lines.expected  raw section lines and a default's blanks (scripts/dev/profile-oracle-ext)
# Dev-time only; commit the results. Needs:
#   apt-get install -y --no-install-recommends wine64 wine g++-mingw-w64-x86-64
# PROFILE_ORACLE names the folder of the shared profile oracle (its run.sh); there is no default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=$root/tests/data/profile
if [[ -z ${PROFILE_ORACLE:-} || ! -f $PROFILE_ORACLE/run.sh ]]; then
  echo "set PROFILE_ORACLE to the folder of the profile oracle (the one holding run.sh)" >&2
  exit 2
fi
oracle=$PROFILE_ORACLE/run.sh
ext=$root/scripts/dev/profile-oracle-ext/run.sh

# Prints one tool's dump of one file (without the tool's '== FILE' line). Wine now and then
# dies quietly on a loaded machine and prints nothing, so a dump counts only when two runs agree
# and, for the lines dump, when it has its opening "top" line.
dump() {
  local tool=$1 ini=$2 want_top=$3 a b
  for _ in 1 2 3 4; do
    a=$(bash "$tool" "$ini" | tail -n +2)
    b=$(bash "$tool" "$ini" | tail -n +2)
    if [[ $a == "$b" && ( $want_top == no || ${a%%$'\n'*} == top ) ]]; then
      [[ -n $a ]] && printf '%s\n' "$a"
      return 0
    fi
  done
  echo "no stable dump of $ini from $tool" >&2
  return 1
}

python3 "$data/make_corpus.py"
for ini in "$data"/*.ini; do
  base=${ini%.ini}
  dump "$oracle" "$ini" no > "$base.expected"
  dump "$ext" "$ini" yes > "$base.lines.expected"
done
echo "regenerated $(ls "$data"/*.ini | wc -l) dumps in $data"
