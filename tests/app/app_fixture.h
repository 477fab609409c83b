#pragma once
// A settings file, a mail folder, a reply folder and a temporary root in one
// scratch directory.

#include <gtest/gtest.h>

#include <string>

#include "bluewave/packet_files.h"
#include "platform/profile.h"
#include "settings/keys.h"
#include "settings/settings.h"
#include "support/temp_dir.h"

namespace tarvelo::testing {

class AppFixture : public ::testing::Test {
protected:
    AppFixture()
        : store(platform::ProfileFile(dir / "TARVELO.INI"))
    {
        dir.makeDir("mail");
        dir.makeDir("reply");
        dir.makeDir("temp");
        store.set(settings::key::DefaultMailPath, (dir / "mail").string());
        store.set(settings::key::ReplyPath, (dir / "reply").string());
        store.set(settings::key::TempDir, (dir / "temp").string());
    }

    // A board copy: header with a system name, zip archiver, Blue Wave.
    void writeBoard(const std::string& id, const std::string& systemName,
                    int areas = 0, std::uint8_t qwk = 0) const
    {
        bluewave::InfHeader header;
        header.setSystemName(systemName);
        header.setArchiveType(22);
        header.setQwkFlag(qwk);
        std::vector<bluewave::InfArea> list(static_cast<std::size_t>(areas));
        for (int i = 0; i < areas; ++i)
            list[std::size_t(i)].setAreaNumber(std::to_string(i + 1));
        ASSERT_TRUE(bluewave::writeInf(dir / ("mail/" + id + ".Inf"), header, list));
    }

    TempDir dir;
    settings::Store store;
};

} // namespace tarvelo::testing
