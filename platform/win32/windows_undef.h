// <windows.h> for the layer's own Win32 files, without the macros that
// would rename the layer's functions and constants (CreateWindow ->
// CreateWindowW, WM_COPYDATA -> 0x004A, CopyFile -> CopyFileW, ...). Include
// this instead of <windows.h>; it may come before or after the layer's
// headers. Code here calls the explicit W functions (::CreateWindowExW).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// window.h
#undef CreateWindow
#undef FindWindow
#undef SendMessage
#undef SendMessageTimeout
#undef PostMessage
#undef SetWindowText
#undef GetWindowText
#undef RegisterWindowMessage
#undef WM_NULL
#undef WM_CLOSE
#undef WM_ACTIVATEAPP
#undef WM_COPYDATA
#undef WM_COMMAND
#undef WM_TIMER
#undef WM_USER

// fs.h
#undef CopyFile
#undef MoveFile
#undef DeleteFile
#undef CreateDirectory
#undef RemoveDirectory
