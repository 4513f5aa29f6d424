// The line check: choice of the update line, the kickoff, and the probe for
// the newest published update configuration.
#include <algorithm>
#include <cstdint>

#include "common/launcher_log.h"
#include "launcher/transfer/url_for_log.h"
#include "launcher/update/engine_texts.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/mirror_fallback.h"
#include "launcher/update/update_module.h"
#include "launcher/update/update_paths.h"
#include "launcher/update/update_versions.h"
#include "platform/clock.h"
#include "platform/fs.h"

void CUpdateModule::SelectUpdateLine(int line) {
  if (!initialised_) return;
  const bool telecom = line == 1;
  const std::vector<_tstringA>& urls = telecom ? telecomUrls_ : netcomUrls_;
  SetLog(kLogFile, telecom ? "Telecom Autopatch" : "Netcom Autopatch");
  // The first address that names a server; an empty one reaches none. A
  // line without any takes the other line's servers; with none on either the
  // base URL stays empty and the probe fails with a network error.
  const auto chosen =
      std::find_if(urls.begin(), urls.end(), [](const _tstringA& url) { return !url.empty(); });
  const auto skipped = chosen - urls.begin();
  if (skipped > 0)
    SetLog(kLogFile, "%d empty UpdateInfoURL skipped in NewUpdateCfg.xml", static_cast<int>(skipped));
  mirrors_ = MirrorOrder(urls, telecom ? netcomUrls_ : telecomUrls_);
  baseUrl_ = mirrors_.empty() ? _tstringA() : mirrors_.front();
  if (chosen == urls.end())
    SetLog(kLogFile,
           mirrors_.empty()
               ? "no update server for this line in NewUpdateCfg.xml"
               : "no update server for this line in NewUpdateCfg.xml: the other line's servers are tried");
  mirrorIndex_ = 0;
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
  const auto stemUrl = [engine] {
    const _tstringA path = engine->RemoteUrl("Bin\\LauncherCfg\\NewUpdateCfg.xml");
    return path.Left(static_cast<size_t>(path.ReverseFind('.')));
  };
  // Mirror fallback: a server that did not answer gives way to the next
  // mirror, in both diaries; false when it answered or none is left.
  const auto nextMirror = [engine](const _tstringA& failedUrl) {
    const uint32_t answer = engine->inet_.LastAnswer();
    if (engine->mirrorIndex_ + 1 >= engine->mirrors_.size() || !MirrorIsDown(failedUrl, answer)) return false;
    const _tstringA text =
        MirrorSwitchText(engine->baseUrl_, answer, engine->mirrors_[++engine->mirrorIndex_]);
    engine->SetLogText(kLogFile, text);
    LauncherLog("%s", text.c_str());
    engine->baseUrl_ = engine->mirrors_[engine->mirrorIndex_];
    return true;
  };
  // A signed release that fails its checks on one server is looked for on
  // the next; the refusal comes when none is left.
  const auto refuse = [engine](const std::string& why, const std::string& shown) {
    if (engine->MoveToNextMirror(why)) return false;
    engine->RefuseRelease(LM_NETWORK_ERROR, why, shown);
    return true;
  };

  if (!engine->packageMode_) {
    engine->verified_ = VerifiedRelease();
    // The number the version comparison uses, counted on in 64 bits: the
    // inner versions end where 32 bits do.
    const int first = InnerVersionNumber(engine->versions_.installedInner);
    int64_t start = first;
    for (;;) {
      int64_t n = start;
      _tstringA url;
      uint32_t size = 0;
      do {
        const int number = static_cast<int>(n);
        engine->latestNumber_ = _tstringA(number);
        // Fetched beside the target: an empty copy must not replace the last good one.
        do {
          const _tstringA stem = stemUrl();
          url = number == 0 ? stem + ".xml" : stem + "_" + _tstringA(number) + ".xml";
          size = engine->DownloadFile(url, "", "", "", probe, true);
        } while (size == 0 && nextMirror(url));
        if (size != 0 && engine->releaseKeyPresent_) {
          std::string shown;
          const std::string why = engine->CheckProbedRelease(url, probe, number, shown);
          if (!why.empty()) {
            platform::fs::DeleteFile(probe);
            if (refuse(why, shown)) return;
            continue;  // the same number from the next server
          }
        }
        if (size != 0) platform::fs::MoveFile(probe, target);
        ++n;
      } while (size != 0 && n - first <= kProbeBound && n <= INT32_MAX);
      platform::fs::DeleteFile(probe);

      if (n - 1 == start && size == 0) {
        engine->SetLog(kLogFile, engine_texts::kProbeFirstFailed, UrlForLog(url).c_str(),
                       static_cast<int>(start));
        engine->Send(LM_NETWORK_ERROR);
        engine->CloseModuleLog();
        return;
      }
      // A server that answers every name is not followed further: the last
      // copy fetched counts as the newest.
      if (size != 0)
        engine->SetLog(kLogFile, "NewUpdateCfg.xml probe stopped after %d numbers; taking %d as the newest",
                       static_cast<int>(n - first), static_cast<int>(n - 1));
      const int latest = static_cast<int>(size != 0 ? n - 1 : n - 2);
      engine->latestNumber_ = _tstringA(latest);
      engine->SetLog(kLogFile, engine_texts::kProbeLatest, latest);
      // A server held at an old release shows it by the statement's age:
      // the next server may have gone on.
      std::string shown;
      const std::string expired = engine->releaseKeyPresent_ ? engine->CheckExpiry(shown) : std::string();
      if (expired.empty()) break;
      if (refuse(expired, shown)) return;
      start = latest;
    }
  }
  engine->UpdateServerList();
  // A server list that fails its signature has ended the stage.
  if (engine->serverListRefused_) return;
  engine->Send(LM_COMPARE_DONE);
}
