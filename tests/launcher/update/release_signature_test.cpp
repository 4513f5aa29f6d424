/*
 * Checks the release-signature code with libsodium key pairs made fresh for each test: parsing a
 * public key from hex text, verifying a file against its detached signature file under an
 * installed key, and reading an optional ReleaseKey element from an update configuration. KeyPair
 * signs byte strings, so each table row can pair a file text, a signature text and a key with one
 * expected Verdict. Tests built on UpdateFolderTest write their files in that fixture's own
 * folder.
 */
#include "launcher/update/release_signature.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "launcher/update/update_cfg.h"
#include "tests/launcher/update/update_test_support.h"

namespace {

namespace sig = release_signature;
using testing_support::WriteFile;
using update_test::UpdateFolderTest;

// Each object holds a new random Ed25519 pair; sodium_init returns a negative value only on
// failure, which fails the test without stopping it.
struct KeyPair {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  KeyPair() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
  }
  std::string PublicHex() const { return sig::ToHex(pk, sizeof pk); }
  // A detached signature holds only the crypto_sign_BYTES (64) signature bytes, not the message,
  // so it can live in a file of its own; its length is fixed, so no length pointer is needed.
  std::string Sign(const std::string& bytes) const {
    unsigned char s[crypto_sign_BYTES];
    crypto_sign_detached(s, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), sk);
    return sig::ToHex(s, sizeof s);
  }
};

// 32 key bytes make 64 hex digits: surrounding blanks and a CRLF are trimmed and either letter
// case is taken, while any other length, a non-hex digit or a blank inside is refused.
TEST(ReleaseSignatureHex, KeyTextsAreExactlySixtyFourHexDigits) {
  const KeyPair pair;
  const std::string hex = pair.PublicHex();
  std::string upper = hex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  } const cases[] = {
      {"as written", hex, true},
      {"upper case", upper, true},
      {"line end and blanks around", "  " + hex + "\r\n", true},
      {"one digit short", hex.substr(1), false},
      {"one byte long", hex + "00", false},
      {"empty", "", false},
      {"not hex", hex.substr(0, 62) + "zz", false},
      {"blank inside", hex.substr(0, 32) + " " + hex.substr(32), false},
      {"signature length", hex + hex, false},
  };
  for (const Case& c : cases) {
    // Zeroed first; a parsed key must encode back to the original hex text, whatever letter case
    // that text used.
    sig::PublicKey key{};
    EXPECT_EQ(sig::ParsePublicKey(c.text, key), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(sig::ToHex(key.data(), key.size()), hex) << c.name;
    }
  }
}

// A missing list gives kNoFile, a missing signature file kNoSignature, an unparsable installed key
// kBadKey, a signature text that isn't 128 hex digits kBadSignatureFile, and a well formed
// signature that fails kMismatch; a 2000-byte signature file counts as no signature, and a line
// end after the signature is accepted.
TEST_F(UpdateFolderTest, ReleaseSignatureVerifiesOnlyTheSignedBytesWithTheRightKey) {
  const KeyPair studio, other;
  const std::string bytes = "<Root><File FileName=\"..\\data\\a.pak\" MD5=\"x\" Size=\"1\"/></Root>\n";
  std::string changed = bytes;
  // Flips the low bit of byte 10, the final "e" of "File", so the length stays the same and
  // exactly one bit differs.
  changed[10] ^= 1;
  const std::string good = studio.Sign(bytes);
  using V = sig::Verdict;
  struct Case {
    const char* name;
    std::string file;       // empty: none written
    std::string signature;  // empty: no ".sig" written
    std::string key;
    V verdict;
  } const cases[] = {
      {"signed by the studio", bytes, good + "\n", studio.PublicHex(), V::kValid},
      {"another key", bytes, good, other.PublicHex(), V::kMismatch},
      {"signed by another key", bytes, other.Sign(bytes), studio.PublicHex(), V::kMismatch},
      {"one byte changed", changed, good, studio.PublicHex(), V::kMismatch},
      {"no signature", bytes, "", studio.PublicHex(), V::kNoSignature},
      {"signature cut short", bytes, good.substr(0, 126), studio.PublicHex(), V::kBadSignatureFile},
      {"signature not hex", bytes, "g" + good.substr(1), studio.PublicHex(), V::kBadSignatureFile},
      {"signature too long", bytes, good + "00", studio.PublicHex(), V::kBadSignatureFile},
      {"signature too large to be one", bytes, std::string(2000, '0'), studio.PublicHex(), V::kNoSignature},
      {"installed key not hex", bytes, good, "k" + studio.PublicHex().substr(1), V::kBadKey},
      {"installed key empty", bytes, good, "", V::kBadKey},
      {"signed file missing", "", good, studio.PublicHex(), V::kNoFile},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Numbered names keep each case's files apart, so a case that writes no file doesn't see an
    // earlier case's.
    const std::string path = "list" + std::to_string(++n) + ".xml";
    if (!c.file.empty()) WriteFile(path, c.file);
    if (!c.signature.empty()) WriteFile(path + sig::kSignatureSuffix, c.signature);
    EXPECT_EQ(sig::VerifyFile(path, path + sig::kSignatureSuffix, c.key), c.verdict)
        << c.name << ": " << sig::VerdictText(sig::VerifyFile(path, path + sig::kSignatureSuffix, c.key));
  }
}

// ReadReleaseKey returns whether the document parsed; present and key start as true and "old" to
// show they are overwritten in every case. Only a ReleaseKey directly under Root counts, and an
// empty element is present with an empty key.
TEST_F(UpdateFolderTest, ReleaseKeyElementIsOptionalAndAnEmptyOneStillCounts) {
  struct Case {
    const char* name;
    std::string document;
    bool read, present;
    std::string key;
  } const cases[] = {
      {"absent", "<Root><Version/></Root>", true, false, ""},
      {"present", "<Root><ReleaseKey>ab12</ReleaseKey></Root>", true, true, "ab12"},
      {"empty element", "<Root><ReleaseKey/></Root>", true, true, ""},
      {"under another element", "<Root><Version><ReleaseKey>ab</ReleaseKey></Version></Root>", true, false,
       ""},
      {"not a document", "<Root>", false, false, ""},
  };
  for (const Case& c : cases) {
    WriteFile("NewUpdateCfg.xml", c.document);
    bool present = true;
    std::string key = "old";
    EXPECT_EQ(ReadReleaseKey("NewUpdateCfg.xml", present, key), c.read) << c.name;
    EXPECT_EQ(present, c.present) << c.name;
    EXPECT_EQ(key, c.key) << c.name;
  }
}

}  // namespace
