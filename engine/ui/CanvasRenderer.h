#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Runtime.h"
#include "engine/render/CameraView.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderTypes.h"

namespace Engine {

class Camera;
class Canvas;
class Graphic;
class RectTransform;
class Material;
class Texture;

// Draws the canvases (a runtime service, made when the first canvas is enabled):
// one overlay and one camera submitter on the RenderSystem. Once a drawn frame it
// walks the GraphicRegistry's graphics in draw order (sorting group, then depth),
// rebuilds the meshes of the dirty ones, and merges neighbours that share
// material, texture, stencil and clip into runs, one draw item each, in the root
// canvas's space with its matrix. Overlay canvases go to the overlay pass, camera
// canvases to their camera's pass, world canvases to every camera that sees their
// layer. Masks write the stencil (their graphic, then again to undo it after what
// they hold); RectMask2D clips by the items' clip rect and culls what lies outside.
// An unchanged frame keeps the runs it built last (see mPlacements).
class CanvasRenderer final : public RuntimeService {
 public:
  explicit CanvasRenderer(Runtime& runtime);
  ~CanvasRenderer() override;
  static CanvasRenderer& Get();

  // Graphic meshes built since the process started (tests and benchmarks).
  static uint64_t meshesRebuilt();
  // What the last prepared frame held.
  struct FrameCounts {
    int graphics = 0;  // drawn
    int culled = 0;    // outside their clip rect
    int rebuilt = 0;   // meshes built
    int runs = 0;      // draw items handed on
  };
  const FrameCounts& lastFrame() const { return mCounts; }
  // The UI's default material ("TGShader/Color"), for graphics without their own.
  const std::shared_ptr<Material>& defaultMaterial() const { return mDefault; }

 private:
  struct Run {
    std::shared_ptr<const Material> material;  // held, so a run drawn again later in the frame is safe
    std::shared_ptr<const Texture> texture;
    std::optional<StencilState> stencil;
    std::optional<uint8_t> colorMask;
    std::optional<Vector4> clip;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
  };
  struct Group {
    const Canvas* root = nullptr;
    int order = 0;  // sortingOrder of the sorting group's canvas
    bool overlay = true;
    const Camera* camera = nullptr;  // a screen-space camera canvas's
    int layer = 0;                   // a world canvas's object layer
    glm::mat4 model{1};
    std::vector<Run> runs;
  };
  struct RunKey {
    std::shared_ptr<Material> material;
    std::optional<StencilState> stencil;
    std::optional<uint8_t> colorMask;
    std::optional<Vector4> clip;
    bool operator==(const RunKey&) const = default;
  };
  // One graphic's parts onto a group's runs, as the walk decided them.
  struct Placement {
    size_t group;
    Graphic* graphic;
    RunKey key;
    bool operator==(const Placement&) const = default;
  };
  void Prepare();
  void Submit(const CameraView& view, DrawList& list, bool overlay);
  // Builds the graphic's mesh when it is stale; true when it did.
  static bool EnsureMesh(Graphic& graphic, const RectTransform& rect);
  // Its mesh in the root canvas's space, tinted, unless matrix and tint are as last
  // time; true when it placed it anew.
  static bool PlaceInCanvas(Graphic& graphic, const glm::mat4& matrix, const Color& tint);
  // Its parts onto the group's runs, a new run wherever texture or key changes.
  static void Append(Group& group, const Graphic& graphic, const RunKey& key);
  static void StartGroup(Group& group, const Canvas& root, const Canvas& sorting);

  std::shared_ptr<bool> mAlive;
  std::shared_ptr<Material> mDefault, mMaskDefault;
  std::vector<Group> mGroups;
  // Last frame's placements: when a frame places the same graphics the same way and
  // none of them moved or was rebuilt, its runs are last frame's and are kept.
  std::vector<Placement> mPlacements;
  int mPreparedFrame = -1;
  FrameCounts mCounts;
  int mOverlayId = 0, mCameraId = 0;
};

}  // namespace Engine
