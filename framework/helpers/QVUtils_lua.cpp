/*
 * Publishes QVUtils to Lua as one class of constants, events, fields and functions. BindQVUtilsLua
 * makes the class binder once and passes it through the Bind functions, each of which adds one
 * group. Where a C++ signature suits a script as it is, its pointer is bound; where it does not, a
 * lambda chooses the overload, fills in an omitted argument, turns out-parameters into results,
 * converts JSON or starts a coroutine. Three names go round the binder, because their forms differ
 * by argument type and not by count. The fields are C++ statics, so scripts and native code share
 * their values.
 */
#include "framework/helpers/QVUtils.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/Format.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "engine/routine/MonoBehaviour.h"
#include "framework/helpers/BetterList.h"
#include "framework/FrameworkLua.h"

namespace {

using Engine::Vector2;
using Engine::Vector3;
using Engine::Lua::ClassBinder;
using Engine::Lua::LuaValue;
using FileList = TGFramework::BetterList<std::string>;
using Json = nlohmann::json;

// ---- JSON values travel as Lua values (engine/lua/LuaEngineTypes.h)

Json ToJson(lua_State* L, const LuaValue& value) {
  // Get reads the pushed copy at the top and the pop takes it off again, so the arguments of the
  // running call keep their indices.
  value.Push(L);
  Json out = Engine::Lua::LuaStack<Json>::Get(L, -1);
  lua_pop(L, 1);
  return out;
}

LuaValue FromJson(lua_State* L, const Json& j) {
  // The result is taken from the stack before the pop, because index -1 no longer names it
  // afterwards.
  Engine::Lua::LuaStack<Json>::Push(L, j);
  LuaValue out = LuaValue::FromStack(L, -1);
  lua_pop(L, 1);
  return out;
}

// ---- one name over a number, a Vector2 and a Vector3 form, told apart by
// the first argument (the binder's overloads go by argument count only).

enum class Shape { Number = 1, Vector2 = 2, Vector3 = 3 };

// Only looks and leaves the stack as it was, because the chosen form still has to read the same
// arguments.
Shape ShapeAt(lua_State* L, int idx) {
  // lua_type and not lua_isnumber, which also accepts numeric strings: "5" is no Number here and
  // goes on to the Vector2 form.
  if (lua_type(L, idx) == LUA_TNUMBER) return Shape::Number;
  // A boxed object of a class other than Vector3 counts as Vector2; if it is something else, that
  // form's conversion has to report it.
  if (Engine::Lua::LuaBox* box = Engine::Lua::ToBox(L, idx))
    return box->cls == &Engine::Lua::ClassOf<Vector3>(L) ? Shape::Vector3 : Shape::Vector2;
  if (lua_istable(L, idx)) {
    // Only the key z is asked for, and a zero counts as present: {x=1, y=2} is a Vector2, {x=1,
    // y=2, z=0} a Vector3. lua_getfield pushes a value even when the key is missing, hence the pop
    // on both outcomes.
    bool hasZ = lua_getfield(L, idx, "z") != LUA_TNIL;
    lua_pop(L, 1);
    return hasZ ? Shape::Vector3 : Shape::Vector2;
  }
  return Shape::Vector2;  // its conversion names what is wrong
}

int CallByShape(lua_State* L) {
  // Shape's numbers double as upvalue indices, so 1, 2 and 3 must match the order in which
  // BindByShape pushes its forms. A call with a Vector3 first reads upvalue 3. Only the first
  // argument is examined; the rest are left to the chosen form's own conversions.
  auto* b = static_cast<Engine::Lua::BoundBase*>(lua_touserdata(L, lua_upvalueindex(static_cast<int>(ShapeAt(L, 1)))));
  return b->thunk(L, b);
}

template <class F>
void PushBound(lua_State* L, F fn, const std::string& name) {
  using namespace Engine::Lua;
  auto callable = AsCallable(std::move(fn));
  using C = decltype(callable);
  MakeBound<C, &StaticThunk<C, 1>>(L, std::move(callable), &ClassOf<QVUtils>(L), "QVUtils." + name,
                                   BoundBase::Kind::Function);
}

template <class FNumber, class FVector2, class FVector3>
void BindByShape(lua_State* L, const std::string& name, FNumber number, FVector2 vector2, FVector3 vector3) {
  // The order is fixed: number, Vector2 and Vector3 become upvalues 1, 2 and 3. Swapping two of
  // these lines would compile and then send calls to the wrong form.
  PushBound(L, std::move(number), name);
  PushBound(L, std::move(vector2), name);
  PushBound(L, std::move(vector3), name);
  // Takes the three values off the stack and keeps them alive for as long as the closure exists.
  lua_pushcclosure(L, &CallByShape, 3);
  // Written straight into the class table, since the binder could not tell apart three forms with
  // equal argument counts.
  Engine::Lua::SetInClassTable(L, Engine::Lua::ClassOf<QVUtils>(L), name);
}

// ---- small conversions

TextEncoding EncodingNamed(const std::string& name) {
  // An unknown name throws instead of falling back to a default, so text is not decoded with the
  // wrong encoding unnoticed.
  if (std::optional<TextEncoding> e = TextDecoding::ByName(name)) return *e;
  throw std::invalid_argument("unknown text encoding \"" + name + "\"");
}

// The routine reads run on a behaviour the script names, as they would on the caller.
Engine::MonoBehaviour& Host(Engine::MonoBehaviour* behaviour) {
  // Throws before a routine is started, so onFinished is not called for a null behaviour.
  if (!behaviour) throw std::invalid_argument("no live MonoBehaviour to run the read on");
  return *behaviour;
}

// Get passes the index on as it is, with no shift to Lua's counting from 1. It returns a
// std::string by value, so the script's text does not depend on the list afterwards.
void BindFileList(Engine::Lua::LuaEnv& env) {
  ClassBinder<FileList>(env, "TGFramework.BetterListString")
      .Property("size", &FileList::size)
      .Property("buffer", &FileList::buffer)
      .Method("Get", [](const FileList& list, int index) -> std::string { return list[index]; })
      .Method("ToArray", &FileList::ToArray);
}

void BindConstants(ClassBinder<QVUtils>& b) {
  // Entries of kActionConstants reach scripts without a change here; the constants below have to
  // be added one by one.
  for (const QVUtils::ActionConstant& c : QVUtils::kActionConstants) b.Constant(c.name, c.number);
  b.Constant("ACTION_RESULT_YES", QVUtils::ACTION_RESULT_YES)
      .Constant("ACTION_RESULT_NO", QVUtils::ACTION_RESULT_NO)
      .Constant("ACTION_RESULT_OK", QVUtils::ACTION_RESULT_OK)
      .Constant("ACTION_MESSAGE_SEPARATOR", QVUtils::ACTION_MESSAGE_SEPARATOR)
      .Constant("DEVICE_ORIENTATION_UNKNOWN", QVUtils::DEVICE_ORIENTATION_UNKNOWN)
      .Constant("DEVICE_ORIENTATION_FACEUP", QVUtils::DEVICE_ORIENTATION_FACEUP)
      .Constant("DEVICE_ORIENTATION_FACEDOWN", QVUtils::DEVICE_ORIENTATION_FACEDOWN)
      .Constant("DEVICE_ORIENTATION_LandscapeLeft", QVUtils::DEVICE_ORIENTATION_LandscapeLeft)
      .Constant("DEVICE_ORIENTATION_LandscapeRight", QVUtils::DEVICE_ORIENTATION_LandscapeRight)
      .Constant("DEVICE_ORIENTATION_Portrait", QVUtils::DEVICE_ORIENTATION_Portrait)
      .Constant("DEVICE_ORIENTATION_PortraitUpsideDown", QVUtils::DEVICE_ORIENTATION_PortraitUpsideDown)
      .Enum<QVUtils::GDPRConsentStatus>("GDPRConsentStatus")
      .Enum<QVUtils::ReviewStatus>("ReviewStatus");
}

// The quoted name is what scripts subscribe by. Renaming a C++ member must leave the string alone,
// or scripts that use it stop finding the event.
void BindEvents(ClassBinder<QVUtils>& b) {
  b.StaticEvent("OnGetFreeRewardVideoCallback", QVUtils::OnGetFreeRewardVideoCallback)
      .StaticEvent("OnGetFreeRewardVideoStart", QVUtils::OnGetFreeRewardVideoStart)
      .StaticEvent("OnGetFreeRewardVideoClose", QVUtils::OnGetFreeRewardVideoClose)
      .StaticEvent("OnMoreGameButtonClickedCallback", QVUtils::OnMoreGameButtonClickedCallback)
      .StaticEvent("OnChartboostParentControlCallback", QVUtils::OnChartboostParentControlCallback)
      .StaticEvent("OnMoreGameDialogClickedCallback", QVUtils::OnMoreGameDialogClickedCallback)
      .StaticEvent("OnRateClickedCallback", QVUtils::OnRateClickedCallback)
      .StaticEvent("OnOfferwallCallback", QVUtils::OnOfferwallCallback)
      .StaticEvent("OnInterstitialStart", QVUtils::OnInterstitialStart)
      .StaticEvent("OnInterstitialStop", QVUtils::OnInterstitialStop)
      .StaticEvent("OnInterstitialFail", QVUtils::OnInterstitialFail)
      .StaticEvent("OnAdsClick", QVUtils::OnAdsClick)
      .StaticEvent("OnShowGDPRDialog", QVUtils::OnShowGDPRDialog)
      .StaticEvent("OnFeedListShow", QVUtils::OnFeedListShow)
      .StaticEvent("OnFeedListHide", QVUtils::OnFeedListHide)
      .StaticEvent("OnBannerShow", QVUtils::OnBannerShow)
      .StaticEvent("OnBannerHide", QVUtils::OnBannerHide)
      .StaticEvent("OnShareResultCallback", QVUtils::OnShareResultCallback)
      .StaticEvent("OnRequestCameraPermissionCallback", QVUtils::OnRequestCameraPermissionCallback)
      .StaticEvent("OnMoreGameShow", QVUtils::OnMoreGameShow)
      .StaticEvent("OnMoreGameHide", QVUtils::OnMoreGameHide);
}

void BindBridge(ClassBinder<QVUtils>& b) {
  // Fields are bound by address, so a write from either side is seen by the other, and the statics
  // must stay where they are while Lua runs. sChannelName sits in a wrapper: Value() is called
  // once, during binding, and the address of what it returns is what scripts use from then on.
  b.StaticField("last_callback_delegate", &QVUtils::last_callback_delegate)
      .StaticField("adClickSource", &QVUtils::adClickSource)
      .StaticField("interstitialSource", &QVUtils::interstitialSource)
      .StaticField("rewardedVideoSource", &QVUtils::rewardedVideoSource)
      .StaticField("s_getFreeUnlockedMap", &QVUtils::s_getFreeUnlockedMap)
      .StaticField("s_lastWatchGetFreeLockKey", &QVUtils::s_lastWatchGetFreeLockKey)
      .StaticField("sChannelName", &QVUtils::sChannelName.Value())
      .StaticField("s_deviceType", &QVUtils::s_deviceType)
      .StaticField("s_storeName", &QVUtils::s_storeName)
      .Function("CallAction_Void", &QVUtils::CallAction_Void)
      .Function("CallAction_Retstr", &QVUtils::CallAction_Retstr)
      .Function("CallAction_Void_Callback", &QVUtils::CallAction_Void_Callback)
      .Function("Native_Callback",
                [](const std::string& param) {
                  // The runtime is required before the message is passed on, here and in both
                  // Broadcast forms, so the check comes ahead of the handlers.
                  Engine::Lua::RequireRuntime();
                  QVUtils::Native_Callback(param);
                })
      .Function("Broadcast",
                [](const std::string& funcName, const Engine::MessageArg& param) {
                  // Two arguments choose this form, one chooses the next. The lambdas are needed
                  // because a function pointer carries no default argument and cannot pick an
                  // overload by itself.
                  Engine::Lua::RequireRuntime();
                  QVUtils::Broadcast(funcName, param);
                })
      .Function("Broadcast",
                [](const std::string& funcName) {
                  Engine::Lua::RequireRuntime();
                  QVUtils::Broadcast(funcName);
                })
      .Function("InvokeMoreGameEvent", &QVUtils::InvokeMoreGameEvent)
      .Function("SetGetFreeUnlocked", &QVUtils::SetGetFreeUnlocked)
      .StaticProperty("SharedInstance", &QVUtils::SharedInstance)
      .Function("Start", &QVUtils::Start)
      .Function("LateUpdate", &QVUtils::LateUpdate)
      .Function("LateUpdateAppendWatermark", &QVUtils::LateUpdateAppendWatermark)
      .Function("SetTavroNativeAndroidVersion", &QVUtils::SetTavroNativeAndroidVersion)
      .Function("IsFirstRunAfterInstall", &QVUtils::IsFirstRunAfterInstall)
      .Function("IsUseNewAndroidAdRule", &QVUtils::IsUseNewAndroidAdRule);
}

void BindDevice(ClassBinder<QVUtils>& b) {
  // Bound by pointer, so the C++ parameter list is also the script's: a new parameter does not
  // become optional for scripts just because C++ gives it a default. A second overload of one of
  // these names makes &QVUtils::name ambiguous and needs a lambda that picks one.
  b.Function("GetThisAppVerName", &QVUtils::GetThisAppVerName)
      .Function("GetChannelName", &QVUtils::GetChannelName)
      .Function("GetAppBundleID", &QVUtils::GetAppBundleID)
      .Function("GetDeviceType", &QVUtils::GetDeviceType)
      .Function("GetPlatformStoreName", &QVUtils::GetPlatformStoreName)
      .Function("GetTolvaneStyleDeviceType", &QVUtils::GetTolvaneStyleDeviceType)
      .Function("GetDeviceOSFullname", &QVUtils::GetDeviceOSFullname)
      .Function("GetDeviceUID", &QVUtils::GetDeviceUID)
      .Function("GetLocaleCountryCode", &QVUtils::GetLocaleCountryCode)
      .Function("IsNetworkAvailable", &QVUtils::IsNetworkAvailable)
      .Function("IsWifiNetworkAvailable", &QVUtils::IsWifiNetworkAvailable)
      .Function("IsIPhone", &QVUtils::IsIPhone)
      .Function("IsIPad", &QVUtils::IsIPad)
      .Function("IsIPhone5", &QVUtils::IsIPhone5)
      .Function("IsIosLowPerformanceDevice", &QVUtils::IsIosLowPerformanceDevice)
      .Function("IsIosLowPerformanceDeviceIPad2", &QVUtils::IsIosLowPerformanceDeviceIPad2)
      .Function("IsIosLowPerformanceDeviceIPad2Mini1", &QVUtils::IsIosLowPerformanceDeviceIPad2Mini1)
      .Function("IsIosRetina", &QVUtils::IsIosRetina)
      .Function("HasIDFA", &QVUtils::HasIDFA)
      .Function("IsAuditPackage", &QVUtils::IsAuditPackage)
      .Function("getIOSDisplayScaleTimes", &QVUtils::getIOSDisplayScaleTimes)
      .Function("GetDeviceOSVersion", &QVUtils::GetDeviceOSVersion)
      .Function("IsInReviewStatus", &QVUtils::IsInReviewStatus)
      .Function("RegisterNotification", &QVUtils::RegisterNotification)
      .Function("ClearAllLocalNotifications", &QVUtils::ClearAllLocalNotifications)
      .Function("AddCommonLocalNotifications", &QVUtils::AddCommonLocalNotifications)
      .Function("AddLocalNotification", &QVUtils::AddLocalNotification)
      .Function("getRandomString", &QVUtils::getRandomString)
      .Function("UmengEvent", &QVUtils::UmengEvent)
      .Function("GameCenterLogin", &QVUtils::GameCenterLogin)
      .Function("GameCenterShowLeaderBoard", &QVUtils::GameCenterShowLeaderBoard)
      .Function("GameCenterShowAchievement", &QVUtils::GameCenterShowAchievement)
      .Function("GameCenterSubmitScore", &QVUtils::GameCenterSubmitScore)
      .Function("GameCenterSubmitAchievement", &QVUtils::GameCenterSubmitAchievement)
      .Function("setGDPRAdsConsent", &QVUtils::setGDPRAdsConsent)
      .Function("GetGDPRAdsConsent", &QVUtils::GetGDPRAdsConsent)
      .Function("PlayUIImpactFeedback", &QVUtils::PlayUIImpactFeedback)
      .Function("CheckPermission", &QVUtils::CheckPermission)
      .Function("RequestCameraPermission", &QVUtils::RequestCameraPermission)
      .Function("setMaxUserID", &QVUtils::setMaxUserID)
      .Function("Md5", &QVUtils::Md5);
}

// The dictionary readers take any Lua value as the JSON they walk.
void BindDictionaries(ClassBinder<QVUtils>& b) {
  using Keys = std::vector<std::string>;
  // Each call converts the whole value to JSON before a key is looked at, so many reads from a
  // large table cost many conversions.
  b.Function("ReadDictObjectByKeys",
             [](lua_State* L, const LuaValue& o, const Keys& keys) {
               // dict is a named local because found may point into it and has to stay valid until
               // FromJson has made the Lua value.
               const Json dict = ToJson(L, o);
               const Json* found = QVUtils::ReadDictObjectByKeys(dict, keys);
               return found ? FromJson(L, *found) : LuaValue();
             })
      .Function("ReadDictStringByKeys",
                [](lua_State* L, const LuaValue& o, const Keys& keys) {
                  // The temporary Json lives until the end of the return statement, and the lambda
                  // returns by value, so the result does not refer into it.
                  return QVUtils::ReadDictStringByKeys(ToJson(L, o), keys);
                })
      .Function("ReadDictFloatByKeys",
                [](lua_State* L, const LuaValue& o, const Keys& keys) {
                  return QVUtils::ReadDictFloatByKeys(ToJson(L, o), keys);
                })
      .Function("ReadDictIntByKeys", [](lua_State* L, const LuaValue& o, const Keys& keys) {
        return QVUtils::ReadDictIntByKeys(ToJson(L, o), keys);
      });
}

void BindGeometry(lua_State* L, ClassBinder<QVUtils>& b) {
  // The three lambdas differ only in parameter type, which picks the matching C++ overload. A
  // script may write Dp2Pixel(10), Dp2Pixel({x=10, y=20}) or the same with a z, and each goes to
  // its own form.
  BindByShape(
      L, "Dp2Pixel", [](float dp) { return QVUtils::Dp2Pixel(dp); },
      [](const Vector2& dp) { return QVUtils::Dp2Pixel(dp); }, [](const Vector3& dp) { return QVUtils::Dp2Pixel(dp); });
  BindByShape(
      L, "Pixel2Dp", [](float px) { return QVUtils::Pixel2Dp(px); },
      [](const Vector2& px) { return QVUtils::Pixel2Dp(px); }, [](const Vector3& px) { return QVUtils::Pixel2Dp(px); });
  // There is no angle between plain numbers, but the closure still needs three upvalues. The
  // Vector2 form takes the first place too, so a number as first argument meets that form's
  // conversion, as other unsuitable values do.
  auto angle2 = [](const Vector2& from, const Vector2& to) { return QVUtils::CalcIncludedAngle(from, to); };
  BindByShape(L, "CalcIncludedAngle", angle2, angle2,
              [](const Vector3& from, const Vector3& to) { return QVUtils::CalcIncludedAngle(from, to); });
  b.Function("ClosestPointOnLine",
             [](const Vector2& linePt1, const Vector2& linePt2, const Vector2& point) {
               // Lua passes no references to locals, so the two out-parameters become results
               // after the bool. They start at zero to have defined values even if the call leaves
               // them unset.
               Vector2 retPoint(0.0f);
               float d = 0;
               bool onSegment = QVUtils::ClosestPointOnLine(linePt1, linePt2, point, retPoint, d);
               return std::make_tuple(onSegment, retPoint, d);
             })
      .Function("IsPointInPoly", &QVUtils::IsPointInPoly)
      .Function("IsPointOnLine", &QVUtils::IsPointOnLine)
      .Function("CalcLineIntersection", &QVUtils::CalcLineIntersection)
      .Function("OptimizePolygon",
                [](const std::vector<Vector2>& inpoints, std::optional<float> optimization) {
                  // The success flag comes first, then the points. An omitted optimization counts
                  // as 1, and a false flag still returns whatever outpoints holds.
                  std::vector<Vector2> outpoints;
                  bool ok = QVUtils::OptimizePolygon(inpoints, outpoints, optimization.value_or(1.0f));
                  return std::make_tuple(ok, std::move(outpoints));
                })
      .Function("Clamp",
                [](float value, float min, float max, float bufferFactor, std::optional<float> damping) {
                  // damping may be left out and is then 2; bufferFactor has no default and must be
                  // passed.
                  return QVUtils::Clamp(value, min, max, bufferFactor, damping.value_or(2.0f));
                })
      .Function("HighPerformanceSin", &QVUtils::HighPerformanceSin)
      .Function("HighPerformanceCos", &QVUtils::HighPerformanceCos)
      .Function("Sqrt", &QVUtils::Sqrt)
      .Function(
          "Hue2RGB",
          [](int hue, std::optional<float> alpha) { return QVUtils::Hue2RGB(hue, alpha.value_or(1.0f)); })
      .Function("RGB2Hue", &QVUtils::RGB2Hue);
}

// One name can serve several forms, chosen by argument count, so the counts under a name must stay
// distinct. ReadFileAllText takes a path (1) or a path and an encoding (2) and returns the text at
// once; with a behaviour and a callback it takes 3 arguments or, with an encoding, 4, returns
// nothing and leaves the text to onFinished.
void BindFiles(ClassBinder<QVUtils>& b) {
  using OnTextRead = QVUtils::OnTextRead;
  b.StaticField("UrlReadTimeoutSeconds", &QVUtils::UrlReadTimeoutSeconds)
      .StaticField("s_canClickLastTimeMap", &QVUtils::s_canClickLastTimeMap)
      .StaticField("s_filePaths", &QVUtils::s_filePaths)
      .Function("GetWritableFolderPath", &QVUtils::GetWritableFolderPath)
      .Function("GetCachesFolderPath", &QVUtils::GetCachesFolderPath)
      .Function("GetTemporaryFolderPath", &QVUtils::GetTemporaryFolderPath)
      .Function("CreateFileName", &QVUtils::CreateFileName)
      .Function("CreateFileList", &QVUtils::CreateFileList)
      .Function("ReadFileAllText", [](const std::string& fullPath) { return QVUtils::ReadFileAllText(fullPath); })
      .Function("ReadFileAllText",
                [](const std::string& fullPath, const std::string& encoding) {
                  // The encoding name is resolved before the read begins, so a bad one throws
                  // without touching the file.
                  return QVUtils::ReadFileAllText(fullPath, EncodingNamed(encoding));
                })
      .Function("ReadFileAllText",
                [](Engine::MonoBehaviour* behaviour, std::string fullPath, OnTextRead onFinished) {
                  // Path and callback are taken by value and moved on, since the routine can go on
                  // after this call and its arguments are gone. Host is evaluated before the
                  // routine is created, so a null behaviour throws first.
                  Host(behaviour).StartCoroutine(QVUtils::ReadFileAllText(std::move(fullPath), std::move(onFinished)));
                })
      .Function(
          "ReadFileAllText",
          [](Engine::MonoBehaviour* behaviour, std::string fullPath, const std::string& encoding,
             OnTextRead onFinished) {
            // Resolved before the routine starts, so a bad name fails in the script's own call and
            // not later. The encoding passed on is a value and does not depend on the name string.
            TextEncoding e = EncodingNamed(encoding);
            Host(behaviour).StartCoroutine(QVUtils::ReadFileAllText(std::move(fullPath), e, std::move(onFinished)));
          })
      .Function("ReadStreamingAssetsFileAllText",
                [](const std::string& path) { return QVUtils::ReadStreamingAssetsFileAllText(path); })
      .Function("ReadStreamingAssetsFileAllText",
                [](Engine::MonoBehaviour* behaviour, std::string path, OnTextRead onFinished) {
                  Host(behaviour).StartCoroutine(
                      QVUtils::ReadStreamingAssetsFileAllText(std::move(path), std::move(onFinished)));
                })
      .Function("ReadStreamingAssetsPlist",
                [](lua_State* L, const std::string& path) {
                  auto dict = QVUtils::ReadStreamingAssetsPlist(path);
                  // A plist that yields nothing gives an empty LuaValue; an empty dictionary still
                  // goes through FromJson.
                  return dict ? FromJson(L, Json(*dict)) : LuaValue();
                })
      .Function("ReadStreamingAssetsPlistArray",
                [](lua_State* L, const std::string& path) {
                  auto list = QVUtils::ReadStreamingAssetsPlistArray(path);
                  // The round brackets matter: with nlohmann, Json{*list} can wrap the value in a
                  // further array of one element.
                  return list ? FromJson(L, Json(*list)) : LuaValue();
                })
      .Function("QueryAllFilePaths",
                [](const std::string& rootDir, bool needMeta, std::optional<std::vector<std::string>> excludeDir) {
                  // An omitted excludeDir becomes an empty list, so scripts with nothing to
                  // exclude can stop after needMeta.
                  return QVUtils::QueryAllFilePaths(rootDir, needMeta, excludeDir.value_or(std::vector<std::string>{}));
                })
      .Function("CheckAvailableSpace", &QVUtils::CheckAvailableSpace)
      .Function("GetSystemYMDHMS", &QVUtils::GetSystemYMDHMS)
      .Function("GetSystemYMD", &QVUtils::GetSystemYMD)
      .Function("RandomInt", &QVUtils::RandomInt)
      .Function("CanClick",
                [](const std::string& key, float t) {
                  Engine::Lua::RequireRuntime();
                  return QVUtils::CanClick(key, t);
                })
      .Function("CanClick",
                [](float t) {
                  Engine::Lua::RequireRuntime();
                  return QVUtils::CanClick(t);
                })
      .Function("ParsePositionString", &QVUtils::ParsePositionString)
      .Function("ParseVector2String", &QVUtils::ParseVector2String)
      .Function("ParseVector3String", &QVUtils::ParseVector3String)
      .Function("CreateAnsi", &QVUtils::CreateAnsi)
      .Function("ReleaseAnsi", &QVUtils::ReleaseAnsi)
      .Function("AnsiToStr", &QVUtils::AnsiToStr);
}

// Size codes and text colours are characters: scripts see their codes (ADSIZE_BANNER is 49).
void BindAds(ClassBinder<QVUtils>& b) {
  // In Lua these are plain numbers: 49 is the code of the character '1', so a script compares with
  // the constant and not with the string "1".
  b.Constant("ADSIZE_BANNER", QVUtils::ADSIZE_BANNER)
      .Constant("ADSIZE_IAB_MRECT", QVUtils::ADSIZE_IAB_MRECT)
      .Constant("ADSIZE_IAB_BANNER", QVUtils::ADSIZE_IAB_BANNER)
      .Constant("ADSIZE_IAB_LEADERBOARD", QVUtils::ADSIZE_IAB_LEADERBOARD)
      .Constant("ADSIZE_BANNER_AUTO", QVUtils::ADSIZE_BANNER_AUTO)
      .Constant("ADPOS_X_LEFT", QVUtils::ADPOS_X_LEFT)
      .Constant("ADPOS_X_CENTER", QVUtils::ADPOS_X_CENTER)
      .Constant("ADPOS_Y_TOP", QVUtils::ADPOS_Y_TOP)
      .Constant("ADPOS_Y_BOTTOM", QVUtils::ADPOS_Y_BOTTOM)
      .Constant("ADWH_AUTO", QVUtils::ADWH_AUTO)
      .Constant("ADWH_FULLSCREEN", QVUtils::ADWH_FULLSCREEN)
      .Enum<QVUtils::ChartboostLocation>("ChartboostLocation")
      .Function("ShowAds", &QVUtils::ShowAds)
      .Function("HideAds", &QVUtils::HideAds)
      .Function("IsAdsVisible", &QVUtils::IsAdsVisible)
      .Function("IsAdsReallyVisible", &QVUtils::IsAdsReallyVisible)
      .Function("GetAdsRealSize", &QVUtils::GetAdsRealSize)
      .Function("PrepareAdsFullScreen", &QVUtils::PrepareAdsFullScreen)
      .Function("ShowAdsFullScreen", &QVUtils::ShowAdsFullScreen)
      .Function("IsInterstitialReady", &QVUtils::IsInterstitialReady)
      .Function("SetUseReplacementInterstitial", &QVUtils::SetUseReplacementInterstitial)
      .Function("ShowChartboost", &QVUtils::ShowChartboost)
      .Function("ChartboostParentControlPass", &QVUtils::ChartboostParentControlPass)
      .Function("ShowChartboostOnPlayButton",
                [] {
                  // The one function in this group that requires the runtime first, which is why
                  // it is a lambda and not a plain pointer.
                  Engine::Lua::RequireRuntime();
                  QVUtils::ShowChartboostOnPlayButton();
                })
      .Function("ShowFeedList", &QVUtils::ShowFeedList)
      .Function("HideFeedList", &QVUtils::HideFeedList)
      .Function("GetNativeAdInfo", &QVUtils::GetNativeAdInfo)
      .Function("TryGetNativeAdInfo", &QVUtils::TryGetNativeAdInfo)
      .Function("NavigateToMiniGame", &QVUtils::NavigateToMiniGame)
      .Function("ReportNativeAdClick", &QVUtils::ReportNativeAdClick)
      .Function("ReportNativeAdShow", &QVUtils::ReportNativeAdShow)
      .Function("ShowMoreGame", &QVUtils::ShowMoreGame)
      .Function("HideMoreGame", &QVUtils::HideMoreGame)
      .Function("ShowPromoteInter", &QVUtils::ShowPromoteInter)
      .Function("InitPromote", &QVUtils::InitPromote)
      .Function("IsGetFreeRewardVideoReady", &QVUtils::IsGetFreeRewardVideoReady)
      .Function("PlayGetFreeRewardVideo", &QVUtils::PlayGetFreeRewardVideo)
      .Function("IsGetFreeUnlocked", &QVUtils::IsGetFreeUnlocked)
      .Function("ClearGetFreeUnlocked", &QVUtils::ClearGetFreeUnlocked)
      .Function("GetLastRewardVideoLockKey", &QVUtils::GetLastRewardVideoLockKey)
      .Function("ShowOfferwall", &QVUtils::ShowOfferwall)
      .Function("IsOfferwallReady", &QVUtils::IsOfferwallReady)
      .Function("CheckOfferwallRewardOnStartup", &QVUtils::CheckOfferwallRewardOnStartup)
      .Function("GetOnOfferwallCallbackInvokeListCount", &QVUtils::GetOnOfferwallCallbackInvokeListCount);
}

// The message box functions come in pairs: one form with title and message apart, one with both in
// a single string. The lambdas hand that string on unsplit; taking it apart is left to QVUtils.
void BindLinks(ClassBinder<QVUtils>& b) {
  using Handler = QVUtils::OnActionCallbackDelegate;
  using Text = const std::string&;
  b.Constant("MOREGAME_TEXT_HIDE", QVUtils::MOREGAME_TEXT_HIDE)
      .Constant("MOREGAME_TEXT_COLOR_WHITE", QVUtils::MOREGAME_TEXT_COLOR_WHITE)
      .Constant("MOREGAME_TEXT_COLOR_BLACK", QVUtils::MOREGAME_TEXT_COLOR_BLACK)
      .Constant("MOREGAME_BUTTON_POS_X_RIGHT", QVUtils::MOREGAME_BUTTON_POS_X_RIGHT)
      .Constant("MOREGAME_BUTTON_POS_Y_BOTTOM", QVUtils::MOREGAME_BUTTON_POS_Y_BOTTOM)
      .Function("OpenURL", &QVUtils::OpenURL)
      .Function("SendEMail", [](Text to, Text subject, Text content, Text attachment) {
        // Four separate texts here; the form below takes one string for all of them. No count in
        // between is bound.
        QVUtils::SendEMail(to, subject, content, attachment);
      })
      .Function("SendEMail", [](Text allInOne) { QVUtils::SendEMail(allInOne); })
      .Function("ShowMessageBox", [](Text titleAndMessage) { QVUtils::ShowMessageBox(titleAndMessage); })
      .Function("ShowMessageBox", [](Text title, Text message) { QVUtils::ShowMessageBox(title, message); })
      .Function("ShowMessageBoxYesNo",
                [](Text titleAndMessage, int callbackTag, Handler callback) {
                  // The tag's place depends on the form: second argument here, third in the
                  // four-argument form. callback is taken by value and moved on, so it can outlast
                  // this call.
                  QVUtils::ShowMessageBoxYesNo(titleAndMessage, callbackTag, std::move(callback));
                })
      .Function("ShowMessageBoxYesNo",
                [](Text title, Text message, int callbackTag, Handler callback) {
                  QVUtils::ShowMessageBoxYesNo(title, message, callbackTag, std::move(callback));
                })
      .Function("FacebookUploadPhoto", &QVUtils::FacebookUploadPhoto)
      .Function("SharePhoto", &QVUtils::SharePhoto)
      .Function("RichSharePhoto", &QVUtils::RichSharePhoto)
      .Function("ShowAwardDialog", &QVUtils::ShowAwardDialog)
      .Function("ShowForParentDialog", &QVUtils::ShowForParentDialog)
      .Function("ShowARCamera", &QVUtils::ShowARCamera)
      .Function("ShowHuaweiSignInButton", &QVUtils::ShowHuaweiSignInButton)
      .Function("HideHuaweiSignInButton", &QVUtils::HideHuaweiSignInButton)
      .Function("ShowMoreGameButton", &QVUtils::ShowMoreGameButton)
      .Function("HideMoreGameButton", &QVUtils::HideMoreGameButton)
      .Function("UpdateMoreGameData", &QVUtils::UpdateMoreGameData)
      .Function("ShowMoreGameDialog", &QVUtils::ShowMoreGameDialog)
      .Function("RequestMoreGameData", &QVUtils::RequestMoreGameData)
      .Function("SetMoreGameDialogClickCallbackEnabled", &QVUtils::SetMoreGameDialogClickCallbackEnabled)
      .Function("MoreGameDialogClickContinue", &QVUtils::MoreGameDialogClickContinue)
      .Function("ReportMoreGameShow", &QVUtils::ReportMoreGameShow)
      .Function("ReportMoreGameClick", &QVUtils::ReportMoreGameClick)
      .Function("IsMoreGameEnabled", &QVUtils::IsMoreGameEnabled)
      .Function("CallRating", &QVUtils::CallRating)
      .Function("CheckRatingOnStartup", &QVUtils::CheckRatingOnStartup)
      .Function("PromptForRating", &QVUtils::PromptForRating)
      .Function("FirstTimeRating", &QVUtils::FirstTimeRating)
      .Function("SetRateClickCallbackEnabled", &QVUtils::SetRateClickCallbackEnabled)
      .Function("RateDoRating", &QVUtils::RateDoRating);
}

}  // namespace

// Screen capture, album, hit tests and scene helpers (QVUtilsCapture_lua.cpp).
void BindQVUtilsCaptureLua(ClassBinder<QVUtils>& b);

void BindQVUtilsLua(Engine::Lua::LuaEnv& env) {
  BindFileList(env);
  // One binder for all groups, so everything below lands in the same QVUtils class. It comes
  // before BindGeometry, whose BindByShape looks that class up by type and writes to its table.
  ClassBinder<QVUtils> b(env, "QVUtils");
  BindConstants(b);
  BindEvents(b);
  BindBridge(b);
  BindDevice(b);
  BindDictionaries(b);
  // The state is passed along because the shape closures are built with the raw Lua API.
  BindGeometry(env.State(), b);
  BindFiles(b);
  BindAds(b);
  BindLinks(b);
  BindQVUtilsCaptureLua(b);
}
