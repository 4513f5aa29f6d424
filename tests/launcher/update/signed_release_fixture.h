// What a studio's publisher makes for a signed release, built in the test:
// a key pair, update files, and the signed statement naming a release's
// documents.
#pragma once

#include <gtest/gtest.h>
#include <sodium.h>
#include <zlib.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "launcher/update/release_signature.h"
#include "launcher/update/release_statement.h"
#include "tests/support/temp_dir.h"

namespace signed_release {

namespace rs = release_statement;

struct Keys {
  std::string publicHex;
  std::array<uint8_t, crypto_sign_SECRETKEYBYTES> secret{};

  static Keys Make() {
    Keys keys;
    EXPECT_GE(sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    crypto_sign_keypair(pk, keys.secret.data());
    keys.publicHex = release_signature::ToHex(pk, sizeof pk);
    return keys;
  }
};

// The installed configuration at `path` names the key.
inline void InstallKey(const std::string& path, const Keys& keys) {
  std::string config = testing_support::ReadFile(path);
  config.insert(config.find("</Root>"), "<ReleaseKey>" + keys.publicHex + "</ReleaseKey>");
  testing_support::WriteFile(path, config);
}

// A signed statement of release `number` naming each (kind, bytes).
inline std::string StatementOf(const Keys& keys, int number, const std::string& clientVersion,
                               const std::vector<std::pair<rs::Kind, std::string>>& documents,
                               int64_t expires = 0) {
  rs::Statement statement;
  statement.number = number;
  statement.clientVersion = clientVersion;
  statement.expires = expires;
  for (const auto& [kind, bytes] : documents)
    statement.documents.push_back({kind, bytes.size(), rs::Sha256(bytes), rs::KindName(kind)});
  return rs::Sign(rs::WriteBody(statement), keys.secret.data());
}

// An update file: the 4-byte little-endian size, then a zlib stream.
inline std::string UpdateFileOf(const std::string& content) {
  uLongf size = compressBound(static_cast<uLong>(content.size()));
  std::string out(4 + size, '\0');
  const auto n = static_cast<uint32_t>(content.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(n >> (8 * i));
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(&out[4]), &size, reinterpret_cast<const Bytef*>(content.data()),
                     static_cast<uLong>(content.size())),
            Z_OK);
  out.resize(4 + size);
  return out;
}

}  // namespace signed_release
