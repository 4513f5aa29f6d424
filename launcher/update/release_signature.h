// Signed releases: Ed25519 signatures (libsodium) checked against the
// studio's public key, as the release statement carries one
// (release_statement.h) and a full package's content list has one beside it
// (".sig"). Keys and signatures travel as hexadecimal text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace release_signature {

inline constexpr size_t kPublicKeyBytes = 32;
inline constexpr size_t kSecretKeyBytes = 64;
inline constexpr size_t kSignatureBytes = 64;
// A signature file is one line of hex; anything much longer is not one.
inline constexpr uint64_t kMaxSignatureFileBytes = 1024;
// The configurations and lists are XML files, read whole.
inline constexpr uint64_t kMaxSignedFileBytes = 256ull << 20;
// Appended to the published name: "clientfilelist_7.xml.sig".
inline constexpr char kSignatureSuffix[] = ".sig";

using PublicKey = std::array<uint8_t, kPublicKeyBytes>;
using Signature = std::array<uint8_t, kSignatureBytes>;

// Exactly `size` bytes as 2 * size hex digits (either case); blanks and line
// ends around them are ignored. False, `out` untouched, for anything else.
bool ParseHex(const std::string& text, size_t size, uint8_t* out);
std::string ToHex(const uint8_t* data, size_t size);

bool ParsePublicKey(const std::string& text, PublicKey& key);
// The content of a ".sig" file.
bool ParseSignature(const std::string& text, Signature& signature);

enum class Verdict {
  kValid,
  kBadKey,            // the key text is no key
  kNoSignature,       // the ".sig" file is missing or empty
  kBadSignatureFile,  // it holds no signature
  kNoFile,            // the signed file cannot be read
  kMismatch,          // a signature, but not of these bytes by this key
};
const char* VerdictText(Verdict verdict);

bool VerifyBytes(const std::string& bytes, const Signature& signature, const PublicKey& key);
// The file at `path` (at most `maxBytes`) against the signature file at
// `signaturePath`.
Verdict VerifyFile(const std::string& path, const std::string& signaturePath, const std::string& keyText,
                   uint64_t maxBytes = kMaxSignedFileBytes);

}  // namespace release_signature
