// The Lua surface of QVUtils' capture, album, hit-test and scene helpers. Out
// arguments come back after the answer (ok, hitInfo). Paths that scripts hand
// over are held to the folder rule: saves inside the app's own folders, reads
// also from the shipped data; anything else is refused with an error log.
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Shader.h"
#include "engine/render/Camera.h"
#include "engine/storage/AppFolders.h"
#include "framework/FrameworkLua.h"
#include "framework/files/AppSandbox.h"
#include "framework/helpers/QVUtils.h"

namespace {

using Engine::Camera;
using Engine::GameObject;
using Engine::RaycastHit;
using Engine::Texture2D;
using Engine::Vector3;
using Engine::Lua::ClassBinder;
using Engine::Lua::RequireRuntime;
using TexturePtr = std::shared_ptr<Texture2D>;
using Hit = std::tuple<bool, RaycastHit>;
using Text = const std::string&;

// Asked before a save to a path the script chose. The temporary-folder and album saves skip it,
// since their C++ side makes up the destination.
bool MayWrite(const char* operation, const std::string& path) { return AppSandbox::Allows(operation, path); }

bool MayRead(const char* operation, const std::string& path) {
  const std::string file = path.rfind("file://", 0) == 0 ? path.substr(7) : path;
  if (file.find("://") != std::string::npos) return true;  // a web address, not a file
  if (Engine::AppFolders::MayAccess(file, Engine::AppFolders::Access::Read)) return true;
  // The log shows the path as the script gave it, scheme included.
  Engine::Log::Error(std::string(operation) + ": scripts may not read \"" + Engine::Log::Quote(path) + "\"");
  return false;
}

// The comma runs RequireRuntime() first, drops its result and yields the camera. The check has to
// be here as well as in ScreenHit and WorldHit, because MainCamera() is evaluated as an argument,
// before their bodies start.
Camera* MainCamera() { return RequireRuntime(), Camera::main(); }

// Turns the C++ out parameter into a second return value. The script receives both values on a
// miss too, so it should look at the first before using the hit.
Hit ScreenHit(const Vector3& pt, GameObject* go, Camera* camera, bool all) {
  RequireRuntime();
  RaycastHit hit;
  const bool ok = QVUtils::IsScreenPointHitGameObject(pt, go, camera, hit, all);
  return {ok, hit};
}

// The counterpart of ScreenHit for a point in world space, with the same pair of results.
Hit WorldHit(const Vector3& pt, GameObject* go, Camera* camera, bool all) {
  RequireRuntime();
  RaycastHit hit;
  const bool ok = QVUtils::IsWorldPointHitGameObject(pt, go, camera, hit, all);
  return {ok, hit};
}

// One Lua name is bound once for each signature, because a lambda or function pointer does not
// carry the C++ default arguments. The one-argument forms of CaptureScreen differ by type alone: a
// bool, or a camera. The shorter forms leave what they omit to the defaults in QVUtils.
void BindCapture(ClassBinder<QVUtils>& b) {
  b.Function("CaptureScreen", [] { return RequireRuntime(), QVUtils::CaptureScreen(); })
      .Function("CaptureScreen", [](bool transparent) { return RequireRuntime(), QVUtils::CaptureScreen(transparent); })
      .Function("CaptureScreen",
                [](bool transparent, int mask) { return RequireRuntime(), QVUtils::CaptureScreen(transparent, mask); })
      .Function("CaptureScreen", [](Camera* camera) { return RequireRuntime(), QVUtils::CaptureScreen(camera); })
      .Function("CaptureScreen", [](Camera* camera, bool transparent) {
        return RequireRuntime(), QVUtils::CaptureScreen(camera, transparent);
      })
      .Function("CaptureScreen", [](Camera* camera, bool transparent, int mask) {
        // The full form; a mask of -1 keeps the camera's own mask.
        return RequireRuntime(), QVUtils::CaptureScreen(camera, transparent, mask);
      })
      .Function("CaptureScreenFromFile", [](Text path) -> TexturePtr {
        RequireRuntime();
        // A refused path gives nil just like a picture that fails to load; the error log tells
        // them apart. The slot is not touched on refusal, whereas a failed load has already
        // emptied it.
        return MayRead("CaptureScreenFromFile", path) ? QVUtils::CaptureScreenFromFile(path) : nullptr;
      })
      .Function("ClipCaptureScreenTexture", [](int x, int y, int w, int h, std::optional<bool> transparent) {
        // Without the flag the clip is opaque, so its alpha is set to 255.
        return RequireRuntime(), QVUtils::ClipCaptureScreenTexture(x, y, w, h, transparent.value_or(false));
      })
      .Function("GetLastScreenshotTexture2D", &QVUtils::GetLastScreenshotTexture2D)
      .Function("ReleaseLastScreenshot", &QVUtils::ReleaseLastScreenshot)
      .Function("SaveLastScreenshot", [] { return QVUtils::SaveLastScreenshot(false); })
      .Function("SaveLastScreenshot", [](bool transparent) { return QVUtils::SaveLastScreenshot(transparent); })
      .Function("SaveLastScreenshot", [](Text path) {
        // A refusal stops at the && and answers false, the same as an empty slot. The forms that
        // take a path return a bool, while those without one return the path of the temporary file
        // or nil.
        return MayWrite("SaveLastScreenshot", path) && QVUtils::SaveLastScreenshot(path, false);
      })
      .Function("SaveLastScreenshot", [](Text path, bool transparent) {
        return MayWrite("SaveLastScreenshot", path) && QVUtils::SaveLastScreenshot(path, transparent);
      })
      .Function("SaveTextureToTemporaryFolderPath",
                [](const TexturePtr& t) { return t ? QVUtils::SaveTextureToTemporaryFolderPath(*t) : std::string(); })
      .Function("SaveTextureToDisk", [](const TexturePtr& t, Text path) -> std::optional<std::string> {
        // The texture is tested first, so a nil texture returns without a permission check. The
        // answer is nil then, where the temporary-folder form above gives an empty string.
        if (!t || !MayWrite("SaveTextureToDisk", path)) return std::nullopt;
        return QVUtils::SaveTextureToDisk(*t, path);
      })
      .Function("SaveGifToTemporaryFolderPath", [](Text path) -> std::optional<std::string> {
        // Just the source is checked, as the target name is fixed in QVUtils.
        if (!MayRead("SaveGifToTemporaryFolderPath", path)) return std::nullopt;
        return QVUtils::SaveGifToTemporaryFolderPath(path);
      })
      .Function("SaveGifToDisk", [](Text path, Text to) -> std::optional<std::string> {
        // Both ends come from the script, so both are checked before the copy. If the read is
        // refused, the target is not examined.
        if (!MayRead("SaveGifToDisk", path) || !MayWrite("SaveGifToDisk", to)) return std::nullopt;
        return QVUtils::SaveGifToDisk(path, to);
      })
      .Function("SaveTextureToSystemAlbum", [](const TexturePtr& t, std::optional<std::string> folder) {
        // A nil texture is ignored without a log, and a missing folder name is passed on as an
        // empty one.
        if (t) QVUtils::SaveTextureToSystemAlbum(*t, folder.value_or(""));
      })
      .Function("SaveGifToSystemAlbum", [](Text path) {
        // This call has no result, so a script learns of a refusal from the log alone.
        if (MayRead("SaveGifToSystemAlbum", path)) QVUtils::SaveGifToSystemAlbum(path);
      })
      .Function("SaveLastScreenshotToSystemAlbum",
                [](std::optional<std::string> folder) { QVUtils::SaveLastScreenshotToSystemAlbum(folder.value_or("")); })
      .Function("AppendWatermarkTemplate",
                [](GameObject* tmpl, QVUtils::EventAppendWatermarkOver callback, std::optional<float> waitTime,
                   std::optional<float> cameraDepth) {
                  // Missing arguments become a wait of 0.1 and a depth of -10. The callback comes
                  // later, from LateUpdateAppendWatermark; if no capture is in the slot, it is
                  // dropped and not called.
                  RequireRuntime();
                  QVUtils::AppendWatermarkTemplate(tmpl, std::move(callback), waitTime.value_or(0.1f),
                                                   cameraDepth.value_or(-10));
                })
      .Function("GetWatermarkTemplateTexture", [](GameObject* tmpl) { return QVUtils::GetWatermarkTemplateTexture(tmpl); })
      .Function("GetWatermarkTemplateTexture", [](GameObject* tmpl, const Engine::TypeInfo* type) -> Engine::Component* {
        // The type arrives as a pointer and the C++ side takes a reference, so null has to be
        // caught here. This form returns the component, while the one-argument form returns the
        // child object that carries it.
        return type ? QVUtils::GetWatermarkTemplateTexture(tmpl, *type) : nullptr;
      });
}

// Forms without a camera look up the main camera at each call and not at binding time, so they
// follow a change of main camera. The three-argument hit tests are told apart by the type of the
// last argument, a bool or a camera; the four-argument form is the helper itself.
void BindScene(ClassBinder<QVUtils>& b) {
  b.Function("IsScreenPointHitGameObject",
             [](const Vector3& pt, GameObject* go) { return ScreenHit(pt, go, MainCamera(), false); })
      .Function("IsScreenPointHitGameObject",
                [](const Vector3& pt, GameObject* go, bool all) { return ScreenHit(pt, go, MainCamera(), all); })
      .Function("IsScreenPointHitGameObject",
                [](const Vector3& pt, GameObject* go, Camera* camera) { return ScreenHit(pt, go, camera, false); })
      .Function("IsScreenPointHitGameObject", &ScreenHit)
      .Function("IsWorldPointHitGameObject",
                [](const Vector3& pt, GameObject* go) { return WorldHit(pt, go, MainCamera(), false); })
      .Function("IsWorldPointHitGameObject",
                [](const Vector3& pt, GameObject* go, bool all) { return WorldHit(pt, go, MainCamera(), all); })
      .Function("IsWorldPointHitGameObject",
                [](const Vector3& pt, GameObject* go, Camera* camera) { return WorldHit(pt, go, camera, false); })
      .Function("IsWorldPointHitGameObject", &WorldHit)
      .Function("ScreenPointRaycastClosestPoint",
                [](const Vector3& pt, int layerMask, std::optional<float> distance, Camera* camera) -> Hit {
                  RequireRuntime();
                  RaycastHit hit;
                  // A missing distance means no limit. The camera is passed on as given; unlike in
                  // the hit tests, the main camera is not filled in here.
                  const bool ok = QVUtils::ScreenPointRaycastClosestPoint(
                      pt, hit, layerMask, distance.value_or(Engine::Physics::kInfinity), camera);
                  return {ok, hit};
                })
      .Function("FindGameObjectByName", &QVUtils::FindGameObjectByName)
      .Function("FindGameObjectByNameInAllChildren", &QVUtils::FindGameObjectByNameInAllChildren)
      .Function("InstantiatePrefab", [](Text path) { return RequireRuntime(), QVUtils::InstantiatePrefab(path); })
      .Function("InstantiatePrefab",
                [](Text path, GameObject* parent) { return RequireRuntime(), QVUtils::InstantiatePrefab(path, parent); })
      .Function("InstantiatePrefab",
                [](Text path, const Vector3& pos, const Vector3& eulerAngles, GameObject* parent) {
                  RequireRuntime();
                  // Scripts give Euler angles in degrees, while the quaternion constructor works
                  // in radians: (0, 90, 0) becomes about (0, 1.571, 0). Leaving out the conversion
                  // would turn the prefab by the wrong amount.
                  return QVUtils::InstantiatePrefab(path, pos, Engine::Quaternion(glm::radians(eulerAngles)), parent);
                })
      .Function("QueryPositionInScreen",
                [](GameObject* go, Camera* camera) { return RequireRuntime(), QVUtils::QueryPositionInScreen(go, camera); })
      .Function("QueryDistanceInScreen",
                [](GameObject* a, GameObject* b) { return RequireRuntime(), QVUtils::QueryDistanceInScreen(a, b); })
      .Function("AddChild", [](GameObject* parent, GameObject* child, std::optional<bool> layerFollowParent) {
        // The child follows the parent's layer unless the script passes false.
        return QVUtils::AddChild(parent, child, layerFollowParent.value_or(true));
      })
      .Function("CalcGamaObjectBoundsInWorld", &QVUtils::CalcGamaObjectBoundsInWorld)
      .Function("SetAllRenderersLayer", &QVUtils::SetAllRenderersLayer)
      .Function("SetShader", &QVUtils::SetShader)
      .Function("CombineMeshCollidersToTarget", [](GameObject* target, std::optional<bool> destroyRigidbody) {
        // Leaving out the flag passes true, so a script that wants to keep the rigidbody has to
        // say false.
        return RequireRuntime(), QVUtils::CombineMeshCollidersToTarget(target, destroyRigidbody.value_or(true));
      })
      .Function("CalcLayer", &QVUtils::CalcLayer);
}

}  // namespace

// The one function here with external linkage. Both groups go into the same binder, and as they
// share no Lua name, their order does not matter.
void BindQVUtilsCaptureLua(ClassBinder<QVUtils>& b) {
  BindCapture(b);
  BindScene(b);
}
