/*
 * Runs the promotion service: a coroutine loop asks the server for entry icons and interstitials,
 * then sends reports, while the UI asks for display models between passes. Replies fill
 * mMoreGameEntryDataList and mInterstitialData, and the getters turn these into DisplayModel or
 * DisplayInterstitialModel objects. An interstitial moves from the queue into _currentInterstitial
 * when it is first asked for, and goes to the back of the queue if its video is not on disk yet.
 * DoInit has to run before the loop works, and OnDestroy saves what is pending.
 */
#include "promotion/PromoteManager.h"

#include <ctime>

#include "engine/assets/Resources.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/LocalClock.h"
#include "framework/core/RuntimeDebug.h"
#include "framework/helpers/QVUtils.h"
#include "framework/texts/I18N.h"
#include "promotion/PromoteSettings.h"
#include "promotion/Report.h"
#include "promotion/Requests.h"

namespace MoreGame {
namespace {

const std::string kEntryPath = "/promote_app/more/icon_info/v1";
const std::string kInterstitialPath = "/promote_app/cross/ad_info/v1";

// A sequence no other hidden command answers to.
const RuntimeDebug::CommandList kPromoteLogSwitcher = {CommandPosEnum::Top, CommandPosEnum::RightBottom,
                                                        CommandPosEnum::Top, CommandPosEnum::RightBottom,
                                                        CommandPosEnum::Left};

std::string LastSegment(const std::string& url) {
  // "a/b/icon.png" gives "icon.png", a URL without a slash comes back whole, and one that ends in
  // a slash gives an empty string.
  const size_t slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

}  // namespace

const Engine::TypeInfo& PromoteManager::StaticType() {
  static const Engine::TypeInfo& type = Engine::TypeBuilder<PromoteManager>("PromoteManager").Done();
  return type;
}

// ---- start and end

void PromoteManager::Init() { DoInit(); }

void PromoteManager::DoInit() {
  // A repeated call must do nothing, or a second loop would run beside the first and double the
  // requests.
  if (isInited) return;
  StartCoroutine(DoWork());
  isInited = true;
  // The callback writes only a static switch and captures no this, so it does not depend on this
  // object's lifetime.
  RuntimeDebug::CreateRuntimeCommand("PromoteLogSwitcher", kPromoteLogSwitcher,
                                     [](bool on) { isPromoteLogEnabled = on; });
}

void PromoteManager::Start() { InitReportLog(); }

void PromoteManager::OnApplicationPause(bool paused) {
  // A mobile system may end a paused app without any further callback, so waiting for OnDestroy
  // could lose the queued reports.
  if (paused) SaveReportLog();
}

void PromoteManager::OnDestroy() {
  // A dictionary that was not loaded is not saved, so an empty map does not take the place of
  // stored data.
  if (mDictLoaded) SaveDict();
  SaveReportLog();
  // The queue is static and outlives this object, so it is emptied here, but only after the save;
  // the other order would leave nothing to write.
  mReportLog.Value().clear();
  isInited = false;
  MonoSingleton<PromoteManager>::OnDestroy();
}

// ---- the loop

Engine::Routine PromoteManager::DoWork() {
  // The picture cache has to be set up before the first request, since an entry reply leads to
  // GetTexture calls.
  InitDict();
  for (;;) {
    // The flag stays false when no server is set or the reply has an unexpected act, so the entry
    // request is repeated on the next pass.
    if (!isMoreGameEntryDataFetchFinished) {
      Engine::Routine entry = RequestEntry();
      co_await entry;
    }
    // One request at most is made per pass, so an empty queue needs two passes to reach two items.
    // The current interstitial has already left the queue and does not count.
    if (mInterstitialData.size() < 2) {
      Engine::Routine interstitial = RequestInterstitial();
      co_await interstitial;
    }
    // The wait sits between the requests and the reports, so the first reports go out about 10
    // seconds after the first requests end. It also keeps failing requests from repeating without
    // a pause.
    Engine::WaitForSeconds wait(LOOP_WAIT_SECONDS);
    co_await wait;
    Engine::Routine reports = SendReports();
    co_await reports;
  }
}

Engine::Routine PromoteManager::RequestEntry() {
  const std::string url = PromoteSettings::PromoteUrl(kEntryPath);
  if (url.empty()) {
    Log("no promotion server is set: the entry icons are not asked for");
    co_return;
  }
  const MoreGameEntryDataRequestModel body{channel(), appId(), isChinese() ? "CN" : "EN"};
  Engine::Routine post = Requests::RequestInfo<MoreGameEntryDataResponseModel>(
      url, body.ToJson(),
      [this](const Engine::WebRequest&, MoreGameEntryDataResponseModel reply) { OnEntryReply(reply); }, "");
  co_await post;
}

void PromoteManager::OnEntryReply(const MoreGameEntryDataResponseModel& reply) {
  // 1 delivers entries and 0 means the server has switched the feature off; both end the asking.
  // Any other value changes nothing.
  if (reply.act == 1) {
    isMoreGameEntryDataFetchFinished = true;
    mMoreGameEntryDataList = reply.appInfo;
    StartCoroutine(PreloadImages());
    // Called after the flag and the list are set, so the listener can already query the entries.
    // True means the reply was accepted; the list may still be empty.
    if (OnMoreGameEntryDataFinished) OnMoreGameEntryDataFinished(true);
  } else if (reply.act == 0) {
    isMoreGameEntryDataFetchFinished = true;
    Log("Server disable moregame");
    if (OnMoreGameEntryDataFinished) OnMoreGameEntryDataFinished(false);
  }
}

Engine::Routine PromoteManager::RequestInterstitial() {
  const std::string url = PromoteSettings::PromoteUrl(kInterstitialPath);
  if (url.empty()) {
    Log("no promotion server is set: no interstitial is asked for");
    co_return;
  }
  InterstitialRequestModel request;
  request.appId = appId();
  request.channel = channel();
  request.deviceType = deviceModel();
  // A square screen counts as "PORT", because only a strictly greater width gives "LAND".
  request.landOrPort = Engine::Screen::width() > Engine::Screen::height() ? "LAND" : "PORT";
  request.language = isChinese() ? "CN" : "EN";
  request.udid = udid();
  request.launchTime = launchTime();
  const std::string body = request.ToJson();
  // url and body are captured by value, so the reply handler has its own copies for the failure
  // message.
  Engine::Routine post = Requests::RequestInfo<nlohmann::ordered_json>(
      url, body,
      [this, url, body](const Engine::WebRequest&, nlohmann::ordered_json reply) { OnInterstitialReply(url, body, reply); },
      "");
  co_await post;
}

void PromoteManager::OnInterstitialReply(const std::string& url, const std::string& body,
                                         const nlohmann::ordered_json& reply) {
  // A malformed reply throws before anything is queued, so mInterstitialData holds no half-read
  // item.
  if (!reply.is_object()) throw std::runtime_error("the interstitial reply is no JSON object");
  auto act = reply.find("act");
  if (act == reply.end() || !act->is_number_integer())
    throw std::runtime_error("the interstitial reply has no integer \"act\"");
  // Only 0 is a refusal here; any other integer goes on to "data", unlike in OnEntryReply, where 1
  // alone delivers. A missing or non-string msg is logged as empty text.
  if (act->get<int>() == 0) {
    auto msg = reply.find("msg");
    const std::string text = msg != reply.end() && msg->is_string() ? msg->get<std::string>() : "";
    // The request body carries the device's udid, so it passes through MaskUdid before it is
    // logged.
    LogError(url + "\n" + Engine::Log::Quote(Requests::MaskUdid(body)) + "\n-> Get Interstitial Failed " +
             Engine::Log::Quote(text));
    return;
  }
  auto data = reply.find("data");
  if (data == reply.end()) throw std::runtime_error("the interstitial reply has no \"data\"");
  std::shared_ptr<InterstitialDataModel> model = InterstitialDataModel::FromJson(*data);
  // Has to come before the push, because the move leaves model null.
  if (model->materialType == "vid") CacheVideo(*model);
  mInterstitialData.push_back(std::move(model));
}

Engine::Routine PromoteManager::PreloadImages() {
  // Works on a copy, since the coroutine sleeps between entries and the member list could be
  // replaced meanwhile. An unset list becomes an empty one.
  const std::vector<MoreGameEntryData> entries = mMoreGameEntryDataList.value_or(std::vector<MoreGameEntryData>());
  for (const MoreGameEntryData& entry : entries) {
    // The returned textures are ignored here; the low icon is the one GetEntryTexAction asks for
    // later.
    GetTexture(entry.highIconUrl, true);
    GetTexture(entry.lowIconUrl, true);
    // Spreads the load: with 3 entries of two pictures each, the loop takes about 15 seconds of
    // game time.
    Engine::WaitForSeconds wait(PRELOAD_WAIT_SECONDS);
    co_await wait;
  }
}

// ---- entry data and icons

bool PromoteManager::IsEntryDataReady() const {
  // The finished flag alone is not enough, as it is also set when the server switches the feature
  // off and no list arrives.
  return isMoreGameEntryDataFetchFinished && mMoreGameEntryDataList && !mMoreGameEntryDataList->empty();
}

// Tries a fetched entry, then a bundled game icon, then the default button picture. The result is
// never null, but its icon is null if that last picture fails to load.
std::shared_ptr<DisplayModel> PromoteManager::GetRandomIcon(bool isSelfFetchEnable) {
  if (IsEntryDataReady()) {
    std::shared_ptr<DisplayModel> entry = GetEntryTexAction();
    // An entry whose icon is not available yet is returned only to callers that can fetch it
    // themselves from iconUrl.
    if (entry && (entry->icon || isSelfFetchEnable)) return entry;
  }
  if (std::shared_ptr<DisplayModel> fallback = GetRandomDefault()) return fallback;
  auto model = std::make_shared<DisplayModel>();
  model->icon = defaultIcon();
  return model;
}

std::shared_ptr<DisplayModel> PromoteManager::GetEntryTexAction() {
  if (!mMoreGameEntryDataList) return nullptr;
  std::string url, markType, link;
  // This value survives only when the list is present but empty; otherwise the picked entry
  // overwrites it. GetRandomIcon avoids the empty case by checking IsEntryDataReady first.
  int roundAngle = 30;
  if (!mMoreGameEntryDataList->empty()) {
    // The index relies on Range leaving out its upper bound: 3 entries give 0, 1 or 2.
    const MoreGameEntryData& pick =
        (*mMoreGameEntryDataList)[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(mMoreGameEntryDataList->size())))];
    url = pick.lowIconUrl;
    markType = pick.markType;
    roundAngle = pick.roundAngle;
    link = pick.appLaunchUrl;
    Log("MoreGame Internal Get Random:" + Engine::Log::Quote(link));
  }
  auto model = std::make_shared<DisplayModel>();
  model->icon = GetTexture(url);
  model->iconUrl = url;
  model->textureId = LastSegment(url);
  model->link = link;
  model->markType = markType;
  model->roundAngle = roundAngle;
  return model;
}

