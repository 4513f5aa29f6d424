// Fixed Chinese texts of the update code, as the GBK bytes they are at run
// time; the comment gives the characters and their meaning.
#pragma once

namespace update_texts {

// "手动更新包版本文件错误！" (manual update package version file error)
inline constexpr char kManualVersionBad[] =
    "\xCA\xD6\xB6\xAF\xB8\xFC\xD0\xC2\xB0\xFC\xB0\xE6\xB1\xBE\xCE\xC4\xBC\xFE\xB4\xED\xCE\xF3\xA3\xA1";

// "手动更新包不是本次升级的版本，请下载对应版本的升级包" (this manual update
// package is not for this upgrade; please download the package for your
// version)
inline constexpr char kManualPackageMismatch[] =
    "\xCA\xD6\xB6\xAF\xB8\xFC\xD0\xC2\xB0\xFC\xB2\xBB\xCA\xC7\xB1\xBE\xB4\xCE\xC9\xFD\xBC\xB6\xB5\xC4"
    "\xB0\xE6\xB1\xBE\xA3\xAC\xC7\xEB\xCF\xC2\xD4\xD8\xB6\xD4\xD3\xA6\xB0\xE6\xB1\xBE\xB5\xC4\xC9\xFD"
    "\xBC\xB6\xB0\xFC";

// "已经是最新版本" (already the latest version)
inline constexpr char kAlreadyLatest[] = "\xD2\xD1\xBE\xAD\xCA\xC7\xD7\xEE\xD0\xC2\xB0\xE6\xB1\xBE";

// "错误" (error): the title of the mismatch box
inline constexpr char kErrorTitle[] = "\xB4\xED\xCE\xF3";

}  // namespace update_texts
