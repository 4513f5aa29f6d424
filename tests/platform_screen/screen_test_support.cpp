/*
 * Builds small BMP, PNG and JPEG files byte by byte from 0xAARRGGBB pixels, and reads canvases
 * back for the screen tests. For PNG, the rows are wrapped in a zlib stream of stored blocks, and
 * each chunk is framed with its length and a CRC. For JPEG, the code writes one quantisation table
 * and a Huffman table pair, then a DC-only scan through a bit writer that stuffs bytes. The canvas
 * helpers walk pixels row by row, and Near compares pixels one byte at a time.
 */
#include "tests/platform_screen/screen_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/path.h"

namespace screen_test {
namespace {

// Appends the low `bytes` bytes of value, least significant first; 0x11223344 with 2 bytes gives
// 44 33.
void Le(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The same bytes, most significant first; 0x11223344 with 2 bytes gives 33 44.
void Be(std::string& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Bitwise reflected CRC-32 as PNG chunks carry it; the mask 0u - (crc & 1) is all ones only when
// the low bit is set, so the polynomial is XORed in without a branch.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// The CRC covers the four type letters and the data but not the length, so type and data are
// joined before both are written and checked.
void PngChunk(std::string& out, const char* type, const std::string& data) {
  Be(out, static_cast<uint32_t>(data.size()), 4);
  std::string typed = type + data;
  out += typed;
  Be(out, Crc32(typed), 4);
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string Stored(const std::string& data) {
  std::string out = "\x78\x01";
  size_t at = 0;
  do {
    // A stored block holds at most 0xFFFF bytes because its length field has 16 bits.
    size_t n = std::min<size_t>(data.size() - at, 0xFFFF);
    // The first byte flags the last block. Empty data still goes through the loop once and writes
    // one empty final block, so the stream is never without a block.
    out.push_back(at + n == data.size() ? 1 : 0);
    Le(out, static_cast<uint32_t>(n), 2);
    // The length's ones' complement follows it, as a stored block requires.
    Le(out, static_cast<uint32_t>(~n & 0xFFFF), 2);
    out.append(data, at, n);
    at += n;
  } while (at < data.size());
  // Adler-32 of the uncompressed data, written big-endian after the blocks; for empty data a stays
  // 1 and b stays 0, giving 1.
  uint32_t a = 1, b = 0;
  for (char c : data) {
    a = (a + static_cast<uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  Be(out, b << 16 | a, 4);
  return out;
}

// Huffman-coded bits, with the 0xFF bytes stuffed as JPEG wants them.
class JpegBits {
 public:
  // Shifts bits in most significant first; every eighth bit completes a byte and flushes it.
  void Put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte_ = static_cast<uint8_t>(byte_ << 1 | ((bits >> i) & 1));
      if (++filled_ == 8) Flush();
    }
  }
  // Pads a partial byte with 1 bits until it flushes; with nothing pending it adds nothing.
  std::string Finish() {
    while (filled_ != 0) Put(1, 1);
    return out_;
  }

 private:
  void Flush() {
    out_.push_back(static_cast<char>(byte_));
    // A 0xFF data byte is followed by a zero byte so a decoder does not take it for a marker.
    if (byte_ == 0xFF) out_.push_back('\0');
    byte_ = 0;
    filled_ = 0;
  }
  std::string out_;
  uint8_t byte_ = 0;
  int filled_ = 0;
};

// The length field counts its own two bytes but not the marker.
void JpegSegment(std::string& out, uint8_t marker, const std::string& data) {
  out.push_back('\xFF');
  out.push_back(static_cast<char>(marker));
  Be(out, static_cast<uint32_t>(data.size() + 2), 2);
  out += data;
}

}  // namespace

// Only bitCount / 8 bytes of each pixel are written, low byte first, so 24 bits give blue, green,
// red and drop alpha.
std::string BmpBytes(int width, int height, int bitCount, const std::vector<uint32_t>& pixels) {
  // Rows are padded to a multiple of 4 bytes: width 3 at 24 bits is 9 bytes, rounded up to 12.
  int rowBytes = (width * (bitCount / 8) + 3) & ~3;
  std::string out = "BM";
  Le(out, 54 + rowBytes * height, 4);
  Le(out, 0, 4);
  Le(out, 54, 4);
  Le(out, 40, 4);
  Le(out, width, 4);
  Le(out, height, 4);
  Le(out, 1, 2);
  Le(out, bitCount, 2);
  Le(out, 0, 4);  // BI_RGB
  Le(out, rowBytes * height, 4);
  Le(out, 2835, 4);
  Le(out, 2835, 4);
  Le(out, 0, 4);
  Le(out, 0, 4);
  // Rows are written bottom first, so pixel row 0 ends up last in the file.
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) Le(row, pixels[y * width + x], bitCount / 8);
    row.resize(rowBytes, '\0');
    out += row;
  }
  return out;
}

std::string PngBytes(int width, int height, const std::vector<uint32_t>& pixels) {
  std::string header;
  Be(header, width, 4);
  Be(header, height, 4);
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');  // filter: none
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[y * width + x];
      // Rotates 0xAARRGGBB to 0xRRGGBBAA so the big-endian write gives R, G, B, A; 0x80FF0000
      // becomes 0xFF000080.
      Be(raw, (p << 8) | (p >> 24), 4);  // RGBA
    }
  }
  std::string out = "\x89PNG\r\n\x1a\n";
  PngChunk(out, "IHDR", header);
  PngChunk(out, "IDAT", Stored(raw));
  PngChunk(out, "IEND", "");
  return out;
}

