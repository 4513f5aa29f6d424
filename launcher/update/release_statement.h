// The release statement: one document per published release that binds the
// release's number, client version and optional expiry to the size and
// SHA-256 of each of its documents, signed as a whole with the studio's
// Ed25519 key. A launcher with a release key believes a configuration, list,
// server list or package only through the statement of its release.
//
//   signature <128 hex digits: Ed25519 over every byte after this line>
//   vesk release statement 1
//   number 7
//   client-version 2026.12.02.1
//   expires 1797465600                 (optional: Unix seconds, UTC)
//   document config 1234 <64 hex digits> newupdatecfg_7.xml
//   document client-list ...           (one line per document, kinds unique)
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/update/release_signature.h"

namespace release_statement {

inline constexpr char kHeader[] = "vesk release statement 1";
// A release has a handful of documents: anything larger is no statement.
inline constexpr uint64_t kMaxBytes = 64 << 10;

enum class Kind { kConfig, kClientList, kLauncherList, kServerList, kFullPackage };
// "config", "client-list", "launcher-list", "server-list", "full-package".
const char* KindName(Kind kind);

using Digest = std::array<uint8_t, 32>;

struct Document {
  Kind kind = Kind::kConfig;
  uint64_t size = 0;
  Digest sha256{};
  std::string name;  // the published name; for the studio's eyes
  bool operator==(const Document& o) const {
    return kind == o.kind && size == o.size && sha256 == o.sha256 && name == o.name;
  }
};

struct Statement {
  int number = 0;
  std::string clientVersion;
  int64_t expires = 0;  // 0: never
  std::vector<Document> documents;
  const Document* Find(Kind kind) const;
  bool operator==(const Statement& o) const {
    return number == o.number && clientVersion == o.clientVersion && expires == o.expires &&
           documents == o.documents;
  }
};

Digest Sha256(const std::string& bytes);
// The file's size and SHA-256, read in pieces; false when it cannot be read.
bool Sha256File(const std::string& path, uint64_t& size, Digest& digest);

// The body (every line after the signature line); false, with `why`, for
// anything that is not exactly such a body.
bool ParseBody(const std::string& body, Statement& statement, std::string& why);
std::string WriteBody(const Statement& statement);

// A whole statement file: its signature line checked against each key in
// turn, then its body parsed. False, with `why`, when no key signed it or it
// does not parse.
bool ReadSigned(const std::string& text, const std::vector<std::string>& keyTexts, Statement& statement,
                std::string& why);
// The signature line for `body` made with a 64-byte secret key, and the body.
std::string Sign(const std::string& body, const uint8_t* secretKey);

// Whether `bytes` are the statement's document of `kind`; why not, else.
bool Matches(const Statement& statement, Kind kind, const std::string& bytes, std::string& why);
// The same for a size and digest already computed.
bool MatchesDigest(const Statement& statement, Kind kind, uint64_t size, const Digest& digest,
                   std::string& why);

}  // namespace release_statement
