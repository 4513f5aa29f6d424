// The signed content list of a full client package: "FullPackage.sha256" at
// the archive's root (beside "Install"), in sha256sum's format so a studio can
// check a package by hand, with "FullPackage.sha256.sig" beside it. Every
// file below "Install/Tarn/" is listed with the SHA-256 of its bytes; the
// launcher moves nothing of a package whose files differ from the list.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace full_package_manifest {

inline constexpr char kName[] = "FullPackage.sha256";
// Room for some hundred thousand files.
inline constexpr uint64_t kMaxBytes = 32ull << 20;

using Digest = std::array<uint8_t, 32>;
// Launcher paths relative to the extraction folder ("Install\\Tarn\\Bin\\a.dat").
using Entries = std::map<std::string, Digest>;

// One line per file: 64 hex digits, a blank, a blank or "*", the path with
// "/" between its parts. Line ends may be "\r\n". False with the reason for
// anything else, a path listed twice included.
bool Parse(const std::string& text, Entries& entries, std::string& why);
// A line for `relative` (a launcher path relative to the extraction folder).
std::string Line(const Digest& digest, const std::string& relative);

// SHA-256 of a file's bytes, read in blocks.
bool FileDigest(const std::string& path, Digest& digest);

// `files` are launcher paths beginning with `extractionFolder`. Empty when
// they are exactly the listed files with their digests; else why not.
std::string Check(const Entries& entries, const std::set<std::string>& files,
                  const std::string& extractionFolder);

}  // namespace full_package_manifest