std::shared_ptr<DisplayModel> PromoteManager::GetRandomDefault() {
  std::optional<keyValuePair> pair = I18N::GetRandomPromoteGame();
  if (!pair) return nullptr;
  // The part of the key before the first underscore names the picture, so "abc_1" loads "abc"; a
  // key without an underscore is used whole.
  const std::string name = pair->key.substr(0, pair->key.find('_'));
  auto texture = Engine::Resources::Load<Engine::Texture2D>("moregame/defaulticons/" + name);
  if (!texture) return nullptr;
  auto model = std::make_shared<DisplayModel>();
  model->icon = texture;
  model->link = pair->value;
  model->roundAngle = 30;
  model->markType = "ad";
  return model;
}

std::shared_ptr<Engine::Texture2D> PromoteManager::defaultIcon() {
  // Only a successful load is remembered, so a failed one is tried again on the next call.
  if (!mDefaultIcon) mDefaultIcon = Engine::Resources::Load<Engine::Texture2D>("tgmoregame_button_default");
  return mDefaultIcon;
}

// ---- interstitials

std::shared_ptr<InterstitialDataModel> PromoteManager::currentInterstitial() {
  // The item taken stays current, and is returned again, until Recycle or SetCurrentInterstitial
  // clears it.
  if (_currentInterstitial) return _currentInterstitial;
  if (mInterstitialData.empty()) return nullptr;
  _currentInterstitial = mInterstitialData.front();
  mInterstitialData.pop_front();
  // An item marked willDrop is discarded rather than queued again, and the next in line, if there
  // is one, takes its place.
  if (_currentInterstitial->willDrop) {
    Log("INTERSTITIAL: video cache failed, tried 3 times");
    _currentInterstitial.reset();
    if (!mInterstitialData.empty()) {
      _currentInterstitial = mInterstitialData.front();
      mInterstitialData.pop_front();
    }
  }
  return _currentInterstitial;
}

