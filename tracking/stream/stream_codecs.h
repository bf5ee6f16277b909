#pragma once
// One decoder per payload kind of the tracking stream, and the matching encoders.
//
// Decompress(bytes, data, timestamp) sets data to none and timestamp to 0, leaves them so
// for an empty payload, and otherwise reads the payload from its start into a new detached
// container. A payload shorter than its declared contents fails with EndOfStreamError; a
// joint slot of 25 or more, a label run beyond the map, or depth bytes short of the map,
// with std::out_of_range / std::invalid_argument. Nothing is allocated for a size the
// payload declares before that size has been checked.
//
// The encoders write what the decoders read (the sensor box, recordings and tests use
// them); values are quantised into the record fields (see packed_records.h).

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tracking/model/model.h"

namespace velkora {

// The 20 joint slots a skeleton payload carries for each user, in the order they are sent.
inline constexpr int kStreamJointCount = 20;
extern const std::array<JointType, kStreamJointCount> kStreamJoints;

class SkeletonDataDecompressor {
 public:
  void Decompress(std::span<const uint8_t> bytes, std::shared_ptr<SkeletonData>& data,
                  uint64_t& timestamp) const;
};

class DepthDataDecompressor {
 public:
  void Decompress(std::span<const uint8_t> bytes, std::shared_ptr<DepthFrame>& data,
                  uint64_t& timestamp) const;
};

class SegmentationDataDecompressor {
 public:
  void Decompress(std::span<const uint8_t> bytes, std::shared_ptr<UserFrame>& data,
                  uint64_t& timestamp) const;
};

class HandDataDecompressor {
 public:
  void Decompress(std::span<const uint8_t> bytes, std::shared_ptr<HandTrackerData>& data,
                  uint64_t& timestamp) const;
};

class GestureDataDecompressor {
 public:
  void Decompress(std::span<const uint8_t> bytes, std::shared_ptr<GestureData>& data,
                  uint64_t& timestamp) const;
};

// Issues per user; the container answers GetUserIssue<T>(id) with the first entry of
// kind T of that user and GetIssue<T>() with none.
class IssuesDataDecompressor {
 public:
  void Decompress(std::span<const uint8_t> bytes, std::shared_ptr<issues::IssuesData>& data,
                  uint64_t& timestamp) const;
};

// Encoders. Counts above 255 and user IDs outside 0..255 are argument errors.
// header: the bytes a skeleton or issues payload carries before its contents (skipped by
// the decoder), at most 255.
std::vector<uint8_t> CompressSkeletonData(const SkeletonData& data,
                                          std::span<const uint8_t> header = {});
// The frame's pixels must be present (or the frame empty).
std::vector<uint8_t> CompressDepthFrame(const DepthFrame& frame);
// Labels must be 0..7; the map at most 1024 columns and 512 rows.
std::vector<uint8_t> CompressUserFrame(const UserFrame& frame);
std::vector<uint8_t> CompressHandTrackerData(const HandTrackerData& data);
std::vector<uint8_t> CompressGestureData(const GestureData& data);
std::vector<uint8_t> CompressIssuesData(const issues::IssuesData& data, uint64_t timestamp,
                                        std::span<const uint8_t> header = {});

}  // namespace velkora