std::string JpegBytes(int width, int height, uint32_t colour) {
  // Converts the colour to YCbCr, with 128 added to both chroma samples.
  const double r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  const double samples[3] = {0.299 * r + 0.587 * g + 0.114 * b, 128 - 0.168736 * r - 0.331264 * g + 0.5 * b,
                             128 + 0.5 * r - 0.418688 * g - 0.081312 * b};
  std::string out = "\xFF\xD8";
  JpegSegment(out, 0xE0, std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));
  JpegSegment(
      out, 0xDB,
      std::string(1, '\0') + std::string(64, '\x01'));  // every quantiser 1: lossless enough to compare
  std::string frame = "\x08";
  Be(frame, height, 2);
  Be(frame, width, 2);
  frame += std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10);  // Y Cb Cr, no subsampling
  JpegSegment(out, 0xC0, frame);
  // DC: categories 0..11, each a 4-bit code equal to the category. AC: the
  // end of block alone, code "0".
  std::string dc("\x00\x00\x00\x0C", 4);
  dc += std::string(12, '\0');
  for (int s = 0; s < 12; ++s) dc.push_back(static_cast<char>(s));
  std::string ac = std::string(1, '\x10') + '\x01' + std::string(15, '\0') + '\0';
  JpegSegment(out, 0xC4, dc.insert(0, 1, '\0') + ac);
  JpegSegment(out, 0xDA, std::string("\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00", 10));
  // A uniform block is its DC term alone: 8 * (sample - 128) with steps of 1.
  JpegBits bits;
  int previous[3] = {0, 0, 0};
  // Blocks cover the image in 8 x 8 units rounded up, so 10 x 9 pixels gives 2 * 2 = 4 blocks,
  // each with one Y, Cb and Cr unit.
  const int blocks = ((width + 7) / 8) * ((height + 7) / 8);
  for (int block = 0; block < blocks; ++block) {
    for (int c = 0; c < 3; ++c) {
      // For white, Y is 255, giving 8 * 127 = 1016, and Cb and Cr are 128, giving 0.
      int dcValue = static_cast<int>(std::lround(8 * (std::clamp(samples[c], 0.0, 255.0) - 128)));
      // DC is coded as the difference from the same component's previous block. The first block's
      // difference is the whole value, and later blocks of one colour give 0.
      int diff = dcValue - previous[c];
      previous[c] = dcValue;
      // Category is the bit length of |diff|: 1016 gives 10 (1016 >> 10 is 0, 1016 >> 9 is not),
      // and 0 gives 0 with no extra bits.
      int category = 0;
      while ((std::abs(diff) >> category) != 0) ++category;
      bits.Put(static_cast<uint32_t>(category), 4);
      if (category > 0)
        bits.Put(static_cast<uint32_t>(diff < 0 ? diff - 1 : diff) & ((1u << category) - 1), category);
      bits.Put(0, 1);  // end of block
    }
  }
  out += bits.Finish();
  out += "\xFF\xD9";
  return out;
}

// Example: with blocksAcross 2 and blockSize 4, pixel i = 5 is x 5, y 0, so it takes colour 1.
std::vector<uint32_t> Blocks(int blocksAcross, int blocksDown, int blockSize,
                             const std::vector<uint32_t>& colours) {
  int width = blocksAcross * blockSize;
  std::vector<uint32_t> pixels(width * blocksDown * blockSize);
  for (size_t i = 0; i < pixels.size(); ++i) {
    int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
    pixels[i] = colours[(y / blockSize) * blocksAcross + x / blockSize];
  }
  return pixels;
}

std::string LauncherPath(const std::string& nativePath) { return platform::FromNativePath(nativePath); }

std::unique_ptr<platform::Canvas> TextCanvas(const std::string& text) {
  // The canvas is 60 x 20 and the text is drawn in 0xFFFFFFFF, opaque white, across the whole
  // canvas.
  auto canvas = platform::CreateCanvas(60, 20);
  canvas->DrawText(text, {kYaHei, 9, false}, 0xFFFFFFFF, {0, 0, 60, 20});
  return canvas;
}

// Row-major, index y * width + x: the same order Blocks and the file writers use.
std::vector<uint32_t> Pixels(const platform::Canvas& canvas) {
  std::vector<uint32_t> out;
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) out.push_back(canvas.PixelAt(x, y));
  }
  return out;
}

platform::Rect InkBounds(const platform::Canvas& canvas) {
  // Starts inverted so the first inked pixel sets all four edges; right stays -1 when no pixel has
  // ink.
  int left = canvas.Width(), top = canvas.Height(), right = -1, bottom = -1;
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      // Alpha is the top byte; any non-zero alpha counts as ink.
      if ((canvas.PixelAt(x, y) >> 24) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // No ink gives a default Rect, which has width 0.
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  // Checks all four bytes, alpha included; with tolerance 1, 0x10 is near 0x11 but not 0x12.
  for (int shift = 0; shift < 32; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(d) > tolerance) return false;
  }
  return true;
}

}  // namespace screen_test
