#pragma once
// Particle emitters and trails: behaviours that simulate in their Update / LateUpdate with
// the game's frame time, in windowed and headless runs alike; the window draws their
// particles and trail points as camera-facing quads. Each emitter has its own small random
// sequence (seeded from its creation order), so the game's seeded generator is not touched.

#include <cstdint>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/math.h"
#include "platform/render/color.h"
#include "platform/render/material.h"

namespace cr {

class ParticleSystem : public Behaviour {
  CR_TYPE_NAME(ParticleSystem)
 public:
  struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 0.1f;
    float rotation = 0;
    Color color;
  };

  // Settings
  bool playOnAwake = true;
  bool looping = true;
  float duration = 1.0f;  // seconds of one emission cycle
  float startLifetime = 1.0f;
  float startSpeed = 2.0f;
  float startSize = 0.1f;
  Color startColor = Color::white();
  Color endColor{1, 1, 1, 0};    // colour reached at the end of a particle's life
  float gravityModifier = 0.0f;  // times 9.81 m/s^2 downwards
  float rateOverTime = 20.0f;    // particles per second while playing
  int burstCount = 0;            // particles emitted at once when a cycle starts
  float coneAngle = 25.0f;       // degrees around the node's +Z
  int maxParticles = 1000;
  bool simulateInWorldSpace = true;
  bool emissionEnabled = true;  // "emission" on or off; live particles finish their life
  MaterialPtr material;         // texture and blend mode of the quads; null: additive white

  void Play();
  // Stops emitting; clear also removes the live particles.
  void Stop(bool clear = false);
  void Clear() { particles_.clear(); }
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  bool isAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  void Awake() override;
  void Update() override;

  // Advances the simulation by dt seconds (Update calls it with the frame time).
  void Simulate(float dt);

 private:
  float Random01();
  void SpawnOne();

  std::vector<Particle> particles_;
  bool playing_ = false;
  float cycleTime_ = 0;
  float emitDebt_ = 0;
  bool burstDone_ = false;
  uint64_t rng_ = 0;
};

class TrailRenderer : public Behaviour {
  CR_TYPE_NAME(TrailRenderer)
 public:
  float time = 1.0f;  // seconds a point lives
  float startWidth = 0.1f;
  float endWidth = 0.0f;
  Color startColor = Color::white();
  Color endColor{1, 1, 1, 0};
  float minVertexDistance = 0.05f;
  bool emitting = true;
  bool autodestruct = false;  // destroy the node once the trail is empty and not moving
  MaterialPtr material;

  struct Point {
    Vec3 position;
    float born = 0;
  };

  void Clear() { points_.clear(); }
  int positionCount() const { return static_cast<int>(points_.size()); }
  Vec3 GetPosition(int index) const;
  const std::vector<Point>& points() const { return points_; }
  float now() const { return now_; }

  void LateUpdate() override;
  // Advances by dt seconds and samples the node's position (LateUpdate calls it).
  void Advance(float dt);

 private:
  std::vector<Point> points_;
  float now_ = 0;
  static constexpr size_t kMaxPoints = 4096;
};

}  // namespace cr
