// Fixed Chinese texts of the lobby content, as the GBK bytes they are at run
// time; the comment gives the characters and their meaning.
#pragma once

namespace lobby_texts {

// "下载地址\"%s\"，保存文件\"%s\"失败:%d" (download from the URL, saved as the file, failed with the result)
inline constexpr char kDownloadFailed[] =
    "\xCF\xC2\xD4\xD8\xB5\xD8\xD6\xB7\"%s\"\xA3\xAC\xB1\xA3\xB4\xE6\xCE\xC4\xBC\xFE\"%s\"\xCA\xA7\xB0\xDC:%d";
// "初始化公告栏" (initialising the bulletin board)
inline constexpr char kBulletinStart[] = "\xB3\xF5\xCA\xBC\xBB\xAF\xB9\xAB\xB8\xE6\xC0\xB8";
// "初始化滑动条" (initialising the slider)
inline constexpr char kSliderStart[] = "\xB3\xF5\xCA\xBC\xBB\xAF\xBB\xAC\xB6\xAF\xCC\xF5";
// "文件不存在或已损坏！！！" (the file does not exist or is damaged)
inline constexpr char kBulletinMissing[] =
    "\xCE\xC4\xBC\xFE\xB2\xBB\xB4\xE6\xD4\xDA\xBB\xF2\xD2\xD1\xCB\xF0\xBB\xB5\xA3\xA1\xA3\xA1\xA3\xA1";
// "错误" (error)
inline constexpr char kErrorTitle[] = "\xB4\xED\xCE\xF3";

}  // namespace lobby_texts
