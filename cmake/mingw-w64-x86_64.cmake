# Cross-compiling for 64-bit Windows with Debian's mingw-w64 compilers (the "-posix" variants,
# whose C++ runtime has std::thread and std::mutex). Used by scripts/test.sh --windows:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Test programs run under Wine (CMAKE_CROSSCOMPILING_EMULATOR), so ctest works as on Linux.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(INXBLD_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${INXBLD_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${INXBLD_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${INXBLD_MINGW_TRIPLET}-windres)
set(CMAKE_AR /usr/bin/${INXBLD_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${INXBLD_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers of the target come from the mingw tree (and the prefix where the
# script installs GoogleTest built with this toolchain); programs from the build machine.
# Header-only libraries of the build machine (CLI11) are found through /usr/include below.
set(CMAKE_FIND_ROOT_PATH /usr/${INXBLD_MINGW_TRIPLET} ${INXBLD_WINDOWS_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES INXBLD_WINDOWS_DEPS_PREFIX)

# pkg-config must describe the mingw libraries (libgcrypt), never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${INXBLD_MINGW_TRIPLET}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The compiler runtime goes into every program and DLL, so a program folder needs no mingw
# DLLs besides the thread library and libgcrypt, which the build copies beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Built programs run under Wine through a wrapper that turns the build machine's absolute paths
# among their arguments into Wine's Z: paths and keeps Wine in its own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/bin)

# Header-only libraries of the build machine that the programs use (CLI11) are reached through
# a folder of links in the dependency prefix, never through /usr/include as a whole.
if(INXBLD_WINDOWS_DEPS_PREFIX)
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${INXBLD_WINDOWS_DEPS_PREFIX}/host-include)
endif()
