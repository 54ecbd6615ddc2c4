#!/usr/bin/env bash
# Regenerates the profile-reader corpus (tests/data/profile/*.ini, from make_corpus.py) and its
# expected dumps, asking the Windows profile functions themselves through Wine:
#   <name>.expected        section names, key names and values (the shared profile oracle)
#   <name>.lines.expected  raw section lines and a default's blanks (tools/profile-oracle-ext)
# Dev-time only; commit the results. Needs:
#   apt-get install -y --no-install-recommends wine64 wine g++-mingw-w64-x86-64
# The oracle lives in /work/shared/tools/profile-oracle unless PROFILE_ORACLE is set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=$root/tests/data/profile
oracle=${PROFILE_ORACLE:-/work/shared/tools/profile-oracle}/run.sh
ext=$root/tools/profile-oracle-ext/run.sh

python3 "$data/make_corpus.py"
for ini in "$data"/*.ini; do
  base=${ini%.ini}
  # Each tool prints a '== FILE' line before the dump; the expected files hold the dump only.
  bash "$oracle" "$ini" | tail -n +2 > "$base.expected"
  bash "$ext" "$ini" | tail -n +2 > "$base.lines.expected"
done
echo "regenerated $(ls "$data"/*.ini | wc -l) dumps in $data"
