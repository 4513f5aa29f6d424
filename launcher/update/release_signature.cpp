/*
 * Converts keys and signatures between hex text and bytes, and checks Ed25519 detached signatures
 * with libsodium. VerifyFile runs its steps in a fixed order: parse the key, read and parse the
 * ".sig" file, read the signed file, then verify. Each failing step gives its own Verdict, so the
 * first problem found is the one reported.
 */
#include "launcher/update/release_signature.h"

#include <sodium.h>

#include <algorithm>

#include "common/xml_file.h"
#include "platform/fs.h"

namespace release_signature {

static_assert(kMaxSignedFileBytes == kMaxXmlFileBytes, "a signed document is read as its reader would");

namespace {

// -1 marks a character that is not a hex digit, and ParseHex rejects on it.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool ParseHex(const std::string& text, size_t size, uint8_t* out) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  // After trimming, the length must be exact: a 32-byte key needs exactly 64 characters, so an
  // inner blank fails here or at the digit check.
  if (end - begin != 2 * size) return false;
  // Bytes are decoded into a temporary first, so a bad digit late in the text leaves `out`
  // untouched.
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    const int high = HexDigit(text[begin + 2 * i]);
    const int low = HexDigit(text[begin + 2 * i + 1]);
    if (high < 0 || low < 0) return false;
    // High digit, then low: "a7" gives 10 << 4 | 7 = 167.
    bytes[i] = static_cast<char>(high << 4 | low);
  }
  std::copy(bytes.begin(), bytes.end(), out);
  return true;
}

std::string ToHex(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    // Output is always lower case, high nibble first: 167 gives "a7".
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 15];
  }
  return text;
}

bool ParsePublicKey(const std::string& text, PublicKey& key) {
  return ParseHex(text, key.size(), key.data());
}

bool ParseSignature(const std::string& text, Signature& signature) {
  return ParseHex(text, signature.size(), signature.data());
}

const char* VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::kValid:
      return "signature valid";
    case Verdict::kBadKey:
      return "the release key of the installed configuration is not 64 hex digits";
    case Verdict::kNoSignature:
      return "no signature";
    case Verdict::kBadSignatureFile:
      return "the signature file holds no signature";
    case Verdict::kNoFile:
      return "the signed file cannot be read";
    case Verdict::kMismatch:
      return "the signature does not match";
  }
  // Reached only for a value outside the enum.
  return "?";
}

bool VerifyBytes(const std::string& bytes, const Signature& signature, const PublicKey& key) {
  // libsodium must be initialised before use. A failed initialisation counts as a signature that
  // does not verify.
  if (sodium_init() < 0) return false;
  static_assert(kPublicKeyBytes == crypto_sign_PUBLICKEYBYTES && kSignatureBytes == crypto_sign_BYTES &&
                    kSecretKeyBytes == crypto_sign_SECRETKEYBYTES,
                "Ed25519 sizes");
  // A result of 0 means the signature matches exactly these bytes under this key.
  return crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                     bytes.size(), key.data()) == 0;
}

Verdict VerifyFile(const std::string& path, const std::string& signaturePath, const std::string& keyText,
                   uint64_t maxBytes) {
  PublicKey key;
  if (!ParsePublicKey(keyText, key)) return Verdict::kBadKey;
  std::string text;
  // An empty signature file also counts as missing.
  if (!platform::fs::ReadWholeFile(signaturePath, text, kMaxSignatureFileBytes) || text.empty())
    return Verdict::kNoSignature;
  Signature signature;
  if (!ParseSignature(text, signature)) return Verdict::kBadSignatureFile;
  std::string bytes;
  // The signed file is read only after a usable key and signature are in hand.
  if (!platform::fs::ReadWholeFile(path, bytes, maxBytes)) return Verdict::kNoFile;
  return VerifyBytes(bytes, signature, key) ? Verdict::kValid : Verdict::kMismatch;
}

}  // namespace release_signature
