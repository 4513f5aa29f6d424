// Fixed texts of the launcher self-update, as the GBK bytes they are at run
// time; the comment gives the characters and their meaning.
#pragma once

namespace launcher_update_texts {

// "%s  下载成功" (%s downloaded)
inline constexpr char kDownloaded[] = "%s  \xCF\xC2\xD4\xD8\xB3\xC9\xB9\xA6";

// "%s  下载失败" (%s download failed)
inline constexpr char kDownloadFailed[] = "%s  \xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC";

// "更新的Launcher文件个数:%d 总大小:%u" (launcher files updated: %d, total
// size: %u)
inline constexpr char kFilesUpdated[] =
    "\xB8\xFC\xD0\xC2\xB5\xC4"
    "Launcher\xCE\xC4\xBC\xFE\xB8\xF6\xCA\xFD:%d \xD7\xDC\xB4\xF3\xD0\xA1:%u";

// "安装文件失败:%s" (installing the file failed)
inline constexpr char kInstallFailed[] = "\xB0\xB2\xD7\xB0\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC:%s";

// "更新LauncherFileList内容" (updating the LauncherFileList content)
inline constexpr char kListUpdated[] =
    "\xB8\xFC\xD0\xC2"
    "LauncherFileList\xC4\xDA\xC8\xDD";

// "需要重新启动launcher" (the launcher must restart)
inline constexpr char kMustRestart[] =
    "\xD0\xE8\xD2\xAA\xD6\xD8\xD0\xC2\xC6\xF4\xB6\xAF"
    "launcher";

}  // namespace launcher_update_texts
