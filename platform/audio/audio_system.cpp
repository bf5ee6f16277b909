/*
 * Keeps the list of sounding voices and moves their playback clocks forward by frame time. The
 * AudioSource and AudioListener methods forward to the AudioSystem of their engine, which Of
 * creates on first use. Play and PlayOneShot append a voice, Stop removes those of one source, and
 * AfterLateUpdate ages them, drops the finished ones and passes gain, pitch and position to the
 * device. The clock here, not the device, decides when a sound ends, so device_ may be null and
 * its use is guarded by a check.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/audio/audio.h"
#include "platform/audio/device.h"
#include "platform/core/log.h"

namespace cr {

namespace {
// More voices than this at once: the oldest one-shot gives way.
constexpr size_t kMaxVoices = 64;
}  // namespace

// One clip sounding on a source: the main clip (Play) or a one-shot.
struct AudioSystem::Voice {
  Ref<AudioSource> owner;
  // Held by the voice itself, so giving the source another clip does not disturb what already
  // sounds.
  AudioClipRef clip;
  bool main = false;
  // Copied from the source in Play; changing the source's flag later does not affect a running
  // voice.
  bool loop = false;
  bool paused = false;
  bool fresh = true;  // started this frame: its time starts counting next frame
  float time = 0;     // seconds into the clip
  float volumeScale = 1;
  uint32_t source = 0;  // device source, 0 when silent
};

// ---------------------------------------------------------------- AudioSource

void AudioSource::Awake() { AudioSystem::Of(engine()); }

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { AudioSystem::Of(engine()).Stop(*this); }
void AudioSource::OnDestroy() { AudioSystem::Of(engine()).Forget(*this); }

void AudioSource::Play() { AudioSystem::Of(engine()).Play(*this); }
void AudioSource::Stop() { AudioSystem::Of(engine()).Stop(*this); }
void AudioSource::Pause() { AudioSystem::Of(engine()).SetPaused(*this, true); }
void AudioSource::UnPause() { AudioSystem::Of(engine()).SetPaused(*this, false); }

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
  // Recorded before the system checks that the source is active, so a request that makes no sound
  // still counts. A null clip is not recorded but is passed on, which gets the warning logged.
  if (oneShot) {
    lastOneShot_ = oneShot;
    lastOneShotVolume_ = volumeScale;
    ++oneShotCount_;
  }
  AudioSystem::Of(engine()).PlayOneShot(*this, oneShot, volumeScale);
}

bool AudioSource::isPlaying() const { return AudioSystem::Of(engine()).IsPlaying(*this); }
float AudioSource::time() const { return AudioSystem::Of(engine()).Time(*this); }

// ---------------------------------------------------------------- AudioListener

void AudioListener::OnEnable() { AudioSystem::Of(engine()).ListenerChanged(*this, true); }
void AudioListener::OnDisable() { AudioSystem::Of(engine()).ListenerChanged(*this, false); }

// ---------------------------------------------------------------- AudioSystem

AudioSystem::AudioSystem() = default;

AudioSystem::~AudioSystem() {
  // Sources go while the device still exists; its destructor then deletes the buffers they were
  // using.
  for (auto& v : voices_) {
    if (device_) device_->DeleteSource(v->source);
  }
  voices_.clear();
}

AudioSystem& AudioSystem::Of(Engine& engine) {
  if (auto* s = engine.GetSystem<AudioSystem>()) return *s;
  return engine.AddSystem<AudioSystem>();
}

bool AudioSystem::OpenDevice() {
  if (device_) return true;
  if (const char* env = std::getenv("CR_AUDIO"); env && std::string_view(env) == "off") {
    Log("sound is off (CR_AUDIO=off)");
    return false;
  }
  std::string why;
  // After a failure device_ stays null, so a later call tries again. Voices begun before the
  // device opened keep source 0 and stay silent to their end.
  device_ = Device::Open(&why);
  if (!device_) Log("sound is silent: {}", why);
  return device_ != nullptr;
}

bool AudioSystem::hasDevice() const { return device_ != nullptr; }

int AudioSystem::activeVoices() const { return static_cast<int>(voices_.size()); }

void AudioSystem::Play(AudioSource& source) {
  // The main clip starts over; one-shots go on.
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = **it;
    if (v.main && v.owner.Get() == &source) {
      if (device_) device_->DeleteSource(v.source);
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
  // Tested after the removal above: Play without a clip, or on an inactive source, still ends the
  // old main voice.
  if (!source.clip || !source.isActiveAndEnabled()) return;
  auto v = std::make_unique<Voice>();
  v->owner = &source;
  v->clip = source.clip;
  v->main = true;
  v->loop = source.loop;
  // Voices are appended in start order, so the first non-main one is the oldest one-shot. If all
  // 64 are main clips, nothing is removed and the list grows to 65.
  if (voices_.size() >= kMaxVoices) {
    auto oldest =
        std::find_if(voices_.begin(), voices_.end(), [](const auto& x) { return !x->main; });
    if (oldest != voices_.end()) {
      if (device_) device_->DeleteSource((*oldest)->source);
      voices_.erase(oldest);
    }
  }
  if (device_) {
    v->source = device_->NewSource();
    // Set before Start, so the first samples already have the right gain and place.
    UpdateVoice(*v, source);
    device_->Start(v->source, v->clip, v->loop, 0);
  }
  voices_.push_back(std::move(v));
}

void AudioSystem::PlayOneShot(AudioSource& source, const AudioClipRef& clip, float volumeScale) {
  if (!clip) {
    LogWarning("{}/AudioSource: one-shot without a clip", source.node().name());
    return;
  }
  if (!source.isActiveAndEnabled()) return;
  if (voices_.size() >= kMaxVoices) {
    auto oldest =
        std::find_if(voices_.begin(), voices_.end(), [](const auto& x) { return !x->main; });
    // Main clips do not give way to a one-shot: when they fill the list, the new sound is dropped.
    if (oldest == voices_.end()) return;
    if (device_) device_->DeleteSource((*oldest)->source);
    voices_.erase(oldest);
  }
  auto v = std::make_unique<Voice>();
  v->owner = &source;
  v->clip = clip;
  v->volumeScale = std::max(volumeScale, 0.0f);
  if (device_) {
    v->source = device_->NewSource();
    UpdateVoice(*v, source);
    device_->Start(v->source, v->clip, false, 0);
  }
  voices_.push_back(std::move(v));
}

void AudioSystem::Stop(AudioSource& source) {
  for (auto it = voices_.begin(); it != voices_.end();) {
    if ((*it)->owner.Get() == &source) {
      if (device_) device_->DeleteSource((*it)->source);
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
}

void AudioSystem::Forget(AudioSource& source) { Stop(source); }

void AudioSystem::SetPaused(AudioSource& source, bool paused) {
  for (auto& v : voices_) {
    // Reaches the main clip and the one-shots sounding now; a voice started later begins unpaused.
    if (v->owner.Get() != &source || v->paused == paused) continue;
    v->paused = paused;
    if (device_) device_->Pause(v->source, paused);
  }
}

bool AudioSystem::IsPlaying(const AudioSource& source) const {
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const auto& v) { return v->owner.Get() == &source && !v->paused; });
}

float AudioSystem::Time(const AudioSource& source) const {
  for (const auto& v : voices_) {
    if (v->main && v->owner.Get() == &source) return v->time;
  }
  return 0.0f;
}

void AudioSystem::ListenerChanged(AudioListener& listener, bool enabled) {
  // Removing the listener before adding it prevents duplicates, and puts a re-enabled one at the
  // end of the order. Dead references are dropped on the way.
  std::erase_if(listeners_,
                [&](const Ref<AudioListener>& r) { return !r || r.Get() == &listener; });
  if (enabled) listeners_.emplace_back(&listener);
  if (listeners_.size() > 1 && !warnedListeners_) {
    warnedListeners_ = true;
    LogWarning("there are {} audio listeners; the first one hears", listeners_.size());
  }
}

// Needs an open device: the callers test device_ first.
void AudioSystem::UpdateVoice(Voice& v, const AudioSource& source) {
  Device::Params p;
  // Volume 0.5 with a one-shot scale of 0.8 gives gain 0.4. The scale has no upper limit, so the
  // gain can exceed 1.
  p.gain = source.mute ? 0.0f : std::clamp(source.volume, 0.0f, 1.0f) * v.volumeScale;
  p.pitch = source.pitch;
  p.spatial = source.spatialBlend >= 0.5f;
  p.position = source.transform().position();
  p.minDistance = std::max(source.minDistance, 0.01f);
  p.maxDistance = std::max(source.maxDistance, p.minDistance);
  device_->Set(v.source, p);
}

void AudioSystem::AfterLateUpdate(Engine& engine, float) {
  if (paused) return;
  const float dt = static_cast<float>(engine.clock().unscaledDeltaTime);
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = **it;
    AudioSource* owner = v.owner.Get();
    // A voice whose source is gone ends here, even while paused.
    bool done = !owner;
    if (!done && !v.paused) {
      if (v.fresh) {
        v.fresh = false;
      } else {
        // A negative pitch counts as 0, so time does not run backwards.
        v.time += dt * std::max(owner->pitch, 0.0f);
      }
      float len = v.clip->length();
      if (v.time >= len) {
        // Keeps the overshoot: a 1 s loop reaching 1.01 s goes on at 0.01 s. An empty clip has
        // length 0 and ends even when looping, which avoids fmod by zero.
        if (v.loop && len > 0) {
          v.time = std::fmod(v.time, len);
        } else {
          done = true;
        }
      }
    }
    if (done) {
      if (device_) device_->DeleteSource(v.source);
      it = voices_.erase(it);
      continue;
    }
    if (device_) UpdateVoice(v, *owner);
    ++it;
  }
  if (device_) {
    AudioListener* ear = nullptr;
    for (const Ref<AudioListener>& r : listeners_) {
      if (r && r->isActiveAndEnabled()) {
        ear = r.Get();
        break;
      }
    }
    if (ear) {
      const Transform& t = ear->transform();
      device_->SetListener(t.position(), t.forward(), t.up(), std::clamp(masterVolume, 0.0f, 1.0f));
    }
    // Comes after finished voices have released their clips and sources, so buffers no longer in
    // use can be freed this frame.
    device_->Collect();
  }
}

}  // namespace cr
