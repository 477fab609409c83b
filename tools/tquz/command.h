#pragma once

#include <ostream>
#include <span>

namespace tquz {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The whole program but for the process: args are argv without argv[0];
// messages go to err. Returns the exit status.
int runCommand(std::span<char* const> args, std::ostream& err);

}  // namespace tquz
