#pragma once
// Rendering of one run (a runtime service): the device, made the first time a
// camera must draw or pixels are read; the frame's render step, which draws only
// when something needs the pixels (a screenshot, a read-back, a window that
// presents); the camera passes; and the seam other engine folders draw through.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/render/CameraView.h"
#include "engine/render/DrawList.h"
#include "engine/render/GpuResources.h"
#include "engine/render/Material.h"
#include "engine/render/NullDevice.h"
#include "engine/render/PixelImage.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderStats.h"

namespace Engine {

class Camera;
class Mesh;
class RenderTexture;

class RenderSystem final : public RuntimeService {
 public:
  explicit RenderSystem(Runtime& runtime);
  ~RenderSystem() override;
  // The runtime's, made on first use (which opens no device).
  static RenderSystem& Get();

  // ---- the device
  // What opens the device when it is first needed; unset, the headless GLES
  // device on EGL's surfaceless platform. A window hands its context in here
  // (GlesDevice::OnContext). Answering none (with the reason) gives the null device.
  using DeviceOpener = std::function<std::unique_ptr<RenderDevice>(std::string& error)>;
  void SetDeviceOpener(DeviceOpener opener) { mOpener = std::move(opener); }
  // The device, opened on the first call. When it cannot be opened, or its
  // context is lost later, one error line says so and the null device draws.
  RenderDevice& Device();
  bool deviceOpened() const { return mDevice != nullptr; }
  // The device if one was opened, else a null one; never opens.
  RenderDevice& CurrentDevice() { return mDevice ? *mDevice : mNull; }

  // ---- when the render step draws
  // A window shows every frame: the render step draws and presents each one.
  void SetPresenting(bool presenting) { mPresenting = presenting; }
  bool presenting() const { return mPresenting; }
  // Calls back with the screen (opaque) once this frame's render step drew it; a
  // request made during or after the step waits for the next frame's.
  void RequestScreen(std::function<void(const PixelImage&)> then);
  bool renderDue() const { return mPresenting || !mScreenRequests.empty(); }

  // ---- drawing
  // Every camera (those with a target texture first, each group by depth), then
  // the overlay submitters.
  void RenderFrame();
  // RenderFrame, unless this frame was drawn already.
  void EnsureFrameRendered();
  void RenderCamera(Camera& camera);
  // The screen as it stands, alpha made opaque (a display shows no alpha).
  PixelImage ReadScreen();
  // Pixels of a target (none: the screen) from its bottom-left, as drawn this
  // frame (drawing it first if it was not); empty from the null device.
  PixelImage ReadTarget(RenderTexture* target, const PixelRect& rect);

  // ---- the seam for other engine folders (the UI's canvases)
  // A camera submitter adds items to every camera pass (world space, sorted with
  // the renderers by key); an overlay submitter once a frame after every camera,
  // in screen pixels from the bottom-left, without depth. Each answers an id for
  // RemoveSubmitter. A submitter that throws is logged and the pass goes on.
  using Submitter = std::function<void(const CameraView& view, DrawList& list)>;
  int AddCameraSubmitter(Submitter submitter);
  int AddOverlaySubmitter(Submitter submitter);
  void RemoveSubmitter(int id);
  // The list of the pass being drawn (immediate calls made from a submitter join
  // it), or none between passes.
  DrawList* currentPass() const { return mPass; }

  // ---- immediate draws for this frame's camera passes (Graphics)
  struct Immediate {
    DrawItem item;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    int layer = 0;
    std::shared_ptr<const Material> material;  // held until drawn
    std::shared_ptr<const Texture> texture;
  };
  void AddImmediate(Immediate draw);
  // Draws a list into a target (none: the screen) now, in its pixels.
  void DrawNow(RenderTexture* target, const DrawList& list);

  // ---- what frames cost
  RenderStats& frameStats();
  const RenderStats& stats() const { return mStats; }
  // A mesh drew; counts it as rebuilt when its data changed since it last drew.
  void NoteMeshDrawn(const Mesh& mesh);

  const Material& defaultMaterial() const { return *mDefaultMaterial; }
  const Material& errorMaterial() const { return *mErrorMaterial; }

 private:
  RenderDevice& PrepareDevice();
  void FallBack(const std::string& why);
  void DrawCamera(Camera& camera);
  void DrawOverlay();
  void CallSubmitters(const std::vector<std::pair<int, Submitter>>& submitters, const CameraView& view, DrawList& list);
  void OnRenderStep();

  Runtime& mRuntime;
  DeviceOpener mOpener;
  std::unique_ptr<RenderDevice> mDevice;
  NullDevice mNull;
  GpuResources mGpu;
  ProgramCache mPrograms;
  std::shared_ptr<Material> mDefaultMaterial, mErrorMaterial;
  bool mPresenting = false;
  std::vector<std::function<void(const PixelImage&)>> mScreenRequests;
  int mRenderedFrame = -1;
  std::vector<std::pair<int, Submitter>> mCameraSubmitters, mOverlaySubmitters;
  int mNextSubmitter = 1;
  DrawList* mPass = nullptr;
  std::vector<Immediate> mImmediates;
  int mImmediateFrame = -1;
  RenderStats mStats;
  std::unordered_map<const Object*, std::pair<std::shared_ptr<LifeToken>, uint64_t>> mMeshVersions;
};

}  // namespace Engine
