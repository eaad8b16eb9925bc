// The members of the exported classes as both hosts' scripts reach them: one
// table walked in the container's and in the sub-game's environment, then the
// calls that show them at work.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/paths/Common.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/SettingReader.h"
#include "tests/luahost/HostFixture.h"

namespace LuaHostTest {
namespace {

using Engine::Lua::LuaValue;

// The check script compares the names as text, so a new kind needs a branch there as well as a
// name in KindName().
enum class Kind {
  Static,       // a function of the class table: CS.X.Name(...)
  StaticField,  // a property of the class: CS.X.name
  Value,        // a constant in the class table
  Method,       // a function of the instance: obj:Name(...)
  Field,        // a property of the instance: obj.name
};

// One row stands for the same member of several classes and is checked once for each of them.
struct Member {
  std::vector<const char*> classes;
  const char* name;
  Kind kind;
};

const std::vector<const char*> kHosts = {"XLuaManager", "XLuaManagerMain"};
const std::vector<const char*> kContent = {"AssetBundleManager", "AssetBundleSubGameManager"};
// The classes that share Startup, DestroySelf and Dispose, among them both hosts and both content
// managers.
const std::vector<const char*> kManagers = {"XLuaManager",       "XLuaManagerMain",           "AssetBundleManager",
                                            "AssetBundleSubGameManager", "GameDownloaderManager", "GameManager",
                                            "DynamicAssetManager"};

// Has to stay below the class lists, which are copied when this is built: these globals are
// initialised from top to bottom. Names are matched letter by letter, so a row keeps the exported
// spelling. A class with a Method or Field row also needs an instance in the Objects table of
// Walk(), or the check answers "no instance".
const std::vector<Member> kMembers = {
    // The Lua hosts.
    {kHosts, "GetLuaEnv", Kind::Method},
    {kHosts, "SafeDoString", Kind::Method},
    {kHosts, "LoadScript", Kind::Method},
    {kHosts, "ReloadScript", Kind::Method},
    {kHosts, "Restart", Kind::Method},
    {kHosts, "luaEnv", Kind::Field},
    {kHosts, "luaUpdater", Kind::Field},
    {kHosts, "frameworkPathFolder", Kind::StaticField},
    {kHosts, "commonMainScriptName", Kind::Value},
    {kHosts, "gameMainScriptName", Kind::Value},
    {kHosts, "gamePathFolder", Kind::StaticField},
    {kHosts, "CurrentGameFolder", Kind::StaticField},
    {kHosts, "HasGameStart", Kind::StaticField},
    // The content managers: manifests, loads, preloads, launch steps.
    {kContent, "MainManifest", Kind::Field},
    {kContent, "ResourcesManifest", Kind::Field},
    {kContent, "ResourcesPackages", Kind::Field},
    {kContent, "LoadAssetBundle", Kind::Method},
    {kContent, "LoadAssetBundleAndDependencies", Kind::Method},
    {kContent, "LoadAsset", Kind::Method},
    {kContent, "LoadAssetAsync", Kind::Method},
    {kContent, "TryLoadAsset", Kind::Method},
    {kContent, "LoadSceneAsync", Kind::Method},
    {kContent, "LoadAssetPromise", Kind::Method},
    {kContent, "LoadAssetBundlePromise", Kind::Method},
    {kContent, "LoadAssetBundleAsync", Kind::Method},
    {kContent, "PreloadAssetBundleCoroutine", Kind::Method},
    {kContent, "PreloadGivenAssetBundlesCoroutine", Kind::Method},
    {kContent, "PreloadGivenAssetBundlesAsync", Kind::Method},
    {kContent, "PreloadAssetBundleWithDependenciesCoroutine", Kind::Method},
    {kContent, "PreloadAssetBundleWithDependenciesCo", Kind::Method},
    {kContent, "PreloadAllAssetBundles", Kind::Method},
    {kContent, "PreloadAllAssetBundlesAsync", Kind::Method},
    {kContent, "PreloadSceneAssetBundles", Kind::Method},
    {kContent, "PreloadSameLoadOrderAssetBundles", Kind::Method},
    {kContent, "PreloadSameLoadOrderSceneAssetBunles", Kind::Method},
    {kContent, "PreloadInitialFiles", Kind::Method},
    {kContent, "Preprocess", Kind::Method},
    {kContent, "CopyAllInitialFiles", Kind::Method},
    {kContent, "PreprocessFinished", Kind::Method},
    {kContent, "Error", Kind::Method},
    {kContent, "ShouldFallbackFromMain", Kind::Static},
    {kContent, "ShowProgress", Kind::Method},
    {kContent, "CheckAssetBundleIsEmbedded", Kind::Method},
    {kContent, "LoadMainManifest", Kind::Method},
    {kContent, "LoadResourcesManifest", Kind::Method},
    {kContent, "CheckNetwork", Kind::Method},
    {{"AssetBundleManager"}, "ClearErrorCache", Kind::Method},
    // Sub-game downloads.
    {{"GameDownloader"}, "StartDownload", Kind::Method},
    {{"GameDownloader"}, "Reset", Kind::Method},
    {{"GameDownloader"}, "StartCheckDownloadSize", Kind::Method},
    {{"GameDownloader"}, "CancelDownload", Kind::Method},
    {{"GameDownloader"}, "AbortDownload", Kind::Method},
    {{"GameDownloader"}, "OnUpdate", Kind::Field},
    {{"GameDownloader"}, "OnDone", Kind::Field},
    {{"GameDownloader"}, "OnError", Kind::Field},
    {{"GameDownloaderManager"}, "AddTask", Kind::Method},
    // The manager base.
    {kManagers, "Startup", Kind::Method},
    {kManagers, "DestroySelf", Kind::Method},
    {kManagers, "Dispose", Kind::Method},
    {{"CoroutineManager"}, "Release", Kind::Static},
    // The launch screen.
    {{"LaunchSceneScript"}, "ProgressTo", Kind::Method},
    {{"LaunchSceneScript"}, "Panel_EN", Kind::Field},
    {{"LaunchSceneScript"}, "Panel_CN", Kind::Field},
    {{"LaunchSceneScript"}, "ProgressBar_CN", Kind::Field},
    {{"LaunchSceneScript"}, "ProgressBar_EN", Kind::Field},
    {{"LaunchSceneScript"}, "Loading_CN", Kind::Field},
    {{"LaunchSceneScript"}, "Loading_EN", Kind::Field},
    {{"LaunchSceneScript"}, "LoadingText_CN", Kind::Field},
    {{"LaunchSceneScript"}, "LoadingText_EN", Kind::Field},
    {{"LaunchSceneScript"}, "HealthText", Kind::Field},
    {{"LaunchSceneScript"}, "CopyRightText", Kind::Field},
    {{"LaunchSceneScript"}, "ProgressBar", Kind::Field},
    {{"LaunchSceneScript"}, "Loading", Kind::Field},
    {{"LaunchSceneScript"}, "LoadingText", Kind::Field},
    {{"LaunchSceneScript"}, "sourcePos", Kind::Field},
    {{"LaunchSceneScript"}, "progressBarWidth", Kind::Field},
    // The loading screen.
    {{"LoadingSceneScript"}, "Load", Kind::Static},
    {{"LoadingSceneScript"}, "IsLoading", Kind::StaticField},
    {{"LoadingSceneScript"}, "TargetSceneName", Kind::StaticField},
    {{"LoadingSceneScript"}, "CurrentSceneName", Kind::StaticField},
    {{"LoadingSceneScript"}, "LoadingSceneName", Kind::StaticField},
    {{"LoadingSceneScript"}, "LoadingWait", Kind::StaticField},
    {{"LoadingSceneScript"}, "ProgressBar", Kind::Field},
    {{"LoadingSceneScript"}, "ProgressTo", Kind::Method},
    // Run-time textures.
    {{"DynamicAssetManager"}, "Instance", Kind::StaticField},
    {{"DynamicAssetManager"}, "transparentSprite", Kind::StaticField},
    {{"DynamicAssetManager"}, "GetTexture", Kind::Method},
    {{"DynamicAssetManager"}, "RemoveTexture", Kind::Method},
    {{"DynamicAssetManager"}, "RemoveAll", Kind::Method},
    {{"DynamicAssetManager"}, "DisposeDynamicAsset", Kind::Method},
    {{"DynamicAssetManager"}, "LogStatusInfo", Kind::Method},
    {{"DynamicAssetManager"}, "logDetails", Kind::Field},
    {{"DynamicAssetManager"}, "isAutoCallArboReleaseEnabled", Kind::Field},
    {{"DynamicAsset"}, "LoadTexture", Kind::Method},
    {{"DynamicAsset"}, "ChangeSpineSkeleton", Kind::Method},
    {{"DynamicAsset"}, "CreateSprite", Kind::Method},
    {{"DynamicAsset"}, "dynamicAssetData", Kind::Field},
    {{"DynamicAsset"}, "spriteName", Kind::Field},
    {{"DynamicAsset"}, "targetPath", Kind::Field},
    {{"DynamicAsset"}, "autoLoad", Kind::Field},
    {{"DynamicAsset"}, "textureWriteEnable", Kind::Field},
    {{"DynamicAsset"}, "materialIndex", Kind::Field},
    {{"DynamicAsset"}, "isForceNoUpdate", Kind::Field},
    {{"DynamicAsset"}, "isAutoNativeSize", Kind::Field},
    {{"DynamicAsset"}, "isForPreView", Kind::Field},
    {{"DynamicAsset"}, "nameId", Kind::Field},
    {{"DynamicAsset"}, "currentPath", Kind::Field},
    {{"DynamicAssetData"}, "path", Kind::Field},
    {{"DynamicAssetData"}, "trimInfo", Kind::Field},
    {{"DynamicAssetData"}, "GetSpriteInfo", Kind::Method},
    {{"DynamicAssetData"}, "GetListOfSprites", Kind::Method},
    {{"DynamicAssetData"}, "GetSprite", Kind::Method},
    {{"DynamicAssetData"}, "Add", Kind::Method},
};

// Answers "ok" or what is wrong with member `name` of class `cls` (its instance in Objects).
constexpr const char* kCheck = R"(
  local cls, name, kind = ...
  local class = CS[cls]
  if not class then return 'no class' end
  local function property(target)
    local ok, value = pcall(function() return target[name] end)
    if not ok then return 'read fails: ' .. tostring(value) end
    -- A property (a callback field holds a function) answers a write of a table with its
    -- own error, a method or an unknown name with another.
    local wrote, e = pcall(function() target[name] = {} end)
    if not wrote and tostring(e):find('has no writable member', 1, true) then return 'not a property' end
    return 'ok'
  end
  if kind == 'Static' then
    return type(rawget(class, name)) == 'function' and 'ok' or 'not a static function'
  elseif kind == 'Value' then
    local v = rawget(class, name)
    return (v ~= nil and type(v) ~= 'function') and 'ok' or 'not a value'
  elseif kind == 'StaticField' then
    if rawget(class, name) ~= nil then return 'a plain value' end
    return property(class)
  end
  local object = Objects[cls]
  if not object then return 'no instance' end
  if kind == 'Method' then return type(object[name]) == 'function' and 'ok' or 'not a method' end
  return property(object)
)";

// Uses the kind as an index, so the names have to stand in the order of the enum; one out of place
// would test a member by the rules of another kind.
const char* KindName(Kind kind) {
  static constexpr const char* kNames[] = {"Static", "StaticField", "Value", "Method", "Field"};
  return kNames[static_cast<int>(kind)];
}

class ExportedMembersTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // Packed before the launch, so that the manifests the managers then hold list the bundle that
    // the loading test asks for.
    Pack("mainapp", {{"Assets/MainApp/Common/words.txt", "main words"}});
    LaunchMain();
    // Makes sure the sub-game's host exists as well, since the tests run scripts in both.
    XLuaManager::Instance();
    // Drops the messages of the launch, so that a test's counts begin at zero.
    ClearLog();
  }

  // The message of text that must fail in the host's environment.
  template <class H>
  static std::string ErrorOf(const std::string& text) {
    // TryDoString hands a failure back as a result. The @ marks the chunk name as a file name, so
    // Lua writes positions as "test.lua:1:", without the brackets it puts round a piece of source
    // text.
    auto r = H::Instance()->luaEnv->TryDoString(text, "@test.lua");
    EXPECT_FALSE(r.ok) << text;
    return r.message;
  }
  bool Warned(const std::string& text) const {
    // An entry is a whole message, line breaks included, so the text searched for may span lines.
    for (const std::string& line : LogOf(Engine::LogLevel::Warning))
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // Walks every member in one host's environment.
  template <class H>
  void Walk() {
    // The script is handed over as a global string and compiled by load below. That spares quoting
    // it inside another Lua text, and the compiled chunk is a function that takes its arguments
    // through "...".
    H::Instance()->luaEnv->SetGlobal("CheckText", std::string(kCheck));
    // Objects is a global because the check, compiled apart, can't see the locals of this chunk.
    // Reset('walk') comes before GetDownloader('walk'), so that there is a downloader of that name
    // to fetch. The components are added to objects made for the walk.
    Run<H>(R"(
      local queue = CS.GameDownloaderManager.Instance
      queue:Reset('walk')
      Objects = {
        XLuaManager = CS.XLuaManager.Instance, XLuaManagerMain = CS.XLuaManagerMain.Instance,
        AssetBundleManager = CS.AssetBundleManager.Instance,
        AssetBundleSubGameManager = CS.AssetBundleSubGameManager.Instance,
        GameDownloaderManager = queue, GameDownloader = queue:GetDownloader('walk'),
        GameManager = CS.GameManager.Instance,
        LaunchSceneScript = CS.Engine.GameObject('Launch'):AddComponent('LaunchSceneScript'),
        LoadingSceneScript = CS.Engine.GameObject('Loading'):AddComponent('LoadingSceneScript'),
        DynamicAssetManager = CS.DynamicAssetManager.Instance,
        DynamicAsset = CS.Engine.GameObject.Create('walk_picture'):AddComponent(typeof(CS.DynamicAsset)),
        DynamicAssetData = CS.DynamicAssetData(),
      }
      Check = load(CheckText)
    )");
    H* host = H::Instance();
    // The word template is needed because the host's type depends on H; without it the compiler
    // would read the < as less-than.
    Engine::Lua::LuaFunction check = host->luaEnv->template GetGlobal<Engine::Lua::LuaFunction>("Check");
    // The EXPECT inside lets the walk go on after a failure, so one run names the broken members
    // together.
    for (const Member& m : kMembers)
      for (const char* cls : m.classes) {
        // The check uses rawget for Static and Value, so those have to lie in the class table
        // itself. A StaticField mustn't: a plain entry there would be a fixed copy, whereas a
        // property is reached through the class table's metatable and can follow the C++ value.
        auto results = check.Call(std::string(cls), std::string(m.name), std::string(KindName(m.kind)));
        EXPECT_EQ(results.empty() ? "" : results[0].AsString(), "ok") << cls << "." << m.name;
      }
  }
};

