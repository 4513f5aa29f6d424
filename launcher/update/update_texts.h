// Fixed Chinese texts of the update code, as the GBK bytes they are at run
// time; the comment gives the characters and their meaning.
#pragma once

namespace update_texts {

// "手动更新包版本文件错误！" (manual update package version file error)
inline constexpr char kManualVersionBad[] =
    "\xCA\xD6\xB6\xAF\xB8\xFC\xD0\xC2\xB0\xFC\xB0\xE6\xB1\xBE\xCE\xC4\xBC\xFE\xB4\xED\xCE\xF3\xA3\xA1";

}  // namespace update_texts
