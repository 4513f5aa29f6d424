// Files and folders. Every path is a launcher path (see path.h). Failures
// return false / -1 and leave the reason in platform::LastError().
//
// Read-only is the read-only attribute on Windows and "no write permission
// bits" on POSIX; either way the file refuses writing, replacing and
// deleting, also for a privileged user.
//
// POSIX only: the update formats carry no file modes, so the layer keeps
// them: a file written over another keeps that file's permission bits, and a
// new file that begins with an ELF header or "#!" is made executable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// <windows.h> turns these names into macros; the layer's own functions win.
#ifdef _WIN32
#undef CopyFile
#undef MoveFile
#undef DeleteFile
#endif

namespace platform::fs {

bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsFile(const std::string& path);
// Whether the last component of `path` is a symbolic link (not followed); on
// Windows every reparse point (symbolic link, junction) counts as one.
bool IsLink(const std::string& path);
// A second name `link` for the file `existing` (a hard link); false where
// the file system has none, or across file systems.
bool HardLink(const std::string& existing, const std::string& link);
// Size in bytes; -1 when the file does not exist or is not a regular file.
int64_t FileSize(const std::string& path);

bool IsReadOnly(const std::string& path);
bool SetReadOnly(const std::string& path, bool readOnly);
// Clears the read-only attribute (the target system's "normal" attribute).
bool SetNormal(const std::string& path);

// Modification time in seconds since 1970-01-01 UTC.
bool GetModifiedTime(const std::string& path, int64_t& unixSeconds);
bool SetModifiedTime(const std::string& path, int64_t unixSeconds);

// One folder; fails when the parent is missing or the folder exists.
bool CreateDir(const std::string& path);
// Every missing level; true when the folder exists afterwards.
bool CreateDirs(const std::string& path);

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);
// Renames, replacing an existing target (which must not be read-only).
bool MoveFile(const std::string& from, const std::string& to);
// Puts `from` in place of `to` in one step, `from` keeping its own attributes
// (a program stays one); both in the same folder. Refuses a read-only `to`.
bool ReplaceWith(const std::string& from, const std::string& to);
bool DeleteFile(const std::string& path);
// Removes a folder with everything in it; true when nothing is left.
bool DeleteTree(const std::string& path);
// Removes one empty folder.
bool RemoveDir(const std::string& path);

struct DirEntry {
  std::string name;          // launcher text (GBK)
  bool isDirectory = false;  // of the entry or, for a link, of what it names
  bool isLink = false;       // a symbolic link: removing it must not follow it
  int64_t size = 0;
  int64_t modified = 0;
};
// The entries of one folder, without "." and "..", in no particular order.
bool ListDir(const std::string& path, std::vector<DirEntry>& entries);

// Whether `path` lies inside the folder `root` once every symbolic link on
// the way is followed. The part of `path` that exists is resolved; the rest,
// not yet created, cannot lead elsewhere. A link that cannot be resolved, or
// a `root` that does not exist, gives false.
bool StaysInside(const std::string& path, const std::string& root);

// Bytes the current user may still write on the volume that holds `path`
// (an existing folder).
bool FreeBytes(const std::string& path, uint64_t& bytes);

// Current directory and the running program, as launcher paths (backslashes,
// no trailing separator).
std::string CurrentDir();
bool SetCurrentDir(const std::string& path);
std::string ProgramPath();

// Reads a whole file; refuses files larger than maxBytes.
bool ReadWholeFile(const std::string& path, std::string& data, uint64_t maxBytes = UINT64_MAX);
// Writes a whole file through a temporary file in the same folder (the
// target's name + ".writing") and renames it into place, so the target is
// either old or new, never half written. Not for two writers of one target
// at once.
bool WriteFileAtomic(const std::string& path, const std::string& data);
// Writes a secret into a new file that only its owner may read or write
// (mode 0600 on POSIX; on Windows the folder's access rules apply). Never
// replaces an existing file, and a kill leaves either no file or all of it.
bool WritePrivateFile(const std::string& path, const std::string& data);
// True when users other than the file's owner have any access to it (POSIX
// group and other bits); always false on Windows, where access lists decide.
bool OthersHaveAccess(const std::string& path);

// A C stream on a launcher path, for libraries that write to a FILE*; the
// caller closes it with fclose. Null when it cannot be opened.
std::FILE* OpenStdioFile(const std::string& path, const char* mode);

// A file opened for reading or writing.
class File {
 public:
  enum class Mode {
    Read,       // existing file, read only
    Write,      // create or truncate
    Append,     // create or append
    ReadWrite,  // existing file, read and write, no truncation
    Create,     // create or open, read and write, no truncation
  };
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  bool Open(const std::string& path, Mode mode);
  bool IsOpen() const { return handle_ != -1; }
  // Bytes read (0 at the end), -1 on error.
  int64_t Read(void* buffer, uint64_t size);
  // Reads exactly size bytes, false on error or early end.
  bool ReadExact(void* buffer, uint64_t size);
  // Writes all bytes, false on error.
  bool Write(const void* data, uint64_t size);
  bool Seek(int64_t offset);
  bool SeekToEnd();
  int64_t Tell() const;
  int64_t Size() const;
  bool Truncate(int64_t size);
  bool Flush();
  // Closes the file; false when closing reported an error.
  bool Close();

 private:
  // A descriptor on POSIX, a HANDLE on Windows; -1 (INVALID_HANDLE_VALUE)
  // when closed.
  intptr_t handle_ = -1;
  bool created_ = false;  // made by this Open: may need the executable bits (POSIX)
};

}  // namespace platform::fs
