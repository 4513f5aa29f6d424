// compose-window FOLDER OUT.png [--status TEXT] [--size TEXT] [--current TEXT]
//                [--server TEXT] [--progress FRACTION] [--ink FILE]
// Composes the main window's picture from the layout and pictures of the
// launcher folder FOLDER, as the window shows it with those texts and every
// button normal, and writes it as a PNG: a skin's designer sees the window
// without running an update, and the tests compare the systems' canvases.
// --ink writes the rectangle each text inked, one "x y width height" a line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/app/layout_file.h"
#include "launcher/app/window_skin_from_layout.h"
#include "launcher/ui/window_composer.h"
#include "platform/arguments.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/text.h"
#include "tools/compose_window/ink_recording_canvas.h"

namespace {

struct Options {
  std::string folder, output, inkFile;  // launcher paths
  WindowTexts texts;
};

int Usage() {
  std::fprintf(stderr,
               "usage: compose-window FOLDER OUT.png [--status TEXT] [--size TEXT] [--current TEXT]\n"
               "                      [--server TEXT] [--progress FRACTION] [--ink FILE]\n");
  return 2;
}

bool ParseOptions(const std::vector<std::string>& arguments, Options& options) {
  std::vector<std::string> positional;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    if (name.rfind("--", 0) != 0) {
      positional.push_back(name);
      continue;
    }
    if (i + 1 >= arguments.size()) return false;
    const std::string value = arguments[++i];
    const std::string text = platform::text::Utf8ToAnsi(value);
    if (name == "--status") {
      options.texts.status = text;
    } else if (name == "--size") {
      options.texts.size = text;
    } else if (name == "--current") {
      options.texts.currentVersion = text;
    } else if (name == "--server") {
      options.texts.serverVersion = text;
    } else if (name == "--progress") {
      char* end = nullptr;
      options.texts.progress = std::strtod(value.c_str(), &end);
      if (end == value.c_str() || *end != '\0') return false;
    } else if (name == "--ink") {
      options.inkFile = platform::FromNativePath(value);
    } else {
      return false;
    }
  }
  if (positional.size() != 2) return false;
  options.folder = platform::FromNativePath(positional[0]);
  if (!options.folder.empty() && options.folder.back() != '\\') options.folder += '\\';
  options.output = platform::FromNativePath(positional[1]);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(platform::NativeArguments(argc, argv), options)) return Usage();

  Layout layout;
  PatchException error;
  if (!ReadLayout(LayoutFilePath(options.folder, ""), options.folder, layout, error)) {
    std::fprintf(stderr, "compose-window: the layout file of %s cannot be used\n",
                 platform::ToNativePath(options.folder).c_str());
    return 1;
  }
  const WindowComposer composer(SkinFromLayout(layout.values, options.folder));
  if (composer.Width() <= 0 || composer.Height() <= 0) {
    std::fprintf(stderr, "compose-window: the window's background picture cannot be loaded\n");
    return 1;
  }
  auto canvas = platform::CreateCanvas(composer.Width(), composer.Height());
  InkRecordingCanvas recording(*canvas);
  composer.Compose(recording, options.texts);
  if (!canvas->SavePng(options.output)) return 1;

  if (!options.inkFile.empty()) {
    std::string lines;
    for (const platform::Rect& r : recording.TextInk()) {
      char line[64];
      std::snprintf(line, sizeof line, "%d %d %d %d\n", r.x, r.y, r.width, r.height);
      lines += line;
    }
    if (!platform::fs::WriteFileAtomic(options.inkFile, lines)) {
      std::fprintf(stderr, "compose-window: cannot write %s\n",
                   platform::ToNativePath(options.inkFile).c_str());
      return 1;
    }
  }
  return 0;
}
