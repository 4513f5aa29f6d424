// A failure code and its text, thrown and caught by value inside one
// download or FTP operation, or the layout loader.
#pragma once

#include "common/printf_format.h"
#include "common/tstring.h"

class PatchException {
 public:
  PatchException() = default;
  PatchException(int code, const _tstringA& message) : message_(message), code_(code) {}
  // printf-style; the message is sized exactly for the result.
  PatchException(int code, const char* format, ...) LAUNCHER_PRINTF(3, 4);
  PatchException(const PatchException&) = default;
  PatchException& operator=(const PatchException&) = default;
  virtual ~PatchException() = default;

  int GetCode() const { return code_; }
  void SetCode(int code) { code_ = code; }
  const _tstringA& GetMessage() const { return message_; }
  void SetMessage(const _tstringA& message) { message_ = message; }

 private:
  _tstringA message_;
  int code_ = 0;
};
