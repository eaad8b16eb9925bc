/*
 * Checks the root component of the library: waking renames its object to the fixed name that
 * plugin messages are sent to, marks it as kept and adds the sound component, while a second one
 * is destroyed. Other tests send messages, keys and frames through that object and compare what
 * the handlers and the recording plugin received.
 */
#include "framework/core/QVApplication.h"

#include "engine/core/Application.h"
#include "engine/core/Format.h"
#include "engine/input/Input.h"
#include "framework/sound/QVSound2D.h"
#include "tests/framework/BridgeFixture.h"

namespace {

using Engine::GameObject;

class QVApplicationTest : public ArboTest::BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    Engine::Input::Install();
  }
  // Adds the root component and notes the object when the sound component came with it.
  QVApplication* AddApp(GameObject* go) {
    QVApplication* app = go->AddComponent<QVApplication>();
    // The look comes right after the add, since a duplicate's object is gone a frame later. The
    // first component brings the sound along, the second does not, so the list stays at one entry.
    if (go->GetComponent<QVSound2D>()) mSoundAddedTo.push_back(go);
    return app;
  }
  std::vector<GameObject*> mSoundAddedTo;
};

TEST_F(QVApplicationTest, WakeNamesTheRootKeepsItAndAddsTheSoundComponent) {
  GameObject* go = GameObject::Create("Launcher");
  QVApplication* app = AddApp(go);
  EXPECT_EQ(go->GetName(), "_TGLibraryArbo_");
  EXPECT_EQ(QVApplication::AppInstance(), app);
  EXPECT_EQ(Engine::Application::targetFrameRate(), 60);
  EXPECT_TRUE(Engine::Runtime::Get().IsKept(go));
  EXPECT_EQ(mSoundAddedTo, std::vector<GameObject*>{go});
}

TEST_F(QVApplicationTest, SecondInstanceRenamesLogsAndDestroysItself) {
  QVApplication* first = AddApp(GameObject::Create("A"));
  GameObject* copy = GameObject::Create("B");
  Engine::Ref<GameObject> copyRef(copy);
  AddApp(copy);
  // Until the step two objects carry the root name; afterwards Find has to reach the first one.
  EXPECT_EQ(copy->GetName(), "_TGLibraryArbo_");
  EXPECT_EQ(LogOf(Engine::LogLevel::Error),
            std::vector<std::string>{
                "TGLibrary: There can be only one instance for QVApplication. This gameObject would be destroyed"});
  EXPECT_FALSE(Engine::Runtime::Get().IsKept(copy));
  Step();
  EXPECT_FALSE(copyRef);
  EXPECT_EQ(QVApplication::AppInstance(), first);
  EXPECT_EQ(mSoundAddedTo.size(), 1u);
  // Messages by name reach the survivor.
  EXPECT_EQ(GameObject::Find("_TGLibraryArbo_"), first->gameObject());
}

TEST_F(QVApplicationTest, PluginMessagesArriveThroughTheRootObject) {
  QVApplication* app = GameObject::Create("Root")->AddComponent<QVApplication>();
  std::vector<std::string> seen;
  app->onApplicationDidEnterBackground.Add([&] { seen.push_back("background"); });
  app->onApplicationWillEnterForeground.Add([&] { seen.push_back("foreground"); });
  // The handler waits for action 3 with tag 9. In the reply "9#$#Y#$#3" the fields are the tag,
  // the value and the action, so it gets 9 and "Y".
  QVUtils::CallAction_Void_Callback(3, 9, "", [&](int tag, const std::string& v) {
    seen.push_back(Engine::Format::Int(tag) + ":" + v);
  });

  Engine::NativeBridge::SendToEngine("_TGLibraryArbo_", "Native_Callback", "9#$#Y#$#3");
  Engine::NativeBridge::SendToEngineNoArg("_TGLibraryArbo_", "ApplicationDidEnterBackground");
  Engine::NativeBridge::SendToEngineNoArg("_TGLibraryArbo_", "ApplicationWillEnterForeground");
  // A tag that is not a number costs one warning and reaches no handler.
  Engine::NativeBridge::SendToEngine("_TGLibraryArbo_", "Native_Callback", "bad#$#Y#$#3");
  Step();
  EXPECT_EQ(seen, (std::vector<std::string>{"9:Y", "background", "foreground"}));
  EXPECT_EQ(LogOf(Engine::LogLevel::Warning).size(), 1u);
}

TEST_F(QVApplicationTest, BackKeysAskThePluginForTheQuitConfirmation) {
  QVApplication* app = GameObject::Create("Root")->AddComponent<QVApplication>();
  Step();
  // Escape and Menu each send action 16 once over the three frames, Space sends nothing.
  for (Engine::KeyCode key : {Engine::KeyCode::Escape, Engine::KeyCode::Menu, Engine::KeyCode::Space}) {
    Engine::Input::InjectKeyPress(key);
    Step(3);
  }
  EXPECT_EQ(CallsOf("android_callaction_void"), (std::vector<std::vector<Engine::NativeValue>>{Args(16, ""), Args(16, "")}));
  EXPECT_TRUE(app->canShowQuitMessage);

  // With the flag off the Escape press asks nothing and the count stays at 2.
  app->canShowQuitMessage = false;
  Engine::Input::InjectKeyPress(Engine::KeyCode::Escape);
  Step(3);
  EXPECT_EQ(CallsOf("android_callaction_void").size(), 2u);
}

TEST_F(QVApplicationTest, LateStepRunsTheWatermarkSlotEveryFrame) {
  int runs = 0;
  QVUtils::LateUpdateAppendWatermarkSlot = [&] { ++runs; };
  GameObject::Create("Root")->AddComponent<QVApplication>();
  Step(4);
  EXPECT_EQ(runs, 4);
}

TEST_F(QVApplicationTest, MoreGameRepliesWithoutTheRootObjectRaiseNothing) {
  std::vector<int> late;
  QVUtils::CallAction_Void_Callback(3, 0, "", [&](int tag, const std::string&) { late.push_back(tag); });
  // In the same field order this is tag 4, an empty value and action 68, while the handler waits
  // for tag 0 of action 3.
  QVUtils::Native_Callback("4#$##$#68");
  EXPECT_EQ(QVApplication::AppInstance(), nullptr);
  EXPECT_TRUE(late.empty());
}

}  // namespace
