/*
 * Turns configuration text into numbers and flags, and activities into names. The parsers report
 * bad text by returning false instead of throwing. Those for single values ignore surrounding
 * blanks, require the whole text to match and write their output only on success, so a default set
 * beforehand survives. ParseFloats splits a list and hands each part to ParseFloat.
 */
#include "sim/engine/config_values.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace velkorasim {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool ParseFloat(const std::string& text, float& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  float v = std::strtof(t.c_str(), &end);
  // Rejects trailing text such as "12abc", and also "nan", "inf" and overflow such as "1e999".
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool ParseDouble(const std::string& text, double& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool ParseInt(const std::string& text, int& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(t.c_str(), &end, 10);
  // On overflow strtol returns the limits of long, which this range also rejects; what passes fits
  // an int.
  if (end != t.c_str() + t.size() || v < -1000000 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

bool ParseBool(const std::string& text, bool& out) {
  std::string t = Trim(text);
  // Case matters: "True" is refused.
  if (t == "1" || t == "true" || t == "on")
    out = true;
  else if (t == "0" || t == "false" || t == "off")
    out = false;
  else
    return false;
  return true;
}

// Needs exactly n parts. A failure can leave earlier elements written: "1,x" stores the 1 before
// returning false.
bool ParseFloats(const std::string& text, int n, float* out) {
  std::stringstream in(text);
  std::string part;
  int i = 0;
  while (std::getline(in, part, ',')) {
    if (i >= n || !ParseFloat(part, out[i])) return false;
    ++i;
  }
  return i == n;
}

const char* ActivityName(sim::Activity a) {
  using A = sim::Activity;
  // Without a default case, compilers can warn about an activity that has no name here.
  switch (a) {
    case A::None:
      return "none";
    case A::Walk:
      return "walk";
    case A::Stand:
      return "stand";
    case A::TPose:
      return "tpose";
    case A::CalibrationPose:
      return "calib";
    case A::Punch:
      return "punch";
    case A::Swing:
      return "swing";
    case A::Wave:
      return "wave";
    case A::SwipeLeft:
      return "swipe left";
    case A::SwipeRight:
      return "swipe right";
    case A::SwipeUp:
      return "swipe up";
    case A::SwipeDown:
      return "swipe down";
    case A::Border:
      return "border";
    case A::Gone:
      return "gone";
  }
  return "none";
}

}  // namespace velkorasim
