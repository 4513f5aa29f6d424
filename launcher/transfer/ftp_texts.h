// Fixed Chinese texts of the FTP downloader, as the GBK bytes they are at run
// time; the comment gives the characters and their meaning.
#pragma once

namespace ftp_text {

// "[%s:%d]连接失败" (control connection to host:port failed)
inline constexpr char kControlConnectFailed[] = "[%s:%d]\xC1\xAC\xBD\xD3\xCA\xA7\xB0\xDC";
// "连接[%s:%d]失败" (data connection to address:port failed)
inline constexpr char kDataConnectFailed[] = "\xC1\xAC\xBD\xD3[%s:%d]\xCA\xA7\xB0\xDC";
// "FTP登陆失败！" (FTP login failed)
inline constexpr char kLoginFailed[] = "FTP\xB5\xC7\xC2\xBD\xCA\xA7\xB0\xDC\xA3\xA1";
// "FTP账号或密码错误" (FTP account or password wrong)
inline constexpr char kBadAccount[] = "FTP\xD5\xCB\xBA\xC5\xBB\xF2\xC3\xDC\xC2\xEB\xB4\xED\xCE\xF3";
// "服务器未返回220准备完毕消息" (no 220 ready reply)
inline constexpr char kNoReady[] =
    "\xB7\xFE\xCE\xF1\xC6\xF7\xCE\xB4\xB7\xB5\xBB\xD8"
    "220\xD7\xBC\xB1\xB8\xCD\xEA\xB1\xCF\xCF\xFB\xCF\xA2";
// "服务器未成功返回" (no successful reply)
inline constexpr char kNoSuccess[] = "\xB7\xFE\xCE\xF1\xC6\xF7\xCE\xB4\xB3\xC9\xB9\xA6\xB7\xB5\xBB\xD8";
// "服务器未返回226传输完成信息！" (no 226 transfer-complete reply)
inline constexpr char kNoTransferComplete[] =
    "\xB7\xFE\xCE\xF1\xC6\xF7\xCE\xB4\xB7\xB5\xBB\xD8"
    "226\xB4\xAB\xCA\xE4\xCD\xEA\xB3\xC9\xD0\xC5\xCF\xA2\xA3\xA1";
// "下载路径为空" (download path empty)
inline constexpr char kSourceEmpty[] = "\xCF\xC2\xD4\xD8\xC2\xB7\xBE\xB6\xCE\xAA\xBF\xD5";
// "%s 为无效URL路径" (invalid URL path)
inline constexpr char kBadUrl[] = "%s \xCE\xAA\xCE\xDE\xD0\xA7URL\xC2\xB7\xBE\xB6";
// "服务器上[%s]不存在" (file does not exist on the server)
inline constexpr char kNoSuchFile[] = "\xB7\xFE\xCE\xF1\xC6\xF7\xC9\xCF[%s]\xB2\xBB\xB4\xE6\xD4\xDA";
// "本地保存路径为空" (local path empty)
inline constexpr char kLocalEmpty[] = "\xB1\xBE\xB5\xD8\xB1\xA3\xB4\xE6\xC2\xB7\xBE\xB6\xCE\xAA\xBF\xD5";
// "[%s]创建目录失败" (creating the folder failed)
inline constexpr char kCreateDirFailed[] = "[%s]\xB4\xB4\xBD\xA8\xC4\xBF\xC2\xBC\xCA\xA7\xB0\xDC";
// "[%s]创建文件失败，" (creating the file failed)
inline constexpr char kCreateFileFailed[] = "[%s]\xB4\xB4\xBD\xA8\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC\xA3\xAC";
// "服务器返回IP：端口号数据异常" (address and port in the PASV reply malformed)
inline constexpr char kBadPasv[] =
    "\xB7\xFE\xCE\xF1\xC6\xF7\xB7\xB5\xBB\xD8IP\xA3\xBA\xB6\xCB\xBF\xDA\xBA\xC5\xCA\xFD\xBE\xDD\xD2\xEC\xB3"
    "\xA3";
// "服务器返回150 获取文件长度失败！" (no length in the 150 reply)
inline constexpr char kNoLength[] =
    "\xB7\xFE\xCE\xF1\xC6\xF7\xB7\xB5\xBB\xD8"
    "150 \xBB\xF1\xC8\xA1\xCE\xC4\xBC\xFE\xB3\xA4\xB6\xC8\xCA\xA7\xB0\xDC\xA3\xA1";
// "网络连接断开，下载失败！" (connection broken, download failed)
inline constexpr char kConnectionBroken[] =
    "\xCD\xF8\xC2\xE7\xC1\xAC\xBD\xD3\xB6\xCF\xBF\xAA\xA3\xAC\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC\xA3\xA1";
// "下载文件大小与服务器返回文件大小不符！" (received length differs from the announced one)
inline constexpr char kLengthMismatch[] =
    "\xCF\xC2\xD4\xD8\xCE\xC4\xBC\xFE\xB4\xF3\xD0\xA1\xD3\xEB\xB7\xFE\xCE\xF1\xC6\xF7\xB7\xB5\xBB\xD8\xCE\xC4"
    "\xBC\xFE\xB4\xF3\xD0\xA1\xB2\xBB\xB7\xFB\xA3\xA1";
// "文件大于允许的大小，下载失败！" (the file is larger than allowed)
inline constexpr char kTooLarge[] =
    "\xCE\xC4\xBC\xFE\xB4\xF3\xD3\xDA\xD4\xCA\xD0\xED\xB5\xC4\xB4\xF3\xD0\xA1\xA3\xAC\xCF\xC2\xD4\xD8\xCA\xA7"
    "\xB0\xDC\xA3\xA1";
// "下载速度过慢，下载失败！" (the transfer was too slow)
inline constexpr char kTooSlow[] =
    "\xCF\xC2\xD4\xD8\xCB\xD9\xB6\xC8\xB9\xFD\xC2\xFD\xA3\xAC\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC\xA3\xA1";
// "下载过程被用户中止" (aborted by the user)
inline constexpr char kStopped[] = "\xCF\xC2\xD4\xD8\xB9\xFD\xB3\xCC\xB1\xBB\xD3\xC3\xBB\xA7\xD6\xD0\xD6\xB9";
// "登陆失败！" (login failed)
inline constexpr char kLoginFailedShort[] = "\xB5\xC7\xC2\xBD\xCA\xA7\xB0\xDC\xA3\xA1";
// "FtpDownLoad 初始化: IP[%s] Port[%d] UserName[%s] PassWord[%s]" (initialisation)
inline constexpr char kServerSet[] =
    "FtpDownLoad \xB3\xF5\xCA\xBC\xBB\xAF: IP[%s] Port[%d] UserName[%s] PassWord[%s]";
// "正在连接至 [%s:%d] ..." (connecting to host:port)
inline constexpr char kConnecting[] = "\xD5\xFD\xD4\xDA\xC1\xAC\xBD\xD3\xD6\xC1 [%s:%d] ...";
// "连接成功" (connected)
inline constexpr char kConnected[] = "\xC1\xAC\xBD\xD3\xB3\xC9\xB9\xA6";
// "登陆成功！" (logged in)
inline constexpr char kLoggedIn[] = "\xB5\xC7\xC2\xBD\xB3\xC9\xB9\xA6\xA3\xA1";
// "下载[%s]完成" (download finished)
inline constexpr char kDownloaded[] = "\xCF\xC2\xD4\xD8[%s]\xCD\xEA\xB3\xC9";
// "%ld毫秒后继续重试。。。" (retrying after %ld milliseconds)
inline constexpr char kRetrying[] =
    "%ld\xBA\xC1\xC3\xEB\xBA\xF3\xBC\xCC\xD0\xF8\xD6\xD8\xCA\xD4\xA1\xA3\xA1\xA3\xA1\xA3";
// "FTP连接无效！" (FTP connection invalid)
inline constexpr char kNoConnection[] = "FTP\xC1\xAC\xBD\xD3\xCE\xDE\xD0\xA7\xA3\xA1";

}  // namespace ftp_text
