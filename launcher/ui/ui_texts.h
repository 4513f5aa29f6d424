// Fixed Chinese texts of the window, as the GBK bytes they are at run time;
// the comment gives the characters and their meaning.
#pragma once

namespace ui_texts {

// "微软雅黑" (the window's font)
inline constexpr char kFontFamily[] = "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA";
// "服务器版本: 未知" (server version: unknown)
inline constexpr char kServerVersionUnknown[] = "\xB7\xFE\xCE\xF1\xC6\xF7\xB0\xE6\xB1\xBE: \xCE\xB4\xD6\xAA";
// "：" (before the status text)
inline constexpr char kStatusPrefix[] = "\xA3\xBA";
// "更新大小：" (update size)
inline constexpr char kSizePrefix[] = "\xB8\xFC\xD0\xC2\xB4\xF3\xD0\xA1\xA3\xBA";

}  // namespace ui_texts
