/*
 * Pins the exact text a reply is exported as, and how repeated exports build up one file. The
 * first test formats a hand-filled reply at a fixed time and compares the whole string. The second
 * takes its text from an editor window with a fixed clock, writes it to disk twice and reads the
 * bytes back.
 */
#include "replies/reply_export.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "replies/rep_doc.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "platform/profile.h"
#include "settings/settings.h"

namespace tarvelo::replies {
namespace {

std::tm at(int year, int month, int day, int hour, int minute)
{
    // std::tm counts years from 1900 and months from 0, so 2026 and 12 are stored as 126 and 11.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

ExportedReply localReply(bool privateReply)
{
    ExportedReply r;
    r.areaNumber = "12";
    r.areaTitle = "Local";
    r.record.setFrom("John Doe");
    r.record.setTo("Jane Roe");
    r.record.setSubject("Hello");
    r.record.setMsgAttr(privateReply ? upload::msg_attr::kPrivate : 0);
    r.lines = {"First line", "", "Last line"};
    return r;
}

TEST(ReplyExport, HeaderLinesAtTheirColumnsThenTheTextAndARule)
{
    const std::string text = replyExportText(localReply(true), at(2026, 12, 5, 9, 7));
    const std::string expected =
        "Area # 12  Local  (Reply)           12-05-26  09:07     \r\n"
        "From    : John Doe\r\n"
        "To      : Jane Roe                                      PVT\r\n"
        "Subj    : Hello\r\n"
        "\r\n"
        "First line\r\n\r\nLast line\r\n" +
        std::string(79, '-') + "\r\n";
    EXPECT_EQ(text, expected);
    // "PVT" starts at column 57
    const std::size_t to = text.find("To      :");
    // Offsets count from 0, so 56 is column 57: ten characters of label, eight of name, then 38
    // spaces.
    EXPECT_EQ(text.find("PVT") - to, 56u);
    EXPECT_EQ(replyExportText(localReply(false), at(2026, 12, 5, 9, 7)).find("PVT"), std::string::npos);
}

TEST(ReplyExport, AWriteWindowExportsTheEditorsTextAppendedToTheFile)
{
    testing::TempDir dir;
    settings::Store store(platform::ProfileFile(dir.path() / "TARVELO.INI"));
    testing::ScriptedPrompter prompter;
    CBWRepDoc doc(store, prompter);
    doc.setClock([] { return std::int64_t{1700000000}; });
    // The argument is ignored, so the header shows this time in whatever zone the test runs.
    doc.setLocalTime([](std::int64_t) { return at(2023, 11, 14, 22, 13); });
    doc.setAreaText("12  Local");
    doc.record().setTo("All");
    doc.textPane().setText("Edited text\r\nsecond line");

    const auto file = dir.path() / "Replys.TXT";
    ASSERT_TRUE(exportReply(doc, file));
    ASSERT_TRUE(exportReply(doc, file));
    const std::string bytes = testing::readFileBytes(file);
    EXPECT_EQ(bytes.find("Area # 12  Local  (Reply)           11-14-23  22:13"), 0u);
    EXPECT_NE(bytes.find("\r\n\r\nEdited text\r\nsecond line\r\n---"), std::string::npos);
    const std::string rule = std::string(79, '-') + "\r\n";
    // The search starts at 1 to pass over the header at 0; the second export must begin where the
    // first one's rule ends.
    EXPECT_EQ(bytes.find(rule) + rule.size(), bytes.find("Area # 12", 1));
    EXPECT_TRUE(bytes.ends_with(rule));
}

} // namespace
} // namespace tarvelo::replies
