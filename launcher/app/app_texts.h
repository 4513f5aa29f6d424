// Fixed Chinese texts of start-up, game start and the platform reports, as
// the GBK bytes they are at run time; the comment gives the characters and
// their meaning.
#pragma once

namespace app_texts {

// "请使用管理员账号启动" (please start with an administrator account)
inline constexpr char kNeedAdministrator[] =
    "\xC7\xEB\xCA\xB9\xD3\xC3\xB9\xDC\xC0\xED\xD4\xB1\xD5\xCB\xBA\xC5\xC6\xF4\xB6\xAF";
inline constexpr char kWarningTitle[] = "warning";
// "运行Launch请先关闭客户端" (to run the launcher, first close the game client)
inline constexpr char kCloseClientFirst[] =
    "\xD4\xCB\xD0\xD0Launch\xC7\xEB\xCF\xC8\xB9\xD8\xB1\xD5\xBF\xCD\xBB\xA7\xB6\xCB";
// "删除Launch失败" (deleting the launcher failed)
inline constexpr char kDeleteLauncherFailed[] = "\xC9\xBE\xB3\xFDLaunch\xCA\xA7\xB0\xDC";
// "复制Launch失败" (copying the launcher failed)
inline constexpr char kCopyLauncherFailed[] = "\xB8\xB4\xD6\xC6Launch\xCA\xA7\xB0\xDC";
// "错误" (error)
inline constexpr char kErrorTitle[] = "\xB4\xED\xCE\xF3";
// "重新启动Launcher:%s" (restarting the launcher)
inline constexpr char kRestartingLauncher[] = "\xD6\xD8\xD0\xC2\xC6\xF4\xB6\xAFLauncher:%s";
// "Tarn离线更新包关联" (offline update package association of the game)
inline constexpr char kPackageAssociation[] = "Tarn\xC0\xEB\xCF\xDF\xB8\xFC\xD0\xC2\xB0\xFC\xB9\xD8\xC1\xAA";
// "启动游戏成功" (game started)
inline constexpr char kGameStarted[] = "\xC6\xF4\xB6\xAF\xD3\xCE\xCF\xB7\xB3\xC9\xB9\xA6";
// "启动游戏失败" (starting the game failed)
inline constexpr char kGameStartFailed[] = "\xC6\xF4\xB6\xAF\xD3\xCE\xCF\xB7\xCA\xA7\xB0\xDC";
// "正在更新文件...." (updating files), the progress report's status text
inline constexpr char kUpdatingFiles[] = "\xD5\xFD\xD4\xDA\xB8\xFC\xD0\xC2\xCE\xC4\xBC\xFE....";

}  // namespace app_texts
