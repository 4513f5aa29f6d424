/*
 * Computes MD5 through OpenSSL's EVP interface: the constructor allocates and initialises one
 * context, Update feeds it bytes, and FinalHex finishes it once and spells the digest in hex.
 */
#include <openssl/evp.h>

#include "tools/bulk_md5/bulk_md5.h"

struct BulkMd5::State {
  EVP_MD_CTX* ctx = nullptr;
  bool ready = false;
};

BulkMd5::BulkMd5() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  // Ready stays false when the context cannot be allocated or initialised, and Update and FinalHex
  // then do nothing.
  state_->ready = state_->ctx && EVP_DigestInit_ex(state_->ctx, EVP_md5(), nullptr) == 1;
}

BulkMd5::~BulkMd5() { EVP_MD_CTX_free(state_->ctx); }

bool BulkMd5::Ready() const { return state_->ready; }

void BulkMd5::Update(const void* data, size_t size) {
  if (state_->ready) EVP_DigestUpdate(state_->ctx, data, size);
}

std::string BulkMd5::FinalHex() {
  if (!state_->ready) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->ctx, digest, &length);
  // Clearing ready makes later Update calls no-ops and a second FinalHex return an empty string.
  state_->ready = false;
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // High nibble first, so the byte 0x3a gives "3a".
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 15];
  }
  return text;
}
