/*
 * Signs the promotion servers' requests, keeps device ids out of the log and fetches item
 * pictures. SignAndLog joins the first two: it signs the full body but logs the masked one.
 */
#include "promotion/Requests.h"

#include <cctype>

#include "engine/core/Log.h"
#include "engine/net/Network.h"
#include "framework/helpers/QVUtils.h"
#include "promotion/PromoteManager.h"

namespace MoreGame {

std::string Requests::GetSignValue(const std::string& appKey, const std::string& body) {
  std::string hex = QVUtils::Md5(body + appKey);
  // The cast to unsigned char is needed because tolower is undefined for negative values.
  for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return hex;
}

std::string Requests::MaskUdid(const std::string& body) {
  static const std::string kKey = "\"udid\":\"";
  std::string out = body;
  for (size_t at = out.find(kKey); at != std::string::npos; at = out.find(kKey, at + 1)) {
    const size_t start = at + kKey.size();
    // A backslash skips two characters, so an escaped quote does not end the value. A body that
    // ends in a backslash carries the position one past the end, which the clamp below brings
    // back.
    size_t end = start;
    while (end < out.size() && out[end] != '"') end += out[end] == '\\' ? 2 : 1;
    if (end > out.size()) end = out.size();
    out.replace(start, end - start, "***");
  }
  return out;
}

std::string Requests::SignAndLog(const std::string& appKey, const std::string& data) {
  std::string sign = GetSignValue(appKey, data);
  PromoteManager::Log("KEY: " + sign + "  <-  " + Engine::Log::Quote(MaskUdid(data)));
  return sign;
}

Engine::Routine Requests::RequestAppImages(std::vector<MoreGameBaseItem> items, CommonRequests::OnImage callback) {
  if (Engine::Network::internetReachability() == Engine::NetworkReachability::NotReachable) {
    PromoteManager::LogError("Internet not reachable!");
    co_return;
  }
  // Each picture is awaited before the next is asked for, so one download runs at a time.
  for (const MoreGameBaseItem& item : items) {
    for (const std::string* url : {&item.icon, &item.banPic}) {
      if (url->empty()) continue;
      Engine::Routine image = CommonRequests::RequestImage(*url, callback);
      co_await image;
    }
  }
}

}  // namespace MoreGame
