/*
 * Implements a mixed set of static helpers: parsing number lists, finding scene objects by path,
 * cutting and fitting pictures, testing screen visibility, moving and deleting folders, and wiring
 * button presses. Most groups stand apart, sharing small local functions for splitting, clamping
 * and trimming. The folder operations pass the sandbox check before they touch the disk, and a
 * move ends by deleting its source through the same delete function. Bad number text throws, while
 * missing objects and disk errors are logged and answered with an empty, null or false result.
 */
#include "framework/helpers/Extensions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <system_error>

#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "framework/files/AppSandbox.h"

namespace fs = std::filesystem;

namespace HollinMain {

namespace {

using Engine::Format::Int;
using Engine::Log;

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece.
// The result therefore has at least one element, which FindByHierarchyPath relies on when it reads
// the first.
std::vector<std::string> SplitAll(const std::string& text, char delimiter) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at; (at = text.find(delimiter, start)) != std::string::npos; start = at + 1)
    pieces.push_back(text.substr(start, at - start));
  pieces.push_back(text.substr(start));
  return pieces;
}

// The first character alone separates: a delimiter text of "; " splits at ";" and leaves the space
// in the pieces.
char FirstOf(const std::string& delimiter, const char* operation) {
  if (delimiter.empty()) throw std::invalid_argument(std::string(operation) + ": the delimiter text is empty");
  return delimiter[0];
}

[[noreturn]] void NotANumber(const char* operation, const std::string& piece, const char* kind) {
  throw std::invalid_argument(std::string(operation) + ": \"" + piece + "\" is not " + kind);
}

