// Replies of the native plug-in ("tag#$#value#$#action"): the bytes as the text
// argument of a "Native_Callback" message to the app's root object, taken at the
// next frame as a plug-in's reply is. Listeners are attached so that the replies
// that carry numbers or texts for them are read in full. A reply that quits the
// app ends that runtime; the next input gets a new one.
#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/native/NativeBridge.h"
#include "framework/core/QVApplication.h"
#include "framework/helpers/QVUtils.h"
#include "fuzz/FuzzSupport.h"

namespace {

const std::string kRootName = "_TGLibraryArbo_";
Engine::Ref<Engine::GameObject> gRoot;

void AttachListeners() {
  static const bool done = [] {
    QVUtils::OnAdsClick.Add([](int) {});
    QVUtils::OnOfferwallCallback.Add([](int) {});
    QVUtils::OnShareResultCallback.Add([](bool, const std::string&) {});
    QVUtils::OnRequestCameraPermissionCallback.Add([](bool) {});
    QVUtils::OnGetFreeRewardVideoCallback.Add([](const std::string&, int) {});
    QVUtils::last_callback_delegate = [](int, const std::string&) {};
    return true;
  }();
  (void)done;
}

// The root object with the component the plug-in's messages arrive at.
void EnsureRoot() {
  ArboFuzz::EnsureRuntime();
  if (gRoot) return;
  Engine::GameObject* root = Engine::GameObject::Create(kRootName);
  root->AddComponent<QVApplication>();
  gRoot = root;
  ArboFuzz::Step(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AttachListeners();
  EnsureRoot();
  Engine::NativeBridge::SendToEngine(kRootName, "Native_Callback", std::string(reinterpret_cast<const char*>(data), size));
  ArboFuzz::Step(1);
  // Objects a reply's broadcast made go; the root stays unless the reply quit the app.
  if (Engine::GameObject* root = gRoot.Get()) ArboFuzz::DestroyAllObjects(root);
  return 0;
}
