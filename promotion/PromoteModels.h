#pragma once
// The promotion servers' wire models: request bodies written as JSON objects with
// their keys in field order, and the replies read back.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace MoreGame {

struct MoreGameEntryData {
  std::string markType;
  int roundAngle = 0;
  std::string highIconUrl;
  std::string lowIconUrl;
  std::string appLaunchUrl;
  std::string appName;
};

// The entry reply. A reply that is no JSON object or has no integer "act" is refused
// (from_json throws); act 1 without "data" or "appInfo" reads as an empty list.
struct MoreGameEntryDataResponseModel {
  int act = 0;
  std::string msg;
  std::vector<MoreGameEntryData> appInfo;
};
void from_json(const nlohmann::json& j, MoreGameEntryDataResponseModel& out);

struct MoreGameEntryDataRequestModel {
  std::string channel;
  std::string appId;
  std::string language;  // "CN" or "EN"
  std::string ToJson() const;
};

struct InterstitialRequestModel {
  std::string appId;
  std::string channel;
  std::string deviceType;
  std::string landOrPort;  // "LAND" or "PORT"
  std::string language;
  std::string udid;
  std::string launchTime;
  std::vector<std::string> installList;
  std::string ToJson() const;
};

struct PicMaterialModel {
  std::string pic;
};
struct VidMaterialModel {
  std::string vid;
  std::string name;
  std::string pic;
  std::string desc;
};

// One queued interstitial: the reply's fields and the service's own three.
struct InterstitialDataModel {
  std::string appLink;
  std::string appName;
  std::string appId;
  std::optional<PicMaterialModel> materialsPic;
  std::optional<VidMaterialModel> materialsVid;
  bool isRecycled = false;
  int triedCount = 0;  // how many times caching of its video was started
  bool willDrop = false;
  std::string materialType;  // "pic" or "vid"
  std::string icon;
  std::string linkType;
  std::string appLaunchUrl;
  float videoJumpDelay = 0;
  bool isVideoSkip = false;

  // From a reply's "data" object; throws std::runtime_error naming a missing or
  // mistyped required key.
  static std::shared_ptr<InterstitialDataModel> FromJson(const nlohmann::ordered_json& data);
};

struct ReportRequestModel {
  std::string udid;
  std::string appId;
  std::string promoteAppId;
  std::string deviceType;
  std::string channel;
  std::string version;
  std::string actionType;
  std::string adSource;
  std::string adShowType;
  std::string entranceSource;
  std::string pictureId;
  std::string videoName;
  std::string videoId;
  std::string pictureName;
  std::string adLocation;
  std::string localTime;
  std::string localTimeZone;
  std::string ToJson() const;
};

// Parsed and not looked at.
struct ReportResponseModel {
  int act = 0;
  std::string msg;
  nlohmann::json data;
};
void from_json(const nlohmann::json& j, ReportResponseModel& out);

// The more-games page data; nothing in the system fills it.
struct MoreGameBaseItem {
  std::string desc;
  std::string appName;
  std::string icon;
  std::string banPic;
  std::string launchUrl;
  std::string link;
  std::string appId;
  bool isNew = false;
  std::string linkType;
};
struct MoreGameDataModel {
  std::vector<MoreGameBaseItem> BannerItem;
  std::vector<MoreGameBaseItem> TableItem;
};

}  // namespace MoreGame
