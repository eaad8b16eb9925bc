// QVUtils: the last-screenshot slot, its clip, the watermark composition and the saves.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ScreenCapture.h"
#include "engine/storage/AtomicFile.h"
#include "framework/helpers/QVUtils.h"

namespace fs = std::filesystem;
using Engine::Camera;
using Engine::GameObject;
using Engine::Log;
using Engine::RenderTexture;
using Engine::Texture2D;
using TexturePtr = std::shared_ptr<Texture2D>;

namespace {

// Logged by the clip and the watermark call. Both read from the render target, so a picture loaded
// by CaptureScreenFromFile, which leaves no target behind, is turned away with the same message as
// an empty slot.
const char kNoCapture[] = "Please use CaptureScreen before call me!";

// The bytes of the file the slot was loaded from, saved as they came.
Engine::PerRun<std::string> s_lastCSFromFileBytes;

// Copies rect of the target into the texture at (0, 0), as much as fits; an opaque slot
// drops the alpha. One pass a row (copy, then alpha while the row is in cache) keeps
// the capture near the cost of the read-back itself.
void ReadTarget(Texture2D& texture, RenderTexture& target, const Engine::Rect& rect, bool transparent) {
  // The rect is in pixels of the target; its floats are cut to whole numbers here.
  const Engine::PixelImage read = Engine::RenderSystem::Get().ReadTarget(
      &target, {static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.width),
                static_cast<int>(rect.height)});
  // The copy below counts four bytes a pixel on both sides, so a texture in another format keeps
  // its old content, as it does when the read-back is empty.
  if (read.Empty() || texture.format() != Engine::TextureFormat::RGBA8) return;
  // The smaller of the two sizes bounds the loops, so neither buffer is overrun when the texture
  // and the rect differ.
  const int width = std::min(read.width, texture.width()), height = std::min(read.height, texture.height());
  std::vector<uint8_t>& pixels = texture.pixels();
  static_assert(std::endian::native == std::endian::little);  // alpha is each word's high byte
  for (int row = 0; row < height; ++row) {  // from the bottom
    // Rows are paired from the last stored one upward, so pictures of unequal height line up at
    // the bottom. With 4 rows read and 2 in the texture, row 0 goes from stored row 3 to stored
    // row 1, and row 1 from 2 to 0.
    const uint8_t* from = read.rgba.data() + static_cast<size_t>(read.height - 1 - row) * read.width * 4;
    uint8_t* to = pixels.data() + static_cast<size_t>(texture.height() - 1 - row) * texture.width() * 4;
    std::memcpy(to, from, static_cast<size_t>(width) * 4);
    if (transparent) continue;
    for (int i = 0; i < width; ++i) {
      uint32_t word;
      // The word goes through memcpy because a byte buffer may not be read through a uint32_t
      // pointer under the aliasing rules.
      std::memcpy(&word, to + static_cast<size_t>(i) * 4, 4);
      // Sets alpha to 255 and leaves the three colour bytes alone: 0x40332211 becomes 0xFF332211.
      word |= 0xFF000000u;
      std::memcpy(to + static_cast<size_t>(i) * 4, &word, 4);
    }
  }
  texture.Apply();
}

// Borrows the camera for one extra render. The old target is held by a shared pointer during the
// swap and put back afterwards, so the camera's regular drawing goes on where it went before.
void RenderInto(Camera& camera, const std::shared_ptr<RenderTexture>& target) {
  const std::shared_ptr<RenderTexture> before = camera.targetTexture;
  camera.targetTexture = target;
  camera.Render();
  camera.targetTexture = before;
}

// Pictures are no state a restart needs: whole files, not flushed to the disk.
void Write(const std::string& path, std::string_view bytes) {
  // A failed write leaves here as an exception, so the saves above this helper return a path or
  // announce a file only once it has been written.
  std::string error;
  if (!Engine::AtomicFile::Write(path, bytes, error, false))
    throw std::runtime_error("cannot write " + path + ": " + error);
}

