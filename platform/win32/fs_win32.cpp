// Every call goes through the wide-character API: launcher paths are GBK and
// become UTF-16 here, so names outside the ANSI code page of the running
// system still work.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/text.h"

namespace platform::fs {
namespace {

using WString = std::u16string;

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;

// Turns a path into the UTF-16 form the wide calls take, with each forward slash made a backslash,
// so "a/b" becomes "a\b".
WString Wide(const std::string& path) {
  WString wide = text::AnsiToUtf16(path);
  for (char16_t& c : wide)
    if (c == u'/') c = u'\\';
  return wide;
}

// The pointer lives only as long as `s`; in a call like W(Wide(path)) the temporary lasts to the
// end of the full expression, which covers the call.
const wchar_t* W(const WString& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// The reverse of Wide for `size` UTF-16 units, which need no terminator.
std::string Narrow(const wchar_t* wide, size_t size) {
  return text::Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(wide), size));
}

// FILETIME counts 100-nanosecond ticks since 1601; subtracting the epoch difference and dividing
// by 10,000,000 gives Unix seconds. For example, kEpochDifference + 15,000,000 gives 1. The
// division truncates toward zero, so times before 1970 move toward it.
int64_t ToUnix(const FILETIME& ft) {
  const int64_t t = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (t - kEpochDifference) / 10000000;
}

// The reverse of ToUnix; 1 becomes 116444736010000000. The high half is shifted as unsigned so a
// negative total does not spread sign bits.
FILETIME FromUnix(int64_t unixSeconds) {
  const int64_t t = unixSeconds * 10000000 + kEpochDifference;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(t & 0xFFFFFFFF);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(t) >> 32);
  return ft;
}

// What Stat fills in: raw attribute bits, size in bytes (not meaningful for folders) and last
// write time in Unix seconds.
struct Info {
  DWORD attributes = 0;
  int64_t size = 0;
  int64_t modified = 0;
};

// Opens an existing entry, file or folder, with the given rights; a link is
// followed unless `own` asks for the link itself.
HANDLE OpenEntry(const WString& wide, DWORD access, bool own = false) {
  // CreateFileW opens a folder only with backup semantics. The open-reparse-point flag stops it at
  // the link, and an access of 0 still gives a handle that can be queried.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (own ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  return CreateFileW(W(wide), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, flags, nullptr);
}

// What the entry is once links are followed; false when it does not exist or
// is a link leading nowhere.
bool Stat(const WString& wide, Info& info) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(W(wide), GetFileExInfoStandard, &data)) return false;
  // GetFileAttributesExW describes the link itself, so for a link the entry is opened, which
  // follows it. The target's attributes, size and time then replace the link's, and a dangling
  // link fails at this open.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    HANDLE h = OpenEntry(wide, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION byHandle;
    const bool ok = GetFileInformationByHandle(h, &byHandle) != 0;
    // Kept before CloseHandle can overwrite it, so the caller learns why the query failed.
    const DWORD error = GetLastError();
    CloseHandle(h);
    if (!ok) {
      ::SetLastError(error);
      return false;
    }
    data.dwFileAttributes = byHandle.dwFileAttributes;
    data.nFileSizeHigh = byHandle.nFileSizeHigh;
    data.nFileSizeLow = byHandle.nFileSizeLow;
    data.ftLastWriteTime = byHandle.ftLastWriteTime;
  }
  info.attributes = data.dwFileAttributes;
  // Joins the two 32-bit halves; high 1 and low 0 give 4294967296.
  info.size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  info.modified = ToUnix(data.ftLastWriteTime);
  return true;
}

