// The layout file "LauncherCfg\\NewLauncherCfg<tag>.xml": read once before
// the main window exists into its values and the process-wide string table,
// written back only when the player's network line changes.
#pragma once

#include <tinyxml.h>

#include <string>

#include "launcher/app/layout_values.h"
#include "launcher/transfer/patch_exception.h"

// The process ends with this code when the layout file cannot be used.
inline constexpr int kLayoutErrorExitCode = -1;

struct Layout {
  std::string path;  // the name it was read from (plain or twin), written back plain
  TiXmlDocument document;
  LayoutValues values;
};

// "LauncherCfg\\NewLauncherCfg" + tag + ".xml" in the program folder.
std::string LayoutFilePath(const std::string& programFolder, const std::string& channelTag);

// Reads the file. False, with the error (code 0, the string table text
// "FILE_PARSE_ERROR" and the path), when it cannot be read or parsed or lacks
// `lineSelectDlg` or `stringtable`. A document without `root` is read as an
// empty configuration.
bool ReadLayout(const std::string& path, const std::string& programFolder, Layout& layout,
                PatchException& error);

// The box text for a layout error: the string table text
// "PATCH_EXCEPTION_ERROR_INFO" with the code for "%d" and the message for "%s".
std::string LayoutErrorText(const PatchException& error);

// ReadLayout; on failure logs why, shows the error box (title: string table
// text "ERROR") and returns false: the caller then ends the process with
// kLayoutErrorExitCode.
bool LoadLayout(const std::string& path, const std::string& programFolder, Layout& layout);

// Sets `usersettings`/`netsettings` `nettype` ("telecom" or "netcom"),
// creating the elements when missing, and writes the document back plain.
bool SaveNetType(Layout& layout, const char* netType);
// Writes the document back, plain, to the name it was read from.
bool SaveLayout(const Layout& layout);
