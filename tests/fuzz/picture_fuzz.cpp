// A skin's picture file as the window loads it (its BMP headers are read by
// the launcher itself to keep alpha and to refuse pixel data cut short):
// either no picture, or one of its stated size, within the pixel bound, that
// draws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/canvas.h"
#include "platform/picture_size.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::FreshWorkFolder();
  fuzz_support::WriteNative("skin.bmp", fuzz_support::Bytes(data, size));
  const std::unique_ptr<platform::Picture> picture = platform::LoadPicture("skin.bmp");
  if (!picture) return 0;
  if (picture->Width() <= 0 || picture->Height() <= 0) __builtin_trap();
  // Decoded only within the bound its header is held to.
  if (static_cast<uint64_t>(picture->Width()) * static_cast<uint64_t>(picture->Height()) >
      platform::kMaxPicturePixels)
    __builtin_trap();
  static const std::unique_ptr<platform::Canvas> canvas = platform::CreateCanvas(64, 64);
  canvas->DrawPicture(*picture, {0, 0, 64, 64});
  canvas->DrawPicturePart(*picture, {picture->Width() / 2, 0, picture->Width(), picture->Height()},
                          {8, 8, 32, 32});
  return 0;
}
