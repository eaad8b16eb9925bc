/*
 * Carries one run of an app from the command line's words to an exit code. ParseArgs fills the
 * options through the callbacks of CommandSpec; Run then calls Start, repeats Step until it
 * answers false, and ends with Finish. Start boots the engine in an order that matters, since
 * later parts read the folders, the log and the wiring set up by earlier ones. Each step checks
 * the limits, applies the script events that are due, asks for screenshots and runs one frame.
 * Much of the state set here belongs to the whole process, not to the Runner.
 */
#include "app/Runner.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/DataFolder.h"
#include "app/MainContent.h"
#include "app/Wiring.h"
#include "content/catalogue/SummaryModel.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/WavFileOutput.h"
#include "engine/core/Application.h"
#include "engine/core/BackgroundJobs.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Limits.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/lua/LuaTimeLimit.h"
#include "engine/native/NativeBridge.h"
#include "engine/native/SimulatedPlugin.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenCapture.h"
#include "engine/storage/AppFolders.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/window/SdlAudioOutput.h"
#include "engine/window/SdlWindow.h"
#include "framework/core/SettingReader.h"
#include "framework/helpers/QVChannelUtils.h"
#include "promotion/PromoteSettings.h"

namespace fs = std::filesystem;

namespace Arbo {

namespace {
// The object and method the plug-in addresses its replies to.
constexpr const char* kRootObject = "_TGLibraryArbo_";
// Where the channel answers its language (docs/formats.md, "Simulated plug-in table").
constexpr const char* kChannelClass = "com.tavro.jni.ChannelUtils";
constexpr const char* kChannelLanguageMethod = "android_call_action_return_string";
const std::string kChannelLanguageAction =
    Engine::Format::Int(TAVRO::QVChannelUtils::ACTION_RETURN_STR_GET_SYSTEM_LANGUAGE);
constexpr const char* kReplyMethod = "Native_Callback";

// A catalogue server base: http or https with a host; trailing "/" dropped, since the
// request adds "/summary". Empty when the text is no such address.
std::string ServerBase(const std::string& url) {
  for (const std::string scheme : {"http://", "https://"}) {
    if (url.rfind(scheme, 0) != 0) continue;
    std::string rest = url.substr(scheme.size());
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    // An empty rest or one that starts with "/" has no host. A port and a path may follow the
    // host, but "?" and "#" are refused, because a "/summary" added behind them would no longer be
    // part of the path.
    if (rest.empty() || rest.front() == '/' || rest.find_first_of(" \t\r\n?#") != std::string::npos) return {};
    return scheme + rest;
  }
  return {};
}

constexpr int kMaxScreenSide = 16384;

// Digits only: no sign, no spaces.
bool ReadWhole(const std::string& text, int& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  return Engine::Format::TryParseInt(text, out);
}

// "1280x720": two whole numbers of 1 to kMaxScreenSide.
bool ParseScreenSize(const std::string& text, int& width, int& height) {
  // Splits at the first "x"; a second one falls into the height and fails the digits test, so
  // "1x2x3" is refused. width and height are written only on success, so a bad value leaves them
  // as they were.
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  if (!ReadWhole(text.substr(0, x), w) || !ReadWhole(text.substr(x + 1), h)) return false;
  if (w < 1 || h < 1 || w > kMaxScreenSide || h > kMaxScreenSide) return false;
  width = w;
  height = h;
  return true;
}

// "60:shots/a.png": a frame from 1 and a PNG file, made absolute against the current folder.
// "Loading+30:shots/b.png": 30 frames after the scene "Loading" first loaded.
bool ParseScreenshot(const std::string& text, RunOptions::Screenshot& shot) {
  // The first colon ends the frame part, so a file name may hold more colons but a scene name
  // cannot.
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string file = text.substr(colon + 1);
  // A bare ".png" is too short to have a name before its ending and is refused. Only this copy is
  // put in lower case, so "A.PNG" passes and keeps its spelling in the path.
  std::string ending = file.size() > 4 ? file.substr(file.size() - 4) : "";
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string when = text.substr(0, colon);
  // The last "+" splits, so a scene name may hold one itself: "A+B+30" is frame 30 counted from
  // the scene "A+B". "+30" has an empty scene name and is refused rather than read as frame 30.
  const size_t plus = when.rfind('+');
  shot.scene = plus == std::string::npos ? "" : when.substr(0, plus);
  if (plus != std::string::npos && shot.scene.empty()) return false;
  if (plus != std::string::npos) when = when.substr(plus + 1);
  if (!ReadWhole(when, shot.frame) || shot.frame < 1 || ending != ".png") return false;
  std::error_code ec;
  shot.path = fs::absolute(file, ec).string();
  return !ec;
}

// A file that cannot be opened reads as empty text, not as an error, which is why the callers
// first test that it is a regular file.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

Runner::Runner(RunOptions options) : mOptions(std::move(options)) {}

Runner::~Runner() {
  // Start sets the deadline by the same test and before the boot, so it has to go after a failed
  // start as well. It is not tied to the runtime's life.
  if (mOptions.maxSeconds >= 0) Engine::Lua::LuaTimeLimit::ClearRunDeadline();
  // Reset by hand, ahead of the members' own destruction, so that the sound output it holds closes
  // while the window is still there.
  mRuntime.reset();
  if (!mOptions.server.empty()) {
    MainApp::SummaryModel::PRODUCTION_SERVER = mSavedProductionServer;
    MainApp::SummaryModel::DEBUG_SERVER = mSavedDebugServer;
  }
}

// The callbacks write straight into out, so out must outlive the returned command. A parse that
// fails midway leaves the values read up to then.
Command Runner::CommandSpec(RunOptions& out) {
  auto text = [](std::string& into) {
    return [&into](const std::string& v, double, std::string&) {
      into = v;
      return true;
    };
  };
  auto on = [](bool& into) {
    // The assignment is the answer too: it yields true, which accepts the flag.
    return [&into](const std::string&, double, std::string&) { return into = true; };
  };
  // --realtime and --fast each name the pace; one of them at most. A window runs in real time.
  auto named = std::make_shared<std::string>();
  // The callbacks share named, and own it together since they outlive this function. That makes
  // the order of the flags irrelevant: with --window first, --fast finds out.window set; with
  // --fast first, --window finds the name. Giving the same pace twice is accepted.
  auto pace = [&out, named](const char* name, bool realtime) {
    return [&out, named, name, realtime](const std::string&, double, std::string& error) {
      if (!realtime && out.window) {
        error = "--window and --fast exclude each other";
        return false;
      }
      if (!named->empty() && *named != name) {
        error = "--fast and --realtime exclude each other";
        return false;
      }
      *named = name;
      out.realtime = realtime;
      return true;
    };
  };
  return Command{
      "run", "APPDIR", "Runs the app in APPDIR (headless, or in a window with --window) until it quits or a limit is reached.",
      {
          {"--data", ArgKind::Text, "DIR", "a folder", "the data folder (APPDIR/.arbo-data by default)", text(out.dataDir)},
          {"--frames", ArgKind::Count, "N", "a count", "stop after N frames",
           [&out](const std::string&, double n, std::string&) {
             out.maxFrames = static_cast<int>(n);
             return true;
           }},
          {"--seconds", ArgKind::Number, "S", "a number", "stop after S seconds (of virtual time with --fast; Lua still running stops at S s of wall-clock time)",
           [&out](const std::string&, double n, std::string&) {
             out.maxSeconds = n;
             return true;
           }},
          {"--realtime", ArgKind::None, "", "", "pace frames on the wall clock, as on a device (the default)", pace("--realtime", true)},
          {"--fast", ArgKind::None, "", "", "step frames back to back on the virtual clock", pace("--fast", false)},
          {"--fresh", ArgKind::None, "", "", "start from an empty data folder (only the default one, an empty one or one marked by arbo run)", on(out.fresh)},
          {"--quiet", ArgKind::None, "", "", "do not print the log", on(out.quiet)},
          {"--log", ArgKind::None, "", "", "print every log line, also while the app's settings turn the log off",
           on(out.everyLine)},
          {"--strict", ArgKind::None, "", "",
           "exit with 1 when the run logs an error or a Lua error (the app's own non-zero code stays)", on(out.strict)},
          {"--script", ArgKind::Text, "FILE", "a file", "apply the run script FILE (one event a line)",
           [&out](const std::string& v, double, std::string& error) {
             // Tested apart, because a missing file would read as empty text and pass for a script
             // without events.
             if (!fs::is_regular_file(v)) {
               error = "script file not found: " + v;
               return false;
             }
             std::string why;
             if (!ParseScript(ReadText(v), out.events, why)) {
               error = v + ": " + why;
               return false;
             }
             return true;
           }},
          {"--at", ArgKind::Text, "\"FRAME EVENT ...\"", "an event", "apply one event, as a run script's line",
           [&out](const std::string& v, double, std::string& error) {
             ScriptEvent e;
             std::string why;
             if (!ParseScriptLine(v, e, why)) {
               error = "--at '" + v + "': " + why;
               return false;
             }
             // Joins the same list as the events of --script, in the order of the command line;
             // Start sorts them by frame later.
             out.events.push_back(e);
             return true;
           }},
          {"--audio-out", ArgKind::Text, "FILE.wav", "a file", "write the mixed sound to FILE.wav (16-bit PCM, 48 kHz stereo)",
           text(out.audioOut)},
          {"--screen", ArgKind::Text, "WxH", "a size WxH", "the screen's size in pixels, for the app, screenshots and the window (1280x720 by default)",
           [&out](const std::string& v, double, std::string& error) {
             if (!ParseScreenSize(v, out.screenWidth, out.screenHeight)) {
               error = "--screen needs a size WxH of 1 to " + Engine::Format::Int(kMaxScreenSide) + " pixels a side, not '" + v + "'";
               return false;
             }
             return true;
           }},
          {"--screenshot", ArgKind::Text, "N:FILE", "N:FILE or SCENE+N:FILE",
           "save the screen at the end of frame N as the PNG file FILE (repeatable); SCENE+N:FILE counts N frames from the scene SCENE's first load",
           [&out](const std::string& v, double, std::string& error) {
             RunOptions::Screenshot shot;
             if (!ParseScreenshot(v, shot)) {
               error = "--screenshot needs N:FILE or SCENE+N:FILE (N from 1, a file ending in .png), not '" + v + "'";
               return false;
             }
             out.screenshots.push_back(shot);
             return true;
           }},
          {"--window", ArgKind::None, "", "", "show the run in a desktop window, paced in real time, with mouse, touch, keys and sound",
           [&out, named](const std::string&, double, std::string& error) {
             if (*named == "--fast") {
               error = "--window and --fast exclude each other";
               return false;
             }
             out.window = true;
             out.realtime = true;
             return true;
           }},
          {"--server", ArgKind::Text, "URL", "an address",
           "ask the catalogue at URL/summary?p=... (as \"arbo serve\" prints it) in place of the app's own server",
           [&out](const std::string& v, double, std::string& error) {
             out.server = ServerBase(v);
             if (out.server.empty()) error = "--server needs an http:// or https:// address, got '" + v + "'";
             return !out.server.empty();
           }},
      },
      "events: native TEXT | message OBJECT METHOD [ARG] | key CODE|escape|menu | background |\n"
      "        foreground | focus true|false | quit | tap X Y | click X Y | language WORD\n"};
}

bool Runner::ParseArgs(const std::vector<std::string>& args, RunOptions& out, std::string& error) {
  std::vector<std::string> operands;
  if (!ParseFlags(CommandSpec(out), args, operands, error)) return false;
  if (operands.empty()) {
    error = "missing APPDIR";
    return false;
  }
  if (operands.size() > 1) {
    error = "unexpected argument " + operands[1];
    return false;
  }
  // Tested once the flags are all read, so it does not matter which of the two came first.
  if (out.quiet && out.everyLine) {
    error = "--log and --quiet do not go together";
    return false;
  }
  out.appDir = operands[0];
  return true;
}

namespace {

// app.json's "limits": each member a positive number; those not named keep their defaults.
bool ReadLimits(const nlohmann::json& settings, const std::string& file, std::string& error) {
  auto it = settings.find("limits");
  if (it == settings.end()) return true;
  if (!it->is_object()) {
    error = file + ": \"limits\" must be an object";
    return false;
  }
  // Ties a member's name to the engine limit it sets. The setters also convert, since the limits
  // are not all of one number type.
  struct Bound {
    const char* name;
    std::function<void(double)> set;
  };
  const Bound bounds[] = {
      {"luaCallSeconds", [](double v) { Engine::Limits::luaCallSeconds = v; }},
      {"catalogueBytes", [](double v) { Engine::Limits::catalogueBytes = static_cast<int64_t>(v); }},
      {"imageSide", [](double v) { Engine::Limits::imageSide = static_cast<int>(v); }},
  };
  for (const auto& [key, value] : it->items()) {
    const Bound* bound = nullptr;
    for (const Bound& b : bounds)
      if (key == b.name) bound = &b;
    // A misspelt name is an error, as it would otherwise leave the default in force without a
    // word.
    if (!bound) {
      error = file + ": unknown member \"limits." + key + "\"";
      return false;
    }
    if (!value.is_number() || !(value.get<double>() > 0) || value.get<double>() > 1e15) {
      error = file + ": \"limits." + key + "\" must be a positive number";
      return false;
    }
    // Takes effect at once: when a later member is bad, the limits before it are already set, but
    // the boot then fails.
    bound->set(value.get<double>());
  }
  return true;
}

// app.json's members and the kind each must be; "limits" has its own reader.
bool CheckSettings(const nlohmann::json& settings, const std::string& file, std::string& error) {
  if (!settings.is_object()) {
    error = file + " must hold a JSON object";
    return false;
  }
  struct Member {
    const char* name;
    // Points to one of the json class's own type tests, so that each row of the table carries its
    // check and the loop needs no cases.
    bool (nlohmann::json::*is)() const noexcept;
    const char* kind;
  };
  static const Member members[] = {
      {"firstScene", &nlohmann::json::is_string, "text"}, {"version", &nlohmann::json::is_string, "text"},
      {"identifier", &nlohmann::json::is_string, "text"}, {"plugin", &nlohmann::json::is_string, "text"},
      {"debugBuild", &nlohmann::json::is_boolean, "true or false"},
  };
  for (const Member& m : members) {
    auto it = settings.find(m.name);
    // An absent member passes, since Boot has a default or a message of its own for it. A null is
    // there but of the wrong kind, so it is refused. Members not in the table are not looked at.
    if (it != settings.end() && !((*it).*m.is)()) {
      error = file + ": \"" + m.name + "\" must be " + m.kind + ", not " + it->dump();
      return false;
    }
  }
  return true;
}

}  // namespace

bool Runner::Boot(std::string& error) {
  fs::path app(mOptions.appDir);
  if (!fs::is_directory(app)) {
    error = "app folder not found: " + mOptions.appDir;
    return false;
  }
  fs::path settingsFile = app / "app.json";
  if (!fs::is_regular_file(settingsFile)) {
    error = settingsFile.string() + " not found";
    return false;
  }
  nlohmann::json settings;
  try {
    settings = nlohmann::json::parse(ReadText(settingsFile));
  } catch (const std::exception& e) {
    error = settingsFile.string() + " is not valid JSON: " + e.what();
    return false;
  }
  // Has to come before the first settings.value(): that call throws when a member's type does not
  // fit the default, and nothing here would catch it.
  if (!CheckSettings(settings, settingsFile.string(), error)) return false;
  std::string firstScene = settings.value("firstScene", "");
  if (firstScene.empty()) {
    error = settingsFile.string() + " names no \"firstScene\"";
    return false;
  }
  std::string dataDir;
  if (!DataFolder::Prepare(mOptions.appDir, mOptions.dataDir, mOptions.fresh, dataDir, error)) return false;

  using Show = RunLog::Show;
  mLog = std::make_unique<RunLog>(mOptions.quiet ? Show::Nothing : mOptions.everyLine ? Show::Every : Show::AsSwitched,
                                  mOptions.out, mOptions.errors);
  // The emptying was done in Prepare, before there was a log to tell it to. The line waits with
  // the others until Begin.
  if (mOptions.fresh) mLog->Say(Engine::LogLevel::Info, "Fresh start: the data folder " + dataDir + " was emptied");
  // Absolute paths, so that a later change of the current folder does not move them. The check of
  // the main content further down reads the folders set here.
  Engine::AppFolders::Configure(fs::absolute(app).string(), fs::absolute(dataDir).string());
  // The turning point of a boot: one that failed above may be tried again on the same Runner, but
  // once this is set Start refuses a second try.
  mRuntime = std::make_unique<Engine::Runtime>();
  Engine::Screen::SetResolution(mOptions.screenWidth, mOptions.screenHeight);
  if (!ReadLimits(settings, settingsFile.string(), error)) return false;
  if (auto promotion = settings.find("promotion");
      promotion != settings.end() && !MoreGame::PromoteSettings::Read(*promotion, settingsFile.string(), error))
    return false;
  Engine::Application::SetVersion(settings.value("version", "1.0.0"));
  Engine::Application::SetIdentifier(settings.value("identifier", "com.arbo.app"));
  Engine::Application::SetDebugBuild(settings.value("debugBuild", false));
  Engine::Input::Install();
  if (!mOptions.audioOut.empty()) {
    auto wav = Engine::WavFileOutput::Create(mOptions.audioOut, error);
    if (!wav) {
      // Create has left its reason in error, and it is wrapped here with the file's name.
      error = "cannot write " + mOptions.audioOut + ": " + error;
      return false;
    }
    Engine::AudioMixer::Get().AddOutput(std::move(wav));  // closed with the runtime
  }
  Engine::Resources::InstallSceneSource();
  // The table's loader logs its faults and goes on; a run refuses them instead.
  std::string pluginError;
  // Keeps the first error line with the table's prefix. That wording is the only link to the
  // loader: if it changes there, a faulty table no longer stops the run.
  const int pluginWatch = Engine::Log::Subscribe([&pluginError](const Engine::LogEntry& e) {
    if (e.level == Engine::LogLevel::Error && pluginError.empty() && e.message.rfind("Simulated plug-in table ", 0) == 0)
      pluginError = e.message;
  });
  mPlugin = Engine::SimulatedPlugin::LoadFile((app / settings.value("plugin", "plugin.json")).string());
  // The runner keeps its own hold on the plug-in, so that a language event can change its answer
  // during the run.
  Engine::NativeBridge::SetPlugin(mPlugin);
  // Removed before the next return, since the callback refers to a local string.
  Engine::Log::Unsubscribe(pluginWatch);
  // The message is cut at its last "; " and stays whole when it has none.
  if (!pluginError.empty()) {
    // The loader's own ending ("; ignored") is not what happens here.
    error = pluginError.substr(0, pluginError.rfind("; "));
    return false;
  }
  WireApp();
  // Read ahead of the launch, which switches the log by the same asset; the
  // lines so far waited, so that the note on a log going off comes first.
  const SettingAsset* appSettings = SettingReader::Find();
  // Without a settings asset the pointer is null and no note is printed, but the waiting lines
  // still come out.
  mLog->Begin(appSettings && !appSettings->IsLogEnabled);
  if (!mOptions.server.empty()) {
    // Both servers, so that a debug build asks the same one.
    mSavedProductionServer = MainApp::SummaryModel::PRODUCTION_SERVER;
    mSavedDebugServer = MainApp::SummaryModel::DEBUG_SERVER;
    // Replaced before the first scene is asked for, so that its components already find the given
    // address.
    MainApp::SummaryModel::PRODUCTION_SERVER = mOptions.server;
    MainApp::SummaryModel::DEBUG_SERVER = mOptions.server;
    Engine::Log::Info("Catalogue server: " + mOptions.server);
  }

  if (mOptions.window && !OpenWindow(appSettings ? appSettings->MainAppName : Engine::Application::identifier(), error))
    return false;
  // Comes after Configure, as it looks for files in the configured folders, and before the scene
  // is asked for, so that an app whose content is not packed ends with the advice instead of a
  // first frame.
  if (!MainContent::Check(mOptions.appDir, firstScene, error)) return false;
  if (!Engine::SceneManager::LoadSceneAsync(firstScene)) {
    error = "first scene '" + firstScene + "' not found under " + (app / "Resources" / "Scenes").string();
    return false;
  }
  return true;
}

bool Runner::OpenWindow(const std::string& title, std::string& error) {
  mWindow = Engine::SdlWindow::Open(title, mOptions.screenWidth, mOptions.screenHeight, error);
  if (!mWindow) {
    error = "--window " + error;
    return false;
  }
  mWindow->AttachTo(Engine::RenderSystem::Get());
  // A window that was asked for is required, but sound is not: a failure to open it has its own
  // text, apart from error, and becomes a warning.
  std::string why;
  if (auto sound = Engine::SdlAudioOutput::Open(why))
    Engine::AudioMixer::Get().AddOutput(std::move(sound));  // closed with the runtime, before the window
  else
    Engine::Log::Warning("Sound: " + why + "; the window run goes on silent");
  return true;
}

// The first frame at which a shot may be taken, or -1 as long as its scene has not loaded.
// "Loading+30" is due at frame 42 when "Loading" first loaded at frame 12.
int Runner::DueFrame(const RunOptions::Screenshot& shot) const {
  if (shot.scene.empty()) return shot.frame;
  auto it = mSceneLoadedAt.find(shot.scene);
  return it == mSceneLoadedAt.end() ? -1 : it->second + shot.frame;
}

void Runner::TakeScreenshots(int frame) {
  for (size_t i = 0; i < mOptions.screenshots.size(); ++i) {
    const int due = DueFrame(mOptions.screenshots[i]);
    // A due frame already passed still counts, and the flag keeps a shot from being asked for
    // again in each later frame.
    if (mShotTaken[i] || due < 0 || due > frame) continue;
    mShotTaken[i] = true;
    Engine::ScreenCapture::CaptureScreenshot(mOptions.screenshots[i].path);
  }
}

void Runner::Apply(const ScriptEvent& e) {
  using Kind = ScriptEvent::Kind;
  switch (e.kind) {
    case Kind::Native:
      Engine::NativeBridge::SendToEngine(kRootObject, kReplyMethod, e.text);
      break;
    case Kind::Message:
      // An empty text means that the script line gave no argument, so the method is called without
      // one. A script therefore cannot send an empty text.
      if (e.text.empty())
        Engine::NativeBridge::SendToEngineNoArg(e.object, e.method);
      else
        Engine::NativeBridge::SendToEngine(e.object, e.method, e.text);
      break;
    case Kind::Background:
      Engine::NativeBridge::SendToEngineNoArg(kRootObject, "ApplicationDidEnterBackground");
      break;
    case Kind::Foreground:
      Engine::NativeBridge::SendToEngineNoArg(kRootObject, "ApplicationWillEnterForeground");
      break;
    case Kind::Key: {
      int code = 0;
      static const std::map<std::string, int> names = {{"escape", 27}, {"menu", 319}, {"space", 32}, {"return", 13}};
      auto it = names.find(e.text);
      // The names are tried first, then a whole number is taken as the key code itself.
      // ParseScriptLine does not check key words, so a wrong one shows up only now, in a run under
      // way, and is skipped with a warning.
      if (it != names.end()) code = it->second;
      else if (!Engine::Format::TryParseInt(e.text, code)) {
        Engine::Log::Warning("Unknown key '" + e.text + "' in the run script");
        break;
      }
      Engine::Input::InjectKeyPress(static_cast<Engine::KeyCode>(code));
      break;
    }
    case Kind::Focus:
      // The parser lets only "true" and "false" through, so whatever is not "true" means the focus
      // is lost.
      mRuntime->RaiseFocus(e.text == "true");
      break;
    case Kind::Quit:
      // Step has already asked EndReached for this frame, so the frame is still stepped; the quit
      // can end the run ahead of the next one at the earliest.
      Engine::Application::Quit();
      break;
    case Kind::Tap:
      Engine::Input::InjectTap({e.x, e.y});
      break;
    case Kind::Click:
      Engine::Input::InjectClick({e.x, e.y});
      break;
    case Kind::Language:
      // The channel is what the texts ask for their language.
      mPlugin->SetAnswer(kChannelClass, kChannelLanguageMethod, kChannelLanguageAction, e.text);
      break;
  }
}

bool Runner::Start(std::string& error) {
  // One boot per runner: a failed one leaves a runtime that must not step.
  if (mRuntime) {
    error = "the run has started already";
    return false;
  }
  // Virtual time runs ahead of the wall clock, except while Lua never returns:
  // the wall clock is the bound that holds then.
  if (mOptions.maxSeconds >= 0) Engine::Lua::LuaTimeLimit::SetRunDeadline(mOptions.maxSeconds);
  if (!Boot(error)) {
    // mLog is null when the boot failed before making it. Otherwise closing it also prints the
    // lines that were still waiting for Begin.
    if (mLog) mLog->Close();  // the start's error is the last line
    return false;
  }
  mStarted = true;
  // Stable, so that events of one frame keep the order they were given in. Step walks the list
  // once with mNextEvent and stops at the first later frame, so an unsorted list would hold events
  // back.
  std::stable_sort(mOptions.events.begin(), mOptions.events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  mNextEvent = 0;
  // One flag for each screenshot, under the same index as in the options.
  mShotTaken.assign(mOptions.screenshots.size(), false);
  // The first scene loads in the first frame: the subscription is in time for it.
  Engine::SceneManager::sceneLoaded().Add([this](Engine::Scene* scene, Engine::LoadSceneMode) {
    // emplace leaves an entry that exists alone, so a scene loaded again does not move the shots
    // counted from its first load.
    if (scene) mSceneLoadedAt.emplace(scene->name(), Engine::Time::frameCount());
  });
  // Taken at the end of the start, so that the time the boot took is not made up for by hurried
  // frames.
  mFrameStart = std::chrono::steady_clock::now();
  return true;
}

Runner::End Runner::EndReached() const {
  // With a limit of 3 frames and three of them done, the next would be frame 4, which is over the
  // limit, so the run ends. A limit of 0 runs no frame, and a negative one means no limit.
  const int frame = Engine::Time::frameCount() + 1;  // the frame about to run
  // The rows stand in order of rank and the first one reached is the answer, so a quit wins over a
  // limit hit at the same moment. The 1e-9 in the seconds row makes up for rounding: frame times
  // that add up to a hair below the limit still reach it, instead of costing one more frame.
  const struct {
    bool reached;
    End end;
  } ends[] = {
      {mRuntime->HasQuit(), End::AppQuit},
      {Engine::Lua::LuaTimeLimit::RunDeadlineReached(), End::WallClock},
      {mOptions.maxFrames >= 0 && frame > mOptions.maxFrames, End::Frames},
      {mOptions.maxSeconds >= 0 && Engine::Time::unscaledTimeAsDouble() >= mOptions.maxSeconds - 1e-9, End::Seconds},
  };
  for (const auto& e : ends)
    if (e.reached) return e.end;
  return End::Running;
}

bool Runner::Step() {
  // A Runner that never started, or failed to, may have no runtime to ask.
  if (!mStarted) return false;
  // Closing the window quits the app, as a device's home gesture would end it.
  if (mWindow && !mWindow->closed() && !mWindow->PumpEvents()) Engine::Application::Quit();
  // Kept in a member because Finish needs it to tell why the run ended.
  mEnd = EndReached();
  if (mEnd != End::Running) return false;
  const int frame = Engine::Time::frameCount() + 1;
  // Events posted before the frame arrive at its start.
  while (mNextEvent < mOptions.events.size() && mOptions.events[mNextEvent].frame <= frame)
    Apply(mOptions.events[mNextEvent++]);
  // Asked for after the events and ahead of the step, so that the picture belongs to the frame
  // about to run.
  TakeScreenshots(frame);
  mRuntime->Step();
  if (mOptions.realtime) {
    const auto frameLength = std::chrono::duration<double>(mRuntime->FrameDelta());
    // The target moves on from the last target, not from the present time, so small oversleeps do
    // not add up. With frames of 20 ms, one that takes 50 ms ends past its target of 20 and is not
    // waited for; a next one of 5 ms ends at 55, past 40, and is not either. The run catches up
    // that way.
    mFrameStart += std::chrono::duration_cast<std::chrono::steady_clock::duration>(frameLength);
    std::this_thread::sleep_until(mFrameStart);
  } else if (Engine::BackgroundJobs::Get().pending() > 0) {
    // Frames run on the virtual clock but work in flight (a transfer, a package load)
    // on the wall clock: a millisecond a frame lets it keep pace, so how fast a
    // machine steps frames does not decide whether a download ends within a run.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int Runner::Finish() {
  // The same code as Run gives for a failed start.
  if (!mStarted) return 2;
  // Only an app that quit has a code of its own; a run stopped by a limit begins with 0, which
  // --strict may still raise.
  int code = mRuntime->HasQuit() ? mRuntime->ExitCode() : 0;
  // Called for each end of a started run, not just after a quit by the app.
  Engine::PlayerPrefs::SaveOnQuit();
  const std::string seconds = Engine::Format::Double(mOptions.maxSeconds);
  if (Engine::Lua::LuaTimeLimit::RunDeadlineReached())
    mLog->Say(Engine::LogLevel::Warning,
              "Run stopped at its time limit of " + seconds + " s of wall-clock time: Lua was still running");
  // A quit in the last frame stepped is the reason, whatever stopped the stepping.
  const End end = mWindow && mWindow->closed() ? End::WindowClosed : mRuntime->HasQuit() ? End::AppQuit : mEnd;
  // Looked up by value, so the order of the rows is free. The row for Running serves a caller that
  // stops stepping before a limit or a quit ends the run.
  const struct {
    End end;
    std::string why;
  } reasons[] = {
      {End::Running, "stopped by its caller"},
      {End::AppQuit, "the app quit"},
      {End::WallClock, "wall-clock time limit of " + seconds + " s reached while Lua was running"},
      {End::Frames, "frame limit reached"},
      {End::Seconds, "time limit of " + seconds + " s reached"},
      {End::WindowClosed, "the window was closed"},
  };
  std::string why;
  for (const auto& r : reasons)
    if (r.end == end) why = r.why;
  // A Lua error the system reports is an error line too. An app's own failure
  // keeps its code: strict fails only a run that would pass.
  for (size_t i = 0; i < mOptions.screenshots.size(); ++i) {
    // What follows is a warning, so a shot not taken does not count as an error for --strict.
    if (mShotTaken[i]) continue;
    const RunOptions::Screenshot& shot = mOptions.screenshots[i];
    const std::string when = shot.scene.empty() ? "of frame " + Engine::Format::Int(shot.frame)
                                                : Engine::Format::Int(shot.frame) + " frames after the scene \"" +
                                                      shot.scene + "\" loaded";
    // This why hides the outer one, which still holds the reason of the run's end for the last
    // line.
    const std::string why = DueFrame(shot) < 0 ? "the scene never loaded; the run ended at frame "
                                                : "the run ended at frame ";
    mLog->Say(Engine::LogLevel::Warning, "Screenshot " + when + " not taken: " + why +
                                             Engine::Format::Int(Engine::Time::frameCount()) + " (\"" + shot.path + "\")");
  }
  // Read once, so that the test and the number printed agree even if a worker logs an error in
  // between.
  const int64_t errors = mLog->Errors();
  // Two errors in a run that would end with 0 make it 1 and add "; --strict counted 2 errors" to
  // the reason; an app that quit with 3 keeps its 3.
  if (mOptions.strict && code == 0 && errors > 0) {
    code = 1;
    why += "; --strict counted " + Engine::Format::Int(errors) + (errors == 1 ? " error" : " errors");
  }
  mLog->Say(Engine::LogLevel::Info, "Run ended at frame " + Engine::Format::Int(Engine::Time::frameCount()) +
                                        " with exit code " + Engine::Format::Int(code) + ": " + why);
  // Comes right after the run's closing line, so that what is logged while the engine is taken
  // down is not printed behind it.
  mLog->Close();
  return code;
}

int Runner::Run() {
  std::string error;
  if (!Start(error)) {
    // Written to the stream directly and not through the log, so the reason shows with --quiet
    // too.
    std::fprintf(mOptions.errors, "arbo: %s\n", error.c_str());
    return 2;
  }
  while (Step()) {
  }
  return Finish();
}

}  // namespace Arbo
