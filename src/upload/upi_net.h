#pragma once
// The two older Blue Wave upload files, derived from the .UPL every time a
// Blue Wave reply packet is saved: .UPI (echo replies) and .NET (netmail).

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "bluewave/records.h"
#include "platform/prompter.h"
#include "upload/local_time.h"

namespace tarvelo::upload {

// "%2d %3s %2d  %2d:%2d:%2d": day, month abbreviation, year of the century,
// hour, minute, second, blank-padded (" 5 Jan 95   9: 5: 3").
std::string fidoDateText(const std::tm& local);

// Rebuilds .UPI and .NET in the reply directory from its .UPL; the .UPL is
// not changed. Tells the user "Can't Find Reply File" or "Can't Create UPI
// File" and returns false when those fail; false without a word when the
// .NET cannot be written. Records naming anything but a plain file name
// are left out. The origin net and node come from the .INF header.
bool writeUpiAndNet(const std::filesystem::path& replyDir, std::string_view packetId,
                    const bluewave::InfHeader& inf, platform::Prompter& prompter,
                    const LocalTime& localTime = {});

} // namespace tarvelo::upload
