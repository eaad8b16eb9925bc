/*
 * Builds tracking reports and posts them to the tracking server. ReportAd fills a model, turns it
 * into text with ToStoredText and passes that to Resend, which takes the address from
 * PromoteSettings and lets Requests sign and send. Resend also accepts text made earlier, and
 * tells through a shared flag whether the server was reached.
 */
#include "promotion/Report.h"

#include <cstdlib>

#include "engine/core/Format.h"
#include "engine/net/WebRequest.h"
#include "promotion/PromoteManager.h"
#include "promotion/PromoteSettings.h"
#include "promotion/Requests.h"

namespace MoreGame {
namespace {

std::string Two(int value) { return (value < 10 ? "0" : "") + Engine::Format::Int(value); }

// Failures before any byte reached the server; every other one counts as sent.
bool NeverReached(const Engine::WebRequest* last) {
  // No request at all means that nothing was sent.
  if (!last) return true;
  // A connection that broke after a response code came in has reached the server, so only code 0
  // can count as never reached.
  if (last->result() != Engine::WebRequestResult::ConnectionError || last->responseCode() != 0) return false;
  const std::string& error = last->error();
  return error == "Cannot connect to destination host" || error == "Cannot resolve destination host";
}

}  // namespace

std::string Report::LocalTimeText(LocalClock::TimePoint time) {
  const std::tm t = LocalClock::ToLocal(time);
  return Engine::Format::Int(t.tm_year + 1900) + "-" + Two(t.tm_mon + 1) + "-" + Two(t.tm_mday) + " " +
         Two(t.tm_hour) + ":" + Two(t.tm_min) + ":" + Two(t.tm_sec);
}

std::string Report::LocalTimeZoneText(LocalClock::TimePoint time) {
  // An offset of 19800 seconds (5:30) gives 5 and "+05:00"; -12600 (-3:30) gives -3 and "-03:00".
  const long hours = LocalClock::UtcOffsetSeconds(time) / 3600;  // whole hours, toward zero
  return (hours < 0 ? "-" : "+") + Two(static_cast<int>(std::labs(hours))) + ":00";
}

std::string Report::ToStoredText(const ReportRequestModel& model) {
  const std::string text = model.ToJson();
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // Measures the whole run of plus signs before writing any of it, since the run's length
    // decides how it is written.
    size_t run = 0;
    while (i + run < text.size() && text[i + run] == '+') ++run;
    if (run == 0) {
      out += text[i++];
      continue;
    }
    // "a++b" stays as it is, while all three signs of "a+++b" are escaped. Three plus signs in a
    // row can stand only inside a JSON string, where the escape reads back as the same character.
    for (size_t k = 0; k < run; ++k) out += run >= 3 ? "\\u002b" : "+";
    i += run;
  }
  return out;
}

Engine::Routine Report::Resend(std::string appKey, std::string data, std::shared_ptr<bool> reached) {
  // Assumes success until something shows otherwise; the two places below that know better set it
  // to false.
  if (reached) *reached = true;
  const std::string url = PromoteSettings::ReportUrl("/v2/promo");
  if (url.empty()) {
    if (reached) *reached = false;
    PromoteManager::Log("no tracking server is set: the report stays queued");
    co_return;
  }
  Engine::Routine post = Requests::RequestInfo<ReportResponseModel>(
      url, std::move(data), nullptr, std::move(appKey), [reached](const Engine::WebRequest* last) {
        if (reached) *reached = !NeverReached(last);
      });
  co_await post;
}

Engine::Routine Report::ReportAd(std::string appKey, std::string udid, std::string appId, std::string promoteAppId,
                                 std::string deviceType, std::string channel, std::string version,
                                 std::string actionType, std::string adSource, std::string adShowType,
                                 std::string pictureId, std::string adLocation) {
  ReportRequestModel model;
  model.udid = std::move(udid);
  model.appId = std::move(appId);
  model.promoteAppId = std::move(promoteAppId);
  model.deviceType = std::move(deviceType);
  model.channel = std::move(channel);
  model.version = std::move(version);
  model.actionType = std::move(actionType);
  model.adSource = std::move(adSource);
  model.adShowType = std::move(adShowType);
  model.pictureId = std::move(pictureId);
  model.adLocation = std::move(adLocation);
  // One reading of the clock serves both texts, so the time and its zone belong to the same
  // moment.
  const LocalClock::TimePoint now = LocalClock::Now();
  model.localTime = LocalTimeText(now);
  model.localTimeZone = LocalTimeZoneText(now);
  Engine::Routine send = Resend(std::move(appKey), ToStoredText(model));
  co_await send;
}

}  // namespace MoreGame
