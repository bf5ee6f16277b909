/*
 * Simulates particles and trails from the frame's delta time. An emitter first ages and removes
 * its live particles, then emits new ones while it is playing, then advances its cycle. A trail
 * works in LateUpdate: it drops expired points, then samples the node's position, so it sees
 * movement made in Update.
 */
#include "platform/render/effects.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"

namespace cr {
namespace {
std::atomic<uint64_t> g_emitterSeed{0x9E3779B97F4A7C15ull};
}

void ParticleSystem::Awake() {
  // Each emitter takes the next value of the shared counter. Setting the lowest bit keeps the
  // state from being zero, which xorshift could never leave.
  rng_ = g_emitterSeed.fetch_add(0x9E3779B97F4A7C15ull) | 1u;
  if (playOnAwake) Play();
}

float ParticleSystem::Random01() {
  // xorshift64*
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  // The top 24 bits divided by 2^24 fit a float exactly, so the result is at least 0 and stays
  // below 1.
  return static_cast<float>((rng_ * 2685821657736338717ull) >> 40) / static_cast<float>(1 << 24);
}

void ParticleSystem::Play() {
  // Calling Play on a running emitter changes nothing; only a stopped one starts a new cycle.
  if (!playing_) {
    cycleTime_ = 0;
    burstDone_ = false;
    emitDebt_ = 0;
  }
  playing_ = true;
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  if (clear) particles_.clear();
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) SpawnOne();
}

void ParticleSystem::SpawnOne() {
  if (static_cast<int>(particles_.size()) >= std::max(maxParticles, 0)) return;
  Particle p;
  // The square root spreads directions over the area of the cone; a plain random factor would
  // crowd them around the axis.
  float ang = glm::radians(std::clamp(coneAngle, 0.0f, 180.0f)) * std::sqrt(Random01());
  float spin = Random01() * 2.0f * kPi;
  Vec3 localDir(std::sin(ang) * std::cos(spin), std::sin(ang) * std::sin(spin), std::cos(ang));
  if (simulateInWorldSpace) {
    p.position = transform().position();
    p.velocity = transform().rotation() * localDir * startSpeed;
  } else {
    p.position = Vec3(0.0f);
    p.velocity = localDir * startSpeed;
  }
  // The lower limit keeps age / lifetime in Simulate from dividing by zero.
  p.lifetime = std::max(startLifetime, 1e-3f);
  p.size = startSize;
  p.rotation = Random01() * 360.0f;
  p.color = startColor;
  particles_.push_back(p);
}

void ParticleSystem::Update() { Simulate(static_cast<float>(engine().clock().deltaTime)); }

void ParticleSystem::Simulate(float dt) {
  if (dt < 0) dt = 0;
  // Age, move and fade the live particles; drop the dead ones.
  const Vec3 g(0, -9.81f * gravityModifier, 0);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    p.color = Color::Lerp(startColor, endColor, p.age / p.lifetime);
  }
  // Removal comes before emission, so dead particles free their places under maxParticles and new
  // ones start with age 0.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  if (!playing_) return;
  if (emissionEnabled) {
    if (!burstDone_) {
      Emit(burstCount);
      burstDone_ = true;
    }
    // Carries the fraction of a particle between frames: at 20 per second and 0.016 s each frame
    // adds 0.32, so the fourth frame reaches 1.28, emits one and keeps 0.28.
    emitDebt_ += std::max(rateOverTime, 0.0f) * dt;
    int n = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(n);
    Emit(std::min(n, std::max(maxParticles, 0)));
  }
  cycleTime_ += dt;
  if (cycleTime_ >= duration) {
    if (looping) {
      // Keeps the overshoot so cycles do not drift: 1.05 s of a 1 s cycle continues at 0.05.
      cycleTime_ = std::fmod(cycleTime_, std::max(duration, 1e-3f));
      burstDone_ = false;
    } else {
      playing_ = false;
    }
  }
}

Vec3 TrailRenderer::GetPosition(int index) const {
  return index >= 0 && index < positionCount() ? points_[static_cast<size_t>(index)].position
                                               : Vec3(0.0f);
}

void TrailRenderer::LateUpdate() { Advance(static_cast<float>(engine().clock().deltaTime)); }

void TrailRenderer::Advance(float dt) {
  now_ += std::max(dt, 0.0f);
  const float life = std::max(time, 0.0f);
  std::erase_if(points_, [&](const Point& p) { return now_ - p.born > life; });
  if (emitting) {
    Vec3 here = transform().position();
    if (points_.empty() || Distance(points_.back().position, here) >= minVertexDistance) {
      // At the limit the oldest point makes room for the newest.
      if (points_.size() >= kMaxPoints) points_.erase(points_.begin());
      points_.push_back({here, now_});
    }
  }
  if (autodestruct && points_.empty() && !IsDestroying()) engine().Destroy(node());
}

}  // namespace cr
