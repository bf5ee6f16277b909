// Writes the game's sound effects as 16-bit mono WAV files into a folder.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/audio/audio.h"

// Generates each named effect at the chosen rate and writes it to its own file, stopping with 1 at
// the first failure; files written before that stay.
int main(int argc, char** argv) {
  CLI::App app{"Writes the game's sound effects as WAV files"};
  std::string out = "sounds";
  int rate = 22050;
  app.add_option("--out", out, "folder to write into (made when missing)");
  app.add_option("--rate", rate, "sample rate")->check(CLI::Range(8000, 96000));
  CLI11_PARSE(app, argc, argv);

  std::error_code ec;
  // A folder that already exists is no error and leaves ec clear.
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "soundgen: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  for (const std::string& name : cr::audio::EffectNames()) {
    auto clip = cr::audio::GenerateEffect(name, rate);
    std::vector<uint8_t> bytes = clip->ToWav();
    std::filesystem::path file = std::filesystem::path(out) / (name + ".wav");
    // Binary mode keeps newline translation from altering the samples on platforms that do it, and
    // trunc replaces an earlier file.
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    if (!f) {
      std::fprintf(stderr, "soundgen: cannot write %s\n", file.string().c_str());
      return 1;
    }
  }
  return 0;
}
