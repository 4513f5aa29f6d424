// Fixed Chinese texts of the launcher, as the GBK bytes they are at run time.
// The source files are UTF-8, so each text is spelt out byte by byte; the
// comment gives the characters and their meaning.
#pragma once

namespace gbk {

// "%d年-%d月-%d日-%d小时-%d分-%d秒" (year, month, day, hour, minute, second)
inline constexpr char kLogTimeFormat[] =
    "%d\xC4\xEA-%d\xD4\xC2-%d\xC8\xD5-%d\xD0\xA1\xCA\xB1-%d\xB7\xD6-%d\xC3\xEB";
// "日志打开成功" (log opened successfully)
inline constexpr char kLogOpened[] = "\xC8\xD5\xD6\xBE\xB4\xF2\xBF\xAA\xB3\xC9\xB9\xA6";
// "日志关闭成功" (log closed successfully)
inline constexpr char kLogClosed[] = "\xC8\xD5\xD6\xBE\xB9\xD8\xB1\xD5\xB3\xC9\xB9\xA6";

}  // namespace gbk