TEST_F(ExportedMembersTest, EveryListedMemberIsReachableFromBothHosts) {
  // The class tables are separate in the two environments, so a member found in one proves nothing
  // about the other.
  Walk<XLuaManagerMain>();
  Walk<XLuaManager>();
}

// Each host runs text for the other: the environment handle runs a chunk there
// and brings plain values back (its tables stay there); scripts load and
// reload modules; errors are logged only when asked.
TEST_F(ExportedMembersTest, ScriptsRunTextInEitherHost) {
  // Counts its own runs: the first LoadScript runs it, the second finds it loaded and ReloadScript
  // runs it again, so Loads ends at 2.
  WriteScript("counter", "Loads = (Loads or 0) + 1 return Loads");
  // Runs in the container. Marker is set in the sub-game's environment, so Sum is 7 + 1, worked
  // out there and brought back as a number, while the table arrives as nil. Two fetches of a
  // handle give different Lua objects; equality goes by the environment they name, which is why
  // Same asks for == and rules out rawequal.
  Run<XLuaManagerMain>(R"(
    local sub, main = CS.XLuaManager.Instance, CS.XLuaManagerMain.Instance
    sub:SafeDoString('Marker = 7', false)
    Env = sub:GetLuaEnv()
    Sum = Env:DoString('return Marker + 1')
    A, B = main:GetLuaEnv():DoString('return 5, "x"', 'two')
    Foreign = Env:DoString('return {}')
    Same = Env == sub.luaEnv and not rawequal(Env, sub.luaEnv) and Env ~= main.luaEnv
    Name = tostring(Env)
    main:LoadScript('counter'); main:LoadScript('counter'); main:ReloadScript('counter')
  )");
  EXPECT_EQ(Get<XLuaManager>("Marker").AsInt(), 7);
  EXPECT_EQ(Get<XLuaManagerMain>("Sum").AsInt(), 8);
  EXPECT_EQ(Get<XLuaManagerMain>("A .. B").AsString(), "5x");
  EXPECT_TRUE(Get<XLuaManagerMain>("Foreign == nil and Same").AsBool());
  EXPECT_EQ(Get<XLuaManagerMain>("Name").AsString(), "Engine.LuaEnv");
  EXPECT_EQ(Get<XLuaManagerMain>("Loads").AsInt(), 2);
  // The inner error keeps its own position and gains the name of the member it passed through.
  // "chunk" is the chunk name when DoString gets no second argument.
  EXPECT_NE(ErrorOf<XLuaManagerMain>("Env:DoString('error(\"deep\")')").find("Engine.LuaEnv.DoString: [string \"chunk\"]:1: deep"),
            std::string::npos);

  ClearLog();
  Run<XLuaManagerMain>("CS.XLuaManager.Instance:SafeDoString('this is not Lua', false)");
  // With false the error leaves no such log entry; with true, the same text below gives exactly
  // one.
  EXPECT_EQ(ErrorCount("xLua exception : "), 0);
  Run<XLuaManagerMain>("CS.XLuaManager.Instance:SafeDoString('this is not Lua', true)");
  EXPECT_EQ(ErrorCount("xLua exception : "), 1);

  // The class-level names and folders.
  EXPECT_TRUE(Get<XLuaManager>(R"(CS.XLuaManagerMain.commonMainScriptName == 'CommonMain' and
      CS.XLuaManager.gameMainScriptName == 'GameMain' and CS.XLuaManagerMain.HasGameStart and
      CS.XLuaManager.HasGameStart and CS.XLuaManagerMain.CurrentGameFolder == '' and
      CS.XLuaManagerMain.gamePathFolder == 'Assets/Game//LuaScripts/')")
                  .AsBool());
  // Compared with what the C++ function returns rather than with a fixed text, so the test doesn't
  // depend on which game folder is current.
  EXPECT_EQ(Get<XLuaManager>("CS.XLuaManager.gamePathFolder").AsString(), XLuaManager::gamePathFolder());
  WriteAppFile("Resources/Other/moved.lua.txt", "return 'moved'");
  // Writing the property changes the C++ static, and the loader goes by it from then on: "Other/"
  // plus "moved" plus ".lua.txt" is the file written above under Resources.
  Run<XLuaManagerMain>("CS.XLuaManagerMain.frameworkPathFolder = 'Other/'");
  EXPECT_EQ(XLuaManagerMain::frameworkPathFolder, "Other/");
  EXPECT_EQ(Get<XLuaManagerMain>("CS.XLuaManagerMain.CustomLoader('moved')").AsString(), "return 'moved'");
}

