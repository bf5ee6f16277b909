/*
 * Plays voices through OpenAL. Open makes one context current, and the other calls work on that
 * context. Start attaches a clip's samples to a source through Buffer, which uploads them on first
 * use and shares them between voices; Set then updates the source as it plays. Source 0 stands for
 * a silent voice and is ignored throughout. Collect frees buffers whose clips have died, after
 * their voices have let go of the sources.
 */
#include "platform/audio/device.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace cr {

namespace {

ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }

// Our axes are left-handed (+Z forward), OpenAL's right-handed (-Z forward).
void ToAl(Vec3 v, ALfloat out[3]) {
  // Negating z swaps the handedness: (1, 2, 3) becomes (1, 2, -3).
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

}  // namespace

std::unique_ptr<AudioSystem::Device> AudioSystem::Device::Open(std::string* why) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    if (why) *why = "no sound device";
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    if (why) *why = "the sound device refused a context";
    return nullptr;
  }
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<Device> d(new Device());
  d->device_ = device;
  d->context_ = context;
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  return d;
}

AudioSystem::Device::~Device() {
  // Buffers need the current context to be deleted; the context is then detached, destroyed, and
  // the device closed last.
  for (auto& [key, b] : buffers_) alDeleteBuffers(1, &b.buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(Ctx(context_));
  alcCloseDevice(Dev(device_));
}

uint32_t AudioSystem::Device::NewSource() {
  // Clears an older error, so the check below sees just this call's result.
  alGetError();
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) return 0;
  return source;
}

void AudioSystem::Device::DeleteSource(uint32_t source) {
  if (source == 0) return;
  ALuint s = source;
  alSourceStop(s);
  // Detaching the buffer lets it be deleted later; OpenAL refuses to delete one still in use.
  alSourcei(s, AL_BUFFER, 0);
  alDeleteSources(1, &s);
}

uint32_t AudioSystem::Device::Buffer(const AudioClipRef& clip) {
  auto it = buffers_.find(clip.get());
  if (it != buffers_.end()) {
    // The key is a bare address, which a new clip may reuse after the old one dies. The weak
    // pointer tells them apart.
    if (it->second.clip.lock() == clip) return it->second.buffer;
    alDeleteBuffers(1, &it->second.buffer);  // an old clip at the same address
    buffers_.erase(it);
  }
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) return 0;
  // OpenAL places mono buffers in 3D; a stereo clip plays without placement even on a spatial
  // source.
  ALenum format = clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  alBufferData(buffer, format, clip->samples.data(),
               static_cast<ALsizei>(clip->frames() * static_cast<size_t>(clip->channels) * 2),
               clip->sampleRate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    return 0;
  }
  buffers_[clip.get()] = CachedBuffer{clip, buffer};
  return buffer;
}

void AudioSystem::Device::Start(uint32_t source, const AudioClipRef& clip, bool loop,
                                float offset) {
  if (source == 0 || !clip || clip->frames() == 0) return;
  ALuint buffer = Buffer(clip);
  if (buffer == 0) return;
  // The buffer of a playing source cannot be changed, so it is stopped first; the offset needs the
  // buffer attached.
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcef(source, AL_SEC_OFFSET, offset);
  alSourcePlay(source);
}

void AudioSystem::Device::Set(uint32_t source, const Params& p) {
  if (source == 0) return;
  alSourcef(source, AL_GAIN, p.gain);
  alSourcef(source, AL_PITCH, std::max(p.pitch, 0.01f));
  if (p.spatial) {
    ALfloat pos[3];
    ToAl(p.position, pos);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcefv(source, AL_POSITION, pos);
    alSourcef(source, AL_REFERENCE_DISTANCE, p.minDistance);
    alSourcef(source, AL_MAX_DISTANCE, p.maxDistance);
    // With this factor gain falls as minDistance / distance: at 8 units with a minimum of 2 it is
    // 0.25, and it stops falling at maxDistance.
    alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
  } else {
    // Sits on the listener with no falloff. Both branches set these properties, since a source can
    // switch between them while it plays.
    const ALfloat zero[3] = {0, 0, 0};
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcefv(source, AL_POSITION, zero);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  }
}

void AudioSystem::Device::Pause(uint32_t source, bool paused) {
  if (source == 0) return;
  if (paused) {
    alSourcePause(source);
  } else {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // Calling play on a stopped or playing source would restart it from the beginning, so just a
    // paused one is resumed.
    if (state == AL_PAUSED) alSourcePlay(source);
  }
}

void AudioSystem::Device::SetListener(Vec3 position, Vec3 forward, Vec3 up, float gain) {
  ALfloat pos[3];
  ToAl(position, pos);
  // OpenAL expects six floats, the forward vector followed by the up vector.
  ALfloat orient[6];
  ToAl(forward, orient);
  ToAl(up, orient + 3);
  alListenerfv(AL_POSITION, pos);
  alListenerfv(AL_ORIENTATION, orient);
  alListenerf(AL_GAIN, gain);
}

void AudioSystem::Device::Collect() {
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    if (it->second.clip.expired()) {
      alDeleteBuffers(1, &it->second.buffer);
      it = buffers_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace cr
