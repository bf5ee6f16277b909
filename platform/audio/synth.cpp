// The game's effects, made from a few tones, sweeps and noise.
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/audio/audio.h"

namespace cr::audio {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// One effect being written: layers add into a float buffer, then it is scaled to 16 bits.
class Mix {
 public:
  // The length is fixed here, rounded down: 0.16 s at 22050 Hz is 3528 samples. Layers cannot
  // extend it.
  Mix(int rate, double seconds) : rate_(rate), buf_(static_cast<size_t>(seconds * rate), 0.0) {}

  // A tone from f0 to f1 Hz (exponential sweep) starting at `start` for `seconds`, with an
  // attack of 5 ms and an exponential decay of time constant `decay`.
  void Tone(double start, double seconds, double f0, double f1, double amp, double decay,
            double square = 0) {
    // Phase is summed sample by sample, so the wave stays continuous while the frequency moves.
    double phase = 0;
    Each(start, seconds, [&](double t, double& out) {
      // Halfway from 180 to 70 Hz this gives about 112 Hz, the geometric mean. Both frequencies
      // must be above zero.
      double f = f0 * std::pow(f1 / f0, t / seconds);
      phase += kTwoPi * f / rate_;
      double s = std::sin(phase);
      // Blends in a square wave of the same phase: 0.3 means 70% sine and 30% square.
      if (square > 0) s = (1 - square) * s + square * (s >= 0 ? 1 : -1);
      out += amp * Envelope(t, decay) * s;
    });
  }
  // Noise through a one-pole low-pass with the given cut-off.
  void Noise(double start, double seconds, double cutoff, double amp, double decay) {
    // The share of the gap to the new noise value closed per sample: a 3000 Hz cut-off at 22050 Hz
    // gives about 0.57. Lower cut-offs follow more slowly and sound duller.
    double a = 1 - std::exp(-kTwoPi * cutoff / rate_);
    double y = 0;
    Each(start, seconds, [&](double t, double& out) {
      y += a * (NextNoise() - y);
      out += amp * Envelope(t, decay) * y;
    });
  }
  std::shared_ptr<AudioClip> Finish(std::string name) {
    // Starts above zero so that a silent buffer does not divide by zero.
    double peak = 1e-9;
    for (double v : buf_) peak = std::max(peak, std::abs(v));
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = rate_;
    clip->channels = 1;
    clip->samples.reserve(buf_.size());
    // The loudest sample is scaled to 80% of full range, about 26214, so the layers' amplitudes
    // matter relative to one another.
    double gain = 0.8 * 32767.0 / peak;
    for (size_t i = 0; i < buf_.size(); ++i) {
      // Short fade at the end so the last sample does not click.
      double tail = std::min(1.0, static_cast<double>(buf_.size() - i) / (0.004 * rate_));
      clip->samples.push_back(static_cast<int16_t>(std::lround(buf_[i] * gain * tail)));
    }
    return clip;
  }

 private:
  static double Envelope(double t, double decay) {
    // Half volume at 2.5 ms. After one decay time the exponential is down to about 37%; a decay of
    // 0 or less holds the level.
    double attack = std::min(1.0, t / 0.005);
    return attack * (decay > 0 ? std::exp(-t / decay) : 1.0);
  }
  void Each(double start, double seconds, const std::function<void(double, double&)>& f) {
    size_t from = static_cast<size_t>(start * rate_);
    // A layer running past the end is cut there. Time passed to the callback starts at 0 with the
    // layer, not the buffer.
    size_t to = std::min(buf_.size(), static_cast<size_t>((start + seconds) * rate_));
    for (size_t i = from; i < to; ++i) f(static_cast<double>(i - from) / rate_, buf_[i]);
  }
  double NextNoise() {
    // Unsigned overflow wraps by design in this generator. The top 53 bits are then scaled to the
    // range from -1 up to, but not including, 1.
    seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed_ >> 11) / 4503599627370496.0 - 1.0;
  }

  int rate_;
  std::vector<double> buf_;
  // Fixed for each Mix, so the noise repeats from run to run.
  uint64_t seed_ = 0x2545F4914F6CDD1Dull;
};

}  // namespace

const std::vector<std::string>& EffectNames() {
  // Must be kept in step with the branches of GenerateEffect.
  static const std::vector<std::string> names = {
      "hit", "miss", "coin", "shot", "explosion", "castle_damage", "placing", "game_over"};
  return names;
}

std::shared_ptr<AudioClip> GenerateEffect(std::string_view name, int rate) {
  // The raised rate is also the one stored in the clip, so its length in seconds stays right.
  if (rate < 8000) rate = 8000;
  if (name == "hit") {
    Mix m(rate, 0.16);
    m.Tone(0, 0.16, 180, 70, 1.0, 0.05);
    m.Noise(0, 0.05, 3000, 0.6, 0.015);
    return m.Finish("hit");
  }
  if (name == "miss") {
    Mix m(rate, 0.3);
    m.Noise(0, 0.3, 1200, 1.0, 0.12);
    m.Tone(0, 0.3, 500, 300, 0.15, 0.1);
    return m.Finish("miss");
  }
  if (name == "coin") {
    Mix m(rate, 0.4);
    m.Tone(0, 0.09, 988, 988, 0.8, 0.2, 0.3);
    // Enters 10 ms before the first note ends, so the two overlap.
    m.Tone(0.08, 0.32, 1319, 1319, 0.8, 0.12, 0.3);
    return m.Finish("coin");
  }
  if (name == "shot") {
    Mix m(rate, 0.22);
    m.Noise(0, 0.22, 4000, 1.0, 0.04);
    m.Tone(0, 0.2, 700, 180, 0.6, 0.05);
    return m.Finish("shot");
  }
  if (name == "explosion") {
    Mix m(rate, 1.3);
    m.Noise(0, 1.3, 600, 1.0, 0.35);
    m.Tone(0, 1.2, 60, 35, 0.7, 0.4);
    return m.Finish("explosion");
  }
  if (name == "castle_damage") {
    Mix m(rate, 0.55);
    m.Tone(0, 0.55, 110, 80, 0.9, 0.18, 0.6);
    m.Noise(0, 0.2, 900, 0.5, 0.06);
    return m.Finish("castle_damage");
  }
  if (name == "placing") {
    Mix m(rate, 0.22);
    m.Tone(0, 0.1, 440, 660, 0.8, 0.08);
    m.Tone(0.09, 0.13, 660, 660, 0.6, 0.05);
    return m.Finish("placing");
  }
  if (name == "game_over") {
    Mix m(rate, 1.5);
    const double notes[] = {523.25, 466.16, 392.0, 261.63};
    for (int i = 0; i < 4; ++i) {
      // Notes start at 0, 0.3, 0.6 and 0.9 s; the longer last one ends at 1.5 s, the length of the
      // buffer.
      double len = i == 3 ? 0.6 : 0.3;
      m.Tone(i * 0.3, len, notes[i], notes[i], 0.8, i == 3 ? 0.4 : 0.25, 0.4);
    }
    return m.Finish("game_over");
  }
  return nullptr;
}

}  // namespace cr::audio
