// The sixty lobby downloads served by nginx on loopback, as the window's
// start makes them (all at once) next to the same downloads one after
// another with one downloader. Run:
//   TMPDIR=/dev/shm build/bin/lobby_benchmarks --benchmark_min_time=2
// The files go under $TMPDIR: on a disk mounted with "discard" each download's
// deletion of the old file waits milliseconds and hides the transfers.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "launcher/app/lobby_content.h"
#include "launcher/transfer/inet_download.h"
#include "platform/path.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

// Lists of a few KiB, pictures of 40 KiB: what a lobby page holds.
struct Lobby {
  Lobby() {
    dir.Enter();
    auto url = [this](const std::string& name, size_t size) {
      server.Put("lobby/" + name, std::string(size, 'p'));
      return server.Url("/lobby/" + name);
    };
    values.bulletinUrl = url("bulletin.txt", 2048);
    values.lobbyIniUrl = url("lobby.ini", 4096);
    for (size_t n = 0; n < values.lobbyPictureUrls.size(); ++n)
      values.lobbyPictureUrls[n] = url("lp" + std::to_string(n), 40960);
    for (size_t n = 0; n < values.lobbyActivityUrls.size(); ++n)
      values.lobbyActivityUrls[n] = url("la" + std::to_string(n), 40960);
    values.shopRecIniUrl = url("shop.ini", 4096);
    for (size_t n = 0; n < values.shopRecPictureUrls.size(); ++n)
      values.shopRecPictureUrls[n] = url("sp" + std::to_string(n), 40960);
    values.activityIniUrl = url("activity.ini", 4096);
    for (size_t n = 0; n < values.activityUrls.size(); ++n)
      values.activityUrls[n] = url("a" + std::to_string(n), 40960);
    folder = platform::FromNativePath(dir.path()) + "\\";
  }
  testing_support::TempDir dir;
  testing_support::NginxServer server;
  LayoutValues values;
  std::string folder;
};

Lobby& TheLobby() {
  static Lobby lobby;
  return lobby;
}

void AllAtOnce(benchmark::State& state) {
  Lobby& lobby = TheLobby();
  CLobbyContent content;
  content.SetSources(lobby.values, lobby.folder);
  for (auto _ : state) {
    const std::vector<int> results = content.Fetch(kStartLobbyGroups);
    if (results != std::vector<int>(4, 0)) state.SkipWithError("a lobby download failed");
  }
}
BENCHMARK(AllAtOnce)->Unit(benchmark::kMillisecond);

void OneAfterAnother(benchmark::State& state) {
  Lobby& lobby = TheLobby();
  std::vector<CINetDownLoadGroup::Item> items;
  for (LobbyGroup group : kStartLobbyGroups)
    for (const auto& item : PlanLobbyGroup(group, lobby.values, lobby.folder).downloads)
      items.push_back(item);
  for (auto _ : state) {
    for (const auto& item : items) {
      CINetDownLoad download;
      download.Init();
      download.SetMaxSize(item.maxSize);
      if (download.Download(item.url.c_str(), item.localPath.c_str(), nullptr, 0, 0, 0, 0) != 0)
        state.SkipWithError("a lobby download failed");
    }
  }
}
BENCHMARK(OneAfterAnother)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
