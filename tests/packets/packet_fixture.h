#pragma once
// Shared helpers of the packets tests: a settings file in a scratch folder,
// outside programs run as separate processes, and tquz on PATH.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/profile.h"
#include "platform/prompter.h"
#include "settings/settings.h"
#include "support/temp_dir.h"
#include "support/scoped_env.h"

namespace tarvelo::packets::fixture {

using tarvelo::testing::ScopedEnv;

inline std::string pathWithTquz()
{
    const char* old = std::getenv("PATH");
    return std::string(TQUZ_DIR) + ":" + (old ? old : "/usr/bin:/bin");
}

// Runs a peer program (zip, arj) in dir and expects it to succeed.
inline void runPeer(const std::vector<std::string>& argv, const std::filesystem::path& dir)
{
    platform::NoYield yield;
    const auto result = platform::runAndWait(argv, yield, dir);
    ASSERT_TRUE(result.started()) << argv.front();
    ASSERT_EQ(result.exitStatus, 0) << argv.front();
}

inline bool havePeer(const char* name)
{
    return platform::findProgram(name).has_value();
}

// A settings store on a file in the scratch folder.
inline settings::Store storeIn(const testing::TempDir& dir)
{
    return settings::Store(platform::ProfileFile(dir / "TARVELO.INI"));
}

// Names in dir, for comparing whole contents.
inline std::vector<std::string> entriesOf(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tarvelo::packets::fixture
