#include "content/catalogue/SummaryModel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/hotfix/BackgroundResManager.h"
#include "content/paths/ContentPath.h"
#include "content/paths/SimpleJsonReader.h"
#include "engine/core/Application.h"
#include "engine/core/Format.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/net/Network.h"
#include "engine/net/UrlTrust.h"
#include "engine/net/WebRequest.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/net/CommonRequests.h"
#include "framework/helpers/QVUtils.h"
#include "framework/core/SettingReader.h"

namespace MainApp {

namespace {

using Engine::Log;

// A shipped file that is there and cannot be read counts as empty: the load
// goes on to its next source and still ends, as its callers wait for isLoadFinish.
std::string ReadShipped(const std::string& path) {
  try {
    return QVUtils::ReadStreamingAssetsFileAllText(path);
  } catch (const std::exception& e) {
    Log::Error(e.what());
    return {};
  }
}

// What the catalogue reads of the settings asset; an app without one keeps the asset's defaults.
struct CatalogueSettings {
  bool useProductionServerInDebug = false;
  Engine::SystemLanguage language = Engine::SystemLanguage::English;
  bool staging = true;
  bool usingServer = false;
  bool needHotFix = true;

  static CatalogueSettings Read() {
    CatalogueSettings s;
    if (const SettingAsset* asset = SettingReader::ScriptableObject()) {
      s.useProductionServerInDebug = asset->isUseProductionServerInDebug;
      s.language = asset->Language;
      s.staging = asset->IsStaging;
      s.usingServer = asset->IsUsingServer;
      s.needHotFix = asset->IsNeedHotFix;
    }
    return s;
  }
};

struct Language {
  std::string query;      // the query value lang
  std::string prefsKey;   // where the server's last catalogue is kept
  std::string shipped;    // the shipped catalogue of the language
};

Language LanguageOf(Engine::SystemLanguage language) {
  if (ContentPath::ToLower(Engine::SystemLanguageName(language)).find("chinese") != std::string::npos)
    return {"chinese", "summaryJson_zh", "summary_zh.json"};
  return {"english", "summaryJson_en", "summary_en.json"};
}

std::string RequestUrl(const CatalogueSettings& settings, const Language& language, const std::string& mainAppName) {
  const std::string& base = Engine::Application::isDebugBuild() && !settings.useProductionServerInDebug
                                ? SummaryModel::DEBUG_SERVER
                                : SummaryModel::PRODUCTION_SERVER;
  // Every value is escaped: an app name or a channel with "&" or "#" must not change the query.
  auto q = [](const std::string& value) { return CommonRequests::EscapeQueryValue(value); };
  return base + "/summary?p=" + q(SummaryModel::PLATFORM) + "&a=" + q(mainAppName) + "&lang=" + q(language.query) +
         "&channel=" + q(QVUtils::GetChannelName()) + "&v=" + q(QVUtils::GetThisAppVerName()) +
         "&t=" + q(settings.staging ? "1" : "0");
}

// Where the stored copy of a catalogue came from is kept beside it.
std::string OriginKey(const std::string& key) { return key + "_origin"; }

// A catalogue's fields that lead to code: the hot-fix command and package and the
// content servers. From a source the code rule does not take they are dropped.
void DropCodeFields(SummaryModel& model, const std::string& origin) {
  std::vector<std::string> dropped;
  if (model.hotfixInfo) {
    model.hotfixInfo.reset();
    dropped.push_back("hotfixInfo");
  }
  auto server = [&dropped](std::optional<std::string>& field, const std::string& where) {
    if (!field) return;
    field.reset();
    dropped.push_back(where + ".ab_urlprefix");
  };
  if (model.mainapp) server(model.mainapp->ab_urlprefix, "mainapp");
  if (model.gameconfig)
    for (auto& [name, entry] : *model.gameconfig)
      if (entry) server(entry->ab_urlprefix, "gameconfig." + name);
  if (dropped.empty()) return;
  std::string fields;
  for (const std::string& field : dropped) fields += (fields.empty() ? "" : ", ") + field;
  Log::Error("SummaryModel: the catalogue from " + Log::Quote(origin.empty() ? "an unknown source" : origin) +
             " did not come over " + Engine::UrlTrust::kRule + "; what leads to code is dropped: " + Log::Quote(fields));
}

// Counts a load for as long as its routine lives (also when it is stopped).
struct LoadCount {
  explicit LoadCount(int& count) : mCount(count) { ++mCount; }
  ~LoadCount() { --mCount; }
  LoadCount(const LoadCount&) = delete;
  LoadCount& operator=(const LoadCount&) = delete;
  int& mCount;
};

}  // namespace

Engine::Routine SummaryModel::Load(std::string mainAppName) {
  LoadCount running(sLoadsRunning);
  const CatalogueSettings settings = CatalogueSettings::Read();
  const Language language = LanguageOf(settings.language);
  const std::string url = RequestUrl(settings, language, mainAppName);
  const std::string& key = language.prefsKey;

  if (!url.empty() && settings.usingServer &&
      Engine::Network::internetReachability() != Engine::NetworkReachability::NotReachable) {
    Log::Info("REQUEST: " + url);
    std::shared_ptr<Engine::WebRequest> request = Engine::WebRequest::Get(url);
    request->timeout = TIMEOUT_SECONDS;
    // An answer over the bound is refused as it arrives, not after it is all in memory.
    request->maxBodyBytes = Engine::Limits::catalogueBytes.load();
    // A source the code rule takes may not hand the request on to one it does not.
    request->trustedHopsOnly = Engine::UrlTrust::IsTrusted(url);
    std::shared_ptr<Engine::WebRequestAsyncOperation> operation = request->SendWebRequest();
    Engine::WaitFor done(operation);
    co_await done;
    std::string answer;
    if (request->result() != Engine::WebRequestResult::Success)
      Log::Error(request->error() + " url:" + url);
    else
      answer = request->text();
    if (HandleJson(answer, url)) {
      Engine::PlayerPrefs::SetString(key, answer);
      Engine::PlayerPrefs::SetString(OriginKey(key), url);
      Engine::PlayerPrefs::Save();
      co_return;
    }
    Log::Warning("->" + url + "\n<-" + Log::Quote(answer) + "\n从网络下载数据失败，接下来尝试[" + key + "] PlayPrefs数据");
  } else {
    Log::Warning("尝试 [" + key + "] PlayPrefs数据");
  }

  std::string text = Engine::PlayerPrefs::GetString(key, "");
  if (settings.needHotFix && HandleJson(text, Engine::PlayerPrefs::GetString(OriginKey(key), ""))) co_return;
  Log::Warning("<-" + Log::Quote(text) + "\n从PlayPrefs读取失败，接下来尝试 [summaryJson] 读取PlayPrefs");
  text = Engine::PlayerPrefs::GetString("summaryJson", "");
  if (settings.needHotFix && HandleJson(text, Engine::PlayerPrefs::GetString(OriginKey("summaryJson"), ""))) co_return;

  Log::Warning("<-" + Log::Quote(text) + "\n从PlayPrefs读取失败，接下来尝试本地StreamingAssets -> " + language.shipped);
  text = ReadShipped(language.shipped);
  if (HandleJson(text, kShippedOrigin)) co_return;
  Log::Warning("<-" + Log::Quote(text) + "\n从StreamingAssets读取失败，接下来尝试本地StreamingAssets [summary.json]");
  text = ReadShipped("summary.json");
  if (HandleJson(text, kShippedOrigin)) co_return;
  Log::Error("No Summary GameInfo!");
  isLoadFinish = true;
}

bool SummaryModel::HandleJson(const std::string& jsonContent, const std::string& origin) {
  if (jsonContent.empty()) return false;
  // Parsing would cost several times the text; a catalogue is far below the bound.
  const int64_t bound = Engine::Limits::catalogueBytes.load();
  if (static_cast<int64_t>(jsonContent.size()) > bound) {
    Log::Error("SummaryModel.HandleJson: a catalogue of " + Engine::Format::UInt(jsonContent.size()) +
               " bytes is refused; the bound (limits.catalogueBytes) is " + Engine::Format::Int(bound) + " bytes");
    return false;
  }
  std::shared_ptr<SummaryModel> model = SimpleJsonReader::ReadFromString<SummaryModel>(jsonContent);
  if (!model) return false;
  if (origin != kShippedOrigin && !Engine::UrlTrust::IsTrusted(origin)) DropCodeFields(*model, origin);
  Instance = model;
  isLoadFinish = true;
  if (model->hotfixInfo) {
    const std::string url = model->hotfixInfo->url.value_or(""), luaCmd = model->hotfixInfo->luaCmd.value_or("");
    if (AddHotfixTaskForTests)
      AddHotfixTaskForTests(url, luaCmd);
    else
      TAVRO::BackgroundResManager::AddTask(url, luaCmd);
  }
  if (RunHotfixTasksForTests)
    RunHotfixTasksForTests();
  else
    TAVRO::BackgroundResManager::Run();
  return true;
}

bool SummaryModel::DisabledThisInReview(const std::string& featureName) const {
  if (!disableInReview || disableInReview->empty()) return false;
  return disableInReview->find(featureName) != std::string::npos;
}

}  // namespace MainApp
