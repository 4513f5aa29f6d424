// Fixed Chinese texts of the main window controller, as the GBK bytes they
// are at run time; the comment gives the characters and their meaning.
#pragma once

namespace patch_dlg_texts {

// "配置文件错误" (configuration file error)
inline constexpr char kConfigError[] = "\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE\xB4\xED\xCE\xF3";
// "开始更新游戏" (starting the game update)
inline constexpr char kStartingUpdate[] = "\xBF\xAA\xCA\xBC\xB8\xFC\xD0\xC2\xD3\xCE\xCF\xB7";
// "比对结果(需要更新)" (comparison: update needed)
inline constexpr char kCompareNeedUpdate[] =
    "\xB1\xC8\xB6\xD4\xBD\xE1\xB9\xFB(\xD0\xE8\xD2\xAA\xB8\xFC\xD0\xC2)";
// "比对结果(最新)" (comparison: up to date)
inline constexpr char kCompareLatest[] = "\xB1\xC8\xB6\xD4\xBD\xE1\xB9\xFB(\xD7\xEE\xD0\xC2)";
// "解析下载的NewUpdateCfg.xml错误, 不能更新" (the downloaded update description cannot be read; no update)
inline constexpr char kUpdateCfgBad[] =
    "\xBD\xE2\xCE\xF6\xCF\xC2\xD4\xD8\xB5\xC4NewUpdateCfg.xml\xB4\xED\xCE\xF3, "
    "\xB2\xBB\xC4\xDC\xB8\xFC\xD0\xC2";
// "玩家点击 更新游戏" (update game)
inline constexpr char kPlayerStartsUpdate[] =
    "\xCD\xE6\xBC\xD2\xB5\xE3\xBB\xF7 \xB8\xFC\xD0\xC2\xD3\xCE\xCF\xB7";
// "解析临时目录下的版本文件信息错误" (the version information in the temporary folder cannot be read)
inline constexpr char kTempVersionBad[] =
    "\xBD\xE2\xCE\xF6\xC1\xD9\xCA\xB1\xC4\xBF\xC2\xBC\xCF\xC2\xB5\xC4\xB0\xE6\xB1\xBE\xCE\xC4\xBC\xFE\xD0\xC5"
    "\xCF\xA2\xB4\xED\xCE\xF3";
// "下载LauncherFileList.xml失败" (downloading the launcher file list failed)
inline constexpr char kLauncherListFailed[] = "\xCF\xC2\xD4\xD8LauncherFileList.xml\xCA\xA7\xB0\xDC";
// "正在校验文件，请稍后……" (verifying files, please wait)
inline constexpr char kVerifyingFiles[] =
    "\xD5\xFD\xD4\xDA\xD0\xA3\xD1\xE9\xCE\xC4\xBC\xFE\xA3\xAC\xC7\xEB\xC9\xD4\xBA\xF3\xA1\xAD\xA1\xAD";
// "解析下载的LauncherFileList.xml错误" (the downloaded launcher file list cannot be read)
inline constexpr char kLauncherListBad[] =
    "\xBD\xE2\xCE\xF6\xCF\xC2\xD4\xD8\xB5\xC4LauncherFileList.xml\xB4\xED\xCE\xF3";
// "下载launcher文件" (downloading launcher files)
inline constexpr char kDownloadingLauncherFiles[] = "\xCF\xC2\xD4\xD8launcher\xCE\xC4\xBC\xFE";
// "安装launcher文件" (installing launcher files)
inline constexpr char kInstallingLauncherFiles[] = "\xB0\xB2\xD7\xB0launcher\xCE\xC4\xBC\xFE";
// "重启launcher失败" (restarting the launcher failed)
inline constexpr char kRestartFailed[] = "\xD6\xD8\xC6\xF4launcher\xCA\xA7\xB0\xDC";
// "%s不存在，请检查是否被杀毒软件误杀！" (%s does not exist; check whether antivirus software removed it)
inline constexpr char kProgramMissing[] =
    "%s\xB2\xBB\xB4\xE6\xD4\xDA\xA3\xAC\xC7\xEB\xBC\xEC\xB2\xE9\xCA\xC7\xB7\xF1\xB1\xBB\xC9\xB1\xB6\xBE\xC8"
    "\xED\xBC\xFE\xCE\xF3\xC9\xB1\xA3\xA1";
// "正在安装下载的文件...." (installing the downloaded files)
inline constexpr char kInstallingFiles[] =
    "\xD5\xFD\xD4\xDA\xB0\xB2\xD7\xB0\xCF\xC2\xD4\xD8\xB5\xC4\xCE\xC4\xBC\xFE....";
// "安装完成" (installation complete)
inline constexpr char kInstallComplete[] = "\xB0\xB2\xD7\xB0\xCD\xEA\xB3\xC9";
// "更新成功" (update succeeded)
inline constexpr char kUpdateSucceeded[] = "\xB8\xFC\xD0\xC2\xB3\xC9\xB9\xA6";
// "修复完成！" (repair complete)
inline constexpr char kRepairComplete[] = "\xD0\xDE\xB8\xB4\xCD\xEA\xB3\xC9\xA3\xA1";
// "安装更新包失败，请尝试重新启动" (installing the update package failed, please restart)
inline constexpr char kInstallFailed[] =
    "\xB0\xB2\xD7\xB0\xB8\xFC\xD0\xC2\xB0\xFC\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xEB\xB3\xA2\xCA\xD4\xD6\xD8\xD0\xC2"
    "\xC6\xF4\xB6\xAF";
// "更新launcher失败，请尝试重新启动" (updating the launcher failed, please restart)
inline constexpr char kLauncherUpdateFailed[] =
    "\xB8\xFC\xD0\xC2launcher\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xEB\xB3\xA2\xCA\xD4\xD6\xD8\xD0\xC2\xC6\xF4\xB6"
    "\xAF";
// "正在下载文件" (downloading files)
inline constexpr char kDownloadingFiles[] = "\xD5\xFD\xD4\xDA\xCF\xC2\xD4\xD8\xCE\xC4\xBC\xFE";
// "开始整理更新包文件" (starting to organise the update package files)
inline constexpr char kOrganiseStarting[] =
    "\xBF\xAA\xCA\xBC\xD5\xFB\xC0\xED\xB8\xFC\xD0\xC2\xB0\xFC\xCE\xC4\xBC\xFE";
// "正在整理资源包，该过程会持续几遍,请耐心等待，切勿中途关闭" (organising the resource packs; this takes
// several passes, please wait and do not close)
inline constexpr char kOrganising[] =
    "\xD5\xFD\xD4\xDA\xD5\xFB\xC0\xED\xD7\xCA\xD4\xB4\xB0\xFC\xA3\xAC\xB8\xC3\xB9\xFD\xB3\xCC\xBB\xE1\xB3\xD6"
    "\xD0\xF8\xBC\xB8\xB1\xE9,"
    "\xC7\xEB\xC4\xCD\xD0\xC4\xB5\xC8\xB4\xFD\xA3\xAC\xC7\xD0\xCE\xF0\xD6\xD0\xCD\xBE\xB9\xD8\xB1\xD5";
// "整理更新包文件完成" (organising finished)
inline constexpr char kOrganiseDone[] =
    "\xD5\xFB\xC0\xED\xB8\xFC\xD0\xC2\xB0\xFC\xCE\xC4\xBC\xFE\xCD\xEA\xB3\xC9";
// "更新失败(原因:文件下载失败)" (update failed: file download failed)
inline constexpr char kDownloadFailedLog[] =
    "\xB8\xFC\xD0\xC2\xCA\xA7\xB0\xDC(\xD4\xAD\xD2\xF2:\xCE\xC4\xBC\xFE\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC)";
// "更新失败，长城宽带等请手动下载更新包" (update failed; users of some providers should download the update
// package by hand)
inline constexpr char kDownloadFailedStatus[] =
    "\xB8\xFC\xD0\xC2\xCA\xA7\xB0\xDC\xA3\xAC\xB3\xA4\xB3\xC7\xBF\xED\xB4\xF8\xB5\xC8\xC7\xEB\xCA\xD6\xB6\xAF"
    "\xCF\xC2\xD4\xD8\xB8\xFC\xD0\xC2\xB0\xFC";
// "开始进行断点校正" (starting the check of partly downloaded files)
inline constexpr char kResumeCheck[] = "\xBF\xAA\xCA\xBC\xBD\xF8\xD0\xD0\xB6\xCF\xB5\xE3\xD0\xA3\xD5\xFD";
// "MD5码检验失败:%s" (MD5 check failed)
inline constexpr char kMd5Failed[] = "MD5\xC2\xEB\xBC\xEC\xD1\xE9\xCA\xA7\xB0\xDC:%s";
// "MD5码检验成功:%s" (MD5 check passed)
inline constexpr char kMd5Ok[] = "MD5\xC2\xEB\xBC\xEC\xD1\xE9\xB3\xC9\xB9\xA6:%s";
// "%u / %u - 下载完成" (downloaded / total bytes, download complete)
inline constexpr char kDownloadComplete[] = "%u / %u - \xCF\xC2\xD4\xD8\xCD\xEA\xB3\xC9";
// "重新启动new Launcher:%s" (restarting the new launcher)
inline constexpr char kRestartingNewLauncher[] = "\xD6\xD8\xD0\xC2\xC6\xF4\xB6\xAFnew Launcher:%s";
// "玩家双击 手动补丁:%s" (package opened from the shell)
inline constexpr char kPackageOpened[] =
    "\xCD\xE6\xBC\xD2\xCB\xAB\xBB\xF7 \xCA\xD6\xB6\xAF\xB2\xB9\xB6\xA1:%s";
// "玩家点击 手动补丁" (player clicked manual patch)
inline constexpr char kPackageButton[] = "\xCD\xE6\xBC\xD2\xB5\xE3\xBB\xF7 \xCA\xD6\xB6\xAF\xB2\xB9\xB6\xA1";
// "打开文件选择窗口失败" (opening the file selection window failed)
inline constexpr char kFileChoiceFailed[] =
    "\xB4\xF2\xBF\xAA\xCE\xC4\xBC\xFE\xD1\xA1\xD4\xF1\xB4\xB0\xBF\xDA\xCA\xA7\xB0\xDC";
// The open-file choice's default extension.
inline constexpr char kPackagePattern[] = "*.xpack";
// "玩家点击关闭按钮" (player clicked the close button)
inline constexpr char kPlayerCloses[] = "\xCD\xE6\xBC\xD2\xB5\xE3\xBB\xF7\xB9\xD8\xB1\xD5\xB0\xB4\xC5\xA5";
// "提醒" (reminder)
inline constexpr char kReminderTitle[] = "\xCC\xE1\xD0\xD1";
// "清理前请确保磁盘空间大于5G，运行期间请勿强行关闭程序，以防文件损坏" (make sure more than
// 5 GB are free before cleaning; do not close the program while it runs, or files may be damaged)
inline constexpr char kOrganiseQuestion[] =
    "\xC7\xE5\xC0\xED\xC7\xB0\xC7\xEB\xC8\xB7\xB1\xA3\xB4\xC5\xC5\xCC\xBF\xD5\xBC\xE4\xB4\xF3\xD3\xDA" "5G\xA3\xAC"
    "\xD4\xCB\xD0\xD0\xC6\xDA\xBC\xE4\xC7\xEB\xCE\xF0\xC7\xBF\xD0\xD0\xB9\xD8\xB1\xD5\xB3\xCC\xD0\xF2\xA3\xAC"
    "\xD2\xD4\xB7\xC0\xCE\xC4\xBC\xFE\xCB\xF0\xBB\xB5";
// "正在解压文件" (unpacking files)
inline constexpr char kUnpackingFiles[] = "\xD5\xFD\xD4\xDA\xBD\xE2\xD1\xB9\xCE\xC4\xBC\xFE";
// "文件下载失败！" (file download failed)
inline constexpr char kFileDownloadFailed[] = "\xCE\xC4\xBC\xFE\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC\xA3\xA1";
// "文件解压缩失败！" (unpacking failed)
inline constexpr char kUnpackFailed[] = "\xCE\xC4\xBC\xFE\xBD\xE2\xD1\xB9\xCB\xF5\xCA\xA7\xB0\xDC\xA3\xA1";

}  // namespace patch_dlg_texts