// A handle held in Lua, even in the environment it names, keeps nothing alive:
// a host destroyed without disposing frees its environment.
TEST_F(ExportedMembersTest, AnEnvironmentHandleKeepsNoEnvironmentAlive) {
  // Self sits in the very environment it refers to. If a handle owned its target, this would be a
  // cycle and the environment would outlive its host.
  Run<XLuaManagerMain>("Self = CS.XLuaManagerMain.Instance.luaEnv; Other = CS.XLuaManager.Instance:GetLuaEnv()");
  std::weak_ptr<Engine::Lua::LuaEnv> env = XLuaManagerMain::Instance()->luaEnv;
  // Destroys the object within the call, so the environment has to be gone on the next line,
  // without a frame in between.
  Engine::Runtime::Get().DestroyImmediate(XLuaManagerMain::Instance()->gameObject());
  EXPECT_TRUE(env.expired());
  // The freed environment held a handle to this one as well; its end mustn't close the sub-game's.
  EXPECT_FALSE(XLuaManager::Instance()->luaEnv->IsClosed());
}

// Restart rebuilds an environment (also asked from its own scripts); the
// updater's functions are fields scripts set, and their errors are logged.
TEST_F(ExportedMembersTest, HostsRestartAndTheUpdaterTakesScriptFunctions) {
  // Old still names the environment that was replaced, while luaEnv is read afresh from the host,
  // so the two can be told apart after the restart.
  Run<XLuaManager>("Old = CS.XLuaManagerMain.Instance.luaEnv; CS.XLuaManagerMain.Instance:Restart()");
  EXPECT_TRUE(Get<XLuaManager>("Old:IsClosed() and not CS.XLuaManagerMain.Instance.luaEnv:IsClosed()").AsBool());
  // Counters kept by the start scripts: 1 for both means that they ran in the new environment and
  // that no count was carried over from the old one.
  EXPECT_EQ(Get<XLuaManagerMain>("CommonMainRuns .. ' ' .. StartRuns").AsString(), "1 1");
  EXPECT_NE(ErrorOf<XLuaManager>("Old:DoString('return 1')").find("the Lua environment is closed"), std::string::npos);
  // Here the chunk that asks for the restart runs in the environment being replaced, so the
  // restart has to work while that chunk is still executing. Marker is gone afterwards because
  // globals belong to the old environment.
  XLuaManager::Instance()->SafeDoString("Marker = 1; CS.XLuaManager.Instance:Restart()", true);
  EXPECT_TRUE(Get<XLuaManager>("Marker == nil and CommonMainRuns == 1").AsBool());
  EXPECT_EQ(ErrorCount("xLua exception"), 0);

  Run<XLuaManagerMain>(R"(
    local u = CS.XLuaManagerMain.Instance.luaUpdater
    Ticks = 0
    u.luaUpdate = function(dt, unscaled) Ticks = Ticks + 1; Delta = dt end
    u.luaLateUpdate = function() error('late fails') end
    Kept = u.luaUpdate ~= nil
  )");
  Step(2);
  EXPECT_EQ(Get<XLuaManagerMain>("Ticks").AsInt(), 2);
  EXPECT_TRUE(Get<XLuaManagerMain>("Kept and Delta > 0").AsBool());
  // One entry a frame: a failing function is logged and called again in the next frame, and
  // luaUpdate isn't stopped by it.
  EXPECT_EQ(ErrorCount("luaLateUpdate err : test.lua:5: late fails"), 2);
  // Fetching again takes the globals as they are: there is no global Update.
  Run<XLuaManagerMain>("local h = CS.XLuaManagerMain.Instance; h.luaUpdater:OnInit(h:GetLuaEnv())");
  EXPECT_TRUE(Get<XLuaManagerMain>("CS.XLuaManagerMain.Instance.luaUpdater.luaUpdate == nil").AsBool());
  // Read from the other host, the container's functions are nil there.
  Run<XLuaManagerMain>("CS.XLuaManagerMain.Instance.luaUpdater.luaFixedUpdate = function() end");
  // A Lua function belongs to the environment that made it and can't be handed to another as a
  // plain value.
  EXPECT_TRUE(Get<XLuaManager>("CS.XLuaManagerMain.Instance.luaUpdater.luaFixedUpdate == nil").AsBool());
}

