#pragma once
// The render device: what the engine asks of a GPU, behind one interface with a
// GLES back-end (GlesDevice) and one that draws nothing (NullDevice). It knows
// textures, targets, programs and draws of vertices; never scene objects or UI
// classes. Main thread only.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/RenderTypes.h"

namespace Engine {

// A device object; 0 is none (and, as a target, the screen).
using GpuId = uint32_t;

// A uniform of a program, set by name; names the program lacks are skipped.
struct UniformValue {
  std::string_view name;
  int size = 4;  // 1: float, 4: vec4
  float value[4] = {0, 0, 0, 0};
};

// A sampler of a program by name; the device picks the units. Texture 0 samples as
// opaque white.
struct TextureBinding {
  std::string_view name;
  GpuId texture = 0;
};

struct DrawCommand {
  GpuId program = 0;
  Primitive primitive = Primitive::Triangles;
  const Vertex* vertices = nullptr;
  size_t vertexCount = 0;
  const uint32_t* indices = nullptr;  // none: the vertices in order
  size_t indexCount = 0;
  glm::mat4 matrix{1};  // "_Matrix": vertex positions to clip space
  RenderState state;
  std::span<const UniformValue> uniforms;
  std::span<const TextureBinding> textures;
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;

  virtual std::string Describe() const = 0;
  virtual bool IsNull() const { return false; }
  // False once the device can draw no more (its context was lost); asked once a frame.
  virtual bool Healthy() = 0;
  virtual int MaxTextureSize() const = 0;

  // The screen is target 0: colour and depth/stencil of this size.
  virtual void SetScreenSize(int width, int height) = 0;

  // Pixels are rows from the top, BytesPerPixel(format) each. Alpha8 textures
  // sample as white with the byte as alpha, so any shader draws them.
  virtual GpuId CreateTexture(int width, int height, TextureFormat format, const uint8_t* pixels) = 0;
  // A block of the texture (yFromTop counts rows from its top).
  virtual void UpdateTexture(GpuId texture, int x, int yFromTop, int width, int height, const uint8_t* pixels) = 0;
  virtual void SetSampling(GpuId texture, FilterMode filter, TextureWrapMode wrap) = 0;
  virtual void DestroyTexture(GpuId texture) = 0;

  // A render target: an RGBA8 colour texture, and depth/stencil when asked.
  virtual GpuId CreateTarget(int width, int height, bool depthStencil) = 0;
  virtual GpuId TargetTexture(GpuId target) const = 0;
  virtual void DestroyTarget(GpuId target) = 0;
  virtual void BindTarget(GpuId target) = 0;
  virtual void SetViewport(const PixelRect& rect) = 0;
  // Draws and clears touch only this rect; null: the whole target.
  virtual void SetScissor(const PixelRect* rect) = 0;
  virtual void Clear(bool clearColor, bool clearDepth, bool clearStencil, const Color& color) = 0;

  // GLSL ES 3.00 texts; 0 with the compiler's or linker's log in error.
  virtual GpuId CreateProgram(const std::string& vertex, const std::string& fragment, std::string& error) = 0;
  virtual void DestroyProgram(GpuId program) = 0;
  virtual void Draw(const DrawCommand& command) = 0;

  // RGBA8 of the bound target, rows from the top of the rect; empty from the null device.
  virtual std::vector<uint8_t> ReadPixels(const PixelRect& rect) = 0;
  // Shows the screen in the window, when the context has one.
  virtual void Present() = 0;
};

}  // namespace Engine
