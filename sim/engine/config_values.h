#pragma once
// The text values of the simulator's config keys: parsing them, naming what the people do,
// and the result codes a config call answers with.

#include <cstdint>
#include <string>

#include "sim/body/body.h"

namespace velkorasim {

enum Code : int32_t {
  kOk = 0,
  kException = 1,
  kTerminate = 2,
  kBadConfigValue = 3,
  kConfigNotFound = 4,
  kModuleNotFound = 5,
  kModuleNotInitialized = 7,
  kModuleNotStarted = 8,
};

// The text without leading and trailing blanks.
std::string Trim(const std::string& s);
// Each parser accepts only a whole value (blanks around it aside) and answers false otherwise.
bool ParseFloat(const std::string& text, float& out);
bool ParseDouble(const std::string& text, double& out);
bool ParseInt(const std::string& text, int& out);    // -1000000..1000000
bool ParseBool(const std::string& text, bool& out);  // 1, true, on / 0, false, off
// "a,b,c" with exactly n numbers.
bool ParseFloats(const std::string& text, int n, float* out);

// The name an activity has in the read-only key Simulator.Person.<id>.Activity.
const char* ActivityName(sim::Activity a);

}  // namespace velkorasim
