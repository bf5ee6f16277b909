/*
 * Turns a recording into bytes and back. Writing goes from an Encode function, which lays out one
 * payload, through RecordBytes, which adds type, length and checksum, to RecordingWriter for a
 * live run or EncodeRecording for one held in memory. ReadRecording goes the other way, checking
 * each record's checksum before a Decoder walks its payload. Fields carry no tags, so the encoders
 * and the reader's switch must name the same fields in the same order. The writer does not check
 * the order of records; the reader does, and throws at the first breach.
 */
#include "app/replay/recording.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace cr::replay {
namespace {

// Numbers are copied as they lie in memory, without byte swapping, so a big-endian build has to
// stop here.
static_assert(std::endian::native == std::endian::little, "the format is little-endian");

// The common reflected CRC-32, starting with all bits set and inverted at the end. The type byte
// goes in ahead of the payload, so a changed type fails the check just as changed data does.
uint32_t Crc32(uint8_t type, const std::string& payload) {
  // Built once, on the first call. Entry i is what eight shift steps make of the byte i, which
  // lets add handle a whole byte with one lookup.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  // The low byte of crc, mixed with the new byte, picks the entry; the other three bytes move
  // down.
  auto add = [&](uint8_t byte) { crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8); };
  add(type);
  for (char c : payload) add(static_cast<uint8_t>(c));
  return crc ^ 0xFFFFFFFFu;
}

// ---------------------------------------------------------------- encoding

class Encoder {
 public:
  // Copies the object's bytes, so T must be a plain number. Callers spell T out because it fixes
  // the width in the file: Put<int64_t> writes 8 bytes whatever the argument's own type.
  template <class T>
  void Put(T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    text_.append(bytes, sizeof(T));
  }
  void PutString(const std::string& s) {
    // The length comes first and no terminator follows, so a string may contain zero bytes. The
    // key "seed" takes 4 + 4 = 8 bytes.
    Put<uint32_t>(static_cast<uint32_t>(s.size()));
    text_ += s;
  }
  template <size_t N>
  void PutFloats(const std::array<float, N>& values) {
    for (float v : values) Put<float>(v);
  }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

std::string EncodeMeta(const std::vector<std::pair<std::string, std::string>>& pairs) {
  Encoder e;
  e.Put<uint32_t>(static_cast<uint32_t>(pairs.size()));
  for (const auto& [key, value] : pairs) {
    e.PutString(key);
    e.PutString(value);
  }
  // text() returns a reference, so without the move the string would be copied out of the local
  // encoder.
  return std::move(e.text());
}

std::string EncodeFrame(const FrameRecord& f) {
  Encoder e;
  e.Put<int64_t>(f.frame);
  e.Put<double>(f.seconds);
  e.Put<int32_t>(f.screenWidth);
  e.Put<int32_t>(f.screenHeight);
  e.PutFloats(f.headBefore);
  e.PutFloats(f.headAfterInput);
  e.PutFloats(f.sensors);
  e.Put<uint32_t>(static_cast<uint32_t>(f.inputs.size()));
  // An input takes 1 + 2 + 1 + 4 + 4 = 12 bytes without padding; kInputBytes in ReadRecording must
  // follow any change here.
  for (const InputRecord& in : f.inputs) {
    e.Put<uint8_t>(in.kind);
    e.Put<uint16_t>(in.code);
    e.Put<uint8_t>(in.down ? 1 : 0);
    e.Put<float>(in.x);
    e.Put<float>(in.y);
  }
  return std::move(e.text());
}

std::string EncodeHash(const HashRecord& h) {
  Encoder e;
  e.Put<int64_t>(h.frame);
  e.Put<uint64_t>(h.hash);
  return std::move(e.text());
}

std::string EncodeEnd(const EndRecord& end) {
  Encoder e;
  e.Put<int64_t>(end.frames);
  e.Put<uint64_t>(end.finalHash);
  e.PutString(end.stopReason);
  return std::move(e.text());
}

// Adds 9 bytes around the payload: 1 for the type, 4 for the length, 4 for the checksum. A hash
// record with its 16-byte payload comes to 25.
std::string RecordBytes(RecordType type, const std::string& payload) {
  Encoder e;
  e.Put<uint8_t>(static_cast<uint8_t>(type));
  e.Put<uint32_t>(static_cast<uint32_t>(payload.size()));
  e.text() += payload;
  e.Put<uint32_t>(Crc32(static_cast<uint8_t>(type), payload));
  return std::move(e.text());
}

std::string HeaderBytes() {
  Encoder e;
  // The size is passed because kMagic has no terminating zero.
  e.text().append(kMagic, sizeof(kMagic));
  e.Put<uint32_t>(kFormatVersion);
  return std::move(e.text());
}

// ---------------------------------------------------------------- decoding

// Reads one payload; every failure names the record and the byte where it starts.
class Decoder {
 public:
  // Holds a reference to the payload, which must outlive the decoder and stay unchanged; the
  // location text is copied, so a temporary will do.
  Decoder(const std::string& payload, const std::string& where) : p_(payload), where_(where) {}

