/*
 * Draws the scene for a frame when the Render phase finds a presenting window or a waiting screen
 * request, or when a caller asks directly. RenderFrame readies the device, runs cameras with a
 * target texture, then screen cameras, then the overlay. A pass gathers items into a local
 * DrawList that DrawBatcher turns into device draws. The passes and read-backs use CurrentDevice,
 * which opens nothing, so PrepareDevice has to come before them if real pixels are wanted. Frame
 * numbers tell whether the drawing, the stats and the queued immediate draws belong to the present
 * frame.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <glm/ext/matrix_clip_space.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawBatcher.h"
#include "engine/render/GlesDevice.h"
#include "engine/render/LiveComponents.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"

namespace Engine {

namespace {

// Rounds the edges, not the size, so that rectangles sharing an edge still share it in pixels.
// With x 0 and width 100.5 the span is 0 to 101; its neighbour at x 100.5 with the same width
// spans 101 to 201. Rounding the width alone would end the neighbour at 202. A negative size
// becomes 0.
PixelRect ToPixels(const Rect& r) {
  const int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
  const int x1 = static_cast<int>(std::lround(r.x + r.width)), y1 = static_cast<int>(std::lround(r.y + r.height));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Clear flags: colour, depth and stencil; Depth keeps the colour, Nothing keeps all.
struct Clearing {
  bool color, depth;
};
Clearing ClearingOf(CameraClearFlags flags) {
  switch (flags) {
    case CameraClearFlags::Depth: return {false, true};
    case CameraClearFlags::Nothing: return {false, false};
    default: return {true, true};  // Skybox, SolidColor and numbers templates may hold
  }
}

// A layer outside 0 to 31 matches no mask, even -1, and the range test also keeps the shift
// defined. Mask 5 has bits 0 and 2, so layer 2 passes and layer 1 does not.
bool OnLayer(int cullingMask, int layer) {
  return layer >= 0 && layer < 32 && (static_cast<uint32_t>(cullingMask) & (1u << static_cast<uint32_t>(layer))) != 0;
}

// Screen pixels from the bottom-left of a target of that size.
CameraView OverlayView(int width, int height) {
  CameraView view;
  view.overlay = true;
  // Depth is off in the overlay; the wide range only keeps any z inside the clip volume.
  view.projection = glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0e5f, 1.0e5f);
  // Positions are already in target pixels, so the projection alone is the whole transform.
  view.viewProjection = view.projection;
  view.viewport = {0, 0, width, height};
  view.targetWidth = width;
  view.targetHeight = height;
  return view;
}

}  // namespace

RenderSystem::RenderSystem(Runtime& runtime) : mRuntime(runtime) {
  mDefaultMaterial = std::make_shared<Material>("Sprites/Default");
  mDefaultMaterial->SetName("Sprites-Default");
  mErrorMaterial = std::make_shared<Material>(ShaderRegistry::kErrorShader);
  mErrorMaterial->SetName("Error");
  // The handler holds a bare this, so the Render phase must not run once this object is gone.
  runtime.AddPhaseHandler(FramePhase::Render, [this] { OnRenderStep(); });
}

// The GPU objects have to be released while their device still exists, so the order here matters.
RenderSystem::~RenderSystem() {
  if (!mDevice) return;
  mGpu.ReleaseAll(*mDevice);
  mPrograms.ReleaseAll(*mDevice);
  mDevice.reset();
}

RenderSystem& RenderSystem::Get() { return Runtime::Get().Service<RenderSystem>(); }

// ---- the device

RenderDevice& RenderSystem::Device() {
  // The outcome is kept either way: after a failed opening the null device sits in mDevice, so the
  // opener is not tried again and deviceOpened() answers true.
  if (mDevice) return *mDevice;
  std::string error;
  std::unique_ptr<RenderDevice> device = mOpener ? mOpener(error) : GlesDevice::OpenHeadless(error);
  if (!device) {
    Log::Error("Render: no GL device (" + error + "); the null device draws nothing");
    device = std::make_unique<NullDevice>();
  } else {
    Log::Info("Render: drawing on " + device->Describe());
  }
  mDevice = std::move(device);
  return *mDevice;
}

void RenderSystem::FallBack(const std::string& why) {
  Log::Error("Render: " + why + "; the null device draws from here on");
  // The lost device's objects went with its context.
  mGpu.Forget();
  // Both caches forget their ids instead of releasing them, and must do so before the new device
  // is used, or old ids would be handed to it.
  mPrograms.Forget();
  mDevice = std::make_unique<NullDevice>();
}

RenderDevice& RenderSystem::PrepareDevice() {
  RenderDevice* device = &Device();
  if (!device->Healthy()) {
    FallBack("the GL context was lost");
    // FallBack destroyed the device the old pointer named, so it is fetched again.
    device = mDevice.get();
  }
  device->SetScreenSize(Screen::width(), Screen::height());
  mGpu.Sweep(*device);
  return *device;
}

// ---- the render step

void RenderSystem::RequestScreen(std::function<void(const PixelImage&)> then) { mScreenRequests.push_back(std::move(then)); }

void RenderSystem::OnRenderStep() {
  if (!renderDue()) return;
  // Draws even if EnsureFrameRendered already drew this frame, so the screen shows the scene as it
  // stands at this step; the frame's stats then add up over both drawings.
  RenderFrame();
  if (!mScreenRequests.empty()) {
    // The requests are moved out first, so a callback that asks again appends to the emptied
    // member and not to the vector being walked. One read-back serves the whole batch.
    auto requests = std::move(mScreenRequests);
    mScreenRequests.clear();
    const PixelImage screen = ReadScreen();
    for (auto& request : requests) {
      try {
        request(screen);
      } catch (const std::exception& e) {
        Log::Error(std::string("Render: a screen request failed: ") + e.what());
      }
    }
  }
  // Presenting comes after the read-back, because a buffer swap can leave the back buffer's
  // contents undefined.
  if (mPresenting) CurrentDevice().Present();
}

// The counts reset on the first use in a new frame, not at its start, so stats() keeps the last
// drawn frame's numbers through frames that draw nothing.
RenderStats& RenderSystem::frameStats() {
  if (mStats.frame != Time::frameCount()) {
    mStats = RenderStats{};
    mStats.frame = Time::frameCount();
  }
  return mStats;
}

void RenderSystem::NoteMeshDrawn(const Mesh& mesh) {
  // The address alone cannot identify a mesh, since a new one may reuse a destroyed one's memory;
  // the token tells them apart. A mesh drawn twice at version 3 counts once, and counts again when
  // drawn at version 4.
  auto& [token, version] = mMeshVersions[&mesh];
  if (token == mesh.Token() && version == mesh.version()) return;
  // A mesh drawn for the first time counts too: its data was built for this frame.
  token = mesh.Token();
  version = mesh.version();
  ++frameStats().meshesRebuilt;
}

void RenderSystem::RenderFrame() {
  RenderDevice& device = PrepareDevice();
  frameStats();
  // Entries whose token no longer points at an object are dropped, so the map does not grow as
  // meshes come and go.
  for (auto it = mMeshVersions.begin(); it != mMeshVersions.end();)
    it = it->second.first && it->second.first->object ? std::next(it) : mMeshVersions.erase(it);

  std::vector<Camera*> cameras = Camera::allCameras();
  // Target textures come first so that screen cameras can sample what was drawn this frame. A
  // screen camera of depth 0, a texture camera of depth 5 and a screen camera of depth -1 run as
  // 5, -1, 0. The stable sort keeps cameras of equal depth in the order allCameras() gave.
  std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
    if ((a->targetTexture != nullptr) != (b->targetTexture != nullptr)) return a->targetTexture != nullptr;
    return a->depth < b->depth;
  });
  // The screen starts black, unless its first camera clears all of it anyway.
  const PixelRect screen{0, 0, Screen::width(), Screen::height()};
  auto first = std::find_if(cameras.begin(), cameras.end(), [](const Camera* c) { return !c->targetTexture; });
  // A first camera that covers just the left half, or keeps the colour, would leave old pixels
  // showing elsewhere, so the whole screen is cleared here with the scissor off.
  if (first == cameras.end() || !ClearingOf((*first)->clearFlags).color || ToPixels((*first)->pixelRect()) != screen) {
    device.BindTarget(0);
    device.SetViewport(screen);
    device.SetScissor(nullptr);
    device.Clear(true, true, true, Color{0, 0, 0, 1});
  }
  for (Camera* camera : cameras) DrawCamera(*camera);
  DrawOverlay();
  mRenderedFrame = Time::frameCount();
}

void RenderSystem::EnsureFrameRendered() {
  if (mRenderedFrame != Time::frameCount()) RenderFrame();
}

// Leaves mRenderedFrame alone: one camera is not the whole frame, so a later EnsureFrameRendered
// still draws everything.
void RenderSystem::RenderCamera(Camera& camera) {
  PrepareDevice();
  frameStats();
  DrawCamera(camera);
}

// ---- passes

void RenderSystem::CallSubmitters(const std::vector<std::pair<int, Submitter>>& submitters, const CameraView& view,
                                  DrawList& list) {
  // A submitter may add or remove submitters.
  const auto copy = submitters;
  // A submitter removed during this loop is still called in this pass, and one added waits for the
  // next. Items added before a throw stay in the list.
  for (auto& [id, submit] : copy) {
    try {
      submit(view, list);
    } catch (const std::exception& e) {
      Log::Error(std::string("Render: a draw submitter failed: ") + e.what());
    }
  }
}

void RenderSystem::DrawCamera(Camera& camera) {
  RenderDevice& device = CurrentDevice();
  GpuId target = 0;
  if (camera.targetTexture) {
    target = mGpu.TargetOf(device, *camera.targetTexture);
    // Id 0 means the screen, so going on without a target would draw this camera there.
    if (!target) return;
  }
  const PixelRect viewport = ToPixels(camera.pixelRect());
  if (viewport.Empty()) return;
  device.BindTarget(target);
  device.SetViewport(viewport);
  // In GL a clear ignores the viewport but obeys the scissor, so this confines the clear below to
  // the camera's rectangle. Stencil is cleared together with depth.
  device.SetScissor(&viewport);
  const Clearing clearing = ClearingOf(camera.clearFlags);
  if (clearing.color || clearing.depth) device.Clear(clearing.color, clearing.depth, clearing.depth, camera.backgroundColor);

  CameraView view;
  view.camera = &camera;
  view.view = camera.worldToCameraMatrix();
  view.projection = camera.projectionMatrix();
  view.viewProjection = view.projection * view.view;
  if (const Transform* t = camera.transform()) {
    view.position = t->position();
    view.forward = t->rotation() * Vector3(0, 0, 1);
  }
  view.cullingMask = camera.cullingMask;
  view.viewport = viewport;
  view.targetWidth = camera.targetWidth();
  view.targetHeight = camera.targetHeight();

  DrawList list;
  // Points at a local list, so it must be reset before this function returns.
  mPass = &list;
  for (Renderer* r : Renderer::live().InWalkOrderAs<Renderer>())
    if (OnLayer(camera.cullingMask, r->gameObject()->layer)) r->Collect(view, list);
  // The queue is not emptied after drawing, because each camera pass of the frame draws from it;
  // the frame number keeps out leftovers from an earlier frame.
  if (mImmediateFrame == Time::frameCount())
    for (const Immediate& draw : mImmediates)
      if (OnLayer(camera.cullingMask, draw.layer)) list.Add(draw.item, draw.vertices, draw.indices);
  CallSubmitters(mCameraSubmitters, view, list);
  mPass = nullptr;

  DrawBatcher::Context context{device, mGpu, mPrograms, frameStats(), *mDefaultMaterial};
  DrawBatcher::Draw(context, list, view.viewProjection, viewport, false);
  device.SetScissor(nullptr);
  device.BindTarget(0);
  ++frameStats().cameras;
}

void RenderSystem::DrawOverlay() {
  if (mOverlaySubmitters.empty()) return;
  RenderDevice& device = CurrentDevice();
  // Nothing is cleared in this pass, so the overlay lies on top of what the cameras drew.
  const CameraView view = OverlayView(Screen::width(), Screen::height());
  DrawList list;
  mPass = &list;
  CallSubmitters(mOverlaySubmitters, view, list);
  mPass = nullptr;
  device.BindTarget(0);
  device.SetViewport(view.viewport);
  device.SetScissor(&view.viewport);
  DrawBatcher::Context context{device, mGpu, mPrograms, frameStats(), *mDefaultMaterial};
  DrawBatcher::Draw(context, list, view.viewProjection, view.viewport, true);
  device.SetScissor(nullptr);
}

// Draws over the target's present pixels without clearing. It does not mark the frame as drawn, so
// what it puts on the screen can be covered by a later RenderFrame.
void RenderSystem::DrawNow(RenderTexture* target, const DrawList& list) {
  RenderDevice& device = PrepareDevice();
  GpuId id = 0;
  int width = Screen::width(), height = Screen::height();
  if (target) {
    id = mGpu.TargetOf(device, *target);
    if (!id) return;
    width = target->width();
    height = target->height();
  }
  const CameraView view = OverlayView(width, height);
  device.BindTarget(id);
  device.SetViewport(view.viewport);
  device.SetScissor(&view.viewport);
  DrawBatcher::Context context{device, mGpu, mPrograms, frameStats(), *mDefaultMaterial};
  DrawBatcher::Draw(context, list, view.viewProjection, view.viewport, true);
  device.SetScissor(nullptr);
  device.BindTarget(0);
}

// ---- read-backs

PixelImage RenderSystem::ReadScreen() {
  // Reads without drawing or opening a device; callers see to the drawing first.
  RenderDevice& device = CurrentDevice();
  PixelImage image;
  device.BindTarget(0);
  image.rgba = device.ReadPixels({0, 0, Screen::width(), Screen::height()});
  if (image.rgba.empty()) return image;
  image.width = Screen::width();
  image.height = Screen::height();
  // Alpha is the fourth byte of each pixel: 3, 7, 11 and so on.
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

PixelImage RenderSystem::ReadTarget(RenderTexture* target, const PixelRect& rect) {
  EnsureFrameRendered();
  RenderDevice& device = CurrentDevice();
  GpuId id = 0;
  int width = Screen::width(), height = Screen::height();
  if (target) {
    id = mGpu.TargetOf(device, *target);
    if (!id) return {};
    width = target->width();
    height = target->height();
  }
  // Only what lies on the target can be read.
  const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
  // The image shrinks to the overlap, so callers must use its own size: x -10 with width 50 on a
  // target 256 wide gives columns 0 to 39, 40 wide.
  const int x1 = std::min(rect.x + rect.width, width), y1 = std::min(rect.y + rect.height, height);
  if (x1 <= x0 || y1 <= y0) return {};
  PixelImage image;
  device.BindTarget(id);
  image.rgba = device.ReadPixels({x0, y0, x1 - x0, y1 - y0});
  device.BindTarget(0);
  if (image.rgba.empty()) return {};
  image.width = x1 - x0;
  image.height = y1 - y0;
  return image;
}

// ---- submitters and immediate draws

int RenderSystem::AddCameraSubmitter(Submitter submitter) {
  mCameraSubmitters.emplace_back(mNextSubmitter, std::move(submitter));
  // Both kinds of submitter draw ids from one counter, so RemoveSubmitter can search both lists
  // without removing the wrong one. An id found in neither removes nothing.
  return mNextSubmitter++;
}

int RenderSystem::AddOverlaySubmitter(Submitter submitter) {
  mOverlaySubmitters.emplace_back(mNextSubmitter, std::move(submitter));
  return mNextSubmitter++;
}

void RenderSystem::RemoveSubmitter(int id) {
  for (auto* list : {&mCameraSubmitters, &mOverlaySubmitters})
    list->erase(std::remove_if(list->begin(), list->end(), [id](auto& s) { return s.first == id; }), list->end());
}

void RenderSystem::AddImmediate(Immediate draw) {
  // What a frame without drawing queued is dropped with the next frame's first.
  if (mImmediateFrame != Time::frameCount()) {
    mImmediates.clear();
    mImmediateFrame = Time::frameCount();
  }
  mImmediates.push_back(std::move(draw));
}

}  // namespace Engine
