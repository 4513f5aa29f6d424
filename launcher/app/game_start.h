// Starting the game program through the shell, and recognising a running
// game client by its window class.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char kClientWindowClass[] = "VESKCLIENTWND";
// The first parameter the game program gets from the launcher.
inline constexpr char kGameStartParameter[] = "LauncherShellExecuteGame";

// Starts `gamePath` (as written in the layout; relative to the working
// directory) with "LauncherShellExecuteGame" and the launcher's other
// arguments. An empty path counts as started; a missing file shows a box
// with the path (title: programName) and counts as not started.
bool StartGame(const std::string& gamePath, const std::string& otherArguments,
               const std::string& programName);

// A window of class "VESKCLIENTWND" exists.
bool IsClientRunning();

// Polls every 10 ms until no client window is left, at most timeoutMs; true
// when it is gone.
bool WaitClientWindowClosed(uint32_t timeoutMs);