  template <class T>
  T Get(const char* what) {
    // at_ never passes the end of the payload, so this subtraction cannot wrap around.
    if (p_.size() - at_ < sizeof(T)) Fail(fmt::format("{} cut short", what));
    T value;
    // Fields are not aligned: the first input of a frame starts at byte 96, which puts its u16
    // code at byte 97. Hence memcpy rather than a pointer cast.
    std::memcpy(&value, p_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return value;
  }
  // Rotations, sensor readings and input positions are read through here, so a NaN or an infinity
  // ends the reading instead of entering the replay.
  float GetFinite(const char* what) {
    const float v = Get<float>(what);
    if (!std::isfinite(v)) Fail(fmt::format("{} is not a finite number", what));
    return v;
  }
  template <size_t N>
  void GetFloats(std::array<float, N>& values, const char* what) {
    for (float& v : values) v = GetFinite(what);
  }
  std::string GetString(const char* what) {
    const uint32_t size = Get<uint32_t>(what);
    // Checked before substr, which would otherwise quietly return a shorter string.
    if (p_.size() - at_ < size) Fail(fmt::format("{} of {} bytes cut short", what, size));
    std::string s = p_.substr(at_, size);
    at_ += size;
    return s;
  }
  size_t left() const { return p_.size() - at_; }
  void Done() {
    // Leftover bytes mean that the payload was laid out differently from what the reader expects.
    if (at_ != p_.size()) Fail(fmt::format("{} bytes too many", p_.size() - at_));
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw RecordingError(fmt::format("{}: {}", where_, what));
  }

 private:
  const std::string& p_;
  size_t at_ = 0;
  std::string where_;
};

const char* TypeName(RecordType type) {
  switch (type) {
    case RecordType::Meta:
      return "meta";
    case RecordType::Frame:
      return "frame";
    case RecordType::Hash:
      return "hash";
    case RecordType::End:
      return "end";
  }
  // Not reached from ReadRecording, which checks the type's range before it asks for a name.
  return "unknown";
}

}  // namespace

std::optional<std::string> Recording::Meta(std::string_view key) const {
  for (const auto& [k, v] : meta)
    if (k == key) return v;
  return std::nullopt;
}

std::vector<std::string> Recording::MetaAll(std::string_view key) const {
  std::vector<std::string> values;
  for (const auto& [k, v] : meta)
    if (k == key) values.push_back(v);
  return values;
}

Recording ReadRecording(std::istream& in, std::string_view name) {
  // Bytes consumed so far, counted here so that errors can name a position without asking the
  // stream.
  uint64_t offset = 0;
  // Builds the error and leaves the throw to the caller, where it visibly ends the path.
  auto fail = [&](uint64_t at, const std::string& what) -> RecordingError {
    return RecordingError(fmt::format("{}: byte {}: {}", name, at, what));
  };
  // Reads exactly n bytes into text, or says it is cut short.
  auto read = [&](std::string& text, size_t n, const std::string& what) {
    text.resize(n);
    in.read(text.data(), static_cast<std::streamsize>(n));
    // A short read is reported at the byte where the data ran out, that is offset plus what did
    // arrive. offset itself moves only after a full read.
    if (static_cast<size_t>(in.gcount()) != n)
      throw fail(offset + static_cast<uint64_t>(in.gcount()),
                 fmt::format("truncated: {} cut short ({} of {} bytes)", what, in.gcount(), n));
    offset += n;
  };
  // The argument zero only carries the type to read; its value is unused. memcpy again because the
  // offset may be odd, as with the length at byte 1 of a record's head.
  auto number = [](const std::string& bytes, size_t at, auto zero) {
    decltype(zero) value;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
  };

  std::string header;
  read(header, sizeof(kMagic) + 4, "the header");
  if (std::memcmp(header.data(), kMagic, sizeof(kMagic)) != 0)
    throw fail(0, "not a castle-reach recording (no \"CRREPLAY\" at the start)");
  const uint32_t version = number(header, sizeof(kMagic), uint32_t{});
  if (version > kFormatVersion)
    throw fail(sizeof(kMagic), fmt::format("format version {} is newer than this program "
                                           "reads (up to {}); replay it with a newer castle-reach",
                                           version, kFormatVersion));
  if (version == 0) throw fail(sizeof(kMagic), "format version 0 does not exist");

  Recording rec;
  bool haveMeta = false, haveEnd = false;
  std::string head, payload, tail;
  for (uint64_t index = 0;; ++index) {
    const uint64_t start = offset;
    // The data may end only at a record boundary and after the end record; an end inside a record
    // is caught by read. If records 0 to 4 were read, index is 5 and the message names record 4.
    if (in.peek() == std::char_traits<char>::eof()) {
      if (!haveEnd)
        throw fail(start,
                   fmt::format("truncated: the recording stops after record {} without "
                               "its end record",
                               index == 0 ? std::string("none") : std::to_string(index - 1)));
      break;
    }
    if (haveEnd) throw fail(start, fmt::format("record {}: bytes after the end record", index));
    read(head, 5, fmt::format("record {}'s type and length", index));
    // The enum's underlying type is uint8_t, so any byte can be cast to it and the range test
    // below can turn away unknown ones.
    const auto type = static_cast<RecordType>(static_cast<uint8_t>(head[0]));
    const uint32_t size = number(head, 1, uint32_t{});
    if (type < RecordType::Meta || type > RecordType::End)
      throw fail(start, fmt::format("record {}: unknown record type {}", index,
                                    static_cast<unsigned>(static_cast<uint8_t>(head[0]))));
    // Has to come before the payload is read, because read sizes its buffer from this number and a
    // damaged length could claim almost 4 GiB.
    if (size > kMaxPayloadBytes)
      throw fail(start, fmt::format("record {} ({}): payload of {} bytes is over the limit of {}",
                                    index, TypeName(type), size, kMaxPayloadBytes));
    read(payload, size, fmt::format("record {} ({})", index, TypeName(type)));
    read(tail, 4, fmt::format("record {}'s checksum", index));
    // Tested before decoding, so that damage is reported as such and not as some odd field value.
    if (number(tail, 0, uint32_t{}) != Crc32(static_cast<uint8_t>(type), payload))
      throw fail(start,
                 fmt::format("record {} ({}): corrupt (checksum mismatch)", index, TypeName(type)));

    Decoder d(payload,
              fmt::format("{}: byte {}: record {} ({})", name, start, index, TypeName(type)));
    if (!haveMeta && type != RecordType::Meta) d.Fail("the first record must be the meta record");
    switch (type) {
      case RecordType::Meta: {
        if (haveMeta) d.Fail("a second meta record");
        haveMeta = true;
        const uint32_t count = d.Get<uint32_t>("the pair count");
        // A pair needs at least 8 bytes, the two lengths of empty strings, so an absurd count
        // fails before the loop starts.
        if (count > d.left() / 8) d.Fail(fmt::format("{} pairs cannot fit", count));
        for (uint32_t i = 0; i < count; ++i) {
          std::string key = d.GetString("a key");
          std::string value = d.GetString("a value");
          rec.meta.emplace_back(std::move(key), std::move(value));
        }
        break;
      }
      case RecordType::Frame: {
        FrameRecord f;
        f.frame = d.Get<int64_t>("the frame number");
        // Frame n must be the n-th frame record counted from 0; a gap, a repeat or a swap is
        // refused.
        if (f.frame != static_cast<int64_t>(rec.frames.size()))
          d.Fail(fmt::format("frame {} where frame {} comes next", f.frame, rec.frames.size()));
        f.seconds = d.Get<double>("the frame time");
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!(f.seconds >= 0 && f.seconds <= 1)) d.Fail("frame time is not 0 to 1 s");
        f.screenWidth = d.Get<int32_t>("the screen width");
        f.screenHeight = d.Get<int32_t>("the screen height");
        if (f.screenWidth < 0 || f.screenHeight < 0) d.Fail("negative screen size");
        d.GetFloats(f.headBefore, "the head rotation");
        d.GetFloats(f.headAfterInput, "the head rotation");
        d.GetFloats(f.sensors, "a sensor reading");
        const uint32_t count = d.Get<uint32_t>("the input count");
        constexpr size_t kInputBytes = 12;
        // Bounds the reserve below by the bytes really there: with 100 bytes left, 100 / 12 allows
        // 8 inputs.
        if (count > d.left() / kInputBytes) d.Fail(fmt::format("{} inputs cannot fit", count));
        f.inputs.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
          InputRecord r;
          r.kind = d.Get<uint8_t>("an input kind");
          if (r.kind > 3) d.Fail(fmt::format("input {} has unknown kind {}", i, r.kind));
          r.code = d.Get<uint16_t>("an input code");
          const uint8_t down = d.Get<uint8_t>("an input state");
          if (down > 1) d.Fail(fmt::format("input {} has state {}", i, down));
          r.down = down == 1;
          r.x = d.GetFinite("an input position");
          r.y = d.GetFinite("an input position");
          f.inputs.push_back(r);
        }
        rec.frames.push_back(std::move(f));
        break;
      }
      case RecordType::Hash: {
        HashRecord h;
        h.frame = d.Get<int64_t>("the frame number");
        // The number says how many frames had run, so it cannot exceed those read so far; 0 stands
        // for the state before the first frame.
        if (h.frame < 0 || h.frame > static_cast<int64_t>(rec.frames.size()))
          d.Fail(fmt::format("hash of frame {} after {} frames", h.frame, rec.frames.size()));
        h.hash = d.Get<uint64_t>("the hash");
        rec.hashes.push_back(h);
        break;
      }
      case RecordType::End: {
        rec.end.frames = d.Get<int64_t>("the frame count");
        // Catches frames missing just before the end, which the running numbers cannot show.
        if (rec.end.frames != static_cast<int64_t>(rec.frames.size()))
          d.Fail(fmt::format("says {} frames, the recording holds {}", rec.end.frames,
                             rec.frames.size()));
        rec.end.finalHash = d.Get<uint64_t>("the final hash");
        rec.end.stopReason = d.GetString("the stop reason");
        haveEnd = true;
        break;
      }
    }
    d.Done();
  }
  return rec;
}

