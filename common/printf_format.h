// printf-style checking of the launcher's formatting functions. The Windows
// build formats with MinGW's C99 printf (libstdc++ selects it), which knows
// "%zu" and "%lld", so the check follows that one, not Microsoft's.
#pragma once

#if defined(__MINGW32__)
#define LAUNCHER_PRINTF(formatIndex, firstArgument) \
  __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#elif defined(__GNUC__)
#define LAUNCHER_PRINTF(formatIndex, firstArgument) \
  __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define LAUNCHER_PRINTF(formatIndex, firstArgument)
#endif
