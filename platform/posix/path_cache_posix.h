// The layer's own changes to folder entries, told to the folder memory of
// ToNativePath (see PathLookupScope in platform/path.h).
#pragma once

#include <string>

namespace platform::internal {

// Lives across one creation, rename or removal of the entry `native` (a
// system path): before it, it notes whether the remembered listing of the
// entry's folder is current; after it, it adds or drops the entry's name
// and takes the folder's new times, or forgets the folder when another
// process changed it too.
class FolderEntryChange {
 public:
  explicit FolderEntryChange(std::string native);
  ~FolderEntryChange();
  FolderEntryChange(const FolderEntryChange&) = delete;
  FolderEntryChange& operator=(const FolderEntryChange&) = delete;

 private:
  std::string native_;
  bool watched_ = false;
  bool current_ = false;
};

}  // namespace platform::internal