// The container's manager from a script: its manifests, blocking, asynchronous
// and promise loads of a packed asset, a preload whose handler fails, the
// launch steps and its error and cache-wipe operations.
TEST_F(ExportedMembersTest, ScriptsLoadThroughTheManagersAndReportTheirErrors) {
  Run<XLuaManagerMain>(R"(
    local m = CS.AssetBundleManager.Instance
    local T = typeof(CS.Engine.TextAsset)
    local path = 'Assets/MainApp/Common/words.txt'
    Text = m:LoadAsset(T, path).text
    Unknown = m:LoadAsset('NoSuchType', path)
    Tried = m:TryLoadAsset(T, 'assets/mainapp/common/words.txt').text
    local b = m:LoadAssetBundle('mainapp/scripts')
    Names = table.concat(b:GetAllAssetNames(), ',')
    SameBundle = rawequal(b, m:LoadAssetBundle('mainapp/scripts', 'mainapp'))
      and rawequal(b, m:LoadAssetBundleAndDependencies('mainapp/scripts', true))
    Packages = table.concat(m.MainManifest:GetAllAssetBundles(), ',')
    Hash = m.MainManifest:GetAssetBundleHash('mainapp/scripts')
    Listed = m.ResourcesManifest:GetAllAssetBundleName('assets/mainapp/common/words.txt')[1]
    Version = m.ResourcesManifest.RawData.Version
    Record = m.ResourcesManifest:Find('mainapp/scripts').AssetBundleName
    HasPackages = m.ResourcesPackages ~= nil and m.ResourcesPackages:Find('none') == nil
    Request = m:LoadAssetAsync(T, path)
    m:LoadAssetPromise(T, path):Then(function(t) Promised = t.text end)
    m:LoadAssetBundlePromise('mainapp/scripts'):Then(function(p) PromisedBundle = p:Contains(path) end)
    m:LoadAssetBundleAsync('mainapp/scripts', 'mainapp', function(p) AsyncBundle = rawequal(p, b) end)
    m:PreloadAssetBundleCoroutine('mainapp/scripts', 'unused', function() error('succeed handler fails') end,
                                  function(p) Progress = p end, nil, true)
    m:PreloadGivenAssetBundlesCoroutine({'mainapp/scripts'}, nil, function(list) Given = #list end, nil)
    Embedded = m:CheckAssetBundleIsEmbedded('mainapp/scripts')
    Finished = m:PreprocessFinished(m.ResourcesManifest)
  )");
  EXPECT_EQ(Get<XLuaManagerMain>("Text").AsString(), "main words");
  // Found by a lower-case path, although the asset was packed with capitals: the lookup doesn't
  // depend on case, and the bundle lists its names in lower case.
  EXPECT_EQ(Get<XLuaManagerMain>("Tried").AsString(), "main words");
  // An unknown type name gives nil instead of an error. SameBundle compares with rawequal, so the
  // three ways of loading have to hand back the same Lua object, not merely equal ones.
  EXPECT_TRUE(Get<XLuaManagerMain>("Unknown == nil and SameBundle and Hash.isValid and HasPackages").AsBool());
  EXPECT_EQ(Get<XLuaManagerMain>("Names").AsString(), "assets/mainapp/common/words.txt");
  // The package list, the asset's entry and the record found by name have to agree on one bundle;
  // the 1 among them is the manifest's version.
  EXPECT_EQ(Get<XLuaManagerMain>("Packages .. ' ' .. Listed .. ' ' .. Version .. ' ' .. Record").AsString(),
            "mainapp/scripts mainapp/scripts 1 mainapp/scripts");
  EXPECT_EQ(Get<XLuaManagerMain>("Promised").AsString(), "main words");
  EXPECT_TRUE(Get<XLuaManagerMain>("PromisedBundle and AsyncBundle and not Embedded and Finished").AsBool());
  // The failing handler is logged, and the fetch goes on to report its progress.
  EXPECT_EQ(Get<XLuaManagerMain>("Progress").AsNumber(), 1.0);
  EXPECT_EQ(ErrorCount("AssetBundleManager.PreloadAssetBundleCoroutine: test.lua:22: succeed handler fails"), 1);
  // The handler gets a list, here with the one bundle that was asked for.
  EXPECT_EQ(Get<XLuaManagerMain>("Given").AsInt(), 1);
  // The request made in the script may finish later than the script itself, so it is waited for
  // before its asset is read. The assertion ends the test if that fails, rather than going on with
  // an unfinished request.
  ASSERT_TRUE(Await([&] { return Get<XLuaManagerMain>("Request.isDone").AsBool(); }));
  EXPECT_EQ(Get<XLuaManagerMain>("Request.asset.text").AsString(), "main words");

  // Error is used in two forms. A code with a message marks the manager as failed, keeps the code,
  // 102 as a number, and logs a warning. A message with a handler and a flag passes the message to
  // the handler and is logged as an error.
  Run<XLuaManagerMain>(R"(
    local m = CS.AssetBundleManager.Instance
    m:Error(CS.emErrorCode.LoadResourcesManiFestFailed, 'boom')
    m:Error('fetch failed', function(e) Reported = e end, true)
  )");
  EXPECT_TRUE(Get<XLuaManagerMain>("CS.AssetBundleManager.Instance.IsFailed").AsBool());
  EXPECT_EQ(Get<XLuaManagerMain>("CS.AssetBundleManager.Instance.ErrorCode").AsInt(), 102);
  EXPECT_TRUE(Warned("[AssetBundleError] - LoadResourcesManiFestFailed\nboom"));
  EXPECT_EQ(Get<XLuaManagerMain>("Reported").AsString(), "fetch failed");
  EXPECT_EQ(ErrorCount("fetch failed"), 1);

  // The wipe runs once per app version, and only when the settings ask for it.
  Run<XLuaManagerMain>("CS.AssetBundleManager.Instance:ClearErrorCache()");
  // The setting isn't on yet, so the folder has to survive the first call.
  EXPECT_TRUE(std::filesystem::exists(Common::PATH()));
  // Turned on between two identical calls, so that the setting accounts for the different outcome.
  SettingReader::ScriptableObject()->IsClearCache = true;
  Run<XLuaManagerMain>("CS.AssetBundleManager.Instance:ClearErrorCache()");
  EXPECT_FALSE(std::filesystem::exists(Common::PATH()));
  EXPECT_TRUE(LogContains("Delete cached assetbundle: True"));
  // The wipe is recorded under a key that ends in the app version, so another version has a mark
  // of its own.
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("IsCleared_1.0", 0), 1);
}

