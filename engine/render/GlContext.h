#pragma once
#include <string>

namespace Engine {

// An OpenGL ES 3 context the GLES device draws through. The headless one is
// EglSurfacelessContext; a window hands in its own (its framebuffer 0 is what
// the window shows, and Present blits the screen there). Main thread only.
class GlContext {
 public:
  virtual ~GlContext() = default;
  // Makes the context current on this thread; false once it is lost.
  virtual bool MakeCurrent() = 0;
  // True when framebuffer 0 belongs to a window that Present should fill.
  virtual bool HasWindow() const { return false; }
  // The window's drawable size in pixels (only asked when HasWindow).
  virtual void DrawableSize(int& width, int& height) const {
    width = 0;
    height = 0;
  }
  virtual void SwapBuffers() {}
  // For the log: what the context runs on.
  virtual std::string Describe() const = 0;
};

}  // namespace Engine
