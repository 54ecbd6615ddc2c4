#!/usr/bin/env bash
# The Windows build: cross-compiles everything but the Qt window with mingw-w64 into
# build-windows/ (or $BUILD_DIR) and runs ctest with every test program under Wine.
# Called by `bash scripts/test.sh --windows`; extra arguments go to cmake's configure step.
#
# Steps: installs the packages (install-deps.sh --windows), builds GoogleTest with the same
# toolchain from the sources Debian installs under /usr/src/googletest (once, into
# <build>/deps), configures with cmake/mingw-w64-x86_64.cmake and builds, then runs ctest.
# Runs at low priority and one job at a time unless JOBS says otherwise. TARGETS (names of test
# programs, space-separated) builds and runs only those, e.g.
#   TARGETS="platform_tests util_test" bash scripts/test.sh --windows
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-windows}
jobs=${JOBS:-1}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
deps=$build/deps

bash "$root/scripts/install-deps.sh" --windows

# A Wine prefix of our own, quiet, and without the Mono/Gecko installers popping up.
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

mkdir -p "$deps/host-include"
ln -sfn /usr/include/CLI "$deps/host-include/CLI"

if [[ ! -f $deps/prefix/lib/cmake/GTest/GTestConfig.cmake ]]; then
  echo "test-windows: building GoogleTest for Windows"
  cmake -S /usr/src/googletest -B "$deps/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps/prefix" -DINXBLD_WINDOWS_DEPS_PREFIX="$deps" \
    -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >/dev/null
  nice -n 10 cmake --build "$deps/googletest" -j "$jobs"
  cmake --install "$deps/googletest" >/dev/null
fi

[[ -d $WINEPREFIX ]] || wineboot --init >/dev/null 2>&1 || true

start=$(date +%s)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DINXBLD_WINDOWS_DEPS_PREFIX="$deps" -DCMAKE_PREFIX_PATH="$deps/prefix" \
  -DINXBLD_BUILD_GUI=OFF -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST "$@" >/dev/null
ctest_args=()
if [[ -n ${TARGETS:-} ]]; then
  # shellcheck disable=SC2086
  nice -n 10 cmake --build "$build" -j "$jobs" --target $TARGETS
  ctest_args+=(-E '_NOT_BUILT$')  # the test programs not asked for
else
  nice -n 10 cmake --build "$build" -j "$jobs"
fi
built=$(date +%s)
echo "test-windows: cross build took $((built - start)) s"

cd "$build"
# One wineserver for the whole run: every test is a process of its own, and starting the
# server for each costs seconds.
wineserver -p 2>/dev/null || true  # (already running: it stays)
# Wine's own background programs start with the first process; started here, they do not
# inherit (and hold open) the output pipe of the first test, which ctest would wait for.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k 2>/dev/null || true' EXIT
status=0
nice -n 10 ctest --output-on-failure "${ctest_args[@]}" || status=$?
echo "test-windows: Wine test run took $(($(date +%s) - built)) s"
exit $status