// A chunk that has to fail, with a part of the message it must fail with.
struct WrongCall {
  const char* call;
  const char* error;
};

// Wrong types and counts fail in the script, naming the member and the argument.
TEST_F(ExportedMembersTest, WrongArgumentsFailCleanly) {
  // Globals, because each call below is a chunk of its own and wouldn't see locals.
  Run<XLuaManagerMain>("M = CS.AssetBundleManager.Instance; T = typeof(CS.Engine.TextAsset)");
  // Argument numbers leave out self: in M:LoadAsset(T, {}) the table is #2. Written with a dot,
  // M.LoadAsset(T, 'x') passes T as self, which has an error of its own. A single argument fits no
  // form of Error, and with three the second has to be a function. Assignments to read-only or
  // typed fields count as wrong calls too.
  const WrongCall cases[] = {
      {"M:LoadAsset(T, {})", "bad argument #2 to 'AssetBundleManager.LoadAsset' (string expected, got table)"},
      {"M.LoadAsset(T, 'x')", "bad self for 'AssetBundleManager.LoadAsset'"},
      {"M:LoadSceneAsync('Home', 7)",
       "AssetBundleManager.LoadSceneAsync: a LoadSceneMode expected (Single 0, Additive 1), got 7"},
      {"M:Error('x', 5, true)", "bad argument #2 to 'AssetBundleManager.Error' (function expected, got number)"},
      {"M:Error(1)", "no overload of 'AssetBundleManager.Error' takes 1 arguments"},
      {"M:PreloadGivenAssetBundlesCoroutine('list')",
       "bad argument #1 to 'AssetBundleManager.PreloadGivenAssetBundlesCoroutine' (table expected, got string)"},
      {"M:PreprocessFinished(M)",
       "bad argument #1 to 'AssetBundleManager.PreprocessFinished' (ResourcesManifest expected, got AssetBundleManager)"},
      {"M.MainManifest = nil", "'AssetBundleManager.MainManifest' is read-only"},
      {"CS.AssetBundleSubGameManager.Instance:ShowProgress(M, nil)",
       "bad argument #1 to 'AssetBundleSubGameManager.ShowProgress' (Engine.WebRequest expected, got AssetBundleManager)"},
      {"CS.XLuaManagerMain.Instance:SafeDoString()",
       "bad argument #1 to 'XLuaManagerMain.SafeDoString' (string expected, got no value)"},
      {"CS.XLuaManagerMain.Instance.luaEnv = nil", "'XLuaManagerMain.luaEnv' is read-only"},
      {"CS.XLuaManagerMain.Instance.luaUpdater:OnInit(nil)", "LuaUpdater.OnInit: an open Engine.LuaEnv expected"},
      {"CS.XLuaManagerMain.Instance:GetLuaEnv():DoString({})",
       "bad argument #1 to 'Engine.LuaEnv.DoString' (string expected, got table)"},
      {"CS.XLuaManager.Instance.luaUpdater.luaUpdate = 3",
       "bad value for 'LuaUpdater.luaUpdate' (function expected, got number)"},
  };
  for (const WrongCall& c : cases) {
    // Adds the call to a failure's report, since the rows share the same expectations.
    SCOPED_TRACE(c.call);
    const std::string error = ErrorOf<XLuaManagerMain>(c.call);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // The position shows that the error was raised at the script's own line, as an ordinary Lua
    // error that pcall could catch.
    EXPECT_NE(error.find("test.lua:1:"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace LuaHostTest
