// HEADERS.DAT: the long fields by message offset, and damaged files read as
// far as they make sense.

#include "bluewave/headers_dat.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelo::bluewave {
namespace {

// Feeds readHeadersDat() text held in memory and checks the map it returns, which is keyed by the
// hexadecimal number in each section header. The first test reads well-formed sections using both
// separators and both kinds of line end. The second runs a table of damaged inputs and compares
// the number of sections and the subject found at 0x80. A field without a key line stays an empty
// optional.
TEST(HeadersDat, LongFieldsByOffsetInEitherKeyForm)
{
    const ExtendedHeaders headers = readHeadersDat(
        "[80]\r\n"
        "Utf8: true\r\n"
        "Sender: Bartholomew Q. Longname-Smith\r\n"
        "To: Everybody on the network\r\n"
        "Subject: Re: Lobster bake Saturday at the harbour\r\n"
        "WhenWritten: 20261216123000-0500 1a0\r\n"
        "\r\n"
        "[100]\n"
        "Sender = Ann\n"
        "Subject = a = b: c\n"
        "utf8 = no\n");
    ASSERT_EQ(headers.size(), 2u);
    const ExtendedHeader& first = headers.at(0x80);
    EXPECT_EQ(first.sender, "Bartholomew Q. Longname-Smith");
    EXPECT_EQ(first.to, "Everybody on the network");
    EXPECT_EQ(first.subject, "Re: Lobster bake Saturday at the harbour");
    EXPECT_TRUE(first.utf8);
    const ExtendedHeader& second = headers.at(0x100);
    EXPECT_EQ(second.sender, "Ann");
    EXPECT_FALSE(second.to);
    // The key ends at the first separator, so the later = and : belong to the value.
    EXPECT_EQ(second.subject, "a = b: c");
    EXPECT_FALSE(second.utf8);
}

TEST(HeadersDat, DamagedInputGivesWhatCanBeRead)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t sections;
        std::optional<std::string> subjectAt80;
    };
    const std::string longValue(100000, 'x');
    // Sections and subject are checked apart because a section counts even when it yields no
    // subject, as in the first case. The 17 hex digits of the offset that is too large do not fit
    // in 64 bits. The string with a zero byte is built with an explicit length, since a plain
    // literal would end at the zero.
    for (const Case& c : {
             Case{"key lines end at the first empty line",
                  "[80]\nSender: A\n\nSubject: not a key any more\n", 1, std::nullopt},
             Case{"keys before any section", "Subject: nobody's\n[80]\nSubject: mine\n", 1, "mine"},
             Case{"not a section header", "[8g0]\nSubject: lost\n[]\n[80\nSubject: lost too\n", 0,
                  std::nullopt},
             Case{"offset too large", "[1234567890abcdef0]\nSubject: lost\n", 0, std::nullopt},
             Case{"a second section for the same offset adds nothing",
                  "[80]\nSubject: first\n[80]\nSubject: second\n", 1, "first"},
             Case{"a line without a separator", "[80]\nnonsense\nSubject: kept\n", 1, "kept"},
             Case{"a very long line", "[80]\nSubject: " + longValue + "\n", 1, longValue},
             Case{"no line end at the end", "[80]\nSubject: last", 1, "last"},
             Case{"zero bytes", std::string("[80]\nSubject: a\0b\n", 17), 1, std::string("a\0b", 3)},
             Case{"empty", "", 0, std::nullopt},
         }) {
        const ExtendedHeaders headers = readHeadersDat(c.bytes);
        EXPECT_EQ(headers.size(), c.sections) << c.name;
        const auto at = headers.find(0x80);
        EXPECT_EQ(at == headers.end() ? std::nullopt : at->second.subject, c.subjectAt80) << c.name;
    }
}

} // namespace
} // namespace tarvelo::bluewave
