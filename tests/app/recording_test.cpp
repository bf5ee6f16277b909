// The recording file: what is written reads back the same, and a file that is cut short,
// damaged, out of order or from a newer program is refused with what is wrong and where.
#include "app/replay/recording.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

namespace cr::replay {
namespace {

// Checks the recording format in both directions: a valid recording survives encoding and reading,
// and a broken one is refused with a precise message. The tests share this three-frame recording;
// EncodeRecording turns it into bytes, and Read parses bytes from memory under the name run.rec,
// with which reading errors begin. Damage is applied at two stages. Bytes changed after encoding
// exercise the header, the framing and the checksum, while fields changed before encoding get a
// matching checksum, so reading gets as far as the checks on content.
Recording SmallRecording() {
  Recording r;
  r.meta = {{"program-version", "0.1.0"}, {"seed", "7"}, {"argument", "--dev"}};
  for (int64_t i = 0; i < 3; ++i) {
    FrameRecord f;
    f.frame = i;
    f.seconds = 1.0 / 60.0;
    f.screenWidth = 1280;
    f.screenHeight = 720;
    f.headAfterInput = {0.5f, 0.5f, 0.5f, 0.5f};
    f.sensors[4] = 0.25f * static_cast<float>(i);
    if (i == 1) f.inputs = {{0, 40, true, 0, 0}, {2, 0, false, 640.5f, 360}};
    r.frames.push_back(f);
    r.hashes.push_back({i + 1, 0x1234u + static_cast<uint64_t>(i)});
  }
  r.end = {3, 0xabcdefu, "frame limit reached"};
  return r;
}

Recording Read(const std::string& bytes) {
  std::istringstream in(bytes);
  return ReadRecording(in, "run.rec");
}

// Byte offsets of the small recording's records: the header is 12 bytes, each record 9 bytes
// beside its payload.
size_t RecordStart(const std::string& bytes, int index) {
  // The first record follows the header directly, so index 0 gives 12. Later ones must be walked
  // to, because payload sizes differ: only frame 1 of the small recording holds inputs.
  size_t at = 12;
  for (int i = 0; i < index; ++i) {
    uint32_t size = 0;
    // The length sits one byte into the record, after the type, so it may be unaligned; memcpy
    // reads it without an aligned access.
    std::memcpy(&size, bytes.data() + at + 1, 4);
    at += 9 + size;
  }
  return at;
}

TEST(Recording, WhatIsWrittenReadsBackTheSame) {
  const Recording r = SmallRecording();
  const Recording back = Read(EncodeRecording(r));
  EXPECT_EQ(back.meta, r.meta);
  EXPECT_EQ(back.frames, r.frames);
  EXPECT_EQ(back.hashes, r.hashes);
  EXPECT_EQ(back.end, r.end);
  EXPECT_EQ(back.Meta("seed"), "7");
  EXPECT_EQ(back.MetaAll("argument"), std::vector<std::string>{"--dev"});

  // The writer a run uses gives the same bytes.
  std::ostringstream out;
  RecordingWriter writer(out);
  // The order is part of the format: meta first, then each frame followed by its hash, then the
  // end record. The byte comparison below fails if any of them trade places.
  writer.Meta(r.meta);
  for (size_t i = 0; i < r.frames.size(); ++i) {
    writer.Frame(r.frames[i]);
    writer.Hash(r.hashes[i]);
  }
  writer.End(r.end);
  EXPECT_EQ(out.str(), EncodeRecording(r));
}

TEST(Recording, BadFilesAreRefusedWithWhatAndWhere) {
  const std::string good = EncodeRecording(SmallRecording());
  // Records: 0 meta, 1 frame 0, 2 hash, 3 frame 1, 4 hash, 5 frame 2, 6 hash, 7 end.
  const size_t frame1 = RecordStart(good, 3);
  const size_t end = RecordStart(good, 7);
  struct Case {
    const char* name;
    std::function<std::string(std::string)> edit;
    std::string expected;
  };
  // A cut is reported at the byte where the data ends, while a fault inside a complete record is
  // reported at that record's first byte.
  const Case cases[] = {
      {"empty", [](std::string) { return std::string(); },
       "run.rec: byte 0: truncated: the header cut short (0 of 12 bytes)"},
      {"not a recording", [](std::string b) { return b.replace(0, 2, "XX"); },
       "run.rec: byte 0: not a castle-reach recording"},
      {"newer version",
       [](std::string b) {
         // Byte 8 comes right after the eight letters of the file's mark and holds the version.
         b[8] = 2;
         return b;
       },
       "run.rec: byte 8: format version 2 is newer than this program reads (up to 1)"},
      {"cut inside a frame", [&](std::string b) { return b.substr(0, frame1 + 20); },
       fmt::format("run.rec: byte {}: truncated: record 3 (frame) cut short (15 of", frame1 + 20)},
      {"no end record", [&](std::string b) { return b.substr(0, end); },
       fmt::format("run.rec: byte {}: truncated: the recording stops after record 6 without its "
                   "end record",
                   end)},
      {"a flipped bit",
       [&](std::string b) {
         // Flips a single bit and leaves type and length intact, so the checksum is what has to
         // notice it.
         b[frame1 + 20] ^= 0x10;
         return b;
       },
       fmt::format("run.rec: byte {}: record 3 (frame): corrupt (checksum mismatch)", frame1)},
      {"unknown record type",
       [&](std::string b) {
         b[frame1] = 9;
         return b;
       },
       fmt::format("run.rec: byte {}: record 3: unknown record type 9", frame1)},
      {"huge length",
       [&](std::string b) {
         // 0xFFFFFFF0 is 4294967280. The message must speak of the limit and not of a truncated
         // file, so the length is judged before that many bytes are expected.
         const uint32_t huge = 0xFFFFFFF0u;
         std::memcpy(b.data() + frame1 + 1, &huge, 4);
         return b;
       },
       fmt::format("run.rec: byte {}: record 3 (frame): payload of 4294967280 bytes is over the "
                   "limit",
                   frame1)},
      {"bytes after the end", [](std::string b) { return b + "x"; },
       "record 8: bytes after the end record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Read(c.edit(good));
      // Reached only when Read did not throw. An exception of another type is not caught here and
      // fails the test too.
      ADD_FAILURE() << "read without an error";
    } catch (const RecordingError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

TEST(Recording, RecordsThatBreakTheOrderOrTheirOwnCountsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(Recording&)> edit;
    std::string expected;
  };
  // The first edit makes the frame numbers 0, 1, 1, so the third frame says 1 where 2 is due. The
  // second leaves three frames in the recording but lets the end record claim 5.
  const Case cases[] = {
      {"a frame out of order", [](Recording& r) { r.frames[2].frame = 1; },
       "frame 1 where frame 2 comes next"},
      {"end counts other frames", [](Recording& r) { r.end.frames = 5; },
       "says 5 frames, the recording holds 3"},
      {"a frame time out of range", [](Recording& r) { r.frames[0].seconds = -1; },
       "frame time is not 0 to 1 s"},
      {"an input of no kind", [](Recording& r) { r.frames[1].inputs[0].kind = 7; },
       "input 0 has unknown kind 7"},
      {"a head that is not a number", [](Recording& r) { r.frames[2].headBefore[0] = NAN; },
       "the head rotation is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that one case's edit does not carry over into the next.
    Recording r = SmallRecording();
    c.edit(r);
    try {
      Read(EncodeRecording(r));
      ADD_FAILURE() << "read without an error";
    } catch (const RecordingError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace cr::replay
