#pragma once
// Sending tracking reports to the tracking server, signed with the app key.
#include <memory>
#include <string>

#include "engine/routine/Routine.h"
#include "framework/core/LocalClock.h"
#include "promotion/PromoteModels.h"

namespace MoreGame {

class Report {
 public:
  // POSTs data unchanged to "/v2/promo" of the tracking server with "sign". When
  // reached is given it ends false if the request never got to the server (no
  // network, no tracking server set, no connection); true otherwise.
  static Engine::Routine Resend(std::string appKey, std::string data, std::shared_ptr<bool> reached = nullptr);
  // Builds one report and sends it at once, without the queue.
  static Engine::Routine ReportAd(std::string appKey, std::string udid, std::string appId, std::string promoteAppId,
                                  std::string deviceType, std::string channel, std::string version,
                                  std::string actionType, std::string adSource, std::string adShowType,
                                  std::string pictureId, std::string adLocation);

  // "yyyy-MM-dd HH:mm:ss" in local time.
  static std::string LocalTimeText(LocalClock::TimePoint time);
  // The whole hours of the zone's offset from UTC: "+08:00", "+00:00", "-05:00".
  static std::string LocalTimeZoneText(LocalClock::TimePoint time);
  // The report's JSON text, with "+" written as \u002b wherever the text would hold
  // "+++" (the queue's stored separator).
  static std::string ToStoredText(const ReportRequestModel& model);
};

}  // namespace MoreGame