// Reports failure by throwing, as Write does; the GIF saves rely on that to skip their later
// steps.
void CopyFile(const std::string& from, const std::string& to) {
  std::string error;
  if (!Engine::AtomicFile::Copy(from, to, error, false)) throw std::runtime_error("cannot copy " + from + " to " + to + ": " + error);
}

// The encoder gets the raw pixel buffer with just a width and a height, so the layout has to be
// RGBA8 beforehand. Callers build the PNG before Write starts, so a refused texture leaves the
// destination untouched.
std::string PngOf(const Texture2D& texture) {
  if (texture.format() != Engine::TextureFormat::RGBA8)
    throw std::runtime_error("only an RGBA8 texture is written as PNG");
  return Engine::ScreenCapture::EncodePng(texture.width(), texture.height(), texture.pixels().data());
}

// The album file for now: the time of day, with "_1", "_2", ... while the name is taken.
std::string AlbumPath(const std::string& folderName, const std::string& extension) {
  // No answer counts as an empty folder, which makes the result a bare file name.
  const fs::path folder = QVUtils::CallAction_Retstr(QVUtils::ACTION_RETSTR_GET_ALBUM_PATH, folderName).value_or("");
  const std::string stem = QVUtils::GetSystemYMDHMS();
  std::error_code ec;
  fs::path path = folder / (stem + extension);
  // If S.png and S_1.png exist, the first pass moves on to S_1.png and the second to S_2.png,
  // which is free. The error_code form of exists answers false on a failed lookup instead of
  // throwing, and that ends the search with the current name.
  for (int n = 1; fs::exists(path, ec); ++n) path = folder / (stem + "_" + Engine::Format::Int(n) + extension);
  return path.string();
}

// Call this after the file is complete, because the rescan is given its path.
void AnnounceAlbumFile(const std::string& path) {
  QVUtils::CallAction_Void(QVUtils::ACTION_VOID_RESCAN_MEDIA_FILE, path);
  QVUtils::CallAction_Void(QVUtils::ACTION_IOS_SAVEPHOTO_TO_ALBUM, "");
}

}  // namespace

// ---------------------------------------------------------------- capture

TexturePtr QVUtils::CaptureScreen(bool isTransparent, int cullingMask) {
  // Without a main camera the answer is null and the slot keeps what it held.
  Camera* main = Camera::main();
  if (!main) {
    Log::Info("QVUtils CaptureScreen: not found the mainCamera.");
    return nullptr;
  }
  return CaptureScreen(main, isTransparent, cullingMask);
}

TexturePtr QVUtils::CaptureScreen(Camera* camera, bool isTransparent, int cullingMask) {
  if (!camera) return nullptr;
  // From here on the slot is no longer a loaded file. SaveLastScreenshot looks at the file name
  // first and would otherwise write the old file's bytes in place of this capture.
  s_lastCSFromFileName = std::nullopt;
  s_lastCSFromFileBytes.Value().clear();
  const int rememberedMask = camera->cullingMask;
  // A mask of -1 means the camera's own mask stays in force.
  if (cullingMask != -1) camera->cullingMask = cullingMask;
  const int width = Engine::Screen::width(), height = Engine::Screen::height();
  // Both are references into the slot, so whatever is replaced below is replaced for the clip, the
  // watermark and the saves too.
  std::shared_ptr<RenderTexture>& target = s_lastCSRender.Value();
  TexturePtr& texture = s_lastCSTexture.Value();
  // A target of another size would read a part of the screen, or past it.
  if (target && (target->width() != width || target->height() != height)) {
    target->Release();
    target.reset();
  }
  if (!target) target = std::make_shared<RenderTexture>(width, height, 24);
  // A clip leaves a smaller texture in the slot, so the next capture makes a new one. At equal
  // size the object is reused, and a caller still holding the earlier result sees the new pixels
  // in it.
  if (texture && (texture->width() != width || texture->height() != height)) texture.reset();
  if (!texture) {
    texture = std::make_shared<Texture2D>(width, height);
    texture->wrapMode = Engine::TextureWrapMode::Clamp;
  }
  // Remembered for LateUpdateAppendWatermark, which reads the target again and must treat alpha
  // the same way.
  s_lastCSTransparent = isTransparent;
  RenderInto(*camera, target);
  ReadTarget(*texture, *target, Engine::Rect{0, 0, static_cast<float>(width), static_cast<float>(height)}, isTransparent);
  camera->cullingMask = rememberedMask;
  return texture;
}

