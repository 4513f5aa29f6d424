// The studio's side of signed releases: the key pair (hex text files) and the
// detached signature written beside each published configuration and list.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "launcher/update/release_signature.h"

struct ReleaseSigningKey {
  std::array<uint8_t, release_signature::kSecretKeyBytes> secret{};
  std::string publicHex;  // what the configurations carry as "ReleaseKey"
};

// Writes a new key pair: the secret key (64 bytes) and the public key (32
// bytes), each as one line of hex. Refuses to overwrite an existing file.
bool GenerateReleaseKey(const std::string& secretPath, const std::string& publicPath, std::string& error);
bool LoadReleaseSigningKey(const std::string& secretPath, ReleaseSigningKey& key, std::string& error);
// A public key file's hex, checked.
bool LoadReleasePublicKey(const std::string& publicPath, std::string& publicHex, std::string& error);
// The signature of `bytes` as the ".sig" file's content.
std::string SignatureFileText(const std::string& bytes, const ReleaseSigningKey& key);