bool IsDir(const Info& info) { return (info.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Attributes of the entry itself, with links not followed; INVALID_FILE_ATTRIBUTES on failure,
// with the reason left in GetLastError.
DWORD OwnAttributes(const WString& wide) { return GetFileAttributesW(W(wide)); }

// True only for an existing file, or a link to one, with the read-only bit. A missing path gives
// false, so callers can still create new files, and a read-only folder never counts.
bool IsReadOnlyWide(const WString& wide) {
  Info info;
  return Stat(wide, info) && !IsDir(info) && (info.attributes & FILE_ATTRIBUTE_READONLY);
}

// Lets callers write `return Fail(code)` so LastError reports the reason.
bool Fail(DWORD error) {
  ::SetLastError(error);
  return false;
}

// Removes a link itself, never what it names: a folder link is a folder.
bool RemoveLink(const WString& wide, DWORD attributes) {
  // A link to a folder needs RemoveDirectoryW, and a link to a file needs DeleteFileW; either way
  // only the link goes.
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(W(wide)) != 0 : DeleteFileW(W(wide)) != 0;
}

// Depth first. A missing path counts as done, and a link is removed without being entered. A file
// has its read-only bit cleared and is deleted. A folder has each child deleted, then goes itself.
// A failing child does not stop its siblings; the folder, still not empty, then stays, and the
// result is false.
bool DeleteTreeWide(const WString& wide) {
  const DWORD attributes = OwnAttributes(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return RemoveLink(wide, attributes);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // Whatever the attribute says, the tree goes as a whole.
    if (attributes & FILE_ATTRIBUTE_READONLY)
      SetFileAttributesW(W(wide), attributes & ~FILE_ATTRIBUTE_READONLY);
    return DeleteFileW(W(wide)) != 0;
  }
  WIN32_FIND_DATAW found;
  // "<folder>\*" also lists "." and "..", which must be skipped or the recursion would reach the
  // folder itself and its parent.
  HANDLE find = FindFirstFileW(W(wide + u"\\*"), &found);
  bool ok = true;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) continue;
      if (!DeleteTreeWide(wide + u"\\" + reinterpret_cast<const char16_t*>(found.cFileName))) ok = false;
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  // Once the children are gone, the folder's own read-only bit is cleared before it is removed.
  if (attributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(W(wide), attributes & ~FILE_ATTRIBUTE_READONLY);
  return RemoveDirectoryW(W(wide)) != 0 && ok;
}

// The final path of an existing entry, links resolved; empty when it cannot be.
WString FinalPath(const WString& wide) {
  // The first try uses MAX_PATH. When that is short, the call returns the length it needs, and the
  // buffer grows to one more than that for a second try. The result carries the "\\?\" form the
  // system reports.
  HANDLE h = OpenEntry(wide, 0);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD n =
      GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
  }
  CloseHandle(h);
  // Either the call failed, or the path grew between the two tries and still does not fit.
  if (n == 0 || n >= buffer.size()) return {};
  WString path(reinterpret_cast<const char16_t*>(buffer.data()), n);
  while (path.size() > 1 && path.back() == u'\\') path.pop_back();
  return path;
}

// The absolute form the system itself would use, "." and ".." taken out.
WString FullPath(const WString& wide) {
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD n = GetFullPathNameW(W(wide), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = GetFullPathNameW(W(wide), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  }
  if (n == 0 || n >= buffer.size()) return {};
  return WString(reinterpret_cast<const char16_t*>(buffer.data()), n);
}

// Takes its argument by value so the caller's string stays as it was.
WString Lower(WString s) {
  if (!s.empty()) CharLowerBuffW(reinterpret_cast<wchar_t*>(s.data()), static_cast<DWORD>(s.size()));
  return s;
}

}  // namespace

// Links are followed, so a dangling link gives false even though the name is taken; IsLink sees
// the link itself.
bool Exists(const std::string& path) {
  Info info;
  return Stat(Wide(path), info);
}

bool IsDirectory(const std::string& path) {
  Info info;
  return Stat(Wide(path), info) && IsDir(info);
}

bool IsFile(const std::string& path) {
  Info info;
  return Stat(Wide(path), info) && !IsDir(info);
}

bool IsLink(const std::string& path) {
  const DWORD attributes = OwnAttributes(Wide(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

int64_t FileSize(const std::string& path) {
  Info info;
  if (!Stat(Wide(path), info)) return -1;
  if (IsDir(info)) {
    ::SetLastError(ERROR_DIRECTORY);
    return -1;
  }
  return info.size;
}

bool IsReadOnly(const std::string& path) { return IsReadOnlyWide(Wide(path)); }

// FILE_ATTRIBUTE_NORMAL is valid only on its own. It is stripped before the read-only bit changes
// and given back when nothing else remains. For example, NORMAL|READONLY cleared gives 0, which is
// sent as NORMAL.
bool SetReadOnly(const std::string& path, bool readOnly) {
  const WString wide = Wide(path);
  Info info;
  if (!Stat(wide, info)) return false;
  DWORD attributes = info.attributes & ~FILE_ATTRIBUTE_NORMAL;
  attributes = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~FILE_ATTRIBUTE_READONLY);
  return SetFileAttributesW(W(wide), attributes ? attributes : FILE_ATTRIBUTE_NORMAL) != 0;
}

// A file has every attribute reset, hidden and system included; a folder keeps its other bits and
// only loses read-only.
bool SetNormal(const std::string& path) {
  const WString wide = Wide(path);
  Info info;
  if (!Stat(wide, info)) return false;
  if (IsDir(info)) return SetReadOnly(path, false);
  return SetFileAttributesW(W(wide), FILE_ATTRIBUTE_NORMAL) != 0;
}

bool GetModifiedTime(const std::string& path, int64_t& unixSeconds) {
  Info info;
  if (!Stat(Wide(path), info)) return false;
  unixSeconds = info.modified;
  return true;
}

// Only the last write time is set; the null creation and access times stay unchanged.
// SetFileTime's error is restored after CloseHandle.
bool SetModifiedTime(const std::string& path, int64_t unixSeconds) {
  HANDLE h = OpenEntry(Wide(path), FILE_WRITE_ATTRIBUTES);
  if (h == INVALID_HANDLE_VALUE) return false;
  const FILETIME ft = FromUnix(unixSeconds);
  const bool ok = SetFileTime(h, nullptr, nullptr, &ft) != 0;
  const DWORD error = GetLastError();
  CloseHandle(h);
  ::SetLastError(error);
  return ok;
}

bool CreateDir(const std::string& path) { return CreateDirectoryW(W(Wide(path)), nullptr) != 0; }

// Tries each prefix that ends before a backslash, then the whole path; "C:\a\b" tries "C:", "C:\a"
// and "C:\a\b" in turn. Prefixes that exist are skipped. ERROR_ALREADY_EXISTS covers a folder made
// by someone else in between. The closing check turns a file already holding the name into
// ERROR_DIRECTORY.
bool CreateDirs(const std::string& path) {
  const WString wide = Wide(path);
  if (wide.empty()) return true;
  for (size_t i = 1; i <= wide.size(); ++i) {
    if (i != wide.size() && wide[i] != u'\\') continue;
    const WString prefix = wide.substr(0, i);
    // Drive letters and the server part of a share exist or do not; only
    // missing folders are made.
    if (OwnAttributes(prefix) != INVALID_FILE_ATTRIBUTES) continue;
    if (!CreateDirectoryW(W(prefix), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      // A failing drive part such as "X:", or any prefix of a "\\server\share" path, is passed
      // over; a later step or the final check decides the result.
      if (prefix.back() == u':' || prefix.rfind(u"\\\\", 0) == 0) continue;
      return false;
    }
  }
  if (IsDirectory(path)) return true;
  return Fail(ERROR_DIRECTORY);
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  // Checked here as well: a system that maps the attribute onto permission
  // bits (Wine) lets a privileged user write anyway.
  const WString wideTo = Wide(to);
  if (!failIfExists && IsReadOnlyWide(wideTo)) return Fail(ERROR_ACCESS_DENIED);
  // With failIfExists the copy itself refuses any existing target, so the read-only check matters
  // only when overwriting.
  return CopyFileW(W(Wide(from)), W(wideTo), failIfExists) != 0;
}

bool MoveFile(const std::string& from, const std::string& to) {
  const WString wideTo = Wide(to);
  if (IsReadOnlyWide(wideTo)) return Fail(ERROR_ACCESS_DENIED);
  // MOVEFILE_COPY_ALLOWED lets the move cross volumes as a copy followed by a delete.
  return MoveFileExW(W(Wide(from)), W(wideTo), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

bool ReplaceWith(const std::string& from, const std::string& to) {
  // A rename, not ReplaceFile: that one would give `from` the attributes of
  // the file it replaces.
  const WString wideTo = Wide(to);
  if (IsReadOnlyWide(wideTo)) return Fail(ERROR_ACCESS_DENIED);
  // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
  return MoveFileExW(W(Wide(from)), W(wideTo), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool HardLink(const std::string& existing, const std::string& link) {
  // The system call takes the new name first, the reverse of this function's order.
  return CreateHardLinkW(W(Wide(link)), W(Wide(existing)), nullptr) != 0;
}

// Unlike DeleteTree, a read-only file is refused with ERROR_ACCESS_DENIED rather than cleared.
bool DeleteFile(const std::string& path) {
  const WString wide = Wide(path);
  // A link is removed whatever the file it names allows.
  const DWORD attributes = OwnAttributes(wide);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return RemoveLink(wide, attributes);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return Fail(ERROR_ACCESS_DENIED);
  return DeleteFileW(W(wide)) != 0;
}

bool DeleteTree(const std::string& path) { return DeleteTreeWide(Wide(path)); }

bool RemoveDir(const std::string& path) { return RemoveDirectoryW(W(Wide(path))) != 0; }

// The search data describe each entry without following links; for links Stat replaces them, and
// folders report size 0. At the end the error is reset to success, because FindNextFileW leaves
// ERROR_NO_MORE_FILES behind.
bool ListDir(const std::string& path, std::vector<DirEntry>& entries) {
  entries.clear();
  WString dir = Wide(path);
  if (dir.empty()) dir.assign(1, u'.');  // assigning the literal trips a false -Wrestrict in GCC 12
  if (dir.back() != u'\\') dir += u'\\';
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(W(dir + u"*"), &found);
  if (find == INVALID_HANDLE_VALUE) {
    // An empty drive root has not even "." to report.
    return GetLastError() == ERROR_FILE_NOT_FOUND && IsDirectory(path) ? true : false;
  }
  do {
    if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) continue;
    DirEntry entry;
    entry.name = Narrow(found.cFileName, std::wcslen(found.cFileName));
    entry.isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    Info info;
    info.attributes = found.dwFileAttributes;
    info.size = (static_cast<int64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    info.modified = ToUnix(found.ftLastWriteTime);
    // A link counts as what it names; one that names nothing is left out.
    if (entry.isLink && !Stat(dir + reinterpret_cast<const char16_t*>(found.cFileName), info)) continue;
    entry.isDirectory = IsDir(info);
    entry.size = entry.isDirectory ? 0 : info.size;
    entry.modified = info.modified;
    entries.push_back(std::move(entry));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  ::SetLastError(ERROR_SUCCESS);
  return true;
}

// Compares resolved paths. With root "C:\data", resolved to "\\?\C:\data", and "C:\data\new\f.txt"
// where "new" is missing, the walk stops at "C:\data" with missing = {"f.txt", "new"}. Resolving
// and re-appending in reverse gives "\\?\C:\data\new\f.txt". That starts with the root followed by
// a backslash, so the result is true.
bool StaysInside(const std::string& path, const std::string& root) {
  const WString realRoot = FinalPath(FullPath(root.empty() ? u"." : Wide(root)));
  if (realRoot.empty() || path.empty()) return false;
  // The system takes "." and ".." out before it looks at a single name, so
  // the full path is what a write would reach; only its existing part can
  // hold a link.
  WString existing = FullPath(Wide(path));
  if (existing.empty()) return false;
  while (existing.size() > 1 && existing.back() == u'\\') existing.pop_back();
  std::vector<WString> missing;
  while (OwnAttributes(existing) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
    const size_t slash = existing.find_last_of(u'\\');
    // No backslash left, or one at the very end, means no shorter parent exists, so the walk ends
    // with false.
    if (slash == WString::npos || slash + 1 == existing.size()) return false;
    missing.push_back(existing.substr(slash + 1));
    existing = existing.substr(0, slash);
    // "C:" alone names the drive's current folder, not its root, so the backslash is put back.
    if (existing.size() == 2 && existing[1] == u':') existing += u'\\';
  }
  // A dangling link leads nobody knows where.
  WString resolved = FinalPath(existing);
  if (resolved.empty()) return false;
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    if (resolved.back() != u'\\') resolved += u'\\';
    resolved += *level;
  }
  // The file system matches names without case, so does this.
  const WString a = Lower(resolved), r = Lower(realRoot);
  // A root that still ends in a backslash is matched as a plain prefix. Otherwise the path must
  // equal the root or continue with a backslash, so "C:\data2" is not inside "C:\data".
  if (r.back() == u'\\') return a.compare(0, r.size(), r) == 0;
  return a == r || (a.size() > r.size() && a.compare(0, r.size(), r) == 0 && a[r.size()] == u'\\');
}

std::string CurrentDir() {
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  }
  if (n == 0 || n >= buffer.size()) return {};
  return Narrow(buffer.data(), n);
}

bool SetCurrentDir(const std::string& path) { return SetCurrentDirectoryW(W(Wide(path))) != 0; }

// GetModuleFileNameW truncates and returns the buffer size when the buffer is short, so the buffer
// doubles: 260, 520 and so on. After a try with 33280 units the function gives up with an empty
// result.
std::string ProgramPath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return Narrow(buffer.data(), n);
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// The size is read once. Anything over maxBytes fails with ERROR_FILE_TOO_LARGE, and a file that
// shrinks meanwhile fails in ReadExact with ERROR_HANDLE_EOF and leaves `data` empty.
bool ReadWholeFile(const std::string& path, std::string& data, uint64_t maxBytes) {
  data.clear();
  File file;
  if (!file.Open(path, File::Mode::Read)) return false;
  const int64_t size = file.Size();
  if (size < 0) return false;
  if (static_cast<uint64_t>(size) > maxBytes) return Fail(ERROR_FILE_TOO_LARGE);
  data.resize(static_cast<size_t>(size));
  if (!file.ReadExact(data.data(), data.size())) {
    data.clear();
    return false;
  }
  return true;
}

namespace {

// Writes all of `data` at the handle's position and flushes it to the disk.
bool WriteAllAndFlush(HANDLE h, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    // WriteFile takes a DWORD count, so at most 1 GiB goes per call. A write that reports 0 bytes
    // counts as failure, so the loop cannot spin.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, data.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return FlushFileBuffers(h) != 0;
}

// Writes `data` to "<target>.writing" and moves it onto `target` with
// `moveFlags`. A fixed name: a write cut short by a kill leaves this file,
// and the next write of the same target takes it over instead of adding
// another.
bool WriteThroughTemporary(const WString& target, const std::string& data, DWORD moveFlags) {
  const WString temp = target + u".writing";
  // A leftover from an earlier write is cleared so CREATE_NEW can succeed; a link there is
  // removed, never followed.
  const DWORD left = OwnAttributes(temp);
  if (left != INVALID_FILE_ATTRIBUTES) {
    if (left & FILE_ATTRIBUTE_REPARSE_POINT) {
      RemoveLink(temp, left);
    } else {
      if (left & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(W(temp), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(W(temp));
    }
  }
  // Share mode 0 keeps every other handle off the temporary while it is written.
  HANDLE h = CreateFileW(W(temp), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAllAndFlush(h, data);
  // The first failure's code is kept: a write or flush error wins over a failed close, and the
  // move's error is fetched only when all before it worked. Fail restores it after DeleteFileW,
  // which may change it.
  DWORD error = GetLastError();
  if (!CloseHandle(h) && ok) {
    ok = false;
    error = GetLastError();
  }
  if (ok && MoveFileExW(W(temp), W(target), moveFlags)) return true;
  if (ok) error = GetLastError();
  DeleteFileW(W(temp));
  return Fail(error);
}

}  // namespace

// The target changes in one rename, so a reader sees either the old content or the new, never part
// of it.
bool WriteFileAtomic(const std::string& path, const std::string& data) {
  const WString wide = Wide(path);
  if (IsReadOnlyWide(wide)) return Fail(ERROR_ACCESS_DENIED);
  return WriteThroughTemporary(wide, data, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool WritePrivateFile(const std::string& path, const std::string& data) {
  const WString wide = Wide(path);
  // Own attributes are checked, so even a dangling link at the path refuses the write.
  if (OwnAttributes(wide) != INVALID_FILE_ATTRIBUTES) return Fail(ERROR_FILE_EXISTS);
  // Without MOVEFILE_REPLACE_EXISTING the move refuses an existing target.
  return WriteThroughTemporary(wide, data, MOVEFILE_WRITE_THROUGH);
}

// Reports the bytes available to the caller, which quotas can make less than the volume's free
// space.
bool FreeBytes(const std::string& path, uint64_t& bytes) {
  const WString wide = path.empty() ? WString(u".") : Wide(path);
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(W(wide), &available, nullptr, nullptr)) return false;
  bytes = available.QuadPart;
  return true;
}

bool OthersHaveAccess(const std::string&) { return false; }

std::FILE* OpenStdioFile(const std::string& path, const char* mode) {
  const WString wide = Wide(path);
  // A mode not starting with 'r' counts as writing; a null mode is treated as "r".
  const bool writing = mode && mode[0] != 'r';
  if (writing && IsReadOnlyWide(wide)) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::wstring wideMode;
  for (const char* m = mode ? mode : "r"; *m; ++m) wideMode += static_cast<wchar_t>(*m);
  return _wfopen(W(wide), wideMode.c_str());
}

namespace {

// handle_ holds the HANDLE as an integer; Close and the move operations set it to -1 once it is
// given up.
HANDLE H(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

File::~File() { Close(); }

// The source is left with -1, so its destructor closes nothing.
File::File(File&& other) noexcept : handle_(other.handle_), created_(other.created_) { other.handle_ = -1; }

File& File::operator=(File&& other) noexcept {
  // Without this check a self-move would close the very handle it is about to keep.
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    created_ = other.created_;
    other.handle_ = -1;
  }
  return *this;
}

// Any earlier handle is closed first. Read and ReadWrite need an existing file; Write, Append and
// Create open or create one, and only Write empties it. Append lacks plain write access, so each
// write goes to the end.
bool File::Open(const std::string& path, Mode mode) {
  Close();
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case Mode::Read:
      access = GENERIC_READ;
      break;
    case Mode::Write:
      disposition = OPEN_ALWAYS;  // truncated below, keeping the attributes
      break;
    case Mode::Append:
      // Without the right to write elsewhere every write lands at the end.
      access = GENERIC_READ | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
      disposition = OPEN_ALWAYS;
      break;
    case Mode::ReadWrite:
      break;
    case Mode::Create:
      disposition = OPEN_ALWAYS;
      break;
  }
  const WString wide = Wide(path);
  if (mode != Mode::Read && IsReadOnlyWide(wide)) return Fail(ERROR_ACCESS_DENIED);
  // Shared like a POSIX file: others may read, write, rename or delete it.
  HANDLE h = CreateFileW(W(wide), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // The handle starts at position 0, so SetEndOfFile there empties the file while keeping its
  // identity and attributes.
  if (mode == Mode::Write && !SetEndOfFile(h)) {
    const DWORD error = GetLastError();
    CloseHandle(h);
    return Fail(error);
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  return true;
}

int64_t File::Read(void* buffer, uint64_t size) {
  const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(size, 1u << 30));
  DWORD n = 0;
  // A broken pipe reports end of input (0) rather than an error; one call reads at most 1 GiB.
  if (!ReadFile(H(handle_), buffer, chunk, &n, nullptr)) return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  return static_cast<int64_t>(n);
}

bool File::ReadExact(void* buffer, uint64_t size) {
  char* p = static_cast<char*>(buffer);
  uint64_t done = 0;
  while (done < size) {
    const int64_t n = Read(p + done, size - done);
    if (n <= 0) {
      // Data that ended before `size` bytes were read is reported as ERROR_HANDLE_EOF.
      if (n == 0) ::SetLastError(ERROR_HANDLE_EOF);
      return false;
    }
    done += static_cast<uint64_t>(n);
  }
  return true;
}

bool File::Write(const void* data, uint64_t size) {
  const char* p = static_cast<const char*>(data);
  uint64_t done = 0;
  while (done < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(size - done, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(H(handle_), p + done, chunk, &n, nullptr) || n == 0) return false;
    done += n;
  }
  return true;
}

bool File::Seek(int64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  // The offset counts from the start of the file; SetFilePointerEx refuses a position before it.
  return SetFilePointerEx(H(handle_), to, nullptr, FILE_BEGIN) != 0;
}

bool File::SeekToEnd() {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  return SetFilePointerEx(H(handle_), zero, nullptr, FILE_END) != 0;
}

int64_t File::Tell() const {
  LARGE_INTEGER zero, at;
  zero.QuadPart = 0;
  // A move of zero from the current position only reports where the position is.
  if (!SetFilePointerEx(H(handle_), zero, &at, FILE_CURRENT)) return -1;
  return at.QuadPart;
}

int64_t File::Size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(H(handle_), &size)) return -1;
  return size.QuadPart;
}

bool File::Truncate(int64_t size) {
  // Leaves the position where it was, as ftruncate does.
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = size;
  // Works directly on the handle, so the size can grow as well as shrink.
  return SetFileInformationByHandle(H(handle_), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool File::Flush() { return IsOpen(); }  // writes go straight to the system

bool File::Close() {
  if (!IsOpen()) return true;
  const bool ok = CloseHandle(H(handle_)) != 0;
  // Reset even when CloseHandle fails, so a later Close returns true without trying again.
  handle_ = -1;
  created_ = false;
  return ok;
}

}  // namespace platform::fs
