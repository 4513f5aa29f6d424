// The shell association of a file extension with a program: double-clicking
// such a file opens it with the program.
// Windows: the per-user classes in the registry (HKCU\Software\Classes):
// the extension names the type, the type holds the description, the icon and
// the open command. POSIX: a MIME type with a glob for the extension, a
// desktop entry that runs the program with the file, and that entry as the
// type's default application, all in the user's XDG folders ($XDG_DATA_HOME,
// $XDG_CONFIG_HOME).
#pragma once

#include <string>

namespace platform {

struct FileAssociation {
  std::string extension;    // ".xpack"
  std::string typeId;       // "QUORL_PATCH_FILE"
  std::string description;  // launcher text (GBK)
  std::string program;      // launcher path of the program that opens the files
  std::string icon;         // launcher path of the icon (may be empty)
};

// The MIME type name for a file-type identifier: "application/x-quorl-patch-file"
// (used where types are named by MIME, i.e. on POSIX).
std::string MimeTypeFor(const std::string& typeId);

// Writes (or rewrites) what differs of the association; false when a file
// or a registry value cannot be written.
bool RegisterFileAssociation(const FileAssociation& association);

}  // namespace platform
