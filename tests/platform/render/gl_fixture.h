#pragma once
// A window on a private X server with a renderer, for tests that draw and read pixels back.
// Skips the test (with the reason) when no X server can be started on this machine.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/gl_renderer.h"
#include "platform/render/gl_window.h"
#include "tests/platform/render/xvfb.h"

namespace cr::test {

class GlFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Xvfb::Available()) GTEST_SKIP() << "no Xvfb on this machine: window tests skipped";
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->running()) GTEST_SKIP() << "Xvfb did not start: window tests skipped";
    // Shaders are compiled afresh: the shader cache's writer thread, still running at exit,
    // crashes the leak checker as it stops the world.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    std::string error;
    window_ = GlWindow::Open({.width = 640, .height = 360, .title = "test"}, &error);
    ASSERT_TRUE(window_) << error;
    renderer_ = GlRenderer::Create(&error);
    ASSERT_TRUE(renderer_) << error;
  }
  void TearDown() override {
    renderer_.reset();
    window_.reset();
    xvfb_.reset();
  }

  RgbaImage Draw(const RenderList& list) {
    renderer_->Render(list, window_->width(), window_->height());
    RgbaImage img = renderer_->ReadPixels(window_->width(), window_->height());
    window_->Swap();
    return img;
  }

  std::unique_ptr<Xvfb> xvfb_;
  std::unique_ptr<GlWindow> window_;
  std::unique_ptr<GlRenderer> renderer_;
};

inline bool IsRed(RgbaImage::Px p) { return p.r > 120 && p.g < 40 && p.b < 40; }
inline bool IsWhite(RgbaImage::Px p) { return p.r > 200 && p.g > 200 && p.b > 200; }

}  // namespace cr::test
