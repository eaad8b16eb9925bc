#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/GlContext.h"
#include "engine/render/RenderDevice.h"

namespace Engine {

// The render device on OpenGL ES 3.0. The screen is a framebuffer of its own
// (so headless runs read it back the same way a window run does); Present blits
// it to the context's window, when there is one. Main thread only.
class GlesDevice final : public RenderDevice {
 public:
  // On Mesa's surfaceless EGL platform; none, with the reason in error.
  static std::unique_ptr<GlesDevice> OpenHeadless(std::string& error);
  // On a context made elsewhere (a window's); none when it is not OpenGL ES 3.
  static std::unique_ptr<GlesDevice> OnContext(std::unique_ptr<GlContext> context, std::string& error);
  ~GlesDevice() override;

  GlContext& context() { return *mContext; }

  std::string Describe() const override { return mDescription; }
  bool Healthy() override;
  int MaxTextureSize() const override { return mMaxTextureSize; }
  void SetScreenSize(int width, int height) override;
  GpuId CreateTexture(int width, int height, TextureFormat format, const uint8_t* pixels) override;
  void UpdateTexture(GpuId texture, int x, int yFromTop, int width, int height, const uint8_t* pixels) override;
  void SetSampling(GpuId texture, FilterMode filter, TextureWrapMode wrap) override;
  void DestroyTexture(GpuId texture) override;
  GpuId CreateTarget(int width, int height, bool depthStencil) override;
  GpuId TargetTexture(GpuId target) const override;
  void DestroyTarget(GpuId target) override;
  void BindTarget(GpuId target) override;
  void SetViewport(const PixelRect& rect) override;
  void SetScissor(const PixelRect* rect) override;
  void Clear(bool clearColor, bool clearDepth, bool clearStencil, const Color& color) override;
  GpuId CreateProgram(const std::string& vertex, const std::string& fragment, std::string& error) override;
  void DestroyProgram(GpuId program) override;
  void Draw(const DrawCommand& command) override;
  std::vector<uint8_t> ReadPixels(const PixelRect& rect) override;
  void Present() override;

 private:
  struct Texture {
    int width = 0, height = 0;
    TextureFormat format = TextureFormat::RGBA8;
  };
  struct Target {
    unsigned framebuffer = 0, color = 0, depthStencil = 0;
    int width = 0, height = 0;
  };
  struct Sampler {
    std::string name;
    int unit = 0;
  };
  struct Program {
    unsigned name = 0;
    std::map<std::string, int, std::less<>> uniforms;  // active uniforms by name
    std::vector<Sampler> samplers;
  };

  explicit GlesDevice(std::unique_ptr<GlContext> context);
  bool Start(std::string& error);
  bool Current();
  Target MakeTarget(int width, int height, bool depthStencil);
  void FreeTarget(Target& target);
  void ApplyState(const RenderState& state);

  std::unique_ptr<GlContext> mContext;
  std::string mDescription;
  bool mLost = false;
  int mMaxTextureSize = 0;
  unsigned mVertexArray = 0, mVertexBuffer = 0, mIndexBuffer = 0, mWhite = 0;
  Target mScreen;
  GpuId mBound = 0;
  std::map<GpuId, Texture> mTextures;  // by GL name
  std::map<GpuId, Target> mTargets;
  std::map<GpuId, Program> mPrograms;
  GpuId mNextTarget = 1, mNextProgram = 1;
};

}  // namespace Engine
