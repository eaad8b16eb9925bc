/*
 * Turns request models into JSON text and reads server replies back into structs. The readers
 * differ in strictness: an interstitial must have its required keys with the right types or
 * parsing throws, an entry reply must have an integer "act" but tolerates gaps elsewhere, and a
 * report reply is read as far as it goes. Small lookup helpers carry that difference, throwing for
 * required keys and giving empty text for optional ones. The writers share one dump step, and the
 * order of their assignments is the order of keys in the body.
 */
#include "promotion/PromoteModels.h"

#include <stdexcept>

namespace MoreGame {
namespace {

using Ordered = nlohmann::ordered_json;

// Returns a reference into the given object, so the result is valid only while that object lives.
// The message names the key, which lets a log show what the reply lacked.
template <class J>
const J& Required(const J& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) throw std::runtime_error(std::string("the interstitial reply has no \"") + key + "\"");
  return *it;
}

template <class J>
std::string RequiredText(const J& object, const char* key) {
  const J& value = Required(object, key);
  // Numbers and null are refused rather than converted; an empty string passes, since only the
  // type is checked.
  if (!value.is_string()) throw std::runtime_error(std::string("the interstitial reply's \"") + key + "\" is no text");
  return value.template get<std::string>();
}

// A missing key, null and a value of another type all read as empty text, so callers cannot tell
// them apart.
template <class J>
std::string TextOr(const J& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->template get<std::string>() : std::string();
}

// Text that is not UTF-8 is written with replacement characters rather than refused.
std::string Dump(const Ordered& j) { return j.dump(-1, ' ', false, Ordered::error_handler_t::replace); }

}  // namespace

void from_json(const nlohmann::json& j, MoreGameEntryDataResponseModel& out) {
  if (!j.is_object()) throw std::runtime_error("the entry reply is no JSON object");
  auto act = j.find("act");
  // The number 1 is accepted, but 1.0 and "1" are not, because neither is stored as an integer.
  if (act == j.end() || !act->is_number_integer()) throw std::runtime_error("the entry reply has no integer \"act\"");
  out.act = act->get<int>();
  out.msg = TextOr(j, "msg");
  // Cleared before the optional parts are read, so an early return leaves an empty list and not
  // the entries of an earlier reply. By then act and msg are already set.
  out.appInfo.clear();
  auto data = j.find("data");
  if (data == j.end() || !data->is_object()) return;
  auto list = data->find("appInfo");
  if (list == data->end() || !list->is_array()) return;
  for (const auto& item : *list) {
    // One bad item is skipped without losing the rest of the list; an object that lacks fields is
    // kept with their defaults.
    if (!item.is_object()) continue;
    MoreGameEntryData entry;
    entry.markType = TextOr(item, "markType");
    if (auto r = item.find("roundAngle"); r != item.end() && r->is_number_integer()) entry.roundAngle = r->get<int>();
    entry.highIconUrl = TextOr(item, "highIconUrl");
    entry.lowIconUrl = TextOr(item, "lowIconUrl");
    entry.appLaunchUrl = TextOr(item, "appLaunchUrl");
    entry.appName = TextOr(item, "appName");
    out.appInfo.push_back(std::move(entry));
  }
}

std::string MoreGameEntryDataRequestModel::ToJson() const {
  // Ordered keeps insertion order, giving channel, appId, language; the plain json type would sort
  // the keys. Moving an assignment changes the body that is sent.
  Ordered j;
  j["channel"] = channel;
  j["appId"] = appId;
  j["language"] = language;
  return Dump(j);
}

std::string InterstitialRequestModel::ToJson() const {
  Ordered j;
  j["appId"] = appId;
  j["channel"] = channel;
  j["deviceType"] = deviceType;
  j["landOrPort"] = landOrPort;
  j["language"] = language;
  j["udid"] = udid;
  j["launchTime"] = launchTime;
  j["installList"] = installList;
  return Dump(j);
}

// Checks run in order and the first failure throws, so a caller gets a complete model or none.
// Only "icon" may be missing; the fields isRecycled, triedCount and willDrop keep their defaults.
std::shared_ptr<InterstitialDataModel> InterstitialDataModel::FromJson(const Ordered& data) {
  if (!data.is_object()) throw std::runtime_error("the interstitial reply's \"data\" is no object");
  auto model = std::make_shared<InterstitialDataModel>();
  model->appLink = RequiredText(data, "appLink");
  model->appName = RequiredText(data, "appName");
  model->appId = RequiredText(data, "appId");
  model->materialType = RequiredText(data, "materialType");
  model->icon = TextOr(data, "icon");
  model->linkType = RequiredText(data, "linkType");
  model->appLaunchUrl = RequiredText(data, "appLaunchUrl");
  const Ordered& delay = Required(data, "videoJumpDelay");
  // Whole and fractional numbers both pass, so 5 and 5.5 are accepted while the text "5" is
  // refused.
  if (!delay.is_number()) throw std::runtime_error("the interstitial reply's \"videoJumpDelay\" is no number");
  model->videoJumpDelay = delay.get<float>();
  const Ordered& skip = Required(data, "isVideoSkip");
  if (!skip.is_boolean()) throw std::runtime_error("the interstitial reply's \"isVideoSkip\" is no true or false");
  model->isVideoSkip = skip.get<bool>();
  // Other material types are let through without "materials", and both optionals then stay empty.
  // For these two types exactly one of them is set, so readers must test before use, as CacheVideo
  // does.
  if (model->materialType == "pic" || model->materialType == "vid") {
    const Ordered& materials = Required(data, "materials");
    if (!materials.is_object()) throw std::runtime_error("the interstitial reply's \"materials\" is no object");
    if (model->materialType == "pic") {
      model->materialsPic = PicMaterialModel{RequiredText(materials, "pic")};
    } else {
      // The values fill the struct by position in the order vid, name, pic, desc. All four are
      // strings, so a swapped pair would compile unnoticed.
      model->materialsVid = VidMaterialModel{RequiredText(materials, "vid"), RequiredText(materials, "name"),
                                             RequiredText(materials, "pic"), RequiredText(materials, "desc")};
    }
  }
  return model;
}

std::string ReportRequestModel::ToJson() const {
  Ordered j;
  j["udid"] = udid;
  j["appId"] = appId;
  j["promoteAppId"] = promoteAppId;
  j["deviceType"] = deviceType;
  j["channel"] = channel;
  j["version"] = version;
  j["actionType"] = actionType;
  j["adSource"] = adSource;
  j["adShowType"] = adShowType;
  j["entranceSource"] = entranceSource;
  j["pictureId"] = pictureId;
  j["videoName"] = videoName;
  j["videoId"] = videoId;
  j["pictureName"] = pictureName;
  j["adLocation"] = adLocation;
  j["localTime"] = localTime;
  j["localTimeZone"] = localTimeZone;
  return Dump(j);
}

// Does not insist on any key: a reply that is no object leaves the model untouched, and a missing
// or non-integer "act" keeps the value it had.
void from_json(const nlohmann::json& j, ReportResponseModel& out) {
  if (!j.is_object()) return;
  if (auto act = j.find("act"); act != j.end() && act->is_number_integer()) out.act = act->get<int>();
  out.msg = TextOr(j, "msg");
  if (auto data = j.find("data"); data != j.end()) out.data = *data;
}

}  // namespace MoreGame
