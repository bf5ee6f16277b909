/*
 * Turns state text into a comparable number and formats it with leading zeros to a fixed width.
 */
#include "app/replay/state_hash.h"

#include <fmt/format.h>

namespace cr::replay {

uint64_t HashStateText(std::string_view text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : text) {
    // Without the cast, a negative char would sign-extend into the upper bits.
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string HashHex(uint64_t hash) { return fmt::format("{:016x}", hash); }

std::string StateHashLine(int64_t frame, uint64_t hash) {
  return fmt::format("state hash frame {}: {}", frame, HashHex(hash));
}

}  // namespace cr::replay