// Not a pure query: with no current interstitial, asking takes one off the queue.
bool PromoteManager::isIntertitialVideo() {
  std::shared_ptr<InterstitialDataModel> current = currentInterstitial();
  return current && current->materialType == "vid";
}

void PromoteManager::Recycle() {
  Log("INTERSTITIAL: recycle not cached data");
  std::shared_ptr<InterstitialDataModel> current = _currentInterstitial;
  if (!current) return;
  // Asks for the video again before the item goes to the back, so it may be on disk when its turn
  // returns. The isRecycled mark lets isInterstitialReady notice that it has gone full circle.
  CacheVideo(*current);
  current->isRecycled = true;
  mInterstitialData.push_back(current);
  _currentInterstitial.reset();
}

// Looks for an item that can be shown now and leaves it as the current one. Anything other than a
// video is ready at once; a video needs its file on disk, and is recycled in favour of the next
// item if that is missing.
bool PromoteManager::isInterstitialReady() {
  if (mInterstitialData.empty() && !_currentInterstitial) {
    Log("INTERSTITIAL: count==0  <----" + PromoteSettings::PromoteUrl(kInterstitialPath));
    return false;
  }
  std::shared_ptr<InterstitialDataModel> current = currentInterstitial();
  while (current) {
    if (current->materialType != "vid") return true;
    const std::string url = current->materialsVid ? current->materialsVid->vid : "";
    // With the error_code overload a file system error counts as not cached instead of throwing.
    std::error_code ec;
    if (!url.empty() && std::filesystem::is_regular_file(GetVideoFullLocalPath(url), ec)) return true;
    Recycle();
    current = currentInterstitial();
    // Meeting a marked item means the queue has been tried. With uncached videos A and B, A goes
    // to the back, B follows, then A comes up again marked and the search stops; without this test
    // the two would rotate endlessly.
    if (current && current->isRecycled) {
      // Marks left in the queue would end the next search too early.
      for (auto& queued : mInterstitialData) queued->isRecycled = false;
      Log("INTERSTITIAL: video not cached");
      return false;
    }
  }
  // Reached when no item is left to take, for example when the only queued one was marked
  // willDrop.
  return false;
}

