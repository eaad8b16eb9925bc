// PromoteManager's tracking-report queue.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Format.h"
#include "engine/net/Network.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/LocalClock.h"
#include "promotion/PromoteManager.h"
#include "promotion/PromoteSettings.h"
#include "promotion/Report.h"

namespace MoreGame {
namespace {

// SaveReportLog writes this after each report and InitReportLog cuts on it, so both must agree; a
// queue stored with another separator would no longer split into its reports.
const std::string kSeparator = "+++";

}  // namespace

// Only queues the report; SendReports does the sending and the saving. The text is stored in its
// final form, so the queue in memory and the stored one hold the same strings.
void PromoteManager::ReportAd(const std::string& promoteAppId, const std::string& actionType,
                              const std::string& pictureId, const std::string& adSource, const std::string& adShowType,
                              const std::string& adLocation, const std::string& entranceSource,
                              const std::string& videoName, const std::string& videoId,
                              const std::string& pictureName) {
  std::deque<std::string>& queue = mReportLog.Value();
  // A full queue loses its oldest report to make room, which bounds both memory and the stored
  // text.
  if (static_cast<int>(queue.size()) >= SaveMaxNum) queue.pop_front();
  ReportRequestModel model;
  model.udid = udid();
  model.appId = appId();
  model.promoteAppId = promoteAppId;
  model.deviceType = deviceModel();
  model.channel = channel();
  model.version = version();
  model.actionType = actionType;
  model.adSource = adSource;
  model.adShowType = adShowType;
  model.entranceSource = entranceSource;
  model.pictureId = pictureId;
  model.videoName = videoName;
  model.videoId = videoId;
  model.pictureName = pictureName;
  model.adLocation = adLocation;
  // One reading of the clock serves both fields, so the time and the zone cannot come from either
  // side of a change.
  const LocalClock::TimePoint now = LocalClock::Now();
  model.localTime = Report::LocalTimeText(now);
  model.localTimeZone = Report::LocalTimeZoneText(now);
  queue.push_back(Report::ToStoredText(model));
  mNeedToSave = true;
}

// Appends the stored reports to the queue without clearing it, so a second call would add them
// again.
void PromoteManager::InitReportLog() {
  const std::string text = Engine::PlayerPrefs::GetString(MORE_GAME_REPORT_EVENT, "");
  std::deque<std::string>& queue = mReportLog.Value();
  size_t from = 0;
  // The equal case is harmless: "{}+++" gives "{}", then from is 5, the text's size, where substr
  // returns an empty piece and the loop ends.
  while (from <= text.size()) {
    size_t cut = text.find(kSeparator, from);
    const std::string piece = text.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
    if (!piece.empty()) {
      // With exceptions turned off, malformed text yields a discarded value, which is not an
      // object and so takes the warning branch.
      const nlohmann::json parsed = nlohmann::json::parse(piece, nullptr, false);
      if (parsed.is_object())
        queue.push_back(piece);
      else
        LogWarning("a stored report that is no JSON object is dropped (" + Engine::Format::UInt(piece.size()) +
                   " bytes)");
    }
    if (cut == std::string::npos) break;
    from = cut + kSeparator.size();
  }
}

void PromoteManager::SaveReportLog() {
  mNeedToSave = false;
  std::string text;
  // Reports A and B become "A+++B+++"; an empty queue stores empty text, which loads as no
  // reports.
  for (const std::string& report : mReportLog.Value()) text += report + kSeparator;
  Engine::PlayerPrefs::SetString(MORE_GAME_REPORT_EVENT, text);
  Engine::PlayerPrefs::Save();
}

// Sends up to SendNumPer reports, oldest first and one at a time. While the network is unreachable
// it keeps the queue and only saves pending changes.
Engine::Routine PromoteManager::SendReports() {
  std::deque<std::string>& queue = mReportLog.Value();
  if (queue.empty()) co_return;
  if (Engine::Network::internetReachability() == Engine::NetworkReachability::NotReachable) {
    if (mNeedToSave) SaveReportLog();
    co_return;
  }
  // Fixed before the first wait, so reports queued while sending do not lengthen this pass. The
  // loop still tests for an empty queue, because it can change during a wait.
  const int n = std::min(static_cast<int>(queue.size()), SendNumPer);
  bool taken = false;  // a report left the queue (sent, dropped or empty)
  for (int i = 0; i < n && !mReportLog.Value().empty(); ++i) {
    std::string report = mReportLog.Value().front();
    // Taken out before the wait: ReportAd may drop the head of a full queue meanwhile, and a pop
    // afterwards could then remove a different report.
    mReportLog.Value().pop_front();
    if (report.empty()) {
      taken = true;
      continue;
    }
    // Starts as true, so only a send that clears the flag puts the report back; any other outcome
    // uses it up.
    auto reached = std::make_shared<bool>(true);
    Engine::Routine send = Report::Resend(PromoteSettings::SignKey(), report, reached);
    co_await send;
    if (!*reached) {
      // Never sent: it waits at the head for the next pass.
      mReportLog.Value().push_front(std::move(report));
      break;
    }
    taken = true;
  }
  // A pass that sent nothing leaves the stored queue as it is: rewriting a full
  // queue every 10 s while no tracking server answers is the waiting loop's only real cost.
  if (taken || mNeedToSave) SaveReportLog();
}

}  // namespace MoreGame
