// The sample skin painted by sample-skin and laid out by the sample layout,
// composed offscreen with every button shown, texts set and the spinner on.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "launcher/app/layout_file.h"
#include "launcher/app/window_skin_from_layout.h"
#include "launcher/ui/window_composer.h"
#include "platform/path.h"
#include "tests/support/test_paths.h"

namespace {

// Makes a temporary folder, copies the sample layout file into its LauncherCfg and runs
// sample-skin on it. It then loads the layout, builds the composer from it and a canvas of the
// composer's size, fills every text and starts the spinner. The destructor deletes the folder.
struct SampleSkin {
  SampleSkin() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // mkdtemp replaces the six X's in this array in place, so the array must be writable.
    char folder[] = "/tmp/compose-bench.XXXXXX";
    bin = mkdtemp(folder);
    const std::string commands = "mkdir -p " + bin + "/LauncherCfg && cp " + testing_support::SourceDir() +
                                 "/sample/release/Bin/LauncherCfg/NewLauncherCfg.xml " + bin +
                                 "/LauncherCfg/ && " + testing_support::BinDir() + "/sample-skin " + bin;
    // The three shell steps are joined by &&, so any one failing gives a nonzero status and stops
    // the program before timing.
    if (std::system(commands.c_str()) != 0) std::abort();
    // The native folder plus a trailing backslash; the layout file and skin paths are joined onto
    // it.
    const std::string program = platform::FromNativePath(bin) + "\\";
    Layout layout;
    if (!LoadLayout(program + "LauncherCfg\\NewLauncherCfg.xml", program, layout)) std::abort();
    composer = std::make_unique<WindowComposer>(SkinFromLayout(layout.values, program));
    canvas = platform::CreateCanvas(composer->Width(), composer->Height());
    texts.currentVersion = "current: 2026.12.01.1";
    texts.status = "downloading files";
    texts.size = "12.50MB / 502.00MB";
    texts.speed = "812kb/s";
    texts.time = "00:10:05";
    texts.progress = 0.4321;
    // Starting the spinner makes each Compose include its drawing.
    composer->Progress().StartSpinner();
  }
  ~SampleSkin() { std::system(("rm -rf " + bin).c_str()); }

  std::string bin;
  std::unique_ptr<WindowComposer> composer;
  std::unique_ptr<platform::Canvas> canvas;
  WindowTexts texts;
};

void BM_ComposeSampleWindow(benchmark::State& state) {
  // Static, so the skin is built only on the first run of this function, and the folder is removed
  // at program exit.
  static SampleSkin skin;
  for (auto _ : state) {
    skin.composer->Compose(*skin.canvas, skin.texts);
    benchmark::DoNotOptimize(skin.canvas->PixelAt(0, 0));
  }
  // Records the composed window's size next to the timing.
  state.counters["width"] = skin.composer->Width();
  state.counters["height"] = skin.composer->Height();
}
BENCHMARK(BM_ComposeSampleWindow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
