#pragma once
// The state hash: a 64-bit FNV-1a hash of the game's canonical state text (the texts of the
// program's stateText hooks, in order), printed as 16 hex digits. The log line is
//   state hash frame <N>: <16 hex digits>
// where N is the number of frames run when it was taken.

#include <cstdint>
#include <string>
#include <string_view>

namespace cr::replay {

uint64_t HashStateText(std::string_view text);
std::string HashHex(uint64_t hash);
std::string StateHashLine(int64_t frame, uint64_t hash);

}  // namespace cr::replay
