// Update files as the launcher and the downloader read them: the content's
// size as 4 little-endian bytes, then a zlib stream of the content. The MD5
// text of the content is taken on the same pass.
#pragma once

#include <cstdint>
#include <string>

struct MadeUpdateFile {
  std::string md5;           // lower-case hex of the content
  uint32_t size = 0;         // content bytes
  uint64_t storedBytes = 0;  // length of the zlib stream
};

// Reads `source` in pieces (memory stays bounded whatever its size) and
// writes the update file to `target`, creating its folders. False with the
// reason in `error`; a content of 4 GiB or more has no size field and is
// refused.
bool MakeUpdateFile(const std::string& source, const std::string& target, MadeUpdateFile& made,
                    std::string& error);

// The MD5 of a whole text, for documents the tool writes itself.
std::string Md5Text(const std::string& bytes);
