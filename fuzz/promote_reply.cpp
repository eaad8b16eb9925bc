// The promotion servers' replies and the stored report queue: the bytes as an entry
// reply, as an interstitial reply's "data", and as the stored queue text read back.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/storage/PlayerPrefs.h"
#include "fuzz/FuzzSupport.h"
#include "promotion/PromoteManager.h"
#include "promotion/PromoteModels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const nlohmann::json entry = nlohmann::json::parse(text, nullptr, false);
  if (!entry.is_discarded()) {
    try {
      (void)entry.get<MoreGame::MoreGameEntryDataResponseModel>();
    } catch (const std::exception&) {
    }
  }
  const nlohmann::ordered_json reply = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!reply.is_discarded()) {
    try {
      (void)MoreGame::InterstitialDataModel::FromJson(reply.is_object() && reply.contains("data") ? reply["data"] : reply);
    } catch (const std::exception&) {
    }
  }
  ArboFuzz::EnsureRuntime();
  Engine::PlayerPrefs::SetString(MoreGame::PromoteManager::MORE_GAME_REPORT_EVENT, text);
  MoreGame::PromoteManager::mReportLog.Value().clear();
  MoreGame::PromoteManager::InitReportLog();
  for (const std::string& report : MoreGame::PromoteManager::mReportLog.Value())
    if (!nlohmann::json::parse(report, nullptr, false).is_object()) __builtin_trap();
  return 0;
}
