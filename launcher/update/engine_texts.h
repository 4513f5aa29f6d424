// Fixed texts of the update engine's stages, as the GBK bytes they are at run
// time; the comment gives the characters and their meaning.
#pragma once

namespace engine_texts {

// "客户端损坏，请修复!" (the client is damaged, please repair it)
inline constexpr char kClientDamaged[] =
    "\xBF\xCD\xBB\xA7\xB6\xCB\xCB\xF0\xBB\xB5\xA3\xAC\xC7\xEB\xD0\xDE\xB8\xB4!";

// "%s 下载失败，当前版本%d" (%s download failed, current version %d)
inline constexpr char kProbeFirstFailed[] =
    "%s \xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC\xA3\xAC\xB5\xB1\xC7\xB0\xB0\xE6\xB1\xBE%d";

// "当前版本%d" (current version %d)
inline constexpr char kProbeLatest[] = "\xB5\xB1\xC7\xB0\xB0\xE6\xB1\xBE%d";

// "ServerList.ini 下载成功，当前版本%d:%d" (server list downloaded, current
// version installed:published)
inline constexpr char kServerListDownloaded[] =
    "ServerList.ini \xCF\xC2\xD4\xD8\xB3\xC9\xB9\xA6\xA3\xAC\xB5\xB1\xC7\xB0\xB0\xE6\xB1\xBE%d:%d";

// "需要更新的Client文件个数:%d 总大小:%u" (client files to update: %d,
// total size: %u)
inline constexpr char kClientFilesToUpdate[] =
    "\xD0\xE8\xD2\xAA\xB8\xFC\xD0\xC2\xB5\xC4"
    "Client\xCE\xC4\xBC\xFE\xB8\xF6\xCA\xFD:%d \xD7\xDC\xB4\xF3\xD0\xA1:%u";

// "比对服务器(%s)" (comparison server (%s))
inline constexpr char kComparisonServer[] = "\xB1\xC8\xB6\xD4\xB7\xFE\xCE\xF1\xC6\xF7(%s)";

// "解析下载的ClientFileList.xml错误" (the downloaded client file list cannot
// be read)
inline constexpr char kClientListBad[] =
    "\xBD\xE2\xCE\xF6\xCF\xC2\xD4\xD8\xB5\xC4"
    "ClientFileList.xml\xB4\xED\xCE\xF3";

// "下载%s保存到%s失败！错误号：(%d)\n" (downloading %s to %s failed, error number (%d))
inline constexpr char kFullPackageDownloadFailed[] =
    "\xCF\xC2\xD4\xD8%s\xB1\xA3\xB4\xE6\xB5\xBD%s\xCA\xA7\xB0\xDC\xA3\xA1\xB4\xED\xCE\xF3\xBA\xC5\xA3\xBA(%d)"
    "\n";

// "发布的文件未通过签名校验，更新已停止：%s" (a published file failed its
// signature check, the update stopped: %s)
inline constexpr char kSignatureRefused[] =
    "\xB7\xA2\xB2\xBC\xB5\xC4\xCE\xC4\xBC\xFE\xCE\xB4\xCD\xA8\xB9\xFD\xC7\xA9\xC3\xFB\xD0\xA3\xD1\xE9"
    "\xA3\xAC\xB8\xFC\xD0\xC2\xD2\xD1\xCD\xA3\xD6\xB9\xA3\xBA%s";

// "发布的版本号%d低于%d，已拒绝（版本回退）" (published version number %d is
// lower than %d, refused (rollback))
inline constexpr char kRollbackRefused[] =
    "\xB7\xA2\xB2\xBC\xB5\xC4\xB0\xE6\xB1\xBE\xBA\xC5%d\xB5\xCD\xD3\xDA%d\xA3\xAC\xD2\xD1\xBE\xDC\xBE\xF8"
    "\xA3\xA8\xB0\xE6\xB1\xBE\xBB\xD8\xCD\xCB\xA3\xA9";

// "更新服务器上的发布声明已过期，更新已停止：%s" (the release statement on
// the update server has expired, the update stopped: %s)
inline constexpr char kStatementExpired[] =
    "\xB8\xFC\xD0\xC2\xB7\xFE\xCE\xF1\xC6\xF7\xC9\xCF\xB5\xC4\xB7\xA2\xB2\xBC\xC9\xF9\xC3\xF7\xD2\xD1"
    "\xB9\xFD\xC6\xDA\xA3\xAC\xB8\xFC\xD0\xC2\xD2\xD1\xCD\xA3\xD6\xB9\xA3\xBA%s";

// "%s 与签名的文件列表不符，更新已停止" (%s does not match the signed file
// list, the update stopped)
inline constexpr char kLauncherFileMismatch[] =
    "%s \xD3\xEB\xC7\xA9\xC3\xFB\xB5\xC4\xCE\xC4\xBC\xFE\xC1\xD0\xB1\xED\xB2\xBB\xB7\xFB\xA3\xAC\xB8\xFC"
    "\xD0\xC2\xD2\xD1\xCD\xA3\xD6\xB9";

}  // namespace engine_texts