TexturePtr QVUtils::CaptureScreenFromFile(const std::string& fullPath) {
  // Dropping the render target matters here: a clip or watermark would otherwise work on the
  // previous screen capture while the slot shows the loaded picture.
  ReleaseLastScreenshot();
  s_lastCSFromFileName = fullPath;
  const std::string url = fullPath.find("://") != std::string::npos ? fullPath : "file://" + fullPath;
  std::shared_ptr<WebFetch> fetch = StartWebFetch(url);
  if (!fetch || !WaitForWebFetch(*fetch, CaptureFromFileTimeoutSeconds)) {
    // The name doubles as the mark that the slot holds a file. Taking it back on failure leaves an
    // empty slot, for which SaveLastScreenshot answers false.
    s_lastCSFromFileName = std::nullopt;
    return nullptr;
  }
  const std::vector<uint8_t> bytes = fetch->Bytes();
  // The picture stays local until it has decoded, so the slot does not receive a broken texture.
  auto texture = std::make_shared<Texture2D>();
  if (!texture->LoadImage(bytes)) {
    Log::Error("QVUtils CaptureScreenFromFile: \"" + Log::Quote(fullPath) + "\" is no picture: " +
               Texture2D::LastDecodeError());
    s_lastCSFromFileName = std::nullopt;
    return nullptr;
  }
  texture->wrapMode = Engine::TextureWrapMode::Clamp;
  s_lastCSFromFileBytes = std::string(bytes.begin(), bytes.end());
  s_lastCSTexture = texture;
  return texture;
}

TexturePtr QVUtils::ClipCaptureScreenTexture(int x, int y, int w, int h, bool isTransparent) {
  // Cuts from the render target and not from the slot's texture, so a second clip is again
  // measured on the whole capture, not on the first clip.
  const std::shared_ptr<RenderTexture>& target = s_lastCSRender.Value();
  if (!target || !s_lastCSTexture.Value()) {
    Log::Error(kNoCapture);
    return nullptr;
  }
  // The area is trimmed to the capture: x = -10 with w = 50 gives x0 = 0 and x1 = 40, a texture 40
  // wide. A negative size counts as zero and ends in the refusal below.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + std::max(w, 0), target->width()), y1 = std::min(y + std::max(h, 0), target->height());
  if (x1 <= x0 || y1 <= y0) {
    Log::Error("QVUtils ClipCaptureScreenTexture: (" + Engine::Format::Int(x) + ", " + Engine::Format::Int(y) + ", " +
               Engine::Format::Int(w) + ", " + Engine::Format::Int(h) + ") holds no pixel of the capture");
    return nullptr;
  }
  auto texture = std::make_shared<Texture2D>(x1 - x0, y1 - y0);
  texture->wrapMode = Engine::TextureWrapMode::Clamp;
  ReadTarget(*texture, *target,
             Engine::Rect{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                          static_cast<float>(y1 - y0)},
             isTransparent);
  s_lastCSTransparent = isTransparent;
  // The clip becomes the last screenshot, so later saves write it and not the full screen.
  s_lastCSTexture = texture;
  return texture;
}

// Hands out the slot's own object, or null when the slot is empty.
TexturePtr QVUtils::GetLastScreenshotTexture2D() { return s_lastCSTexture.Value(); }

void QVUtils::ReleaseLastScreenshot() {
  // Release is called explicitly because dropping this pointer need not be the end of the target
  // if someone else shares it. Textures returned earlier stay alive with their holders.
  if (s_lastCSRender.Value()) s_lastCSRender.Value()->Release();
  s_lastCSRender.Value().reset();
  s_lastCSTexture.Value().reset();
  // A save must not copy a file the slot no longer shows.
  s_lastCSFromFileName = std::nullopt;
  s_lastCSFromFileBytes.Value().clear();
}

