/*
 * Exercises the app's framework from the first scene and logs what comes back. Start makes sure
 * the root object exists, reads settings and version, hooks the advert and background events,
 * raises a yes/no dialog and then starts ShowMainContent, a coroutine that waits for the main
 * content and instantiates a template from it. The handlers' removal functions gather in
 * mUnsubscribe, which OnDestroy runs.
 */
#include "app/DemoReporter.h"

#include "content/AssetBundleManager.h"
#include "content/ResourcesManager.h"

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "framework/QVApplication.h"
#include "framework/QVUtils.h"
#include "framework/SettingReader.h"

namespace Arbo {

const Engine::TypeInfo& DemoReporter::StaticType() {
  // Built on the first call and shared by later ones.
  static const Engine::TypeInfo& t = Engine::TypeBuilder<DemoReporter>("DemoReporter").Done();
  return t;
}

// Adds the handler and stores a closure that removes it by its id. The closure holds the event by
// reference, so the event must still exist when OnDestroy runs it.
template <class E, class H>
static void Subscribe(E& event, H handler, std::vector<std::function<void()>>& undo) {
  auto id = event.Add(std::move(handler));
  undo.push_back([&event, id] { event.Remove(id); });
}

void DemoReporter::Start() {
  using Engine::Log;
  if (!QVApplication::AppInstance()) {
    auto tmpl = Engine::Resources::Load<Engine::GameObjectTemplate>("Prefabs/_TGLibraryArbo_");
    if (tmpl) Engine::Instantiate(*tmpl);
  }
  // Looked up again because the instantiation above may have supplied it. This one check also
  // covers a template that failed to load.
  QVApplication* app = QVApplication::AppInstance();
  if (!app) {
    Log::Error("Demo: the root object did not come up");
    return;
  }
  Log::Info("Demo: root object '" + app->gameObject()->GetName() + "' is up");
  // Missing settings only leave out this line; the demo goes on.
  if (SettingAsset* settings = SettingReader::ScriptableObject())
    Log::Info("Demo: settings asset read, GameName " + settings->GameName);
  QVUtils::Start();
  Log::Info("Demo: app version " + QVUtils::GetThisAppVerName() + ", channel " + QVUtils::GetChannelName());

  // Called inside the handlers, so the log shows the volume at the moment of the event, not at
  // subscription.
  auto volume = [] { return Engine::Format::Float(Engine::AudioListener::volume()); };
  Subscribe(QVUtils::OnInterstitialStart, [volume] { Log::Info("Demo: interstitial started, listener volume " + volume()); }, mUnsubscribe);
  Subscribe(QVUtils::OnInterstitialStop, [volume] { Log::Info("Demo: interstitial stopped, listener volume " + volume()); }, mUnsubscribe);
  Subscribe(app->onApplicationDidEnterBackground, [] { Log::Info("Demo: entered the background"); }, mUnsubscribe);
  Subscribe(app->onApplicationWillEnterForeground, [] { Log::Info("Demo: back in the foreground"); }, mUnsubscribe);
  // This callback is not in mUnsubscribe; it captures nothing, so it does not depend on this
  // component still existing.
  QVUtils::CallAction_Void_Callback(QVUtils::ACTION_VOID_CALLBACK_DIALOG_YESNO, 5, "Play again?",
                                    [](int tag, const std::string& value) {
                                      Log::Info("Demo: dialog answered, tag " + Engine::Format::Int(tag) + ", value " + value);
                                    });
  StartCoroutine(ShowMainContent());
}

Engine::Routine DemoReporter::ShowMainContent() {
  using Engine::Log;
  AssetBundleManager* content = AssetBundleManager::Instance();
  if (!content) {
    Log::Error("Demo: the main content manager did not come up");
    co_return;
  }
  // Waits for either outcome; waiting for IsReady alone would never end after a failure.
  co_await Engine::WaitUntil([content] { return content->IsReady || content->IsFailed(); });
  if (content->IsFailed()) {
    Log::Error("Demo: main content failed, error " + ToString(content->ErrorCode));
    co_return;
  }
  Log::Info("Demo: main content ready, version " + Engine::Format::UInt(content->Version));
  // The cast gives null both for a missing resource and for one of another type, so the check
  // below handles the two alike.
  auto launch = std::dynamic_pointer_cast<Engine::GameObjectTemplate>(ResourcesManager::LoadMainAppResource(
      &Engine::GameObjectTemplate::StaticType(), "Prefabs/GameLaunch.prefab"));
  if (!launch) {
    Log::Error("Demo: GameLaunch template not found in the main content");
    co_return;
  }
  if (Engine::Instantiate(*launch)) Log::Info("Demo: instantiated GameLaunch from a package");
}

void DemoReporter::OnDestroy() {
  for (auto& undo : mUnsubscribe) undo();
  // Clearing makes a second call harmless. If Start returned early, the list is empty and nothing
  // is undone.
  mUnsubscribe.clear();
}

}  // namespace Arbo
