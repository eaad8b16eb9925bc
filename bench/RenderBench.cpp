// Drawing against the bare GL it stands on, and a run that draws nothing against
// the frame without a render layer.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/EglSurfacelessContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"

namespace {

// Shared by both drawing benchmarks, so they fill equally many pixels: 1280 x 720 x 100 is about
// 92 million blended pixels a frame.
constexpr int kWidth = 1280, kHeight = 720, kQuads = 100;

// A component whose Update does next to nothing, so a frame over many of them costs mainly the
// calling of the hooks.
class Turner : public Engine::Component {
  ARBO_TYPE(Turner, Engine::Component)
 public:
  float angle = 0;
  void Update() override { angle += 0.5f; }
};

std::shared_ptr<Engine::Texture2D> White() {
  auto t = std::make_shared<Engine::Texture2D>(2, 2);
  // With all channels at 255 the texture samples as 1, so the sprite's tint alone decides the
  // colour. The bare GL loop uploads the same 2 x 2 white pixels.
  for (auto& b : t->pixels()) b = 255;
  return t;
}

// An orthographic camera over the screen and kQuads half-transparent sprites covering it.
void FullScreenSprites(const std::shared_ptr<Engine::Texture2D>& texture) {
  Engine::GameObject* eye = Engine::GameObject::Create("Camera");
  eye->transform()->localPosition = {0, 0, -10};
  auto* cam = eye->AddComponent<Engine::Camera>();
  cam->orthographic = true;
  // Half the visible height: 10 units high, and 10 x 1280 / 720 = 17.8 wide.
  cam->orthographicSize = 5;
  cam->clearFlags = Engine::CameraClearFlags::SolidColor;
  for (int i = 0; i < kQuads; ++i) {
    auto* r = Engine::GameObject::Create("Quad")->AddComponent<Engine::SpriteRenderer>();
    // 2 x 2 pixels at 0.1 pixels a unit: 20 x 20 units, more than the 17.8 x 10 in view.
    r->sprite = Engine::Sprite::Create(texture, {}, {0.5f, 0.5f}, 0.1f);
    // The same values as _Color in the bare GL loop; change both together. An alpha of 0.1 makes
    // each quad blend with those beneath it.
    r->color = {1, 0.5f, 0.25f, 0.1f};
  }
}

// Positions arrive in clip space already, so the baseline pays for no matrix.
constexpr const char* kVertex = R"(#version 300 es
in vec3 a_position;
in vec2 a_uv;
out vec2 v_uv;
void main() { v_uv = a_uv; gl_Position = vec4(a_position, 1.0); }
)";
// _MainTex is never set: a sampler uniform starts at 0, which is the texture unit the white
// texture is bound to.
constexpr const char* kFragment = R"(#version 300 es
precision highp float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_uv;
out vec4 o_color;
void main() { o_color = texture(_MainTex, v_uv) * _Color; }
)";

GLuint CompileShader(GLenum kind, const char* text) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  return s;
}

}  // namespace

const Engine::TypeInfo& Turner::StaticType() {
  // The static reference makes the builder run once, on the first call; later calls return the
  // same type information.
  static const Engine::TypeInfo& t = Engine::TypeBuilder<Turner>("RenderBenchTurner").Done();
  return t;
}

// kQuads blended full-screen sprites at 1280 x 720, read back so the GPU finished.
static void BM_Render100BlendedQuads(benchmark::State& state) {
  Engine::Runtime rt;
  Engine::Screen::SetResolution(kWidth, kHeight);
  FullScreenSprites(White());
  Engine::RenderSystem& system = Engine::RenderSystem::Get();
  // Asked before the timed loop, so a machine without GLES reports an error instead of a time.
  if (system.Device().IsNull()) {
    state.SkipWithError("no GLES device");
    return;
  }
  // One whole frame runs untimed, so first-frame work stays out of the figures.
  rt.Step();
  for (auto _ : state) {
    // Calls RenderFrame() rather than rt.Step(), to time the drawing without the rest of the
    // frame.
    system.RenderFrame();
    // One pixel is enough to wait for the GPU while copying almost nothing; the bare loop reads
    // back the same amount.
    benchmark::DoNotOptimize(system.ReadTarget(nullptr, {0, 0, 1, 1}));
  }
}
BENCHMARK(BM_Render100BlendedQuads)->Unit(benchmark::kMillisecond);