// ---------------------------------------------------------------- saves

bool QVUtils::SaveLastScreenshot(const std::string& toFileNameFullPath, bool) {
  // Must come before the texture test: a loaded picture fills both, and its original bytes are to
  // be kept instead of a new PNG encoding.
  if (s_lastCSFromFileName.Value()) {
    Write(toFileNameFullPath, s_lastCSFromFileBytes.Value());
    return true;
  }
  // False means an empty slot; a write that fails throws instead.
  if (!s_lastCSTexture.Value()) return false;
  Write(toFileNameFullPath, PngOf(*s_lastCSTexture.Value()));
  return true;
}

std::optional<std::string> QVUtils::SaveLastScreenshot(bool isTransparent) {
  // The name is fixed, so each call uses the same file.
  const std::string path = GetTemporaryFolderPath() + "screenshot.png";
  if (!SaveLastScreenshot(path, isTransparent)) return std::nullopt;
  return path;
}

std::string QVUtils::SaveTextureToTemporaryFolderPath(const Texture2D& texture) {
  return SaveTextureToDisk(texture, GetTemporaryFolderPath() + "temptexture.png");
}

std::string QVUtils::SaveTextureToDisk(const Texture2D& texture, const std::string& fileNameFullPath) {
  Write(fileNameFullPath, PngOf(texture));
  return fileNameFullPath;
}

std::string QVUtils::SaveGifToTemporaryFolderPath(const std::string& path) {
  return SaveGifToDisk(path, GetTemporaryFolderPath() + "tempgif.gif");
}

std::string QVUtils::SaveGifToDisk(const std::string& path, const std::string& fileNameFullPath) {
  // The GIF is copied as a file and not decoded, so its frames need no handling here.
  CopyFile(path, fileNameFullPath);
  return fileNameFullPath;
}

void QVUtils::SaveTextureToSystemAlbum(const Texture2D& texture, const std::string& folderName) {
  const std::string path = AlbumPath(folderName, ".png");
  Write(path, PngOf(texture));
  AnnounceAlbumFile(path);
}

void QVUtils::SaveGifToSystemAlbum(const std::string& path) {
  // The album folder is named after the directory the GIF lies in: "/tmp/cats/a.gif" goes to
  // "cats".
  const std::string albumPath = AlbumPath(fs::path(path).parent_path().filename().string(), ".gif");
  CopyFile(path, albumPath);
  AnnounceAlbumFile(albumPath);
}

void QVUtils::SaveLastScreenshotToSystemAlbum(const std::string& folderName) {
  const std::string path = AlbumPath(folderName, ".png");
  // With an empty slot no file was written, so there is nothing to announce.
  if (!SaveLastScreenshot(path, false)) return;
  AnnounceAlbumFile(path);
}

// ---------------------------------------------------------------- watermark

void QVUtils::AppendWatermarkTemplate(GameObject* watermarkTemplate, EventAppendWatermarkOver callback, float waitTime,
                                      float cameraDepth) {
  // This call only prepares. The template is shown and the depth changed now; once the wait has
  // run out, LateUpdateAppendWatermark renders again, reads the result into the slot's texture,
  // undoes both changes and calls back.
  AppendWatermarkInfo& info = s_watermarkInfo;
  // A template from an earlier call is hidden first, so it does not end up in the new picture.
  if (GameObject* shown = info.CurWatermarkTemp.Get()) shown->SetActive(false);
  info.CurWatermarkTemp = nullptr;
  // Read before the flag is changed below; it tells whether the main camera's present depth is its
  // own or one set by an earlier call.
  const bool pending = info.NeedAppendWatermark;
  Camera* main = Camera::main();
  if (!s_lastCSRender.Value() || !s_lastCSTexture.Value()) {
    Log::Error(kNoCapture);
    // The call it replaces changed the depth; nothing will restore it later.
    if (pending && main) main->depth = info.UICameraDepth;
    info.WaitTime = 0;
    info.NeedAppendWatermark = false;
    // A refused call drops the callbacks, the waiting one and the new one, without calling them.
    info.OnAppendWatermarkOver = nullptr;
    return;
  }
  // Replaces a callback that is still waiting; the earlier one is not called.
  info.OnAppendWatermarkOver = std::move(callback);
  info.CurWatermarkTemp = watermarkTemplate;
  info.WaitTime = waitTime;
  info.NeedAppendWatermark = true;
  if (main) {
    // A call while one is pending keeps the depth from before the first.
    if (!pending) info.UICameraDepth = main->depth;
    main->depth = cameraDepth;
  }
  if (watermarkTemplate) watermarkTemplate->SetActive(true);
}