std::shared_ptr<DisplayInterstitialModel> PromoteManager::GetInterstitialDisplayModel() {
  if (!isInterstitialReady()) return nullptr;
  // A true result from isInterstitialReady means _currentInterstitial is set, so it can be
  // dereferenced here.
  const InterstitialDataModel& data = *_currentInterstitial;
  auto model = std::make_shared<DisplayInterstitialModel>();
  // An interstitial carries its video or picture part optionally; a default part stands in for an
  // absent one, so the copies below need no checks.
  const VidMaterialModel vid = data.materialsVid.value_or(VidMaterialModel{});
  const PicMaterialModel pic = data.materialsPic.value_or(PicMaterialModel{});
  model->videoUrl = vid.vid;
  model->videoSkipDelay = data.videoJumpDelay;
  model->gameIconUrl = data.icon;
  model->gameName = data.appName;
  model->gameDesc = vid.desc;
  model->isShowSkip = data.isVideoSkip;
  model->bgUrl = vid.pic;
  model->appLink = data.appLink;
  model->packageName = data.appId;
  model->pictureId = pic.pic;
  model->pictureName = pic.pic;
  model->videoName = vid.name;
  model->videoId = vid.vid;
  return model;
}

std::shared_ptr<DisplayModel> PromoteManager::GetInterstitialInfo() const { return std::make_shared<DisplayModel>(); }

// ---- more-games page data

std::shared_ptr<DisplayModel> PromoteManager::ItemModel(const MoreGameBaseItem& item) {
  auto model = std::make_shared<DisplayModel>();
  model->appName = item.appName;
  model->icon = GetTexture(item.icon);
  model->desc = item.desc;
  model->banner = GetTexture(item.banPic);
  // The id comes from the banner's URL here, while GetTexAction takes it from the icon's.
  model->textureId = LastSegment(item.banPic);
  model->launchUrl = item.launchUrl;
  model->packageName = item.appId;
  model->link = item.link;
  return model;
}

std::vector<std::shared_ptr<DisplayModel>> PromoteManager::GetBanners() {
  std::vector<std::shared_ptr<DisplayModel>> out;
  if (!mMoreGameData.Value()) return out;
  for (const MoreGameBaseItem& item : mMoreGameData.Value()->BannerItem) {
    // Banners beyond the fifth are left out, before any of their textures are asked for.
    if (out.size() == 5) break;
    out.push_back(ItemModel(item));
  }
  return out;
}

std::vector<std::shared_ptr<DisplayModel>> PromoteManager::GetTables() {
  std::vector<std::shared_ptr<DisplayModel>> out;
  if (!mMoreGameData.Value()) return out;
  for (const MoreGameBaseItem& item : mMoreGameData.Value()->TableItem) {
    std::shared_ptr<DisplayModel> model = ItemModel(item);
    // Unlike GetBanners, this list has no limit, and its items carry a button text in the player's
    // language.
    model->buttonText = isChinese() ? "安装" : "Install";
    out.push_back(std::move(model));
  }
  return out;
}

