/*
 * Converts clips to and from WAV bytes and finds sounds by name. LoadWav reads a whole file and
 * hands it to ParseWav, which walks the chunks, checks the format and widens the samples to 16
 * bits; ToWav writes the reverse. LoadSound tries its folders in order, falls back to the
 * generated effects, and remembers the result in a cache for the life of the process. Parse and
 * read errors come back as null plus a text through Fail.
 */
#include <cstring>
#include <fstream>
#include <map>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace cr {

namespace {

constexpr size_t kMaxWavBytes = 64u << 20;

uint32_t ReadU32(const uint8_t* p) {
  // The top byte is cast first because shifting it as an int could run into the sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Byte by byte: GCC 12 at -O2 warns falsely about a range insert here.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

std::shared_ptr<AudioClip> Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return nullptr;
}

}  // namespace

float AudioClip::length() const {
  return sampleRate > 0 ? static_cast<float>(frames()) / static_cast<float>(sampleRate) : 0.0f;
}

std::shared_ptr<AudioClip> AudioClip::ParseWav(const std::vector<uint8_t>& bytes,
                                               std::string* error) {
  if (bytes.size() > kMaxWavBytes) return Fail(error, "file too large");
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return Fail(error, "not a RIFF WAVE file");
  }
  const uint8_t* fmt = nullptr;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  size_t at = 12;
  // Each chunk is a 4-byte tag, a 4-byte size and the body. With a 16-byte format chunk at 12, the
  // body starts at 20 and the next chunk at 36.
  while (at + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + at;
    size_t size = ReadU32(chunk + 4);
    size_t body = at + 8;
    size_t available = bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The fields read below reach byte 15 of the body, so 16 bytes must be present.
      if (size < 16 || size > available) return Fail(error, "broken format chunk");
      fmt = chunk + 8;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // A file cut short keeps the samples it has.
      data = chunk + 8;
      dataSize = std::min(size, available);
      // The walk ends at the sample data, so the format chunk has to come before it.
      break;
    }
    if (size > available) break;
    // Chunks are padded to an even length: a body of 5 bytes takes up 6.
    at = body + size + (size & 1);
  }
  if (!fmt) return Fail(error, "no format chunk");
  if (!data) return Fail(error, "no data chunk");
  uint16_t format = ReadU16(fmt);
  uint16_t channels = ReadU16(fmt + 2);
  uint32_t rate = ReadU32(fmt + 4);
  uint16_t bits = ReadU16(fmt + 14);
  if (format != 1) return Fail(error, "not plain PCM");
  if (channels < 1 || channels > 2) return Fail(error, "only mono or stereo");
  if (bits != 8 && bits != 16) return Fail(error, "only 8- or 16-bit samples");
  if (rate < 1000 || rate > 384000) return Fail(error, "sample rate out of range");
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = static_cast<int>(rate);
  clip->channels = channels;
  size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
  // Whole frames count: 7 bytes of 16-bit stereo make 7 / 4 = 1 frame, so 2 samples, and the last
  // 3 bytes are ignored.
  size_t count = dataSize / frameBytes * channels;
  clip->samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    clip->samples[i] = bits == 16 ? static_cast<int16_t>(ReadU16(data + 2 * i))
                                  : static_cast<int16_t>((static_cast<int>(data[i]) - 128) * 256);
  }
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::filesystem::path& file,
                                              std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail(error, "cannot open " + file.string());
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // Checked before the buffer is allocated; ParseWav repeats the limit for callers that bring
  // their own bytes.
  if (size < 0 || static_cast<uint64_t>(size) > kMaxWavBytes) return Fail(error, "file too large");
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
    return Fail(error, "cannot read " + file.string());
  auto clip = ParseWav(bytes, error);
  if (clip) clip->name = file.stem().string();
  return clip;
}

std::vector<uint8_t> AudioClip::ToWav() const {
  std::vector<uint8_t> out;
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 for the WAVE tag, 24 for the format chunk
  // and 8 for the data header make 36. With 100 samples it is 236 and the output has 244 bytes.
  PutU32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, 1);
  PutU16(out, static_cast<uint16_t>(channels));
  PutU32(out, static_cast<uint32_t>(sampleRate));
  // Bytes per second, then bytes per frame: 22050 Hz mono gives 44100 and 2.
  PutU32(out, static_cast<uint32_t>(sampleRate * channels * 2));
  PutU16(out, static_cast<uint16_t>(channels * 2));
  PutU16(out, 16);
  PutTag(out, "data");
  PutU32(out, dataBytes);
  for (int16_t s : samples) PutU16(out, static_cast<uint16_t>(s));
  return out;
}

AudioClipRef LoadSound(std::string_view name) {
  // Loaded once per name; the engine thread is the only caller.
  static std::map<std::string, AudioClipRef, std::less<>> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const std::string file = std::string(name) + ".wav";
  std::vector<std::filesystem::path> dirs;
  // Works without a running engine too; the engine's own assets folder, when set, is searched
  // first.
  if (Engine* e = Engine::TryCurrent(); e && !e->options().assetsDir.empty()) {
    dirs.push_back(e->options().assetsDir / "sounds");
  }
  if (auto assets = FindAssetsDir(); !assets.empty()) dirs.push_back(assets / "sounds");
#ifdef CR_GENERATED_SOUNDS_DIR
  dirs.emplace_back(CR_GENERATED_SOUNDS_DIR);
#endif
  AudioClipRef clip;
  std::string error;
  for (const auto& dir : dirs) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dir / file, ec)) continue;
    auto loaded = AudioClip::LoadWav(dir / file, &error);
    if (!loaded) {
      LogWarning("sound \"{}\": {}", name, error);
      // An unreadable or unsupported file does not end the search; the next folder may hold a
      // usable one.
      continue;
    }
    loaded->name = std::string(name);
    clip = std::move(loaded);
    break;
  }
  if (!clip) {
    // Our own effects can be made on the spot when their files are missing.
    if (auto made = audio::GenerateEffect(name)) {
      clip = std::move(made);
    } else {
      LogWarning("sound \"{}\" not found", name);
    }
  }
  // A null result is stored as well, so a missing sound is searched for and warned about once. A
  // file added afterwards is not noticed until the program restarts.
  cache.emplace(std::string(name), clip);
  return clip;
}

}  // namespace cr
