/*
 * Stands in for a GPU: state changes and draws do nothing, and creation calls hand out ids from
 * one counter shared by textures, targets and programs. Callers that take 0 for failure therefore
 * follow their normal path.
 */
#pragma once
#include "engine/render/RenderDevice.h"

namespace Engine {

// The device of runs that read no pixels, and of machines without GL: every call
// is accepted, nothing is drawn, read-backs answer nothing.
class NullDevice final : public RenderDevice {
 public:
  static constexpr int kMaxTextureSize = 16384;

  std::string Describe() const override { return "null device"; }
  bool IsNull() const override { return true; }
  bool Healthy() override { return true; }
  int MaxTextureSize() const override { return kMaxTextureSize; }
  void SetScreenSize(int, int) override {}
  GpuId CreateTexture(int, int, TextureFormat, const uint8_t*) override { return ++mLastId; }
  void UpdateTexture(GpuId, int, int, int, int, const uint8_t*) override {}
  void SetSampling(GpuId, FilterMode, TextureWrapMode) override {}
  void DestroyTexture(GpuId) override {}
  GpuId CreateTarget(int, int, bool) override { return ++mLastId; }
  // Answers 0, the id for no texture, even for a target that CreateTarget gave an id.
  GpuId TargetTexture(GpuId) const override { return 0; }
  void DestroyTarget(GpuId) override {}
  void BindTarget(GpuId) override {}
  void SetViewport(const PixelRect&) override {}
  void SetScissor(const PixelRect*) override {}
  void Clear(bool, bool, bool, const Color&) override {}
  // The nonzero id makes ProgramCache keep the variant as compiled instead of falling back to the
  // error shader; the error text is left untouched.
  GpuId CreateProgram(const std::string&, const std::string&, std::string&) override { return ++mLastId; }
  void DestroyProgram(GpuId) override {}
  void Draw(const DrawCommand&) override {}
  std::vector<uint8_t> ReadPixels(const PixelRect&) override { return {}; }
  void Present() override {}

 private:
  // Raised before use, so the first id is 1.
  GpuId mLastId = 0;
};

}  // namespace Engine
