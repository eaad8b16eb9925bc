#pragma once
// The immediate-mode GUI of one run (a runtime service). Components take part as
// clients: each frame, in the Gui phase (after the late hooks), every client's
// OnGUI runs once per input event of the frame; when the screen is drawn, the
// overlay submitter runs one Repaint pass and draws what it records over every
// camera, in screen pixels. GUI and GUILayout (Gui.h, GuiLayout.h) are the calls a
// pass makes; they keep their state here. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/core/Rect.h"
#include "engine/core/Runtime.h"
#include "engine/render/DrawList.h"
#include "engine/ui/imgui/GuiEvent.h"
#include "engine/ui/imgui/GuiStyle.h"
#include "engine/ui/text/TextGenerator.h"

namespace Engine {

class Component;
class Material;
struct CameraView;

// One GUILayout group: where its next control goes.
struct GuiLayoutGroup {
  Rect rect;            // in the group space it was begun in
  Vector2 cursor;       // the next control's top-left
  bool horizontal = false;
  float extent = 0;     // the largest size across the flow so far
  int scrollId = 0;     // a scroll view's content group: its control id
  Rect scrollView;      // and the view it shows through
  bool isArea = false;  // BeginArea: a group of the GUI as well
};

class GuiSystem final : public RuntimeService {
 public:
  explicit GuiSystem(Runtime& runtime);
  ~GuiSystem() override;
  static GuiSystem& Get();

  // ---- clients: a component and its OnGUI. A client whose component is gone is
  // skipped and dropped. Answers an id for RemoveClient.
  int AddClient(Component* owner, std::function<void()> onGui);
  void RemoveClient(int id);
  size_t clientCount() const { return mClients.size(); }

  // ---- the pass being run (GUI and GUILayout read and change these)
  GuiEvent* currentEvent() { return mInPass ? &mEvent : nullptr; }
  int NextControlId() { return (mClientId << 16) + ++mControlCounter; }
  int hotControl = 0;       // the control a press began on, until its release
  int keyboardControl = 0;  // the text field that takes keys
  GUISkin skin;
  Color color{1, 1, 1, 1};  // tints everything drawn
  glm::mat4 matrix{1};      // GUI pixels to screen GUI pixels; reset for each client
  int depth = 0;            // of the client running: lower draws over higher
  // State that a control keeps across frames, by its control id (a scroll view's
  // content size).
  std::unordered_map<int, Vector2>& controlState() { return mControlState; }
  std::vector<GuiLayoutGroup>& layoutStack() { return mLayout; }

  // ---- groups: what follows is relative to the rectangle and cut to it
  void BeginGroup(const Rect& rect, Vector2 scroll = {0, 0});
  void EndGroup();
  // The mouse in the current group's space, and whether it is inside the group's
  // visible part and the rectangle.
  Vector2 LocalMouse() const;
  bool MouseOver(const Rect& rect) const;

  // ---- drawing (only in a Repaint pass; other passes ignore it)
  bool repainting() const { return mInPass && mEvent.type == GuiEventType::Repaint; }
  void DrawTexture(const Rect& rect, const std::shared_ptr<Texture>& texture, const Color& tint);
  const std::shared_ptr<Texture>& whiteTexture() const { return mWhite; }
  void DrawText(const Rect& rect, const std::string& text, const GUIStyle& style, const Color& color);
  // The style drawn over the rectangle: background, then the text inside the padding.
  void DrawStyle(const Rect& rect, const std::string& text, const GUIStyle& style, bool active = false);
  // The text's size in the style: one line (width < 0), or wrapped to the width.
  Vector2 CalcSize(const std::string& text, const GUIStyle& style, float width = -1);

  // ---- what the last Repaint recorded
  size_t quadCount() const { return mVertices.size() / 4; }
  uint64_t repaints() const { return mRepaints; }

  // Runs the frame's input passes (the Gui phase handler), and a Repaint pass into
  // the draw buffer (the overlay submitter).
  void RunInputPasses();
  void RunRepaint();

 private:
  struct Client {
    int id;
    Ref<Component> owner;
    std::function<void()> onGui;
    int depth = 0;
  };
  struct Group {
    Vector2 origin;  // of the group's space, in the pass's GUI pixels before the matrix
    Rect clip;       // visible part, in the same pixels
  };
  struct Run {
    std::shared_ptr<Texture> texture;
    std::optional<Vector4> clip;
    uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
  };
  struct TextSlot {
    TextGenerator generator;
    uint64_t usedIn = 0;
  };

  void RunPass(GuiEventType type, const GuiEvent& event);
  void Submit(const CameraView& view, DrawList& list);
  void AddQuad(const Rect& rect, const Vector2 uvMin, const Vector2 uvMax, const Color32& color,
               const std::shared_ptr<Texture>& texture);
  TextGenerator& Slot(bool measuring);
  TextGenerationSettings SettingsFor(const GUIStyle& style, const Rect& inner, const Color& color);
  Vector2 ToScreen(Vector2 gui) const;
  Rect ClipOnScreen() const;
  std::vector<GuiEvent> FrameEvents();

  Runtime& mRuntime;
  int mPhaseId = 0;
  int mSubmitterId = 0;
  std::vector<Client> mClients;
  int mNextClient = 1;
  bool mInPass = false;
  GuiEvent mEvent;
  int mClientId = 0;
  int mControlCounter = 0;
  int mTextCounter = 0;
  int mMeasureCounter = 0;
  std::vector<Group> mGroups;
  std::vector<GuiLayoutGroup> mLayout;
  std::unordered_map<int, Vector2> mControlState;
  std::unordered_map<uint64_t, TextSlot> mTexts;
  uint64_t mRepaints = 0;
  int mRepaintFrame = -1;
  Vector2 mLastMouse{0, 0};
  std::shared_ptr<Material> mMaterial;
  std::shared_ptr<Texture> mWhite;
  std::vector<Vertex> mVertices;
  std::vector<uint32_t> mIndices;
  std::vector<Run> mRuns;
};

}  // namespace Engine
