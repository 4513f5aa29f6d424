// Offline update packages (".xpack"): zip archives whose entries the
// launcher unpacks into its temporary folder under their own names.
#pragma once

#include <string>
#include <vector>

struct XpackEntry {
  std::string name;     // entry name, "/" separated: "bin/launcher.exe.gz"
  std::string source;   // launcher path of the file that holds its bytes
  bool stored = false;  // already compressed (update files): kept as it is
};

// Writes the package through a temporary file renamed into place, so a
// failed run leaves no half package. `versionIni` becomes "version.ini".
bool WriteXpack(const std::string& path, const std::string& versionIni,
                const std::vector<XpackEntry>& entries, std::string& error);
