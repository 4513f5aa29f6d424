#include "tools/fetcher/whole_inflate.h"

#ifdef FETCHER_WITH_LIBDEFLATE
#include <libdeflate.h>

WholeInflate::WholeInflate() : state_(libdeflate_alloc_decompressor()) {}

WholeInflate::~WholeInflate() {
  if (state_) libdeflate_free_decompressor(static_cast<libdeflate_decompressor*>(state_));
}

bool WholeInflate::Run(const unsigned char* in, size_t inSize, unsigned char* out, size_t outCap,
                       size_t& used, size_t& produced) {
  used = produced = 0;
  if (!state_) return false;
  return libdeflate_zlib_decompress_ex(static_cast<libdeflate_decompressor*>(state_), in, inSize, out, outCap,
                                       &used, &produced) == LIBDEFLATE_SUCCESS;
}

#else
#include <zlib.h>

#include <climits>

WholeInflate::WholeInflate() : state_(new z_stream{}) {
  if (inflateInit(static_cast<z_stream*>(state_)) != Z_OK) {
    delete static_cast<z_stream*>(state_);
    state_ = nullptr;
  }
}

WholeInflate::~WholeInflate() {
  if (!state_) return;
  inflateEnd(static_cast<z_stream*>(state_));
  delete static_cast<z_stream*>(state_);
}

bool WholeInflate::Run(const unsigned char* in, size_t inSize, unsigned char* out, size_t outCap,
                       size_t& used, size_t& produced) {
  used = produced = 0;
  // zlib counts in 32 bits; the caller's bound keeps whole files far below.
  if (!state_ || inSize > UINT_MAX || outCap > UINT_MAX) return false;
  auto* zs = static_cast<z_stream*>(state_);
  if (inflateReset(zs) != Z_OK) return false;
  zs->next_in = const_cast<unsigned char*>(in);
  zs->avail_in = static_cast<uInt>(inSize);
  zs->next_out = out;
  zs->avail_out = static_cast<uInt>(outCap);
  const int rc = inflate(zs, Z_FINISH);
  used = inSize - zs->avail_in;
  produced = outCap - zs->avail_out;
  return rc == Z_STREAM_END;
}

#endif
