/*
 * Registers the catalogue's record types and SummaryModel itself with the Lua environment. A
 * script starts a load on a behaviour, is called back when it ends, and then reads the outcome
 * from the static fields.
 */
#include "content/catalogue/SummaryModel.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "content/ContentLua.h"
#include "content/paths/JsonRecord_lua.h"

namespace {

using namespace MainApp;
namespace Packer = AssetBundleBrowser::AssetBundlePacker;

// Takes its arguments by value because the routine outlives the call that builds it.
Engine::Routine LoadThen(std::string mainAppName, std::function<void()> onFinished) {
  Engine::Routine load = SummaryModel::Load(std::move(mainAppName));
  co_await load;
  // Load hands back no outcome: when every source fails, isLoadFinish is still true and Instance
  // keeps the earlier catalogue, or none.
  if (onFinished) onFinished();
}

}  // namespace

void BindSummaryModelLua(Engine::Lua::LuaEnv& env) {
  using JsonRecordLua::BindRecord;
  BindRecord<IconInfo>(env, "MainApp.IconInfo");
  BindRecord<AdPicInfo>(env, "MainApp.AdPicInfo");
  BindRecord<BannerInfo>(env, "MainApp.BannerInfo");
  BindRecord<AppResInfo>(env, "MainApp.AppResInfo");
  BindRecord<MainAppResInfo>(env, "MainApp.MainAppResInfo");
  BindRecord<Packer::HotfixInfo>(env, "AssetBundleBrowser.AssetBundlePacker.HotfixInfo");
  BindRecord<Packer::ExtendResInfo>(env, "AssetBundleBrowser.AssetBundlePacker.ExtendResInfo")
      .Enum<Packer::ExtendResInfo::UpdateType>("UpdateType");

  BindRecord<SummaryModel>(env, "MainApp.SummaryModel")
      .StaticField("Instance", &SummaryModel::Instance.Value())
      .StaticField("isLoadFinish", &SummaryModel::isLoadFinish.Value())
      // Runs on the behaviour; onFinished() once the load has ended, accepted or not.
      .Function("Load",
                [](Engine::MonoBehaviour* behaviour, std::string mainAppName,
                   std::optional<std::function<void()>> onFinished) {
                  // An omitted callback becomes an empty function, which LoadThen tests before
                  // calling.
                  LuaRoutineHost(behaviour).StartCoroutine(
                      LoadThen(std::move(mainAppName), onFinished.value_or(std::function<void()>())));
                })
      .Method("DisabledThisInReview", &SummaryModel::DisabledThisInReview);
}
