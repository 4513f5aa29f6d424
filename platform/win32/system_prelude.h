// Included first in every C++ file above the platform layer in the Windows
// build (the build passes it with -include): the system headers come in once,
// before anything else, and
// the macros by which they rename functions and constants are then removed,
// so that the names the platform layer declares (DeleteFile, CopyFile,
// FindWindow, SendMessage, WM_COPYDATA, ...) mean the same in every file,
// whichever library later includes <windows.h> again. The layer's own Windows
// code calls the system's functions by their explicit names (::DeleteFileW).
#pragma once

#ifdef __cplusplus
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#undef CopyFile
#undef CreateDirectory
#undef CreateWindow
#undef DeleteFile
#undef FindWindow
#undef GetCurrentDirectory
#undef GetWindowText
#undef LoadLibrary
#undef MessageBox
#undef MoveFile
#undef PostMessage
#undef RegisterWindowMessage
#undef RemoveDirectory
#undef ReplaceFile
#undef SendMessage
#undef SendMessageTimeout
#undef SetCurrentDirectory
#undef SetWindowText
#undef GetMessage
#undef DispatchMessage
#undef PeekMessage
#undef CreateMutex
#undef ShellExecute
#undef GetUserName
#undef GetComputerName
#undef FormatMessage
#undef CreateProcess
#undef SearchPath
#undef CreateFile
#undef GetFileAttributes
#undef SetFileAttributes
#undef GetModuleFileName
#undef LoadImage
#undef DrawText
#undef GetObject
#undef ERROR
#undef near
#undef far
#undef IN
#undef OUT
#undef interface
#undef small

#undef WM_NULL
#undef WM_CLOSE
#undef WM_ACTIVATEAPP
#undef WM_COPYDATA
#undef WM_COMMAND
#undef WM_TIMER
#undef WM_USER
#endif