std::shared_ptr<DisplayModel> PromoteManager::GetTexAction() {
  const std::shared_ptr<MoreGameDataModel> data = mMoreGameData.Value();
  if (!data) return nullptr;
  std::string url, link;
  bool found = false;
  if (!mCachedTextures.empty()) {
    // Map iterators move one step at a time, so advance walks to the random position. The
    // emptiness test above keeps it from starting at end.
    auto it = mCachedTextures.begin();
    std::advance(it, Engine::Random::Range(0, static_cast<int>(mCachedTextures.size())));
    for (const MoreGameBaseItem& item : data->TableItem) {
      // The chosen URL may belong to no table item, for example when it is a banner's; the random
      // pick below then decides.
      if (item.icon != it->first) continue;
      url = item.icon;
      link = item.link;
      found = true;
      Log("MoreGame Internal Get Cached:" + Engine::Log::Quote(link));
      break;
    }
  }
  if (!found) {
    if (data->TableItem.empty()) return nullptr;
    const MoreGameBaseItem& item =
        data->TableItem[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(data->TableItem.size())))];
    url = item.icon;
    link = item.link;
    Log("MoreGame Internal Get Random:" + Engine::Log::Quote(link));
  }
  auto model = std::make_shared<DisplayModel>();
  model->icon = GetTexture(url);
  model->textureId = LastSegment(url);
  model->link = link;
  return model;
}

// ---- identity facts

std::string PromoteManager::channel() { return QVUtils::GetChannelName(); }
std::string PromoteManager::appId() { return QVUtils::GetAppBundleID(); }
std::string PromoteManager::udid() { return QVUtils::GetDeviceUID(); }
std::string PromoteManager::version() { return QVUtils::GetThisAppVerName(); }
bool PromoteManager::isChinese() { return I18N::isChinese(); }

std::string PromoteManager::launchTime() {
  // Local wall-clock fields counted as if they were UTC, with no zone conversion.
  const LocalClock::TimePoint now = LocalClock::Now();
  std::tm fields = LocalClock::ToLocal(now);
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // The tm fields hold whole seconds, so the milliseconds are taken from the time point. Adding
  // 1000 before the second remainder keeps the result in 0 to 999 even before the epoch: -1 gives
  // 999.
  const double millisecond = static_cast<double>(((sinceEpoch % 1000) + 1000) % 1000);
  const double local = static_cast<double>(timegm(&fields)) * 1000.0 + millisecond;
  // Subtracting the running time turns now into the start moment: at 10:00:05.250 local time after
  // 5.25 seconds, the result stands for 10:00:00.000.
  return Engine::Format::Double(local - Engine::Time::unscaledTimeAsDouble() * 1000.0);
}

int PromoteManager::sessionId() {
  // The number rises once per manager instance, at the first call; later calls return the kept
  // value.
  if (_sessionId > 0) return _sessionId;
  int stored = Engine::PlayerPrefs::GetInt("session_id", -1);
  // -1 means nothing is stored, so the first session is 1; a stored 4 gives 5.
  stored = stored == -1 ? 1 : stored + 1;
  Engine::PlayerPrefs::SetInt("session_id", stored);
  // Written out at once, so a sudden end of the app does not make the next session reuse the
  // number.
  Engine::PlayerPrefs::Save();
  _sessionId = stored;
  return _sessionId;
}

std::string PromoteManager::sessionFlag() { return Engine::Format::Int(sessionId()); }

// ---- log

void PromoteManager::Log(const std::string& text, Engine::Object* context) {
  // With the switch off nothing is written, and LogError and LogWarning follow the same rule, so
  // failures are silent until it is turned on.
  if (isPromoteLogEnabled) Engine::Log::Info("PROMOTE: " + text, context);
}
void PromoteManager::LogError(const std::string& text, Engine::Object* context) {
  if (isPromoteLogEnabled) Engine::Log::Error("PROMOTE: " + text, context);
}
void PromoteManager::LogWarning(const std::string& text, Engine::Object* context) {
  if (isPromoteLogEnabled) Engine::Log::Warning("PROMOTE: " + text, context);
}
void PromoteManager::LogError(const std::exception& e, Engine::Object* context) {
  // The exception's text is logged as it stands, without the prefix the string overloads add.
  if (isPromoteLogEnabled) Engine::Log::Error(e.what(), context);
}

}  // namespace MoreGame
