/*
 * Collects the frame's mouse, wheel and key changes as events and calls the enabled clients'
 * callbacks once per event, then calls them again to repaint when an overlay view asks for its
 * draw list. RunPass sets up the event, tint, matrix, counters and group stack that the calls made
 * by a callback read. While repainting, AddQuad turns rectangles into screen quads, gathered into
 * runs of one texture and clip, which Submit hands on. Control ids and text slots are numbered by
 * call order, so they stay matched only while a callback makes the same calls in every pass.
 */
#include "engine/ui/imgui/GuiSystem.h"

#include <algorithm>
#include <exception>

#include "engine/assets/Texture2D.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/CameraView.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/text/GlyphAtlas.h"

namespace Engine {

namespace {

GuiSystem* gLive = nullptr;  // the pass's system, for GuiEvent::current

// Text slots no pass asked for in this many frames are let go.
constexpr int kTextSlotFrames = 120;

// Rectangles that don't overlap give an empty result, not a negative size: spans 0 to 10 and 20 to
// 30 give 20 to 20.
Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

// The right and bottom edges lie outside, so a point on the border of two touching rectangles hits
// only one of them.
bool Contains(const Rect& r, Vector2 p) { return p.x >= r.xMin() && p.x < r.xMax() && p.y >= r.yMin() && p.y < r.yMax(); }

Color Times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

GuiEvent* GuiEvent::current() { return gLive ? gLive->currentEvent() : nullptr; }

GuiSystem::GuiSystem(Runtime& runtime) : mRuntime(runtime) {
  skin = GUISkin::Default();
  mMaterial = std::make_shared<Material>("TGShader/Color");
  mMaterial->SetName("GUI");
  mWhite = GuiColorTexture({1, 1, 1, 1});
  mPhaseId = runtime.AddPhaseHandler(FramePhase::Gui, [this] { RunInputPasses(); });
  mSubmitterId = RenderSystem::Get().AddOverlaySubmitter(
      [this](const CameraView& view, DrawList& list) { Submit(view, list); });
  gLive = this;
}

// Another system may have taken gLive since, so it is cleared only if it still points here.
GuiSystem::~GuiSystem() {
  // The render system may be gone already: services leave together with their runtime.
  if (gLive == this) gLive = nullptr;
}

GuiSystem& GuiSystem::Get() { return Runtime::Get().Service<GuiSystem>(); }

int GuiSystem::AddClient(Component* owner, std::function<void()> onGui) {
  const int id = mNextClient++;
  mClients.push_back({id, Ref<Component>(owner), std::move(onGui), 0});
  return id;
}

// An unknown id removes nothing. A callback may call this, since RunPass finds its clients by id
// again instead of keeping iterators.
void GuiSystem::RemoveClient(int id) {
  std::erase_if(mClients, [id](const Client& c) { return c.id == id; });
}

// ---- passes

std::vector<GuiEvent> GuiSystem::FrameEvents() {
  std::vector<GuiEvent> events;
  const Vector3 m = Input::mousePosition();
  // Flips y to count from the top: on a screen 1080 pixels high, an input y of 1000 becomes 80.
  const Vector2 mouse{m.x, static_cast<float>(Screen::height()) - m.y};
  auto add = [&](GuiEventType type, int button, Vector2 delta = {0, 0}, KeyCode key = KeyCode::None) {
    GuiEvent e;
    e.type = type;
    e.mousePosition = mouse;
    e.button = button;
    e.delta = delta;
    e.keyCode = key;
    events.push_back(e);
  };
  // Presses go in before drags and releases, so a click that starts and ends within one frame
  // still reads as down, then up.
  for (int b = 0; b < Input::kMouseButtons; ++b)
    if (Input::GetMouseButtonDown(b)) add(GuiEventType::MouseDown, b);
  if (Input::GetMouseButton(0) && !Input::GetMouseButtonDown(0) && mouse != mLastMouse)
    add(GuiEventType::MouseDrag, 0, mouse - mLastMouse);
  for (int b = 0; b < Input::kMouseButtons; ++b)
    if (Input::GetMouseButtonUp(b)) add(GuiEventType::MouseUp, b);
  const Vector2 wheel = Input::mouseScrollDelta();
  if (wheel != Vector2{0, 0}) add(GuiEventType::ScrollWheel, 0, {wheel.x, -wheel.y});
  for (KeyCode key : {KeyCode::Backspace, KeyCode::Return, KeyCode::Escape, KeyCode::Space})
    if (Input::GetKeyDown(key)) add(GuiEventType::KeyDown, 0, {0, 0}, key);
  mLastMouse = mouse;
  return events;
}

void GuiSystem::RunInputPasses() {
  std::erase_if(mClients, [](const Client& c) { return !c.owner; });
  if (mClients.empty()) {
    FrameEvents();  // keeps the last mouse place current
    return;
  }
  for (const GuiEvent& e : FrameEvents()) RunPass(e.type, e);
}

void GuiSystem::RunRepaint() {
  mVertices.clear();
  mIndices.clear();
  mRuns.clear();
  ++mRepaints;
  if (!mClients.empty()) {
    GuiEvent e;
    e.mousePosition = mLastMouse;
    RunPass(GuiEventType::Repaint, e);
  }
  const int frame = Time::frameCount();
  // A slot last used in frame 100 survives frame 220 and goes in frame 221.
  std::erase_if(mTexts, [frame](const auto& entry) { return frame - static_cast<int>(entry.second.usedIn) > kTextSlotFrames; });
}

void GuiSystem::RunPass(GuiEventType type, const GuiEvent& event) {
  // Input goes to the front first (the lowest depth), drawing starts at the back.
  std::vector<std::pair<int, int>> order;  // depth, id
  // The ids are copied out first, because callbacks may add or remove clients; one added now waits
  // for the next pass.
  for (const Client& c : mClients) order.push_back({c.depth, c.id});
  // With depths 0 and 5, input reaches 0 first and drawing reaches it last, which puts it on top.
  // Clients of equal depth keep the order they were added in.
  std::stable_sort(order.begin(), order.end(), [type](const auto& a, const auto& b) {
    return type == GuiEventType::Repaint ? a.first > b.first : a.first < b.first;
  });
  gLive = this;
  // One copy serves the whole pass, so a change a client makes through GuiEvent::current is seen
  // by the clients after it.
  mEvent = event;
  mEvent.type = type;
  for (const auto& [clientDepth, id] : order) {
    auto it = std::find_if(mClients.begin(), mClients.end(), [id](const Client& c) { return c.id == id; });
    if (it == mClients.end() || !it->owner || !it->owner->isActiveAndEnabled()) continue;
    std::function<void()> onGui = it->onGui;  // the client may leave during its pass
    mInPass = true;
    mClientId = id;
    // Restarting the counters gives the nth control the same id in each pass: the first control of
    // client 3 is (3 << 16) + 1 = 196609.
    mControlCounter = mTextCounter = mMeasureCounter = 0;
    matrix = glm::mat4(1);
    color = {1, 1, 1, 1};
    depth = clientDepth;
    const Rect screen{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    mGroups.assign(1, Group{{0, 0}, screen});
    mLayout.clear();
    try {
      onGui();
    } catch (const std::exception& e) {
      Log::Error(std::string("OnGUI: ") + e.what());
    }
    mInPass = false;
    // The callback may have grown or shrunk mClients, which can leave the old iterator invalid.
    // The depth it set is kept and sorts the next pass.
    it = std::find_if(mClients.begin(), mClients.end(), [id](const Client& c) { return c.id == id; });
    if (it != mClients.end()) it->depth = depth;
  }
  mInPass = false;
}

// ---- groups

void GuiSystem::BeginGroup(const Rect& rect, Vector2 scroll) {
  const Group& parent = mGroups.back();
  const Vector2 at = parent.origin + Vector2{rect.x, rect.y};
  // Scrolling moves the origin but not the clip: a group at y 100 scrolled by 30 has its origin at
  // 70, so content at local y 30 shows at the clip's top edge.
  mGroups.push_back({at - scroll, Intersect(parent.clip, {at.x, at.y, rect.width, rect.height})});
}

void GuiSystem::EndGroup() {
  // The screen-wide bottom group stays, as other methods read mGroups.back() without checking for
  // an empty stack.
  if (mGroups.size() > 1) mGroups.pop_back();
}

Vector2 GuiSystem::LocalMouse() const {
  // The matrix is undone before the origin, the reverse of the drawing path: with a scale of 2, a
  // mouse x of 200 and an origin at 50, the local x is 200 / 2 - 50 = 50.
  const glm::vec4 p = glm::inverse(matrix) * glm::vec4(mEvent.mousePosition, 0, 1);
  return Vector2{p.x, p.y} - mGroups.back().origin;
}

bool GuiSystem::MouseOver(const Rect& rect) const {
  const Vector2 local = LocalMouse();
  return Contains(rect, local) && Contains(mGroups.back().clip, local + mGroups.back().origin);
}

Vector2 GuiSystem::ToScreen(Vector2 gui) const {
  const glm::vec4 p = matrix * glm::vec4(gui, 0, 1);
  return {p.x, p.y};
}

Rect GuiSystem::ClipOnScreen() const {
  const Rect& c = mGroups.back().clip;
  const Vector2 a = ToScreen(c.min()), b = ToScreen(c.max());
  // The corners are sorted again because a mirroring matrix swaps them.
  return Rect::MinMaxRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

// ---- drawing

void GuiSystem::AddQuad(const Rect& local, const Vector2 uvTopLeft, const Vector2 uvBottomRight, const Color32& c,
                        const std::shared_ptr<Texture>& texture) {
  const Vector2 origin = mGroups.back().origin;
  const Vector2 a = ToScreen(origin + local.min()), b = ToScreen(origin + local.max());
  const Rect quad = Rect::MinMaxRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
  const Rect clip = ClipOnScreen();
  if (quad.xMax() <= clip.xMin() || quad.xMin() >= clip.xMax() || quad.yMax() <= clip.yMin() ||
      quad.yMin() >= clip.yMax())
    return;
  const float h = static_cast<float>(Screen::height());
  std::optional<Vector4> clipRect;
  // Only a quad that crosses the clip's edge carries a clip, so quads wholly inside can share a
  // run even across groups. The clip's y is flipped to count from the bottom: 100 to 300 on a
  // height of 1080 becomes 780 to 980.
  if (quad.xMin() < clip.xMin() || quad.yMin() < clip.yMin() || quad.xMax() > clip.xMax() || quad.yMax() > clip.yMax())
    clipRect = Vector4{clip.xMin(), h - clip.yMax(), clip.xMax(), h - clip.yMin()};
  // Only the last run may be extended; joining an earlier one would change which quad is drawn on
  // top.
  if (mRuns.empty() || mRuns.back().texture != texture || mRuns.back().clip != clipRect) {
    Run run;
    run.texture = texture;
    run.clip = clipRect;
    run.firstVertex = static_cast<uint32_t>(mVertices.size());
    run.firstIndex = static_cast<uint32_t>(mIndices.size());
    mRuns.push_back(run);
  }
  Run& run = mRuns.back();
  // Indices count from the run's own first vertex, as Submit passes each run a separate vertex
  // span. The second quad of a run has base 4 and indices 4, 5, 6, 4, 6, 7.
  const uint32_t base = run.vertexCount;
  const float top = h - quad.yMin(), bottom = h - quad.yMax();
  mVertices.push_back({{quad.xMin(), bottom, 0}, {uvTopLeft.x, uvBottomRight.y}, c});
  mVertices.push_back({{quad.xMin(), top, 0}, {uvTopLeft.x, uvTopLeft.y}, c});
  mVertices.push_back({{quad.xMax(), top, 0}, {uvBottomRight.x, uvTopLeft.y}, c});
  mVertices.push_back({{quad.xMax(), bottom, 0}, {uvBottomRight.x, uvBottomRight.y}, c});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mIndices.push_back(base + i);
  run.vertexCount += 4;
  run.indexCount += 6;
}

void GuiSystem::DrawTexture(const Rect& rect, const std::shared_ptr<Texture>& texture, const Color& tint) {
  if (!repainting() || !texture) return;
  // Textures sit on the device bottom row first: v runs up.
  AddQuad(rect, {0, 1}, {1, 0}, Color32::Of(Times(tint, color)), texture);
}

TextGenerator& GuiSystem::Slot(bool measuring) {
  const int n = measuring ? ++mMeasureCounter : ++mTextCounter;
  // The client id fills the upper half, bit 31 marks measuring and the call number sits below.
  // Measuring has its own counter, so an extra CalcSize call doesn't shift the slots that DrawText
  // uses.
  const uint64_t key = (static_cast<uint64_t>(mClientId) << 32) | (static_cast<uint64_t>(measuring) << 31) |
                       static_cast<uint64_t>(n);
  TextSlot& slot = mTexts[key];
  slot.usedIn = static_cast<uint64_t>(Time::frameCount());
  return slot.generator;
}

TextGenerationSettings GuiSystem::SettingsFor(const GUIStyle& style, const Rect& inner, const Color& c) {
  TextGenerationSettings s;
  s.font = skin.font ? skin.font : Font::System(Font::kDefaultFamily);
  s.fontSize = style.fontSize > 0 ? style.fontSize : skin.fontSize;
  s.fontStyle = style.fontStyle;
  s.richText = style.richText;
  s.color = c;
  s.alignment = style.alignment;
  s.horizontalOverflow = style.wordWrap ? HorizontalWrapMode::Wrap : HorizontalWrapMode::Overflow;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  // Text space has y running up with 0 at the top edge, so a height of 40 spans -40 to 0. DrawText
  // turns this back.
  s.rect = {0, -inner.height, std::max(inner.width, 0.0f), std::max(inner.height, 0.0f)};
  return s;
}

void GuiSystem::DrawText(const Rect& rect, const std::string& text, const GUIStyle& style, const Color& c) {
  if (!mInPass) return;
  TextGenerator& generator = Slot(false);  // counted in every pass, so slots keep their texts
  if (!repainting() || text.empty()) return;
  const Rect clip = mGroups.back().clip;
  const Vector2 origin = mGroups.back().origin;
  const Rect onPass{origin.x + rect.x, origin.y + rect.y, rect.width, rect.height};
  if (Intersect(onPass, clip).width <= 0 && Intersect(onPass, clip).height <= 0) return;
  const TextLayout& layout = generator.Populate(text, SettingsFor(style, rect, Times(c, color)));
  for (const TextQuad& q : layout.quads) {
    // For a rectangle at y 100, a glyph from -20 to -5 in text space lands at 105 to 120.
    const Rect glyph = Rect::MinMaxRect(rect.x + q.min.x, rect.y - q.max.y, rect.x + q.max.x, rect.y - q.min.y);
    const float top = origin.y + glyph.yMin(), bottom = origin.y + glyph.yMax();
    if (bottom <= clip.yMin() || top >= clip.yMax()) continue;  // most of a long text lies outside
    // Atlas places count rows from the top; the device's v runs up from the bottom row.
    AddQuad(glyph, {q.uvMin.x, 1 - q.uvMax.y}, {q.uvMax.x, 1 - q.uvMin.y}, Color32::Of(q.color),
            layout.atlases[q.atlas]->texture());
  }
}

void GuiSystem::DrawStyle(const Rect& rect, const std::string& text, const GUIStyle& style, bool active) {
  // The active state counts only if it has a background; without one, the normal state supplies
  // the text colour too.
  const GUIStyleState& state = active && style.active.background ? style.active : style.normal;
  if (state.background) DrawTexture(rect, state.background, {1, 1, 1, 1});
  const Rect inner{rect.x + style.padding.left, rect.y + style.padding.top, rect.width - style.padding.horizontal(),
                   rect.height - style.padding.vertical()};
  DrawText(inner, text, style, state.textColor);
}

Vector2 GuiSystem::CalcSize(const std::string& text, const GUIStyle& style, float width) {
  TextGenerator& generator = Slot(true);
  const float padW = static_cast<float>(style.padding.horizontal()), padH = static_cast<float>(style.padding.vertical());
  if (width < 0) {
    TextGenerationSettings s = SettingsFor(style, {0, 0, 0, 0}, {1, 1, 1, 1});
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    const float w = generator.GetPreferredWidth(text, s);
    // The width is measured first with wrapping off; the height query then gets a rectangle wide
    // enough for the whole line.
    s.rect = {0, 0, w + 1, 0};
    return {w + padW, generator.GetPreferredHeight(text, s) + padH};
  }
  // The padding comes off before the text is laid out: a width of 200 with 20 of padding leaves
  // 180. Lines wrap there only if the style has wordWrap, and the width returned is the one given.
  TextGenerationSettings s = SettingsFor(style, {0, 0, std::max(width - padW, 1.0f), 0}, {1, 1, 1, 1});
  return {width, generator.GetPreferredHeight(text, s) + padH};
}

void GuiSystem::Submit(const CameraView& view, DrawList& list) {
  if (!view.overlay) return;
  // Recording happens here, so the spans below view buffers that stay unchanged until the next
  // RunRepaint clears them.
  RunRepaint();
  for (const Run& run : mRuns) {
    DrawItem item;
    item.material = mMaterial.get();
    item.texture = run.texture.get();
    item.clipRect = run.clip;
    list.Add(item, std::span<const Vertex>(mVertices).subspan(run.firstVertex, run.vertexCount),
             std::span<const uint32_t>(mIndices).subspan(run.firstIndex, run.indexCount));
  }
}

}  // namespace Engine
