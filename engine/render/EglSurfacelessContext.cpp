/*
 * Opens an OpenGL ES 3 context that has no window or surface, and makes it current. Open takes the
 * process-wide display, creates a context without a config and binds it with no surface; the first
 * failing step ends it with a reason in error. The contexts share that one display and destroy
 * just themselves.
 */
#include "engine/render/EglSurfacelessContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

#include "engine/core/Format.h"

namespace Engine {

namespace {

// Matches whole names in the space-separated list, since strstr also finds a name inside a longer
// one: EGL_KHR_image is found in EGL_KHR_image_base, but the next character is '_', so the search
// goes on.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t length = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length)
    if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) return true;
  return false;
}

// eglGetError resets the error as it reads it, so this has to run right after the failed call.
std::string EglError(const char* step) { return std::string(step) + " failed (EGL error 0x" + Format::Hex(eglGetError(), 4) + ")"; }

// The display is opened once per process and never terminated: terminating
// unloads the driver, and every later run would load it again.
struct Display {
  EGLDisplay display = EGL_NO_DISPLAY;
  std::string error;
};

const Display& SurfacelessDisplay() {
  // The static runs this once, on first use, and a failure is kept just like a success: later
  // calls get the same error without a retry.
  static const Display d = [] {
    Display out;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
      out.error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
      return out;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
      out.error = "EGL has no eglGetPlatformDisplayEXT";
      return out;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
      out.error = EglError("eglGetPlatformDisplayEXT");
      return out;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
      out.error = EglError("eglInitialize");
      return out;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context") ||
        !HasExtension(extensions, "EGL_KHR_no_config_context")) {
      out.error = "the EGL display lacks EGL_KHR_surfaceless_context or EGL_KHR_no_config_context";
      return out;
    }
    // Set last, so each early return above leaves EGL_NO_DISPLAY, which is what callers test.
    out.display = display;
    return out;
  }();
  return d;
}

}  // namespace

std::unique_ptr<EglSurfacelessContext> EglSurfacelessContext::Open(std::string& error) {
  const Display& d = SurfacelessDisplay();
  if (d.display == EGL_NO_DISPLAY) {
    error = d.error;
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    error = EglError("eglBindAPI");
    return nullptr;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext context = eglCreateContext(d.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    error = EglError("eglCreateContext");
    return nullptr;
  }
  // The constructor is private, so make_unique cannot be used. The object owns the context from
  // the next line on, and a failed MakeCurrent destroys it through the destructor.
  std::unique_ptr<EglSurfacelessContext> made(new EglSurfacelessContext());
  made->mContext = context;
  if (!made->MakeCurrent()) {
    error = EglError("eglMakeCurrent");
    return nullptr;
  }
  made->mDescription = "EGL surfaceless";
  return made;
}

EglSurfacelessContext::~EglSurfacelessContext() {
  const Display& d = SurfacelessDisplay();
  if (!mContext || d.display == EGL_NO_DISPLAY) return;
  // EGL puts off destroying a context that is still current, so it is released first.
  if (eglGetCurrentContext() == static_cast<EGLContext>(mContext))
    eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(d.display, static_cast<EGLContext>(mContext));
}

bool EglSurfacelessContext::MakeCurrent() {
  const Display& d = SurfacelessDisplay();
  if (!mContext) return false;
  if (eglGetCurrentContext() == static_cast<EGLContext>(mContext)) return true;
  return eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(mContext)) == EGL_TRUE;
}

void EglSurfacelessContext::LoseForTests() {
  const Display& d = SurfacelessDisplay();
  if (!mContext) return;
  eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(d.display, static_cast<EGLContext>(mContext));
  // Makes MakeCurrent answer false from now on, which the device takes as a loss, and keeps the
  // destructor from destroying the context twice.
  mContext = nullptr;
}

}  // namespace Engine
