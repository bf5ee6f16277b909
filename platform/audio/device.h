#pragma once
// The sound device behind AudioSystem: one OpenAL context, a buffer per clip, a source per
// voice. Only the audio library includes this.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/audio.h"

namespace cr {

class AudioSystem::Device {
 public:
  // The default device, or null with the reason.
  static std::unique_ptr<Device> Open(std::string* why);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // 0 when no source is free; the voice then stays silent.
  uint32_t NewSource();
  void DeleteSource(uint32_t source);
  void Start(uint32_t source, const AudioClipRef& clip, bool loop, float offsetSeconds);
  struct Params {
    float gain = 1;
    float pitch = 1;
    bool spatial = false;
    Vec3 position{0, 0, 0};
    float minDistance = 1;
    float maxDistance = 500;
  };
  void Set(uint32_t source, const Params& p);
  void Pause(uint32_t source, bool paused);
  void SetListener(Vec3 position, Vec3 forward, Vec3 up, float gain);
  // Frees the buffers of clips nobody holds any more.
  void Collect();

 private:
  Device() = default;
  uint32_t Buffer(const AudioClipRef& clip);

  struct CachedBuffer {
    std::weak_ptr<const AudioClip> clip;
    uint32_t buffer = 0;
  };
  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext
  std::map<const AudioClip*, CachedBuffer> buffers_;
};

}  // namespace cr
