#!/usr/bin/env bash
# Installs every system package the build, the tests and the benchmarks need, from Debian.
# Safe to run any number of times: packages already present are left alone, and the package
# lists are refreshed only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang
  ccache                             # shares compiled objects between build folders
  qt6-base-dev                       # windows and dialogs (src/ui, src/shell only)
  libgcrypt20-dev                    # ciphers and key derivation for encrypted tables
  libbackward-cpp-dev libdw-dev      # call stacks with source file and line
  libcli11-dev                       # command-line parsing for the tools
  libgtest-dev libgmock-dev          # unit tests
  libbenchmark-dev                   # benchmarks (outside ctest)
  xvfb xauth                         # running the windows headless in tests
  xdotool                            # a real mouse click on the window under Xvfb (test)
  sqlite3                            # the reference side of the index-build benchmark
)

# Developers who regenerate the profile-file reference dumps (scripts/regen-profile-dumps.sh)
# also need Wine and the mingw-w64 compiler: install-deps.sh --profile-oracle.
if [[ ${1:-} == --profile-oracle ]]; then
  packages+=(wine64 wine g++-mingw-w64-x86-64)
fi

# The Windows build (scripts/test-windows.sh): the mingw-w64 cross compilers with POSIX threads,
# libgcrypt for mingw, Wine to run the test programs and the GoogleTest sources to build with
# them: install-deps.sh --windows.
if [[ ${1:-} == --windows ]]; then
  packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
             mingw-w64-x86-64-dev libgcrypt-mingw-w64-dev wine64 wine googletest)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=""; [[ $(id -u) -ne 0 ]] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update
  $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
echo "install-deps: all packages present"