// The same draws from a bare GL loop: one program, one quad, kQuads draws with blending.
static void BM_BareGl100BlendedQuads(benchmark::State& state) {
  std::string error;
  // Held until the function returns, so the context outlives the glDelete calls at the end.
  auto context = Engine::EglSurfacelessContext::Open(error);
  if (!context) {
    state.SkipWithError(error.c_str());
    return;
  }
  GLuint fbo = 0, color = 0, depth = 0, texture = 0, vao = 0, vbo = 0;
  glGenTextures(1, &color);
  glBindTexture(GL_TEXTURE_2D, color);
  // A null pointer allocates the storage without uploading anything.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // The default minifying filter needs mipmaps. With only level 0 present the texture would be
  // incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  GLuint program = glCreateProgram();
  glAttachShader(program, CompileShader(GL_VERTEX_SHADER, kVertex));
  glAttachShader(program, CompileShader(GL_FRAGMENT_SHADER, kFragment));
  // Attribute locations take effect at linking, so they are bound before it; they must match the
  // indices given to glVertexAttribPointer below.
  glBindAttribLocation(program, 0, "a_position");
  glBindAttribLocation(program, 1, "a_uv");
  glLinkProgram(program);
  glUseProgram(program);
  // glUniform4f writes to the program in use, hence after glUseProgram.
  glUniform4f(glGetUniformLocation(program, "_Color"), 1, 0.5f, 0.25f, 0.1f);
  // Two triangles of three vertices, each x, y, z, u, v. Corners at -1 and 1 cover the whole
  // viewport. A vertex takes 20 bytes, with u, v starting at byte 12.
  const float quad[] = {-1, -1, 0, 0, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1, -1, -1, 0, 0, 0, 1, 1, 0, 1, 1, 1, -1, 0, 1, 0};
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glEnable(GL_BLEND);
  // Colour is weighted by alpha: red over black gives 0.1, then 0.1 + 0.9 x 0.1 = 0.19. Alpha uses
  // GL_ONE, so the cleared 1 stays 0.1 + 0.9 = 1.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, kWidth, kHeight);
  uint8_t pixel[4];
  for (auto _ : state) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (int i = 0; i < kQuads; ++i) glDrawArrays(GL_TRIANGLES, 0, 6);
    // Without this read the loop could time the queuing of commands alone, not the drawing.
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    benchmark::DoNotOptimize(pixel);
  }
  glDeleteProgram(program);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteTextures(1, &texture);
  glDeleteTextures(1, &color);
  glDeleteRenderbuffers(1, &depth);
  glDeleteFramebuffers(1, &fbo);
}
BENCHMARK(BM_BareGl100BlendedQuads)->Unit(benchmark::kMillisecond);

// The frame of BM_FrameWith10kUpdates with a camera and kQuads sprites that
// nothing reads: no device opens and nothing draws.
static void BM_FrameWith10kUpdatesAndSprites(benchmark::State& state) {
  Engine::Runtime rt;
  // 100 objects with 100 components each make the 10,000 hooks.
  for (int i = 0; i < 100; ++i) {
    Engine::GameObject* go = Engine::GameObject::Create("g");
    for (int k = 0; k < 100; ++k) go->AddComponent<Turner>();
  }
  FullScreenSprites(White());
  rt.Step();
  for (auto _ : state) rt.Step();
  // Checked after the loop: had a frame opened a device, the time would include rendering, so the
  // run fails instead of reporting it.
  if (Engine::RenderSystem::Get().deviceOpened()) state.SkipWithError("a device opened");
}
BENCHMARK(BM_FrameWith10kUpdatesAndSprites);