void QVUtils::LateUpdateAppendWatermark() {
  AppendWatermarkInfo& info = s_watermarkInfo;
  if (info.NeedAppendWatermark) {
    // The render happens on the first call that finds the time below zero. A wait of 0.5 at 0.25 a
    // frame goes 0.5, 0.25, 0, -0.25 and renders on the fourth call; a wait of 0 still lets one
    // frame pass.
    if (info.WaitTime >= 0) {
      info.WaitTime -= Engine::Time::deltaTime();
    } else {
      // Cleared before the callback runs, so a callback that asks for another watermark keeps its
      // request.
      info.NeedAppendWatermark = false;
      Camera* main = Camera::main();
      // Own shared pointers keep both objects alive even if the callback releases the screenshot.
      const std::shared_ptr<RenderTexture> target = s_lastCSRender.Value();
      const TexturePtr texture = s_lastCSTexture.Value();
      if (main && target) RenderInto(*main, target);
      // Restored after the render, which needs the changed depth, and also when the slot was
      // emptied during the wait.
      if (main) main->depth = info.UICameraDepth;
      if (target && texture)
        ReadTarget(*texture, *target,
                   Engine::Rect{0, 0, static_cast<float>(target->width()), static_cast<float>(target->height())},
                   s_lastCSTransparent);
      if (GameObject* shown = info.CurWatermarkTemp.Get()) shown->SetActive(false);
      // Moved out first, so a new callback set from inside this one is not wiped out afterwards.
      EventAppendWatermarkOver callback = std::move(info.OnAppendWatermarkOver);
      info.OnAppendWatermarkOver = nullptr;
      // The texture is null if the slot was released while waiting, so the callback has to expect
      // that.
      if (callback) callback(texture);
    }
  }
  // Runs on each call, with or without a watermark pending.
  if (LateUpdateAppendWatermarkSlot) LateUpdateAppendWatermarkSlot();
}

GameObject* QVUtils::GetWatermarkTemplateTexture(GameObject* watermarkTemplate) {
  if (!watermarkTemplate) return nullptr;
  // The UI's picture components, by their registered names.
  const Engine::TypeInfo* kinds[] = {Engine::TypeRegistry::Find("Image"), Engine::TypeRegistry::Find("RawImage")};
  // The first child with either component wins; the template itself is not looked at. A kind that
  // is not registered is skipped.
  for (GameObject* child : watermarkTemplate->Children())
    for (const Engine::TypeInfo* kind : kinds)
      if (kind && child->GetComponent(*kind)) return child;
  return nullptr;
}

Engine::Component* QVUtils::GetWatermarkTemplateTexture(GameObject* watermarkTemplate, const Engine::TypeInfo& type) {
  if (!watermarkTemplate) return nullptr;
  // Goes by the fixed object name "Texture". A missing object and a missing component give the
  // same error and a null answer, while a null template returns without a log.
  GameObject* holder = FindGameObjectByNameInAllChildren(watermarkTemplate, "Texture");
  Engine::Component* found = holder ? holder->GetComponent(type) : nullptr;
  if (!found) Log::Error("Error Watermark Template!");
  return found;
}
