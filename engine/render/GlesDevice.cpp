/*
 * Carries out the render device's work in OpenGL ES 3 calls: textures, off-screen targets,
 * programs and draws. The screen is a framebuffer of its own, bound as target 0, and Present
 * copies it to the window if there is one. Start sets up the one vertex array and the two buffers
 * that Draw refills. GL work is guarded by Current, which binds the context and, once it is lost,
 * turns the calls into no-ops. Pixel rows come in and go out from the top, so FlippedRows turns
 * them at the border with GL.
 */
#include "engine/render/GlesDevice.h"

#include <GLES3/gl3.h>

#include <cstring>

#include "engine/render/EglSurfacelessContext.h"

namespace Engine {

namespace {

constexpr GLenum kContextLost = 0x0507;  // GL_CONTEXT_LOST, from OpenGL ES 3.2

// Attribute locations every program is linked with.
constexpr struct {
  GLuint location;
  const char* name;
} kAttributes[] = {{0, "a_position"}, {1, "a_uv"}, {2, "a_color"}};

struct BlendFactors {
  GLenum srcColor, dstColor, srcAlpha, dstAlpha;
};
// By BlendMode; alpha accumulates as coverage so a target read back keeps it.
constexpr BlendFactors kBlends[] = {
    {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO},                                      // Opaque (blending off)
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},  // Alpha
    {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},        // Premultiplied
    {GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE},                                  // Additive
    {GL_DST_COLOR, GL_ZERO, GL_DST_ALPHA, GL_ZERO},                          // Multiply
};
// By CompareFunction (Disabled never reaches GL as a test).
constexpr GLenum kCompares[] = {GL_ALWAYS, GL_NEVER,    GL_LESS,     GL_EQUAL, GL_LEQUAL,
                                GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// By StencilOp.
constexpr GLenum kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};

template <class Table, class E>
auto Row(const Table& table, E value) {
  return table[static_cast<size_t>(value)];
}

// Our rows run from the top; GL's from the bottom.
std::vector<uint8_t> FlippedRows(const uint8_t* pixels, int width, int height, int bytesPerPixel) {
  const size_t row = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
  std::vector<uint8_t> out(row * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(out.data() + row * static_cast<size_t>(height - 1 - y), pixels + row * static_cast<size_t>(y), row);
  return out;
}

struct GlFormat {
  GLint internal;
  GLenum format;
};
GlFormat FormatOf(TextureFormat f) {
  return f == TextureFormat::Alpha8 ? GlFormat{GL_R8, GL_RED} : GlFormat{GL_RGBA8, GL_RGBA};
}

std::string ShaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) glGetShaderInfoLog(shader, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) glGetProgramInfoLog(program, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

GLuint Compile(GLenum kind, const std::string& text, std::string& error) {
  GLuint shader = glCreateShader(kind);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + ShaderLog(shader);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

std::unique_ptr<GlesDevice> GlesDevice::OpenHeadless(std::string& error) {
  std::unique_ptr<EglSurfacelessContext> context = EglSurfacelessContext::Open(error);
  if (!context) return nullptr;
  return OnContext(std::move(context), error);
}

std::unique_ptr<GlesDevice> GlesDevice::OnContext(std::unique_ptr<GlContext> context, std::string& error) {
  if (!context) {
    error = "no context";
    return nullptr;
  }
  std::unique_ptr<GlesDevice> device(new GlesDevice(std::move(context)));
  if (!device->Start(error)) return nullptr;
  return device;
}

GlesDevice::GlesDevice(std::unique_ptr<GlContext> context) : mContext(std::move(context)) {}

bool GlesDevice::Start(std::string& error) {
  if (!mContext->MakeCurrent()) {
    error = "the context cannot be made current";
    mLost = true;
    return false;
  }
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // Compares the 11 characters of the prefix, so 3.0, 3.1 and 3.2 contexts pass and a desktop GL
  // one does not.
  if (!version || std::strncmp(version, "OpenGL ES 3", 11) != 0) {
    error = std::string("the context is not OpenGL ES 3 (") + (version ? version : "no version") + ")";
    return false;
  }
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  mDescription = mContext->Describe() + ", " + (renderer ? renderer : "unknown renderer") + ", " + version;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &mMaxTextureSize);
  // Rows are packed without padding. GL's default of 4 would read an Alpha8 row of 5 pixels as 8
  // bytes and skew the image.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glDisable(GL_DITHER);
  glDisable(GL_CULL_FACE);

  glGenVertexArrays(1, &mVertexArray);
  glGenBuffers(1, &mVertexBuffer);
  glGenBuffers(1, &mIndexBuffer);
  // The vertex array remembers the index buffer, the enabled attributes and their pointers, so
  // Draw gets the layout back by binding it. It has to be bound before the calls below, and the
  // vertex buffer before the pointers, which take the buffer bound at that moment.
  glBindVertexArray(mVertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
  // Normalised: the colour bytes 0..255 reach the shader as 0..1.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));

  const uint8_t white[4] = {255, 255, 255, 255};
  // Draw binds this for samplers without a usable texture; multiplying by white changes nothing.
  mWhite = CreateTexture(1, 1, TextureFormat::RGBA8, white);
  if (glGetError() != GL_NO_ERROR) {
    error = "setting up the device failed";
    return false;
  }
  return true;
}

// Targets go before textures: FreeTarget takes their colour textures out of mTextures, so the loop
// over it does not delete them again. That loop also deletes mWhite, which DestroyTexture refuses.
// The context goes last, since the deletes need it current.
GlesDevice::~GlesDevice() {
  if (Current()) {
    for (auto& [id, target] : mTargets) FreeTarget(target);
    FreeTarget(mScreen);
    for (auto& [name, texture] : mTextures) glDeleteTextures(1, &name);
    for (auto& [id, program] : mPrograms) glDeleteProgram(program.name);
    glDeleteBuffers(1, &mVertexBuffer);
    glDeleteBuffers(1, &mIndexBuffer);
    glDeleteVertexArrays(1, &mVertexArray);
    glFinish();
  }
  mContext.reset();
}

// Asked before GL is touched. Once mLost is set the context is not tried again, so a lost device
// stays lost.
bool GlesDevice::Current() {
  if (mLost) return false;
  if (!mContext->MakeCurrent()) mLost = true;
  return !mLost;
}

// Goes further than Current by reading GL's error flag, which also clears it; a context can still
// be made current after the GPU behind it was reset.
bool GlesDevice::Healthy() {
  if (!Current()) return false;
  if (glGetError() == kContextLost) mLost = true;
  return !mLost;
}

// ---- textures

GpuId GlesDevice::CreateTexture(int width, int height, TextureFormat format, const uint8_t* pixels) {
  if (!Current() || width < 1 || height < 1) return 0;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  const GlFormat f = FormatOf(format);
  std::vector<uint8_t> rows;
  // Without pixels the storage is made with undefined contents, which is how MakeTarget gets its
  // colour texture.
  if (pixels) rows = FlippedRows(pixels, width, height, BytesPerPixel(format));
  glTexImage2D(GL_TEXTURE_2D, 0, f.internal, width, height, 0, f.format, GL_UNSIGNED_BYTE, pixels ? rows.data() : nullptr);
  // The byte is stored in the red channel, and samples read as white with it as alpha: 128 gives
  // (1, 1, 1, 0.502).
  if (format == TextureFormat::Alpha8) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  }
  // Recorded before SetSampling, which ignores textures it does not find in the map.
  mTextures[name] = {width, height, format};
  SetSampling(name, FilterMode::Bilinear, TextureWrapMode::Clamp);
  return name;
}

void GlesDevice::UpdateTexture(GpuId texture, int x, int yFromTop, int width, int height, const uint8_t* pixels) {
  auto it = mTextures.find(texture);
  if (!Current() || it == mTextures.end() || !pixels || width < 1 || height < 1) return;
  const Texture& t = it->second;
  if (x < 0 || yFromTop < 0 || x + width > t.width || yFromTop + height > t.height) return;
  const std::vector<uint8_t> rows = FlippedRows(pixels, width, height, BytesPerPixel(t.format));
  glBindTexture(GL_TEXTURE_2D, texture);
  // GL wants the patch's lower edge counted from the bottom: 20 rows at 10 from the top of a
  // texture 100 high start at 100 - 10 - 20 = 70.
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, t.height - yFromTop - height, width, height, FormatOf(t.format).format,
                  GL_UNSIGNED_BYTE, rows.data());
}

void GlesDevice::SetSampling(GpuId texture, FilterMode filter, TextureWrapMode wrap) {
  if (!Current() || !mTextures.count(texture)) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  const GLint f = filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  const GLint w = wrap == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  // There is one level and no mipmaps; GL's default minifying filter expects mipmaps and would
  // make the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
}

void GlesDevice::DestroyTexture(GpuId texture) {
  auto it = mTextures.find(texture);
  if (it == mTextures.end() || texture == mWhite) return;
  // After a loss the GL name is gone with the context, so just the map entry is dropped.
  if (Current()) glDeleteTextures(1, &texture);
  mTextures.erase(it);
}

// ---- targets

GlesDevice::Target GlesDevice::MakeTarget(int width, int height, bool depthStencil) {
  Target t;
  t.width = width;
  t.height = height;
  t.color = CreateTexture(width, height, TextureFormat::RGBA8, nullptr);
  glGenFramebuffers(1, &t.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  if (depthStencil) {
    glGenRenderbuffers(1, &t.depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depthStencil);
  }
  // FreeTarget resets t, so a failure comes back as a Target whose framebuffer is 0.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) FreeTarget(t);
  return t;
}

// Parts that are 0 are skipped and the struct is reset, so freeing an empty or already freed
// target does nothing. Callers make sure the context is current.
void GlesDevice::FreeTarget(Target& target) {
  if (target.framebuffer) glDeleteFramebuffers(1, &target.framebuffer);
  if (target.depthStencil) glDeleteRenderbuffers(1, &target.depthStencil);
  if (target.color) DestroyTexture(target.color);
  target = Target{};
}

void GlesDevice::SetScreenSize(int width, int height) {
  if (!Current() || width < 1 || height < 1) return;
  // The same size keeps the framebuffer with what is drawn in it; a new size starts with undefined
  // contents until it is cleared.
  if (mScreen.framebuffer && mScreen.width == width && mScreen.height == height) return;
  FreeTarget(mScreen);
  mScreen = MakeTarget(width, height, true);
  if (mBound == 0) glBindFramebuffer(GL_FRAMEBUFFER, mScreen.framebuffer);
}

GpuId GlesDevice::CreateTarget(int width, int height, bool depthStencil) {
  if (!Current() || width < 1 || height < 1 || width > mMaxTextureSize || height > mMaxTextureSize) return 0;
  Target t = MakeTarget(width, height, depthStencil);
  if (!t.framebuffer) return 0;
  const GpuId id = mNextTarget++;
  mTargets[id] = t;
  // MakeTarget bound the new framebuffer; this puts the current target back.
  BindTarget(mBound);
  return id;
}

GpuId GlesDevice::TargetTexture(GpuId target) const {
  auto it = mTargets.find(target);
  return it == mTargets.end() ? 0 : it->second.color;
}

void GlesDevice::DestroyTarget(GpuId target) {
  auto it = mTargets.find(target);
  if (it == mTargets.end()) return;
  if (Current()) FreeTarget(it->second);
  mTargets.erase(it);
  // Deleting the bound framebuffer leaves GL on framebuffer 0, which is not the device's screen,
  // so the screen is bound here.
  if (mBound == target) BindTarget(0);
}

void GlesDevice::BindTarget(GpuId target) {
  if (!Current()) return;
  auto it = mTargets.find(target);
  mBound = it == mTargets.end() ? 0 : target;
  glBindFramebuffer(GL_FRAMEBUFFER, mBound ? it->second.framebuffer : mScreen.framebuffer);
}

void GlesDevice::SetViewport(const PixelRect& rect) {
  if (Current()) glViewport(rect.x, rect.y, rect.width, rect.height);
}

void GlesDevice::SetScissor(const PixelRect* rect) {
  if (!Current()) return;
  if (!rect) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  // A negative size is a GL error that would leave the old rect in force; 0 cuts everything.
  glScissor(rect->x, rect->y, rect->width > 0 ? rect->width : 0, rect->height > 0 ? rect->height : 0);
}

// glClear obeys the write masks left by the last draw: after one with depth testing on and
// depthWrite off, the depth would stay as it was. So the mask of each buffer to be cleared is
// opened first; ApplyState sets what the next draw needs. The scissor still limits the cleared
// area.
void GlesDevice::Clear(bool clearColor, bool clearDepth, bool clearStencil, const Color& color) {
  if (!Current()) return;
  GLbitfield bits = 0;
  if (clearColor) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(color.r, color.g, color.b, color.a);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (clearDepth) {
    glDepthMask(GL_TRUE);
    glClearDepthf(1.0f);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (clearStencil) {
    glStencilMask(0xFF);
    glClearStencil(0);
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  if (bits) glClear(bits);
}

// ---- programs and draws

GpuId GlesDevice::CreateProgram(const std::string& vertex, const std::string& fragment, std::string& error) {
  if (!Current()) {
    error = "the context is lost";
    return 0;
  }
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Has to come before glLinkProgram, which is when locations take effect; they match the pointers
  // set up in Start, so one vertex array serves every program.
  for (auto& a : kAttributes) glBindAttribLocation(program, a.location, a.name);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = "link: " + ProgramLog(program);
    glDeleteProgram(program);
    return 0;
  }
  Program p;
  p.name = program;
  GLint count = 0, longest = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  std::string name(static_cast<size_t>(longest > 0 ? longest : 1), '\0');
  glUseProgram(program);
  int unit = 0;
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), longest, &length, &size, &type, name.data());
    const std::string uniform(name.data(), static_cast<size_t>(length));
    const GLint location = glGetUniformLocation(program, uniform.c_str());
    p.uniforms[uniform] = location;
    // Each sampler keeps a unit of its own for the program's life.
    if (type == GL_SAMPLER_2D) {
      glUniform1i(location, unit);
      // Two samplers get units 0 and 1; Draw binds textures to these units without setting the
      // uniforms again.
      p.samplers.push_back({uniform, unit++});
    }
  }
  const GpuId id = mNextProgram++;
  mPrograms[id] = std::move(p);
  return id;
}

