#include <windows.h>

#include <string>

#include "platform/elevation.h"
#include "platform/text.h"

namespace platform {
namespace {

// The system's version (major in the high byte, minor in the low byte); 0
// when ntdll does not tell.
unsigned NtVersion() {
  using Fn = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto fn =
      ntdll ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetNtVersionNumbers")))
            : nullptr;
  if (!fn) return 0;
  DWORD major = 0, minor = 0, build = 0;
  fn(&major, &minor, &build);
  return ((major & 0xFF) << 8) | (minor & 0xFF);
}

bool InAdministratorsGroup() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                0, &admins)) {
    return false;
  }
  BOOL member = FALSE;
  if (!CheckTokenMembership(nullptr, admins, &member)) member = FALSE;
  FreeSid(admins);
  return member != FALSE;
}

bool TokenIsElevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != 0;
  CloseHandle(token);
  return ok && elevation.TokenIsElevated != 0;
}

}  // namespace

// Before Vista there is no elevation: membership of Administrators is what
// gives the rights.
bool IsElevated() { return NtVersion() < 0x0600 ? InAdministratorsGroup() : TokenIsElevated(); }

bool CanWriteFolder(const std::string& folder) {
  // Access lists, inherited rights and virtualisation all play a part: only
  // trying tells. The probe removes itself when closed.
  std::u16string probe = text::AnsiToUtf16(folder.empty() ? std::string(".") : folder);
  for (char16_t& c : probe)
    if (c == u'/') c = u'\\';
  if (probe.back() != u'\\') probe += u'\\';
  const std::string name =
      ".write-probe-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetCurrentThreadId());
  probe += text::AnsiToUtf16(name);
  HANDLE h = CreateFileW(
      reinterpret_cast<const wchar_t*>(probe.c_str()), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

}  // namespace platform
