#pragma once
// A recording of one run of the game: everything that entered it from outside, frame by
// frame, and the state hashes it reached, so that a replay can run the same game again
// and say where it first went another way.
//
// File layout (all numbers little-endian; the README's "Recording and replaying a run"
// has the same table):
//   header   8 bytes "CRREPLAY", u32 format version (kFormatVersion)
//   records  u8 type, u32 payload length (at most kMaxPayloadBytes), the payload,
//            u32 CRC-32 of the type byte and the payload
// Records, in this order: one Meta record, then Frame records numbered 0, 1, 2, ... with
// Hash records between them, then one End record, and nothing after it.
//   Meta   u32 count, then count pairs of strings (u32 length, bytes): key, value
//   Frame  i64 frame, f64 frame seconds, i32 screen width, i32 screen height,
//          4 x f32 head rotation before the frame (w x y z), 4 x f32 head rotation after
//          the frame's input was gathered, 9 x f32 phone sensor readings at the end of the
//          frame (gravity, rotation rate, compass), u32 input count, then per input: u8
//          kind, u16 key or button, u8 down, f32 x, f32 y
//   Hash   i64 frame, u64 state hash after that frame
//   End    i64 frames run, u64 final state hash, string stop reason
//
// Reading allocates at most one payload (kMaxPayloadBytes) beyond what the file holds;
// anything else is refused with a RecordingError naming the byte offset and the record.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cr::replay {

inline constexpr char kMagic[8] = {'C', 'R', 'R', 'E', 'P', 'L', 'A', 'Y'};
inline constexpr uint32_t kFormatVersion = 1;
inline constexpr uint32_t kMaxPayloadBytes = 1u << 20;

enum class RecordType : uint8_t { Meta = 1, Frame = 2, Hash = 3, End = 4 };

// One input event as the frame's input step applied it (InputState's queue).
struct InputRecord {
  uint8_t kind = 0;   // 0 key, 1 mouse button, 2 pointer position, 3 pointer motion
  uint16_t code = 0;  // the key or the button
  bool down = false;
  float x = 0, y = 0;
  bool operator==(const InputRecord&) const = default;
};

struct FrameRecord {
  int64_t frame = 0;
  double seconds = 0;
  int32_t screenWidth = 0, screenHeight = 0;
  std::array<float, 4> headBefore{1, 0, 0, 0};
  std::array<float, 4> headAfterInput{1, 0, 0, 0};
  std::array<float, 9> sensors{};
  std::vector<InputRecord> inputs;
  bool operator==(const FrameRecord&) const = default;
};

struct HashRecord {
  int64_t frame = 0;
  uint64_t hash = 0;
  bool operator==(const HashRecord&) const = default;
};

struct EndRecord {
  int64_t frames = 0;
  uint64_t finalHash = 0;
  std::string stopReason;
  bool operator==(const EndRecord&) const = default;
};

struct Recording {
  std::vector<std::pair<std::string, std::string>> meta;
  std::vector<FrameRecord> frames;
  std::vector<HashRecord> hashes;
  EndRecord end;

  // The first value of a meta key, or none.
  std::optional<std::string> Meta(std::string_view key) const;
  // Every value of a meta key, in order.
  std::vector<std::string> MetaAll(std::string_view key) const;
};

// A file that is not a readable recording: what is wrong and where.
class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a whole recording; `name` starts the error messages (usually the file name).
Recording ReadRecording(std::istream& in, std::string_view name);
Recording ReadRecordingFile(const std::filesystem::path& file);

// Writes a recording as the run goes, one record at a time, flushed at every Hash and End
// record so that what a crashed run left is readable up to its last hash.
class RecordingWriter {
 public:
  // Throws std::runtime_error when the file cannot be created.
  explicit RecordingWriter(const std::filesystem::path& file);
  explicit RecordingWriter(std::ostream& out);
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  void Meta(const std::vector<std::pair<std::string, std::string>>& pairs);
  void Frame(const FrameRecord& frame);
  void Hash(const HashRecord& hash);
  void End(const EndRecord& end);
  // False once a write failed (disk full, ...).
  bool good() const { return out_->good(); }

 private:
  void Header();
  void Write(RecordType type, const std::string& payload);

  std::ofstream file_;
  std::ostream* out_;
};

// The whole recording in file form (header and records, ending with its End record).
std::string EncodeRecording(const Recording& recording);

}  // namespace cr::replay
