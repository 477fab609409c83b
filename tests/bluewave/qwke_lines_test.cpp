// QWKE header lines at the top of a message text.

#include "bluewave/qwke_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelo::bluewave {
namespace {

TEST(QwkeLines, FieldsAndTheirLengthAtTheTop)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> to, from, subject;
        // Bytes taken by the header lines with their line ends, which is where the text proper
        // starts. In the first case that is 29 + 27 + 50 = 106; with CR LF and LF it is 19 + 8 =
        // 27, so a CR LF pair counts as two bytes.
        std::size_t length;
    };
    const std::string e = "\xE3";
    // The header block is unbroken from the first byte: a "To: " line after ordinary text is not
    // read. The order of the keys within the block is free.
    for (const Case& c : {
             Case{"all three, QWK line ends",
                  "To: Everybody on the network" + e + "From: Bartholomew Longname" + e +
                      "Subject: Re: Lobster bake Saturday at the harbour" + e + "Hello" + e,
                  "Everybody on the network", "Bartholomew Longname",
                  "Re: Lobster bake Saturday at the harbour", 106},
             Case{"CR LF and LF", "Subject: Long one\r\nTo: Ann\nText\n", "Ann", std::nullopt,
                  "Long one", 27},
             Case{"CR alone, keys in any case", "SUBJECT: Shouting\rfrom: Bob\rText", std::nullopt, "Bob",
                  "Shouting", 28},
             Case{"stops at the first other line", "Subject: kept" + e + "Hi" + e + "To: not a header" + e,
                  std::nullopt, std::nullopt, "kept", 14},
             Case{"none", "Hello" + e + "To: later" + e, std::nullopt, std::nullopt, std::nullopt, 0},
             Case{"a key without its blank is text", "To:Ann" + e, std::nullopt, std::nullopt,
                  std::nullopt, 0},
             Case{"a last line without its end is text", "Subject: cut", std::nullopt, std::nullopt,
                  std::nullopt, 0},
             Case{"empty", "", std::nullopt, std::nullopt, std::nullopt, 0},
         }) {
        const QwkeLines lines = readQwkeLines(c.text);
        // The fields are optionals, so a line that is absent (nullopt) stays distinct from one
        // whose value is empty.
        EXPECT_EQ(lines.to, c.to) << c.name;
        EXPECT_EQ(lines.from, c.from) << c.name;
        EXPECT_EQ(lines.subject, c.subject) << c.name;
        EXPECT_EQ(lines.length, c.length) << c.name;
    }
}

} // namespace
} // namespace tarvelo::bluewave
