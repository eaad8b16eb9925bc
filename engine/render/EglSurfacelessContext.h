#pragma once
#include <memory>
#include <string>

#include "engine/render/GlContext.h"

namespace Engine {

// A headless OpenGL ES 3 context on Mesa's surfaceless EGL platform (llvmpipe
// where there is no GPU). It has no surface: the device draws into framebuffers
// of its own. Main thread only.
class EglSurfacelessContext final : public GlContext {
 public:
  // None, with the reason in error, when EGL or the platform is missing.
  static std::unique_ptr<EglSurfacelessContext> Open(std::string& error);
  ~EglSurfacelessContext() override;

  bool MakeCurrent() override;
  std::string Describe() const override { return mDescription; }

  // Destroys the EGL context under the device, as a reset of the GPU would, so
  // the loss path can be tried on a machine that never loses one.
  void LoseForTests();

 private:
  EglSurfacelessContext() = default;
  void* mContext = nullptr;  // EGLContext
  std::string mDescription;
};

}  // namespace Engine
