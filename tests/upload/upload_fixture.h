#pragma once
// Shared helpers of the upload tests: a reply directory with its .UPL and
// text files made byte by byte, a pinned time zone, and file listings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bluewave/records.h"
#include "platform/files.h"
#include "support/temp_dir.h"
#include "upload/file_io.h"
#include "upload/upl_file.h"
#include "upload/upload_records.h"
#include "support/scoped_env.h"

namespace tarvelo::upload::fixture {

using tarvelo::testing::ScopedEnv;

inline bluewave::InfHeader sampleInf()
{
    bluewave::InfHeader inf;
    inf.setLoginName("John Doe");
    inf.setAliasName("Johnny");
    inf.setZone(1);
    inf.setNet(234);
    inf.setNode(56);
    return inf;
}

// Seconds since 1970 of a UTC date and time.
inline std::uint32_t utcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<std::uint32_t>(::timegm(&tm));
}

struct ReplyInput {
    std::string file{}; // text file name in the record
    std::string text{}; // its content
    bool writeText = true;
    std::string to = "Bob Smith";
    std::string subject = "Re: Hello";
    std::string echoTag = "LOCAL";
    std::uint16_t msgAttr = 0;
    std::uint32_t replyTo = 0;
};

inline UplRecord makeRecord(const ReplyInput& input)
{
    UplRecord r;
    r.setFrom("John Doe");
    r.setTo(input.to);
    r.setSubject(input.subject);
    r.setMsgAttr(input.msgAttr);
    r.setDate(utcSeconds(2026, 12, 16, 23, 59, 0));
    r.setReplyTo(input.replyTo);
    r.setFileName(input.file);
    r.setEchoTag(input.echoTag);
    return r;
}

// A reply directory "ID.rpy" under dir with a .UPL holding the replies.
inline std::filesystem::path makeReplyDir(const testing::TempDir& dir,
                                          const std::vector<ReplyInput>& replies,
                                          const std::string& packetId = "TESTBW")
{
    const std::filesystem::path replyDir = dir.makeDir(packetId + ".rpy");
    std::string upl(io::bytesOf(makeUplHeader(sampleInf())));
    for (const ReplyInput& input : replies) {
        upl += io::bytesOf(makeRecord(input));
        if (input.writeText && platform::isPlainFileName(input.file))
            testing::writeFileBytes(replyDir / input.file, input.text);
    }
    testing::writeFileBytes(replyDir / (packetId + ".Upl"), upl);
    return replyDir;
}

// Names in dir, sorted.
inline std::vector<std::string> entriesOf(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string bytesAt(const std::string& data, std::size_t offset, std::size_t length)
{
    return offset < data.size() ? data.substr(offset, length) : std::string();
}

inline unsigned u16At(const std::string& data, std::size_t offset)
{
    return static_cast<unsigned char>(data.at(offset)) |
           (static_cast<unsigned char>(data.at(offset + 1)) << 8);
}

} // namespace tarvelo::upload::fixture
