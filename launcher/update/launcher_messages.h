// The launcher window's own messages: sent or posted by the update engine's
// stages (E), by the window to itself (W) or by other parts of the launcher
// (O). The downloader program's messages are in fetcher_contract.h.
#pragma once

#include <cstdint>

enum LauncherMessage : uint32_t {
  LM_START_CHECK = 1128,
  LM_UPDATE_COMPLETE = 2028,
  LM_FINISH = 2033,
  LM_LOCK_CLOSE = 2035,
  LM_REDO_CLIENT_LIST = 2038,
  LM_UPDATE_INFO_ERROR = 2039,
  LM_FETCH_UPDATE_INFO = 2042,
  LM_NETWORK_ERROR = 2043,
  LM_COMPARE_DONE = 2044,
  LM_CHECK_LAUNCHER = 2045,
  LM_LAUNCHER_LIST_FAILED = 2046,
  LM_VERIFY_LAUNCHER_FILES = 2047,
  LM_LAUNCHER_LIST_BAD = 2048,
  LM_DOWNLOAD_LAUNCHER_FILES = 2049,
  LM_INSTALL_LAUNCHER_FILES = 2050,
  LM_RESTART_LAUNCHER = 2051,
  LM_PREPARE_CLIENT_DOWNLOAD = 2052,
  LM_CLIENT_LIST_FAILED = 2053,
  LM_START_FETCHER = 2054,
  LM_FETCHER_STARTED = 2055,
  LM_INSTALL_CLIENT_FILES = 2056,
  LM_INSTALL_DONE = 2057,
  LM_FINALISE = 2058,
  LM_UPDATE_SUCCEEDED = 2059,
  LM_CLOSE = 2060,
  LM_INIT_FAILED = 2061,  // no handler: the window's default handling
  LM_START_HANDPATCH = 2062,
  LM_REPAIR_DONE = 2063,
  LM_INSTALL_FAILED = 2074,
  LM_LAUNCHER_UPDATE_FAILED = 2075,
  LM_FULL_PACKAGE_PROGRESS = 2079,
  LM_FULL_PACKAGE_DOWNLOADED = 2080,
  LM_UNZIP_FAILED = 2081,
  LM_UNZIP_DONE = 2082,
  LM_ENABLE_ORGANISE = 2083,
  LM_ORGANISE_PACKS = 2084,
  LM_ORGANISE_PROGRESS = 2085,
  LM_ORGANISE_DONE = 2086,
  LM_PROGRESS_OVERLAY_ON = 2087,
  LM_PROGRESS_OVERLAY_OFF = 2088,
  // E: an offline package could not be unpacked or has no version file; the
  // window would otherwise wait, hidden, for a chain that never starts.
  LM_MANUAL_PATCH_FAILED = 2089,
  LM_LINE_TELECOM = 3024,
  LM_LINE_NETCOM = 3025,
};

// Names of the two registered messages (RegisterWindowMessage).
inline constexpr char kPlatformRestoreMessageName[] = "{4277FC4A-F042-48b8-9040-816558B54811}";
inline constexpr char kPlatformCheckVersionMessageName[] = "CHECK_VERSION_MESSAGE_FOR_PLATFORM";