void GlesDevice::DestroyProgram(GpuId program) {
  auto it = mPrograms.find(program);
  if (it == mPrograms.end()) return;
  if (Current()) glDeleteProgram(it->second.name);
  mPrograms.erase(it);
}

void GlesDevice::ApplyState(const RenderState& state) {
  if (state.blend == BlendMode::Opaque) {
    glDisable(GL_BLEND);
  } else {
    const BlendFactors b = Row(kBlends, state.blend);
    glEnable(GL_BLEND);
    // Alpha has factors of its own: in Alpha mode, 0.5 drawn over 0.5 gives 0.5 + 0.5 * (1 - 0.5)
    // = 0.75.
    glBlendFuncSeparate(b.srcColor, b.dstColor, b.srcAlpha, b.dstAlpha);
  }
  // GL writes no depth while the depth test is off. A state that writes without testing therefore
  // keeps the test on with GL_ALWAYS.
  if (state.depthTest == CompareFunction::Disabled && !state.depthWrite) {
    glDisable(GL_DEPTH_TEST);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(state.depthTest == CompareFunction::Disabled ? GL_ALWAYS : Row(kCompares, state.depthTest));
    glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
  }
  const StencilState& s = state.stencil;
  if (s.enabled()) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(Row(kCompares, s.compare), s.reference, s.readMask);
    glStencilMask(s.writeMask);
    glStencilOp(Row(kStencilOps, s.fail), Row(kStencilOps, s.depthFail), Row(kStencilOps, s.pass));
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  const uint8_t m = state.colorMask;
  // Bits from high to low are red, green, blue, alpha: 15 writes all four, 14 leaves alpha alone.
  glColorMask((m & 8) != 0, (m & 4) != 0, (m & 2) != 0, (m & 1) != 0);
}

