#pragma once
// A still launch picture in front of every camera, read from the shipped data
// folder, with its own camera, quad and material; faded out on Hide. It survives
// scene loads until its fade ends.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/PerRun.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/routine/MonoBehaviour.h"

namespace TAVRO {

class StaticSplash : public Engine::MonoBehaviour {
  ARBO_TYPE(StaticSplash, Engine::MonoBehaviour)
 public:
  static constexpr float kFadeDelay = 0.15f, kFadeSeconds = 0.3f;
  // How long a picture behind a URL (shipped data inside an archive) is waited for, blocking, in real time.
  static inline Engine::PerRun<double> UrlPictureWaitSeconds{3.0};

  // Shows the picture of the folder (relative to the shipped data); one at a time.
  static void Show(const std::string& folder);
  // Fades the current splash out and forgets it at once.
  static void Hide();

  static inline Engine::PerRun<Engine::Ref<StaticSplash>> sLastStaticSplash;
  static inline Engine::PerRun<std::string> sLastSplashPath;
  Engine::Ref<Engine::GameObject> mSplashQuad;

  // "Default-Landscape.png" when the screen is wider than high, else "Default-Portrait.png".
  static std::string PictureName(int screenWidth, int screenHeight);
  // The quad's scale over a view of that size: the picture covers it with its
  // aspect kept (overflowing on one axis); without a picture, the view itself.
  static Engine::Vector3 CoverScale(Engine::Vector2 view, int pictureWidth, int pictureHeight, bool hasPicture);
  const std::shared_ptr<Engine::Material>& material() const { return mMaterial; }
  Engine::Vector2 viewSize() const { return mView; }

 protected:
  void Awake() override;

 private:
  static std::shared_ptr<Engine::Texture2D> LoadPicture();
  // The picture's bytes; none when it is missing or did not arrive in time.
  static std::optional<std::vector<uint8_t>> ReadPicture(const std::string& path);
  void FadeOut();
  void SetAlpha(float alpha);

  std::shared_ptr<Engine::Material> mMaterial;
  std::shared_ptr<Engine::Mesh> mMesh;
  Engine::Vector2 mView{0, 0};
};

}  // namespace TAVRO
