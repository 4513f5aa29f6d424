// The signature file reader: the input as a ".sig" file and as the signed
// file, checked against a fixed key; and as key and signature texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/update/release_signature.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace sig = release_signature;
  fuzz_support::FreshWorkFolder();
  const std::string bytes = fuzz_support::Bytes(data, size);
  fuzz_support::WriteNative("list.xml", bytes);
  fuzz_support::WriteNative("list.xml.sig", bytes);
  const std::string key = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
  const sig::Verdict verdict = sig::VerifyFile("list.xml", "list.xml.sig", key);
  if (verdict == sig::Verdict::kValid) __builtin_trap();  // no input signs itself
  sig::VerifyFile("list.xml", "list.xml.sig", bytes);
  sig::PublicKey publicKey;
  sig::Signature signature;
  if (sig::ParsePublicKey(bytes, publicKey) && sig::ToHex(publicKey.data(), publicKey.size()).size() != 64)
    __builtin_trap();
  sig::ParseSignature(bytes, signature);
  return 0;
}
