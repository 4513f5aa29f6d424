// Fixed texts of the package installer and the pack organiser, as the GBK
// bytes they are at run time (the sources are UTF-8). Texts ending in ":" are
// followed by a name.
#pragma once

namespace archive_text {

// "开始安装文件" (starting to install files)
inline constexpr char kStartInstalling[] = "\xBF\xAA\xCA\xBC\xB0\xB2\xD7\xB0\xCE\xC4\xBC\xFE";
// "没有需要更新的文件" (no files need updating)
inline constexpr char kNothingToUpdate[] =
    "\xC3\xBB\xD3\xD0\xD0\xE8\xD2\xAA\xB8\xFC\xD0\xC2\xB5\xC4\xCE\xC4\xBC\xFE";
// "开始安装文件:" + item (starting to install the file)
inline constexpr char kStartInstallingFile[] = "\xBF\xAA\xCA\xBC\xB0\xB2\xD7\xB0\xCE\xC4\xBC\xFE:";
// "安装文件不存在:" + update-file path (the file to install does not exist)
inline constexpr char kUpdateFileMissing[] = "\xB0\xB2\xD7\xB0\xCE\xC4\xBC\xFE\xB2\xBB\xB4\xE6\xD4\xDA:";
// "更新文件数据1:" + entry name (file data updated in pack 1)
inline constexpr char kUpdatedInPack1[] =
    "\xB8\xFC\xD0\xC2\xCE\xC4\xBC\xFE\xCA\xFD\xBE\xDD"
    "1:";
// "更新文件数据2:" + entry name (pack 2)
inline constexpr char kUpdatedInPack2[] =
    "\xB8\xFC\xD0\xC2\xCE\xC4\xBC\xFE\xCA\xFD\xBE\xDD"
    "2:";
// "更新文件数据3:" + entry name (pack 3)
inline constexpr char kUpdatedInPack3[] =
    "\xB8\xFC\xD0\xC2\xCE\xC4\xBC\xFE\xCA\xFD\xBE\xDD"
    "3:";
// "更新文件数据4:" + entry name (pack 4)
inline constexpr char kUpdatedInPack4[] =
    "\xB8\xFC\xD0\xC2\xCE\xC4\xBC\xFE\xCA\xFD\xBE\xDD"
    "4:";
// "安装文件失败:" + name (installing the file failed)
inline constexpr char kInstallFileFailed[] = "\xB0\xB2\xD7\xB0\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC:";
// "安装包在文件没有bin\前缀:" + name (the file in the package has no bin\ prefix)
inline constexpr char kNoBinPrefix[] =
    "\xB0\xB2\xD7\xB0\xB0\xFC\xD4\xDA\xCE\xC4\xBC\xFE\xC3\xBB\xD3\xD0"
    "bin\\\xC7\xB0\xD7\xBA:";
// "错误" (error)
inline constexpr char kErrorCaption[] = "\xB4\xED\xCE\xF3";
// "安装包外文件:" + target (file outside the packs)
inline constexpr char kLooseFileWritten[] = "\xB0\xB2\xD7\xB0\xB0\xFC\xCD\xE2\xCE\xC4\xBC\xFE:";
// "安装文件结束:" + item (finished installing the file)
inline constexpr char kFinishedFile[] = "\xB0\xB2\xD7\xB0\xCE\xC4\xBC\xFE\xBD\xE1\xCA\xF8:";
// "安装文件成功结束" (installing files finished successfully)
inline constexpr char kInstallSucceeded[] =
    "\xB0\xB2\xD7\xB0\xCE\xC4\xBC\xFE\xB3\xC9\xB9\xA6\xBD\xE1\xCA\xF8";
// "分配内存失败" (allocating memory failed)
inline constexpr char kAllocFailed[] = "\xB7\xD6\xC5\xE4\xC4\xDA\xB4\xE6\xCA\xA7\xB0\xDC";
// "目标文件路径错误" (target path wrong)
inline constexpr char kTargetPathWrong[] = "\xC4\xBF\xB1\xEA\xCE\xC4\xBC\xFE\xC2\xB7\xBE\xB6\xB4\xED\xCE\xF3";
// "打开文件失败" (opening the file failed)
inline constexpr char kOpenFailed[] = "\xB4\xF2\xBF\xAA\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC";
// "解压文件失败" (decompressing the file failed)
inline constexpr char kDecompressFailed[] = "\xBD\xE2\xD1\xB9\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC";
// "写入文件失败" (writing the file failed)
inline constexpr char kWriteFailed[] = "\xD0\xB4\xC8\xEB\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC";
// "清理失败" (clean-up failed)
inline constexpr char kCleanupFailed[] = "\xC7\xE5\xC0\xED\xCA\xA7\xB0\xDC";
// "提醒" (reminder)
inline constexpr char kReminderCaption[] = "\xCC\xE1\xD0\xD1";

}  // namespace archive_text
