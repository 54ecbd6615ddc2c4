// The Windows API headers as every win32_* file of this folder includes them: Winsock before
// windows.h, the rarely used parts left out, and the macros removed that would rename our
// own methods of the same names (Env::DeleteFile, MoveFile, LoadLibrary) to their
// ANSI/Unicode variants in some files and not in others.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#undef DeleteFile
#undef MoveFile
#undef LoadLibrary
#undef GetFileVersion