// Toward zero, held inside the range of int (NaN gives 0).
long long Truncated(float value) {
  if (std::isnan(value)) return 0;
  // The clamp comes before the cast, because casting a floating-point value outside the integer
  // range is undefined. Both int limits are exact in a double, and the long long result leaves
  // room for callers to add two such values without overflow.
  const double t = std::trunc(static_cast<double>(value));
  return static_cast<long long>(std::clamp(t, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// value below min gives min, else value above max gives max (min wins when they cross).
long long Clamp(long long value, long long min, long long max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

// Also cuts trailing spaces; a path made up of nothing but separators and spaces becomes empty.
std::string TrimEnd(const std::string& path) {
  size_t end = path.find_last_not_of("\\/ ");
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// Makes the folders of a tree writable by their owner, so that their entries can be removed.
void MakeRemovable(const fs::path& root) {
  std::error_code ec;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  // Each folder gets its permissions before the iterator steps into it, so a folder that was
  // closed to its owner can still be listed. Links are skipped, since setting permissions through
  // one would change its target outside the tree. Errors are not reported here; they show when the
  // removal itself fails.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    if (it->is_directory(entryError) && !it->is_symlink(entryError))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, entryError);
  }
}

// Puts the file at `to` in one step, replacing what is there, so that one of
// the two copies always exists; across disks it goes through a copy beside `to`.
bool MoveFileOver(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return true;
  if (ec != std::errc::cross_device_link) {
    Log::Error("MoveDirectory: could not move " + from.string() + " to " + to.string() + ": " + ec.message());
    return false;
  }
  // The copy is staged in the folder of the destination, so the closing rename stays on one disk
  // and replaces the old file in one step. A copy that breaks off half-way leaves the file at `to`
  // as it was.
  fs::path staged = to;
  staged += ".moving";
  fs::copy_file(from, staged, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(staged, to, ec);
  // The source goes last, once the copy is in place under its final name. If this removal fails,
  // the move counts as failed although `to` already holds the new content.
  if (!ec) fs::remove(from, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(staged, ignored);
    Log::Error("MoveDirectory: could not move " + from.string() + " to " + to.string() + ": " + ec.message());
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- collections

std::vector<std::shared_ptr<Engine::Texture2D>> Extensions::ToTextureArray(
    const std::vector<std::shared_ptr<Engine::Object>>& objects) {
  std::vector<std::shared_ptr<Engine::Texture2D>> out;
  out.reserve(objects.size());
  // An object that is no texture becomes a null entry, so positions in the result match those in
  // the input.
  for (const auto& object : objects) out.push_back(std::dynamic_pointer_cast<Engine::Texture2D>(object));
  return out;
}

// ---------------------------------------------------------------- text to numbers

std::vector<float> Extensions::ToFloatArray(const std::string& text, char delimiter) {
  std::vector<float> out;
  for (const std::string& piece : SplitAll(text, delimiter)) {
    double value = 0;
    // An empty piece is refused, so "1,,2" and a trailing delimiter both throw instead of giving a
    // 0.
    if (piece.empty() || !Engine::Format::TryParseDouble(piece, value)) NotANumber("ToFloatArray", piece, "a number");
    out.push_back(static_cast<float>(value));
  }
  return out;
}

std::vector<float> Extensions::ToFloatArray(const std::string& text, const std::string& delimiter) {
  return ToFloatArray(text, FirstOf(delimiter, "ToFloatArray"));
}

std::vector<int> Extensions::ToIntArray(const std::string& text, char delimiter) {
  std::vector<int> out;
  for (const std::string& piece : SplitAll(text, delimiter)) {
    // Logged before parsing, so when a piece is refused, the last of these lines shows which one
    // it was.
    Log::Info("===>" + piece + "    with " + std::string(1, delimiter));
    int value = 0;
    if (!Engine::Format::TryParseInt(piece, value)) NotANumber("ToIntArray", piece, "a whole number");
    out.push_back(value);
  }
  return out;
}

std::vector<int> Extensions::ToIntArray(const std::string& text, const std::string& delimiter) {
  return ToIntArray(text, FirstOf(delimiter, "ToIntArray"));
}

// ---------------------------------------------------------------- hierarchy

std::string Extensions::GetHierarchyPath(const Engine::Transform* transform) {
  const Engine::GameObject* at = transform ? transform->gameObject() : nullptr;
  if (at == nullptr) {
    Log::Error("GetHierarchyPath: no object given");
    return {};
  }
  // The path is built from the object upwards, each parent put in front: C under B under A gives
  // "/C", "/B/C", then "/A/B/C".
  std::string path = "/" + at->GetName();
  while ((at = at->GetParent()) != nullptr) path = "/" + at->GetName() + path;
  return path;
}

std::string Extensions::GetHierarchyPath(const Engine::GameObject* gameObject) {
  std::string path = GetHierarchyPath(gameObject ? gameObject->transform() : nullptr);
  // Drops the leading "/", which gives the form FindByHierarchyPath expects. A missing object has
  // already been logged by the other overload and stays an empty path.
  return path.empty() ? path : path.substr(1);
}

Engine::Transform* Extensions::FindByHierarchyPath(const std::string& path) {
  Engine::Scene* scene = Engine::SceneManager::GetActiveScene();
  if (path.empty() || scene == nullptr) return nullptr;
  // A path must start with the root's name: "/A/B" would split into "", "A" and "B" and look for a
  // root with an empty name.
  const std::vector<std::string> pieces = SplitAll(path, '/');
  Engine::GameObject* at = nullptr;
  for (Engine::GameObject* root : scene->GetRootGameObjects()) {
    if (!root->IsDestroyRequested() && root->GetName() == pieces[0]) {
      at = root;
      break;
    }
  }
  // The search goes down from the first matching root and does not go back to try another root of
  // the same name when a child is missing.
  for (size_t i = 1; at != nullptr && i < pieces.size(); ++i) at = at->FindChild(pieces[i]);
  return at ? at->transform() : nullptr;
}

// ---------------------------------------------------------------- pictures

std::shared_ptr<Engine::Texture2D> Extensions::CreateTextureFromAtlas(const Engine::Texture2D* atlas,
                                                                      const Engine::Rect& rect, int fullWidth,
                                                                      int fullHeight) {
  if (atlas == nullptr) {
    Log::Error("CreateTextureFromAtlas: no atlas given");
    return nullptr;
  }
  // A non-readable picture let its pixels go once the device had them.
  if (!atlas->HasPixels()) {
    Log::Error("CreateTextureFromAtlas: the atlas is not readable");
    return nullptr;
  }
  const long long atlasWidth = atlas->width(), atlasHeight = atlas->height();
  // The areas are compared, not the sides: a full size of 100 x 50 (5000 pixels) passes for an
  // atlas of 80 x 80 (6400). This bound keeps every pixel index computed below inside the atlas.
  // The product is taken in long long so that large sizes cannot overflow.
  if (fullWidth <= 0 || fullHeight <= 0 || static_cast<long long>(fullWidth) * fullHeight > atlasWidth * atlasHeight) {
    Log::Error("CreateTextureFromAtlas: a full size of " + Int(fullWidth) + " x " + Int(fullHeight) +
               " does not fit an atlas of " + Int(atlasWidth) + " x " + Int(atlasHeight));
    return nullptr;
  }
  long long left = Truncated(rect.x), bottom = Truncated(rect.y);
  long long width = Truncated(rect.width), height = Truncated(rect.height);
  left = Clamp(left, 0, fullWidth);
  bottom = Clamp(bottom, 0, fullHeight);
  // These limits repeat the edge pixels where the rect reaches past the full size. With a full
  // width of 100, x 90 and width 20, the limit is 99: result columns 0 to 9 read 90 to 99, and 10
  // to 19 repeat 99. A negative width can make the limit negative, but the width then clamps to 0
  // and the function returns before using it.
  const long long lastColumn = std::min<long long>(left + width, fullWidth - 1);
  const long long lastRow = std::min<long long>(bottom + height, fullHeight - 1);
  width = Clamp(width, 0, fullWidth);
  height = Clamp(height, 0, fullHeight);
  if (width == 0 || height == 0) return nullptr;

  // Rows count from the bottom, as the atlas's pixel array is addressed
  // (row x full width + column); texture memory holds rows from the top.
  const auto& source = atlas->pixels();
  // Splits the running index by the atlas's own width, which may differ from the full width, then
  // flips the row to match memory order. The factor 4 is the number of bytes per pixel.
  auto sourcePixel = [&](long long index) {
    const long long row = index / atlasWidth, column = index % atlasWidth;
    return &source[static_cast<size_t>(((atlasHeight - 1 - row) * atlasWidth + column) * 4)];
  };
  auto result = std::make_shared<Engine::Texture2D>(static_cast<int>(width), static_cast<int>(height));
  auto& target = result->pixels();
  for (long long i = 0; i < height; ++i) {
    const long long row = std::min(bottom + i, lastRow);
    for (long long k = 0; k < width; ++k) {
      const uint8_t* pixel = sourcePixel(row * fullWidth + std::min(left + k, lastColumn));
      // The target row is flipped as well, so the lowest row of the rect ends up last in memory.
      std::copy_n(pixel, 4, &target[static_cast<size_t>(((height - 1 - i) * width + k) * 4)]);
    }
  }
  return result;
}

Engine::Rect Extensions::BestFit(const Engine::Texture2D* texture, float boxWidth, float boxHeight, float scale,
                                 bool rotated) {
  if (texture == nullptr || texture->width() <= 0 || texture->height() <= 0) {
    Log::Error("BestFit: no picture with a size to fit");
    // An empty rect at the centre of the box, so the caller still gets a usable position.
    return {boxWidth * 0.5f, boxHeight * 0.5f, 0, 0};
  }
  const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
  // For a picture turned by a quarter, the sides swap: 200 x 100 counts as 100 x 200, and the
  // returned size is that of the turned picture.
  const float aspect = rotated ? h / w : w / h;
  float width = 0, height = 0;
  // A box wider in proportion than the picture is filled by height, any other by width. A 200 x
  // 100 picture (aspect 2) at scale 1 in a 300 x 100 box gives 200 x 100 at (50, 0); in a 100 x
  // 100 box it gives 100 x 50 at (0, 25). The boxHeight test keeps the division from a zero
  // height.
  if (boxWidth <= 0 || (boxHeight > 0 && boxWidth / boxHeight >= aspect)) {
    height = boxHeight * scale;
    width = height * aspect;
  } else {
    width = boxWidth * scale;
    height = width / aspect;
  }
  return {(boxWidth - width) * 0.5f, (boxHeight - height) * 0.5f, width, height};
}

Engine::Rect Extensions::IntersectionWith(const Engine::Rect& rect, const Engine::Rect& other) {
  // Overlap is not tested here: x ranges 0..1 and 3..4 hand MinMaxRect a minimum of 3 and a
  // maximum of 1.
  return Engine::Rect::MinMaxRect(std::max(rect.xMin(), other.xMin()), std::max(rect.yMin(), other.yMin()),
                                  std::min(rect.xMax(), other.xMax()), std::min(rect.yMax(), other.yMax()));
}

// ---------------------------------------------------------------- folders

void Extensions::ChangeSkin(Engine::SkeletonGraphic* graphic, const std::string& skinName) {
  Engine::Skeleton* skeleton = graphic ? graphic->Skeleton() : nullptr;
  if (!skeleton) {
    Log::Error(graphic ? "ChangeSkin: the graphic has no skeleton" : "ChangeSkin: no skeleton graphic", graphic);
    return;
  }
  skeleton->SetSkin(skinName);
  // The order matters: the slots return to their setup pose first and the current animation is
  // applied on top. The other way round, the reset would undo what the animation had just set.
  skeleton->SetSlotsToSetupPose();
  graphic->AnimationState()->Apply(*skeleton);
  graphic->LateUpdate();
}

namespace {
// -1 (logged) when either is missing.
int CornersOnScreen(const char* caller, const Engine::RectTransform* rectTransform, const Engine::Camera* camera) {
  if (!rectTransform || !camera) {
    Log::Error(std::string(caller) + (rectTransform ? ": no camera" : ": no rect transform"));
    return -1;
  }
  const float width = static_cast<float>(Engine::Screen::width());
  const float height = static_cast<float>(Engine::Screen::height());
  Engine::Vector3 corners[4];
  rectTransform->GetWorldCorners(corners);
  int count = 0;
  for (const Engine::Vector3& corner : corners) {
    const Engine::Vector3 p = camera->WorldToScreenPoint(corner);
    // Behind a perspective camera the projection comes out mirrored onto the screen.
    const bool inFront = camera->orthographic ? p.z >= 0 : p.z > 0;
    // The right and top borders are exclusive: on a screen 1920 wide, x = 1919.5 counts and x =
    // 1920 does not.
    if (inFront && p.x >= 0 && p.x < width && p.y >= 0 && p.y < height) ++count;
  }
  return count;
}
}  // namespace

bool Extensions::IsFullyVisibleFrom(const Engine::RectTransform* rectTransform, const Engine::Camera* camera) {
  // The -1 for a missing argument fails this test and the one in IsVisibleFrom, so both then
  // answer false.
  return CornersOnScreen("IsFullyVisibleFrom", rectTransform, camera) == 4;
}

bool Extensions::IsVisibleFrom(const Engine::RectTransform* rectTransform, const Engine::Camera* camera) {
  return CornersOnScreen("IsVisibleFrom", rectTransform, camera) >= 1;
}

bool Extensions::DeleteDirectory(const std::string& path) {
  if (!AppSandbox::Allows("DeleteDirectory", path)) return false;
  std::error_code ec;
  // The status of the path itself is read without following links, so a link to a folder is
  // refused here.
  if (!fs::is_directory(fs::symlink_status(path, ec))) {
    Log::Error("DeleteDirectory: no folder at " + path);
    return false;
  }
  // Removing an entry needs write permission on the folder that holds it, so this has to run
  // before the removal.
  MakeRemovable(path);
  // Links inside the tree are removed as links; what they point to stays.
  fs::remove_all(path, ec);
  if (ec) {
    Log::Error("DeleteDirectory: could not delete " + path + ": " + ec.message());
    return false;
  }
  return true;
}

bool Extensions::MoveDirectory(const std::string& source, const std::string& target) {
  const std::string from = TrimEnd(source), to = TrimEnd(target);
  if (!AppSandbox::Allows("MoveDirectory", from) || !AppSandbox::Allows("MoveDirectory", to)) return false;
  if (AppSandbox::IsSameOrInside(to, from)) {
    Log::Error("MoveDirectory: the target " + to + " is the source or lies inside it");
    return false;
  }
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(from, ec))) {
    Log::Error("MoveDirectory: no folder at " + from);
    return false;
  }

  // Files by the folder that holds them, folders in the order their first file was listed.
  std::vector<std::pair<fs::path, std::vector<fs::path>>> groups;
  std::map<fs::path, size_t> groupOf;
  // The whole tree is listed before the first file moves, so the walk does not run over folders
  // that are changing. The map gives each folder its index in groups, while the vector keeps the
  // listing order.
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    // Folders get no group of their own, so an empty one is not created at the target. A link to a
    // folder is not followed and is listed like a file.
    if (fs::is_directory(it->symlink_status(entryError))) continue;
    const fs::path folder = it->path().parent_path();
    auto [slot, added] = groupOf.try_emplace(folder, groups.size());
    if (added) groups.emplace_back(folder, std::vector<fs::path>{});
    groups[slot->second].second.push_back(it->path());
  }
  if (ec) {
    Log::Error("MoveDirectory: could not list " + from + ": " + ec.message());
    return false;
  }

  // Only the source prefix changes. A destination inside the source tree would
  // be deleted with it at the end, so such a move is refused before anything moves.
  std::vector<fs::path> destinations;
  for (const auto& group : groups) {
    // Moving "data/old" to "data/new", the group "data/old/a/b" has the relative path "a/b" and
    // goes to "data/new/a/b". Files directly in the source give ".", which stands for the target
    // itself.
    const fs::path relative = group.first.lexically_relative(from);
    fs::path destination = relative == "." ? fs::path(to) : fs::path(to) / relative;
    if (AppSandbox::IsSameOrInside(destination.string(), from)) {
      Log::Error("MoveDirectory: " + destination.string() + " would lie inside the source " + from);
      return false;
    }
    destinations.push_back(std::move(destination));
  }
  // Destinations were added in the order of groups, so one index serves both. The first failure
  // stops the move: files moved so far stay at the target, the rest stay in the source. Existing
  // target folders are merged into, with files of the same name replaced.
  for (size_t g = 0; g < groups.size(); ++g) {
    fs::create_directories(destinations[g], ec);
    if (ec) {
      Log::Error("MoveDirectory: could not create " + destinations[g].string() + ": " + ec.message());
      return false;
    }
    for (const fs::path& file : groups[g].second)
      if (!MoveFileOver(file, destinations[g] / file.filename())) return false;
  }
  // Reached once every listed file has moved. If the deletion fails, the answer is false even
  // though the files are already at the target.
  return DeleteDirectory(from);
}

// ---------------------------------------------------------------- dates

std::string Extensions::GetTavroDateString(LocalClock::TimePoint time) {
  const std::tm f = LocalClock::ToLocal(time);
  // Pads to two digits, so month 3 and day 5 give "0305". With four-digit years the text has a
  // fixed width, and sorting it as text sorts by local time.
  auto two = [](int value) { return (value < 10 ? "0" : "") + Int(value); };
  return Int(f.tm_year + 1900) + two(f.tm_mon + 1) + two(f.tm_mday) + two(f.tm_hour) + two(f.tm_min) + two(f.tm_sec);
}

bool Extensions::InstallCommonClick(Engine::GameObject* go, PointerHandler onDown, PointerHandler onUp) {
  // The work is done by the function held in InstallCommonClickSlot; until one is set, each call
  // logs an error and answers false.
  if (!go || !InstallCommonClickSlot) {
    Engine::Log::Error(std::string("Extensions.InstallCommonClick: ") +
                       (go ? "no pointer relay is wired" : "no object"));
    return false;
  }
  InstallCommonClickSlot(go, std::move(onDown), std::move(onUp));
  return true;
}

// Pressing shrinks the object to 0.8 and releasing brings it back to 1; the handler runs when that
// second tween completes, about 0.2 seconds after the release. Without doScale the shrink is left
// out, but the release tween still runs and the handler still waits for it.
void Extensions::OnUpClick(Engine::GameObject* go, PointerHandler handler, bool doScale) {
  static const Engine::TweenId kId("common_button_rotate");
  auto onDown = [doScale](Engine::GameObject* target, const std::shared_ptr<Engine::PointerEventData>&) {
    if (doScale) Engine::Tweens::Scale(target->transform(), 0.8f, 0.1f).SetEase(Engine::Ease::InBack).SetId(kId);
  };
  auto onUp = [handler = std::move(handler)](Engine::GameObject* target,
                                             const std::shared_ptr<Engine::PointerEventData>& data) {
    Engine::Tweens::Scale(target->transform(), 1.0f, 0.1f)
        .SetDelay(0.1f)
        .SetEase(Engine::Ease::OutBack)
        .SetId(kId)
        .OnComplete([handler, target, data] {
          if (handler) handler(target, data);
        });
  };
  InstallCommonClick(go, std::move(onDown), std::move(onUp));
}

}  // namespace HollinMain
