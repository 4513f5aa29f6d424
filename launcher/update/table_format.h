// Checks for string-table texts used as printf formats. The texts come from
// the layout file, so a text whose conversions do not fit the arguments must
// never reach printf.
#pragma once

#include <string>

// True when `format` has exactly one conversion per letter of `kinds`, in
// that order: 's' a text, 'd' an int (d, i, u, x, X, o or c). Flags, a width
// and a precision of up to three digits are allowed (a longer one is logged);
// '*', length modifiers other than "h"/"hh", and any other conversion are
// not. "%%" is a literal percent sign.
bool FormatConversionsMatch(const std::string& format, const std::string& kinds);
