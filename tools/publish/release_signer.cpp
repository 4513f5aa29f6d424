/*
 * Creates, loads and uses the Ed25519 key pair of signed releases through libsodium, keeping keys
 * and signatures as hex text through the release_signature helpers. GenerateReleaseKey makes a
 * pair once. A publishing run loads the secret with LoadReleaseSigningKey, which also derives the
 * public hex, and signs each document's bytes with SignatureFileText.
 */
#include "tools/publish/release_signer.h"

#include <sodium.h>

#include "platform/fs.h"

namespace sig = release_signature;

bool GenerateReleaseKey(const std::string& secretPath, const std::string& publicPath, std::string& error) {
  if (sodium_init() < 0) {
    error = "libsodium cannot start";
    return false;
  }
  // Both paths are checked before anything is written, so an existing file at either path stops
  // the call with nothing changed.
  for (const std::string* path : {&secretPath, &publicPath}) {
    if (platform::fs::Exists(*path)) {
      error = *path + " exists: a key is never overwritten";
      return false;
    }
  }
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  const std::string secretHex = sig::ToHex(sk, sizeof sk) + "\n";
  // The hex copy is taken first, so the raw secret bytes can be zeroed straight after.
  sodium_memzero(sk, sizeof sk);
  // The secret is written before the public key; the public write is tried only if the secret
  // write succeeded.
  if (!platform::fs::WritePrivateFile(secretPath, secretHex) ||
      !platform::fs::WriteFileAtomic(publicPath, sig::ToHex(pk, sizeof pk) + "\n")) {
    error = "cannot write " + secretPath + " and " + publicPath;
    return false;
  }
  return true;
}

bool LoadReleaseSigningKey(const std::string& secretPath, ReleaseSigningKey& key, std::string& error) {
  // As ssh does with its keys: a secret others can read may already be theirs.
  if (platform::fs::OthersHaveAccess(secretPath)) {
    error = secretPath + " can be read by other users: make it private (chmod 600) or make a new key";
    return false;
  }
  std::string text;
  // sodium_init is called here as well, since this may be the first libsodium call of the run; the
  // text must parse to exactly the secret key's byte count.
  if (sodium_init() < 0 || !platform::fs::ReadWholeFile(secretPath, text, sig::kMaxSignatureFileBytes) ||
      !sig::ParseHex(text, key.secret.size(), key.secret.data())) {
    error = secretPath + " is no secret key (128 hex digits, as --generate-key writes)";
    return false;
  }
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  // An Ed25519 secret key holds its public key, so the public hex is derived from it and needs no
  // separate file.
  crypto_sign_ed25519_sk_to_pk(pk, key.secret.data());
  key.publicHex = sig::ToHex(pk, sizeof pk);
  return true;
}

bool LoadReleasePublicKey(const std::string& publicPath, std::string& publicHex, std::string& error) {
  std::string text;
  sig::PublicKey key;
  if (!platform::fs::ReadWholeFile(publicPath, text, sig::kMaxSignatureFileBytes) ||
      !sig::ParsePublicKey(text, key)) {
    error = publicPath + " is no public key (64 hex digits)";
    return false;
  }
  publicHex = sig::ToHex(key.data(), key.size());
  return true;
}

// Detached: only the 64-byte signature goes into the file, as one hex line ending in a newline,
// and the signed bytes stay in their own document.
std::string SignatureFileText(const std::string& bytes, const ReleaseSigningKey& key) {
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       key.secret.data());
  return sig::ToHex(signature, sizeof signature) + "\n";
}
