#pragma once
// A settings file in a fresh private folder, removed after the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace tarvelo::settings::test {

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = (std::filesystem::temp_directory_path() / "settingsXXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root_ = templ;
        // The folder does not exist yet: the first write has to make it.
        path_ = root_ / "tarvelo" / "TARVELO.INI";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    Store store() const { return Store(platform::ProfileFile(path_)); }

    void writeFile(std::string_view text) const
    {
        std::filesystem::create_directories(path_.parent_path());
        std::ofstream(path_, std::ios::binary) << text;
    }

    std::string fileText() const
    {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::filesystem::path root_;
    std::filesystem::path path_;
};

} // namespace tarvelo::settings::test
