// Parsing of motion scripts (see Script in body.h).

#include <cmath>
#include <limits>
#include <sstream>

#include "sim/body/body.h"

namespace sim {
namespace {

// Turns the text of a motion script into a list of segments. Parse cuts the text at semicolons and
// newlines, trims each part, splits it into words and lets ParseSegment fill one segment according
// to its first word. ParseSegment reports trouble as a text, and Parse stops at the first such
// text and returns no script. Rules for a single verb are checked in ParseSegment, the one about
// the script as a whole at the end of Parse.
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

bool ParseFloat(const std::string& word, float& out) {
  if (word == "inf" || word == "forever") {
    out = std::numeric_limits<float>::infinity();
    return true;
  }
  try {
    size_t used = 0;
    float v = std::stof(word, &used);
    // The whole word must be used, so '1.5s' fails. stof also accepts 'nan' and 'infinity', which
    // the finite check rejects. On failure out keeps its old value.
    if (used != word.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
  } catch (...) {
    return false;
  }
}

bool ParseSide(const std::string& word, Side& out) {
  if (word == "left")
    out = Side::Left;
  else if (word == "right")
    out = Side::Right;
  else
    return false;
  return true;
}

// One segment from its words; returns an error text or "".
std::string ParseSegment(const std::vector<std::string>& w, Segment& seg) {
  // There is at least one word, because Parse skips parts that are empty after trimming.
  const std::string& verb = w[0];
  size_t n = w.size();
  // Writes seg.duration and returns an error text. A missing optional duration means endless;
  // 'inf' passes here too, so verbs that need an end check for it afterwards.
  auto duration = [&](size_t i, bool optional) -> std::string {
    if (i >= n) {
      if (optional) {
        seg.duration = std::numeric_limits<float>::infinity();
        return "";
      }
      return "missing duration";
    }
    if (!ParseFloat(w[i], seg.duration) || seg.duration < 0) return "bad duration '" + w[i] + "'";
    return "";
  };
  auto number = [&](size_t i, float& out) -> bool { return i < n && ParseFloat(w[i], out); };
  using K = Segment::Kind;
  std::string err;
  if (verb == "walkin" || verb == "goto") {
    seg.kind = verb == "walkin" ? K::WalkIn : K::GoTo;
    if (!(err = duration(1, false)).empty()) return err;
    // Only a walk-in may leave out the position and keep the segment's default target: 'walkin 2'
    // passes, 'goto 2' does not.
    if (n == 4) {
      if (!number(2, seg.target.x) || !number(3, seg.target.z)) return "bad position";
    } else if (n != 2 || seg.kind == K::GoTo) {
      return "expected: " + verb + " seconds X Z";
    }
    seg.target.y = 0;
    return "";
  }
  if (verb == "walkout") {
    seg.kind = K::WalkOut;
    if (!(err = duration(1, false)).empty()) return err;
    if (n == 3 && !ParseSide(w[2], seg.side)) return "bad side '" + w[2] + "'";
    return n <= 3 ? "" : "too many words";
  }
  if (verb == "stand" || verb == "tpose" || verb == "calib") {
    seg.kind = verb == "stand" ? K::Stand : verb == "tpose" ? K::TPose : K::CalibrationPose;
    if (n > 2) return "too many words";
    // Without a number the pose lasts forever, so whatever follows it, even a loop, isn't reached.
    return duration(1, true);
  }
  if (verb == "punch" || verb == "swing") {
    seg.kind = verb == "punch" ? K::Punch : K::Swing;
    if (n != 6) return "expected: " + verb + " seconds left|right X Y Z";
    if (!(err = duration(1, false)).empty()) return err;
    // Progress through the move is time divided by duration, so it needs a positive, finite
    // length.
    if (!std::isfinite(seg.duration) || seg.duration <= 0) return "bad duration";
    if (!ParseSide(w[2], seg.side)) return "bad side '" + w[2] + "'";
    if (!number(3, seg.target.x) || !number(4, seg.target.y) || !number(5, seg.target.z))
      return "bad point";
    return "";
  }
  if (verb == "wave") {
    seg.kind = K::Wave;
    if (!(err = duration(1, false)).empty()) return err;
    if (n == 3 && !ParseSide(w[2], seg.side)) return "bad side '" + w[2] + "'";
    return n <= 3 ? "" : "too many words";
  }
  if (verb == "swipe") {
    seg.kind = K::Swipe;
    // The third word is the direction and the fourth the arm: 'swipe 0.5 left right' moves the
    // right arm to the left.
    if (n < 3 || n > 4) return "expected: swipe seconds left|right|up|down [left|right]";
    if (!(err = duration(1, false)).empty()) return err;
    if (!std::isfinite(seg.duration) || seg.duration <= 0) return "bad duration";
    using D = Segment::Direction;
    if (w[2] == "left")
      seg.direction = D::Left;
    else if (w[2] == "right")
      seg.direction = D::Right;
    else if (w[2] == "up")
      seg.direction = D::Up;
    else if (w[2] == "down")
      seg.direction = D::Down;
    else
      return "bad direction '" + w[2] + "'";
    if (n == 4 && !ParseSide(w[3], seg.side)) return "bad side '" + w[3] + "'";
    return "";
  }
  if (verb == "border") {
    seg.kind = K::Border;
    if (n != 3) return "expected: border seconds left|right|top";
    if (!(err = duration(1, false)).empty()) return err;
    if (!std::isfinite(seg.duration)) return "bad duration";
    // The top is stored as a direction and the other edges as a side, matching the test in
    // Person::StartSegment.
    if (w[2] == "top")
      seg.direction = Segment::Direction::Up;
    else if (!ParseSide(w[2], seg.side))
      return "bad edge '" + w[2] + "'";
    return "";
  }
  // What a player does, in scene coordinates.
  auto finite = [&]() -> std::string {
    if (!(err = duration(1, false)).empty()) return err;
    if (!std::isfinite(seg.duration) || seg.duration <= 0) return "bad duration";
    return "";
  };
  if (verb == "reach") {
    seg.kind = K::Reach;
    if (n != 4 && n != 6) return "expected: reach seconds left|right NAME or X Y Z";
    if (!(err = finite()).empty()) return err;
    if (!ParseSide(w[2], seg.side)) return "bad side '" + w[2] + "'";
    if (n == 4) {
      float unused = 0;
      // A number isn't accepted as a name, so 'reach 1 left 300' is reported instead of looking
      // for a point called 300. 'inf' and 'forever' count as numbers too.
      if (ParseFloat(w[3], unused)) return "expected a point's name or X Y Z";
      seg.pointName = w[3];
      return "";
    }
    if (!number(3, seg.scenePoint.x) || !number(4, seg.scenePoint.y) ||
        !number(5, seg.scenePoint.z))
      return "bad point";
    return "";
  }
  if (verb == "hold") {
    seg.kind = K::Hold;
    if (n > 2) return "too many words";
    return duration(1, true);
  }
  if (verb == "flick") {
    seg.kind = K::Flick;
    if (n != 6) return "expected: flick seconds left|right DX DY DZ";
    if (!(err = finite()).empty()) return err;
    if (!ParseSide(w[2], seg.side)) return "bad side '" + w[2] + "'";
    if (!number(3, seg.sceneDelta.x) || !number(4, seg.sceneDelta.y) ||
        !number(5, seg.sceneDelta.z))
      return "bad displacement";
    return "";
  }
  if (verb == "grip" || verb == "release") {
    seg.kind = verb == "grip" ? K::Grip : K::Release;
    // Takes no time: the grip is set as the segment starts and the script goes straight on. That
    // is why the side follows the verb directly, with no duration between them.
    seg.duration = 0;
    const size_t most = verb == "grip" ? 3 : 2;
    if (n < 2 || n > most)
      return "expected: " + verb + (n > most ? " (too many words)" : " left|right");
    if (!ParseSide(w[1], seg.side)) return "bad side '" + w[1] + "'";
    // Fully closed or fully open; the optional strength in 'grip left 0.5' then replaces it.
    seg.grip = verb == "grip" ? 1.0f : 0.0f;
    if (n == 3 && (!number(2, seg.grip) || seg.grip < 0 || seg.grip > 1))
      return "bad grip '" + w[2] + "' (0 to 1)";
    return "";
  }
  if (verb == "step") {
    seg.kind = K::Step;
    if (n != 4) return "expected: step seconds DX DZ";
    if (!(err = finite()).empty()) return err;
    if (!number(2, seg.sceneDelta.x) || !number(3, seg.sceneDelta.z)) return "bad displacement";
    return "";
  }
  if (verb == "loop") {
    seg.kind = K::Loop;
    seg.duration = 0;
    return n == 1 ? "" : "too many words";
  }
  return "unknown motion '" + verb + "'";
}

}  // namespace

std::optional<Script> Script::Parse(std::string_view text, std::string* error) {
  Script script;
  size_t start = 0;
  // start moves one past the separator, so after the last part it exceeds the size and the loop
  // ends.
  while (start <= text.size()) {
    size_t end = text.find_first_of(";\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string part = Trim(text.substr(start, end - start));
    start = end + 1;
    // A comment ends at the next separator, and a semicolon is one: in '# a; wave 1' the wave is
    // still played.
    if (part.empty() || part[0] == '#') continue;
    std::istringstream in(part);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    Segment seg;
    std::string err = ParseSegment(words, seg);
    if (!err.empty()) {
      if (error) *error = "'" + part + "': " + err;
      return std::nullopt;
    }
    // Walking that never ends is meaningless; loop without other segments would spin.
    bool walking = seg.kind == Segment::Kind::WalkIn || seg.kind == Segment::Kind::WalkOut ||
                   seg.kind == Segment::Kind::GoTo;
    if (walking && !std::isfinite(seg.duration)) {
      if (error) *error = "'" + part + "': a walk needs a finite duration";
      return std::nullopt;
    }
    script.segments.push_back(seg);
  }
  // Starts out true, so the test below has to let an empty script through; it is valid and has no
  // segments.
  bool onlyLoops = true;
  for (const Segment& s : script.segments) onlyLoops = onlyLoops && s.kind == Segment::Kind::Loop;
  // A loop after zero-length segments passes here; the cap on segment changes in Person::Step
  // deals with it.
  if (!script.segments.empty() && onlyLoops) {
    if (error) *error = "a script of nothing but 'loop'";
    return std::nullopt;
  }
  return script;
}

}  // namespace sim
