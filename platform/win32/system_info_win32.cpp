// The version calls come from ntdll and kernel32 at run time: RtlGetVersion
// tells the true version (GetVersionEx answers what the manifest admits),
// and GetProductInfo does not exist before Vista.
#include <winsock2.h>
// windows.h only after winsock2.h
#include <windows.h>
// needs both above
#include <iphlpapi.h>

#include <string>
#include <vector>

#include "platform/system_info.h"
#include "platform/text.h"

namespace platform {
namespace {

using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
using RtlGetNtVersionNumbersFn = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
using GetProductInfoFn = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, DWORD*);
using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, BOOL*);

// GetModuleHandleW finds only a module that is already loaded and adds no reference to it; the
// result is nullptr when the module or the export is absent, so each caller treats the function as
// optional.
template <typename Fn>
Fn Lookup(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  return handle ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name))) : nullptr;
}

// RtlGetVersion returns an NTSTATUS, where 0 means success; when the export is absent, the failure
// is reported as ERROR_PROC_NOT_FOUND through the last error.
bool ReadVersion(OSVERSIONINFOEXW& info) {
  info = {};
  info.dwOSVersionInfoSize = sizeof info;
  auto rtlGetVersion = Lookup<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
  if (!rtlGetVersion) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  return rtlGetVersion(&info) == 0;
}

}  // namespace

// facts is reset only after the version read succeeds, so a failure leaves it untouched;
// productType stays 0 when GetProductInfo is missing or fails.
bool QueryOsVersionFacts(OsVersionFacts& facts) {
  OSVERSIONINFOEXW info;
  if (!ReadVersion(info)) return false;
  facts = {};
  facts.ntPlatform = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
  facts.major = info.dwMajorVersion;
  facts.minor = info.dwMinorVersion;
  facts.build = info.dwBuildNumber;
  facts.servicePack = text::Utf16ToAnsi(reinterpret_cast<const char16_t*>(info.szCSDVersion));
  facts.suiteMask = info.wSuiteMask;
  facts.workstation = info.wProductType == VER_NT_WORKSTATION;
  if (auto getProductInfo = Lookup<GetProductInfoFn>(L"kernel32.dll", "GetProductInfo")) {
    DWORD type = 0;
    if (getProductInfo(info.dwMajorVersion, info.dwMinorVersion, info.wServicePackMajor,
                       info.wServicePackMinor, &type))
      facts.productType = type;
  }
  SYSTEM_INFO system{};
  // GetNativeSystemInfo reports the machine's architecture, even for a 32-bit process running
  // under WOW64.
  GetNativeSystemInfo(&system);
  facts.processorArchitecture = system.wProcessorArchitecture;
  facts.serverR2 = GetSystemMetrics(SM_SERVERR2);
  return true;
}

// RtlGetNtVersionNumbers is tried first and RtlGetVersion second; the outputs are written only on
// success.
bool QueryOsVersionNumbers(uint32_t& major, uint32_t& minor, uint32_t& build) {
  DWORD ma = 0, mi = 0, bu = 0;
  if (auto numbers = Lookup<RtlGetNtVersionNumbersFn>(L"ntdll.dll", "RtlGetNtVersionNumbers")) {
    numbers(&ma, &mi, &bu);
  } else {
    OSVERSIONINFOEXW info;
    if (!ReadVersion(info)) return false;
    ma = info.dwMajorVersion, mi = info.dwMinorVersion, bu = info.dwBuildNumber;
  }
  // For example, a raw build of 0xF0004A61 becomes 0x4A61, which is 19041.
  major = ma;
  minor = mi;
  build = bu & 0xFFFF;  // the high bits mark checked and free builds
  return true;
}

bool QuerySystemIdentity(SystemIdentity& identity) {
  uint32_t major = 0, minor = 0, build = 0;
  if (!QueryOsVersionNumbers(major, minor, build)) return false;
  identity.name = "Windows";
  identity.release = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
  // The pointer size gives the process's width, 32 or 64; a 32-bit process under WOW64 reports 64,
  // the width of the system.
  identity.bits = static_cast<int>(sizeof(void*) * 8);
  BOOL wow64 = FALSE;
  if (auto isWow64 = Lookup<IsWow64ProcessFn>(L"kernel32.dll", "IsWow64Process"))
    if (isWow64(GetCurrentProcess(), &wow64) && wow64) identity.bits = 64;
  return true;
}

// Only the name, the hardware address, the type and the state are read, so the address lists are
// skipped; ERROR_NO_DATA counts as success with an empty list.
bool QueryNetworkAdapters(std::vector<NetworkAdapter>& adapters) {
  adapters.clear();
  const ULONG flags =
      GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG r = ERROR_BUFFER_OVERFLOW;
  // The list may grow between the two calls.
  for (int attempt = 0; attempt < 3 && r == ERROR_BUFFER_OVERFLOW; ++attempt) {
    // On overflow the call writes the needed size into size, and the next attempt resizes the
    // buffer to it; after three overflows, that code is returned through the last error.
    buffer.resize(size);
    r = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                             reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (r == ERROR_NO_DATA) return true;
  if (r != ERROR_SUCCESS) {
    ::SetLastError(r);
    return false;
  }
  for (auto* it = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); it; it = it->Next) {
    NetworkAdapter adapter;
    adapter.name = it->AdapterName ? it->AdapterName : "";
    // The address is copied byte for byte, so a length of 0 gives an empty address.
    adapter.address.assign(it->PhysicalAddress, it->PhysicalAddress + it->PhysicalAddressLength);
    adapter.loopback = it->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
    adapter.up = it->OperStatus == IfOperStatusUp;
    adapters.push_back(std::move(adapter));
  }
  return true;
}

}  // namespace platform
