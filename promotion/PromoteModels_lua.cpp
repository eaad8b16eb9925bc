/*
 * Registers the promotion data classes with Lua so that scripts can read and write their fields by
 * name. The two display models can be created by scripts, while the interstitial and entry models
 * have no constructor here and reach scripts from C++, for instance through PromoteManager's
 * properties. Field names match the C++ members, except that the optional materials are flattened
 * into plain text properties.
 */
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "promotion/DisplayModel.h"
#include "promotion/PromoteModels.h"
#include "promotion/PromotionLua.h"

// Each block registers one class on a temporary binder, independent of the others. A field added
// to one of these structs stays invisible to scripts until it gets a line here.
void BindPromoteModelsLua(Engine::Lua::LuaEnv& env) {
  using namespace MoreGame;
  using Engine::Lua::ClassBinder;
  // The constructor hands out a shared_ptr, so a model made in a script can be kept by C++ code
  // after the script lets go of it.
  ClassBinder<DisplayModel>(env, "MoreGame.DisplayModel")
      .Constructor([] { return std::make_shared<DisplayModel>(); })
      .Field("desc", &DisplayModel::desc)
      .Field("icon", &DisplayModel::icon)
      .Field("iconUrl", &DisplayModel::iconUrl)
      .Field("banner", &DisplayModel::banner)
      .Field("interstitial", &DisplayModel::interstitial)
      .Field("textureId", &DisplayModel::textureId)
      .Field("launchUrl", &DisplayModel::launchUrl)
      .Field("link", &DisplayModel::link)
      .Field("appName", &DisplayModel::appName)
      .Field("packageName", &DisplayModel::packageName)
      .Field("buttonText", &DisplayModel::buttonText)
      .Field("isNew", &DisplayModel::isNew)
      .Field("markType", &DisplayModel::markType)
      .Field("roundAngle", &DisplayModel::roundAngle);
  // Also open to creation by scripts; a new object starts with the defaults of the C++ struct.
  ClassBinder<DisplayInterstitialModel>(env, "MoreGame.DisplayInterstitialModel")
      .Constructor([] { return std::make_shared<DisplayInterstitialModel>(); })
      .Field("videoUrl", &DisplayInterstitialModel::videoUrl)
      .Field("duration", &DisplayInterstitialModel::duration)
      .Field("videoSkipDelay", &DisplayInterstitialModel::videoSkipDelay)
      .Field("gameIconUrl", &DisplayInterstitialModel::gameIconUrl)
      .Field("gameName", &DisplayInterstitialModel::gameName)
      .Field("gameDesc", &DisplayInterstitialModel::gameDesc)
      .Field("isShowSkip", &DisplayInterstitialModel::isShowSkip)
      .Field("bgUrl", &DisplayInterstitialModel::bgUrl)
      .Field("appLink", &DisplayInterstitialModel::appLink)
      .Field("packageName", &DisplayInterstitialModel::packageName)
      .Field("pictureId", &DisplayInterstitialModel::pictureId)
      .Field("pictureName", &DisplayInterstitialModel::pictureName)
      .Field("videoName", &DisplayInterstitialModel::videoName)
      .Field("videoId", &DisplayInterstitialModel::videoId);
  // The optional materials are exposed as getters without setters, which give empty text when the
  // optional is not set: a "pic" model returns "" for materialsVidVid. Of the video material only
  // the URL is offered, not its name, picture or description. The writable fields include
  // triedCount and willDrop, which CacheVideo also changes on the same object.
  ClassBinder<InterstitialDataModel>(env, "MoreGame.InterstitialDataModel")
      .Field("appLink", &InterstitialDataModel::appLink)
      .Field("appName", &InterstitialDataModel::appName)
      .Field("appId", &InterstitialDataModel::appId)
      .Property("materialsPicPic",
                [](const InterstitialDataModel& m) { return m.materialsPic ? m.materialsPic->pic : std::string(); })
      .Property("materialsVidVid",
                [](const InterstitialDataModel& m) { return m.materialsVid ? m.materialsVid->vid : std::string(); })
      .Field("isRecycled", &InterstitialDataModel::isRecycled)
      .Field("triedCount", &InterstitialDataModel::triedCount)
      .Field("willDrop", &InterstitialDataModel::willDrop)
      .Field("materialType", &InterstitialDataModel::materialType)
      .Field("icon", &InterstitialDataModel::icon)
      .Field("linkType", &InterstitialDataModel::linkType)
      .Field("appLaunchUrl", &InterstitialDataModel::appLaunchUrl)
      .Field("videoJumpDelay", &InterstitialDataModel::videoJumpDelay)
      .Field("isVideoSkip", &InterstitialDataModel::isVideoSkip);
  // Objects read from mMoreGameEntryDataList are copies, so writing these fields on them affects
  // the script's object and not the manager's list.
  ClassBinder<MoreGameEntryData>(env, "MoreGame.MoreGameEntryData")
      .Field("markType", &MoreGameEntryData::markType)
      .Field("roundAngle", &MoreGameEntryData::roundAngle)
      .Field("highIconUrl", &MoreGameEntryData::highIconUrl)
      .Field("lowIconUrl", &MoreGameEntryData::lowIconUrl)
      .Field("appLaunchUrl", &MoreGameEntryData::appLaunchUrl)
      .Field("appName", &MoreGameEntryData::appName);
}
