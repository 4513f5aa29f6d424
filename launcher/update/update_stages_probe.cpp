// The line check: choice of the update line, the kickoff, and the probe for
// the newest published update configuration.
#include <algorithm>
#include <cstdint>

#include "launcher/transfer/url_for_log.h"
#include "launcher/update/engine_texts.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/update_module.h"
#include "launcher/update/update_paths.h"
#include "platform/clock.h"
#include "platform/fs.h"

void CUpdateModule::SelectUpdateLine(int line) {
  if (!initialised_) return;
  const bool telecom = line == 1;
  const std::vector<_tstringA>& urls = telecom ? telecomUrls_ : netcomUrls_;
  SetLog(kLogFile, telecom ? "Telecom Autopatch" : "Netcom Autopatch");
  // A line without servers leaves the base URL empty: the probe then fails
  // with a network error instead of reading past the list.
  baseUrl_ = urls.empty() ? _tstringA() : urls.front();
  if (urls.empty()) SetLog(kLogFile, "no update server for this line in NewUpdateCfg.xml");
  mode_ = 0;
  exitReason_ = 0;
  if (!StartStage(KickoffThread)) SetLog(kLogFile, "the kickoff thread could not be started");
}

void CUpdateModule::KickoffThread() {
  CUpdateModule* engine = Current();
  platform::SleepMs(kKickoffDelayMs);
  engine->Send(LM_FETCH_UPDATE_INFO);
  engine->exitReason_ = 1;
}

void CUpdateModule::ProbeUpdateCfgThread() {
  CUpdateModule* engine = Current();
  const _tstringA target = engine->patchTempPath_ + update_paths::kUpdateCfgName;
  const _tstringA probe = target + ".probe";
  _tstringA stem = engine->RemoteUrl("Bin\\LauncherCfg\\NewUpdateCfg.xml");
  stem = stem.Left(static_cast<size_t>(stem.ReverseFind('.')));

  if (!engine->packageMode_) {
    // Held where counting on by the bound cannot overflow.
    const int64_t installed = engine->versions_.installedInner.ToInt();
    const int first =
        static_cast<int>(std::clamp<int64_t>(installed, INT32_MIN, INT32_MAX - kProbeBound - 1));
    int n = first;
    _tstringA url;
    uint32_t size = 0;
    do {
      engine->latestNumber_ = _tstringA(n);
      url = n == 0 ? stem + ".xml" : stem + "_" + _tstringA(n) + ".xml";
      // Fetched beside the target: an empty copy must not replace the last good one.
      size = engine->DownloadFile(url, "", "", "", probe, true);
      if (size != 0) platform::fs::MoveFile(probe, target);
      ++n;
    } while (size != 0 && n - first <= kProbeBound);
    platform::fs::DeleteFile(probe);

    if (n - 1 == first && size == 0) {
      engine->SetLog(kLogFile, engine_texts::kProbeFirstFailed, UrlForLog(url).c_str(), first);
      engine->Send(LM_NETWORK_ERROR);
      engine->CloseModuleLog();
      return;
    }
    // A server that answers every name is not followed further: the last
    // copy fetched counts as the newest.
    if (size != 0)
      engine->SetLog(kLogFile, "NewUpdateCfg.xml probe stopped after %d numbers; taking %d as the newest",
                     kProbeBound + 1, n - 1);
    const int latest = size != 0 ? n - 1 : n - 2;
    engine->latestNumber_ = _tstringA(latest);
    engine->SetLog(kLogFile, engine_texts::kProbeLatest, latest);
  }
  engine->UpdateServerList();
  engine->Send(LM_COMPARE_DONE);
}
