/*
 * Puts a still picture on a quad in front of its own camera and later fades it out. Show stores
 * the folder and adds the component; Awake then builds camera, mesh and material, loads the
 * picture that suits the screen's orientation and scales the quad to cover the view. Hide gives up
 * the shared reference and starts a tween that lowers the alpha and destroys the object at its
 * end. A missing or undecodable picture leaves an untextured quad of exactly the view's size.
 */
#include "framework/splash/StaticSplash.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/storage/AppFolders.h"
#include "engine/tween/Tweens.h"
#include "framework/helpers/QVUtils.h"

namespace TAVRO {

const Engine::TypeInfo& StaticSplash::StaticType() {
  static const auto& t = Engine::TypeBuilder<StaticSplash>("StaticSplash", "TAVRO.StaticSplash").Done();
  return t;
}

// A second call while a splash is current logs an error and changes nothing, not even the stored
// folder.
void StaticSplash::Show(const std::string& folder) {
  if (sLastStaticSplash) {
    Engine::Log::Error("仅能存在一个静态Splash!");
    return;
  }
  // Must be set before the component is added, because Awake loads the picture from this folder.
  sLastSplashPath = folder;
  Engine::GameObject* go = Engine::GameObject::Create("__StaticSplash__");
  sLastStaticSplash = go->AddComponent<StaticSplash>();
}

void StaticSplash::Hide() {
  if (!sLastStaticSplash) {
    Engine::Log::Error("需要先调用StaticSplash.Show");
    return;
  }
  StaticSplash* splash = sLastStaticSplash.Get();
  // Cleared before the fade starts, so a new Show is accepted while the old splash is still
  // fading; for that time two splash objects can exist.
  sLastStaticSplash = nullptr;
  splash->FadeOut();
}

// A square screen counts as portrait: 1000 x 1000 gives "Default-Portrait.png".
std::string StaticSplash::PictureName(int screenWidth, int screenHeight) {
  return std::string(screenHeight < screenWidth ? "Default-Landscape" : "Default-Portrait") + ".png";
}

Engine::Vector3 StaticSplash::CoverScale(Engine::Vector2 view, int pictureWidth, int pictureHeight, bool hasPicture) {
  if (!hasPicture || pictureWidth <= 0 || pictureHeight <= 0) return {view.x, view.y, 1};
  const float w = static_cast<float>(pictureWidth), h = static_cast<float>(pictureHeight);
  // The larger ratio wins, so neither axis falls short. A 1000 x 1000 picture in a 16 x 9 view has
  // ratios 0.009 and 0.016; 0.016 gives 16 x 16, and the height overflows.
  const float s = std::max(view.y / h, view.x / w);
  return {w * s, h * s, 0};
}

void StaticSplash::Awake() {
  Engine::DontDestroyOnLoad(gameObject());
  transform()->SetPosition({1000, 1000, 1000});

  auto* camera = gameObject()->AddComponent<Engine::Camera>();
  camera->clearFlags = Engine::CameraClearFlags::Depth;
  camera->depth = 99;

  // A unit quad centred on its origin, so the local scale set below is its size in view units. Its
  // two triangles share the diagonal from bottom left to top right.
  mMesh = std::make_shared<Engine::Mesh>();
  mMesh->SetName("__splashQuad");
  mMesh->SetVertices({{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}});
  mMesh->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  mMesh->SetColors(std::vector<Engine::Color>(4, Engine::Color{1, 1, 1, 1}));
  mMesh->SetTriangles({0, 1, 2, 0, 2, 3});

  // The view's top right corner at distance 1, taken into local space, is half the view's size,
  // hence the doubling: a corner at (1.5, 1) gives a 3 x 2 view. The distance must match the
  // quad's local z of 1, or the picture would no longer fit the view. Local space also cancels the
  // object's far-off position.
  const Engine::Vector3 corner =
      transform()->InverseTransformPoint(camera->ViewportToWorldPoint({1, 1, 1})) * 2.0f;
  mView = {corner.x, corner.y};

  Engine::GameObject* quad = Engine::GameObject::Create("__splashQuad");
  quad->SetParent(gameObject());
  quad->AddComponent<Engine::MeshFilter>()->sharedMesh = mMesh;
  mMaterial = std::make_shared<Engine::Material>("TGShader/Color");
  quad->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(mMaterial);
  quad->transform()->localRotation = Engine::Quaternion{1, 0, 0, 0};
  quad->transform()->localPosition = {0, 0, 1};
  mSplashQuad = quad;

  std::shared_ptr<Engine::Texture2D> picture = LoadPicture();
  mMaterial->mainTexture = picture;
  quad->transform()->localScale =
      CoverScale(mView, picture ? picture->width() : 0, picture ? picture->height() : 0, picture != nullptr);
}

std::optional<std::vector<uint8_t>> StaticSplash::ReadPicture(const std::string& path) {
  if (path.find("://") != std::string::npos) {
    // The shipped data is inside an archive: the web request reads it, waited for on the spot.
    std::shared_ptr<QVUtils::WebFetch> fetch = QVUtils::StartWebFetch(path);
    if (!fetch || !QVUtils::WaitForWebFetch(*fetch, UrlPictureWaitSeconds)) return std::nullopt;
    std::vector<uint8_t> bytes = fetch->Bytes();
    // Here empty bytes mean failure, whereas an empty local file is returned as an empty vector
    // and left for the decoder to reject.
    if (bytes.empty()) return std::nullopt;  // a failed transfer
    return bytes;
  }
  // The error code overload makes a failed check return false instead of throwing; a directory at
  // this path also counts as no picture.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::shared_ptr<Engine::Texture2D> StaticSplash::LoadPicture() {
  const std::string path = Engine::AppFolders::streamingAssetsPath() + "/" + sLastSplashPath.Value() + "/" +
                           PictureName(Engine::Screen::width(), Engine::Screen::height());
  const std::optional<std::vector<uint8_t>> bytes = ReadPicture(path);
  if (!bytes) return nullptr;
  auto texture = std::make_shared<Engine::Texture2D>();
  // A picture that does not decode is no picture, never a placeholder.
  if (!texture->LoadImage(*bytes)) return nullptr;
  texture->SetName(path);
  return texture;
}

void StaticSplash::SetAlpha(float alpha) {
  if (!mMaterial) return;
  mMaterial->color.a = alpha;
  // The UI shader tints by vertex colour: the mesh carries the fade too.
  if (mMesh) mMesh->SetColors(std::vector<Engine::Color>(4, Engine::Color{1, 1, 1, alpha}));
}

void StaticSplash::FadeOut() {
  // The tween can outlive the object, so its callbacks hold this checked reference instead of a
  // bare pointer.
  const Engine::Ref<StaticSplash> self(this);
  // Alpha holds for 0.15 s, then falls linearly to 0 over 0.3 s, so the object goes about 0.45 s
  // after Hide. The getter answers 0 once the splash or its material is gone.
  Engine::Tweens::To([self] { return self && self->mMaterial ? self->mMaterial->color.a : 0.0f; },
                     [self](float a) {
                       if (self) self->SetAlpha(a);
                     },
                     0.0f, kFadeSeconds)
      .SetTarget(this)
      .SetDelay(kFadeDelay)
      .SetEase(Engine::Ease::Linear)
      .OnComplete([self] {
        if (!self) return;
        if (self->mMaterial) self->mMaterial->mainTexture.reset();
        Engine::Destroy(self->gameObject());
      });
}

}  // namespace TAVRO