// Draws into the bound target with the viewport and scissor last set; program, uniforms, textures
// and state come from the command. An unknown program or a command without vertices draws nothing.
void GlesDevice::Draw(const DrawCommand& command) {
  auto it = mPrograms.find(command.program);
  if (!Current() || it == mPrograms.end() || !command.vertices || command.vertexCount == 0) return;
  const Program& p = it->second;
  glUseProgram(p.name);
  if (auto m = p.uniforms.find("_Matrix"); m != p.uniforms.end())
    glUniformMatrix4fv(m->second, 1, GL_FALSE, &command.matrix[0][0]);
  for (const UniformValue& u : command.uniforms) {
    auto found = p.uniforms.find(u.name);
    // GL drops uniforms a shader does not use, so names without a location are normal and skipped.
    if (found == p.uniforms.end()) continue;
    if (u.size == 1)
      glUniform1f(found->second, u.value[0]);
    else
      glUniform4fv(found->second, 1, u.value);
  }
  for (const Sampler& sampler : p.samplers) {
    // The loop does not stop at a match, so the last binding of a name wins. A name without one,
    // or with a texture since destroyed, gets mWhite.
    GpuId texture = 0;
    for (const TextureBinding& b : command.textures)
      if (b.name == sampler.name) texture = b.texture;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(sampler.unit));
    glBindTexture(GL_TEXTURE_2D, texture && mTextures.count(texture) ? texture : mWhite);
  }
  ApplyState(command.state);
  glBindVertexArray(mVertexArray);
  // The vertex array does not hold this binding, so it is set again here. glBufferData gives the
  // buffer new storage, so a draw still in flight keeps its old data.
  glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(command.vertexCount * sizeof(Vertex)), command.vertices,
               GL_STREAM_DRAW);
  const GLenum mode = command.primitive == Primitive::Lines ? GL_LINES : GL_TRIANGLES;
  if (command.indices && command.indexCount > 0) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(command.indexCount * sizeof(uint32_t)),
                 command.indices, GL_STREAM_DRAW);
    glDrawElements(mode, static_cast<GLsizei>(command.indexCount), GL_UNSIGNED_INT, nullptr);
  } else {
    glDrawArrays(mode, 0, static_cast<GLsizei>(command.vertexCount));
  }
}

// rect counts from the bottom-left of the bound target, but the rows come back top first, 4 bytes
// a pixel: 2 by 3 pixels give 24 bytes. glReadPixels waits until earlier draws are done.
std::vector<uint8_t> GlesDevice::ReadPixels(const PixelRect& rect) {
  if (!Current() || rect.Empty()) return {};
  std::vector<uint8_t> bottomUp(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height) * 4);
  glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  return FlippedRows(bottomUp.data(), rect.width, rect.height, 4);
}

void GlesDevice::Present() {
  if (!Current() || !mContext->HasWindow() || !mScreen.framebuffer) return;
  int width = 0, height = 0;
  mContext->DrawableSize(width, height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mScreen.framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // A blit is cut by the scissor test, and a pass may have left it on. It stays off until
  // SetScissor is called with a rect again.
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(0, 0, mScreen.width, mScreen.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  mContext->SwapBuffers();
  BindTarget(mBound);
}

}  // namespace Engine