Recording ReadRecordingFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw RecordingError(fmt::format("{}: cannot open the file", file.string()));
  return ReadRecording(in, file.string());
}

// An existing file is emptied. out_ points at this object's own file_, so a copy would write
// through the wrong object; that is why copying is deleted.
RecordingWriter::RecordingWriter(const std::filesystem::path& file)
    : file_(file, std::ios::binary | std::ios::trunc), out_(&file_) {
  if (!file_) throw std::runtime_error(fmt::format("cannot create {}", file.string()));
  Header();
}

// The stream stays the caller's and must outlive the writer; file_ is left unopened.
RecordingWriter::RecordingWriter(std::ostream& out) : out_(&out) { Header(); }

// Both constructors call this, so the header precedes any record. The caller must then write Meta
// first and End last for ReadRecording to accept the result.
void RecordingWriter::Header() { *out_ << HeaderBytes(); }

void RecordingWriter::Write(RecordType type, const std::string& payload) {
  *out_ << RecordBytes(type, payload);
}

void RecordingWriter::Meta(const std::vector<std::pair<std::string, std::string>>& pairs) {
  Write(RecordType::Meta, EncodeMeta(pairs));
}
// Not flushed here: the frame may sit in the buffer until the next Hash or End.
void RecordingWriter::Frame(const FrameRecord& frame) {
  Write(RecordType::Frame, EncodeFrame(frame));
}
void RecordingWriter::Hash(const HashRecord& hash) {
  Write(RecordType::Hash, EncodeHash(hash));
  out_->flush();
}
void RecordingWriter::End(const EndRecord& end) {
  Write(RecordType::End, EncodeEnd(end));
  // The flush also lets a good() asked right after End, as RunLedger::Finish does, notice that
  // buffered bytes could not be written.
  out_->flush();
}

std::string EncodeRecording(const Recording& recording) {
  std::string bytes = HeaderBytes() + RecordBytes(RecordType::Meta, EncodeMeta(recording.meta));
  size_t nextHash = 0;
  // Hashes go after the frame they follow, as a run writes them.
  auto hashesUpTo = [&](int64_t frames) {
    while (nextHash < recording.hashes.size() && recording.hashes[nextHash].frame <= frames)
      bytes += RecordBytes(RecordType::Hash, EncodeHash(recording.hashes[nextHash++]));
  };
  for (const FrameRecord& f : recording.frames) {
    hashesUpTo(f.frame);
    bytes += RecordBytes(RecordType::Frame, EncodeFrame(f));
  }
  // Hashes that follow the last frame have no later frame to bring them out.
  hashesUpTo(static_cast<int64_t>(recording.frames.size()));
  bytes += RecordBytes(RecordType::End, EncodeEnd(recording.end));
  return bytes;
}

}  // namespace cr::replay
