// Writes the level's surface textures as PNG files into a folder.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/render/image_file.h"
#include "tools/texgen/patterns.h"

// Draws each listed texture as a square image and stops with 1 at the first file that cannot be
// written, leaving the earlier ones in place.
int main(int argc, char** argv) {
  CLI::App app{"Writes the level's surface textures as PNG files"};
  std::string out = "textures";
  int size = 256;
  app.add_option("--out", out, "folder to write into (made when missing)");
  app.add_option("--size", size, "width and height in pixels")->check(CLI::Range(8, 4096));
  CLI11_PARSE(app, argc, argv);

  std::error_code ec;
  // The error code reports a failure without an exception; an existing folder counts as success.
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "texgen: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  // The names come from the same source as the patterns, so Generate knows each one.
  for (const std::string& name : texgen::TextureNames()) {
    const std::string file = (std::filesystem::path(out) / (name + ".png")).string();
    if (!cr::WritePng(file, texgen::Generate(name, size))) {
      std::fprintf(stderr, "texgen: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
