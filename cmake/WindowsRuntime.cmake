# The DLLs a Windows program folder needs beside our own: the mingw thread library and
# libgcrypt with its error library. The compiler runtime itself is linked into every program
# (see cmake/mingw-w64-x86_64.cmake). They are copied into the program folder and the test
# program folder at configure time, so the programs run from there (and under Wine) as they
# would from an installation.
set(INXBLD_WINDOWS_RUNTIME_DLLS libwinpthread-1.dll libgcrypt-20.dll libgpg-error-0.dll)
foreach(dll IN LISTS INXBLD_WINDOWS_RUNTIME_DLLS)
  find_file(INXBLD_DLL_${dll} ${dll} PATHS ${CMAKE_FIND_ROOT_PATH} PATH_SUFFIXES bin lib
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH NO_CACHE)
  if(NOT INXBLD_DLL_${dll})
    message(FATAL_ERROR "${dll} not found: run scripts/install-deps.sh --windows")
  endif()
  file(COPY ${INXBLD_DLL_${dll}} DESTINATION ${INXBLD_BIN_DIR})
  file(COPY ${INXBLD_DLL_${dll}} DESTINATION ${CMAKE_BINARY_DIR}/tests/bin)
endforeach()
