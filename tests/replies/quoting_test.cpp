/*
 * Checks the text building behind a quoted reply: the prefix and header templates, the quote
 * itself, the signature and the routing address found in a message's last line. These are plain
 * functions from input to result with no shared state, so most cases are rows of a table and the
 * order of the tests does not matter.
 */
#include "replies/quoting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelo::replies {
namespace {

// A template, the name of the quoted sender and the prefix they should give.
struct PrefixCase {
    const char* name;
    const char* templ;
    const char* from;
    const char* expected;
};

class QuotePrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(QuotePrefix, Expands)
{
    const PrefixCase& c = GetParam();
    EXPECT_EQ(expandQuotePrefix(c.templ, c.from), c.expected);
}

// %f is the first initial and %l the letter after the blank, or the second letter of a one-word
// name: Sysop gives Sy. A name that ends too early adds nothing. "%%%x%f" reads as %%, %x and %f,
// giving a percent sign, nothing and Z.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotePrefix,
    ::testing::Values(PrefixCase{"TwoWords", "%f%l>", "John Smith", "JS>"},
                      PrefixCase{"OneWordTakesSecondLetter", "%f%l>", "Sysop", "Sy>"},
                      PrefixCase{"CapitalLetters", " %F%L> ", "Ann Bee", " AB> "},
                      PrefixCase{"PercentAndUnknownDropped", "%%%x%f", "Zed", "%Z"},
                      PrefixCase{"LoneTrailingPercent", "X%", "Zed", "X"},
                      PrefixCase{"NameEndingInBlankAddsNothing", "%f%l>", "J ", "J>"},
                      PrefixCase{"OneLetterName", "%f%l>", "J", "J>"},
                      PrefixCase{"EmptyName", "%f%l>", "", ">"}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeaderCase {
    const char* name;
    const char* templ;
    const char* expected;
};

class QuoteHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(QuoteHeader, Expands)
{
    // One source serves the whole table; its addressee "All" is a single word, which is what the
    // %T cases need.
    const QuoteSource john{"John Smith", "All", "Re: Hello", "01 Jan 95  12:00:00"};
    const HeaderCase& c = GetParam();
    EXPECT_EQ(expandQuoteHeader(c.templ, john), c.expected);
}

// %F and %T take a following F or L, in either case, as first or last name; with another letter
// after them they give the whole name and the letter stays, as in "John Smithx". A one-word name
// counts as a first name, so its last name is empty. An unknown code such as %q vanishes together
// with its letter.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteHeader,
    ::testing::Values(
        HeaderCase{"TheExample", "In a message to %T, %FF wrote:%N", "In a message to All, John wrote:\r\n"},
        HeaderCase{"LastName", "%fl", "Smith"},
        HeaderCase{"WholeNameThenText", "%Fx", "John Smithx"},
        HeaderCase{"ToFirstOfOneWordIsWhole", "%TF|%TL|", "All||"},
        HeaderCase{"SubjectDatePercent", "%S on %d 100%%", "Re: Hello on 01 Jan 95  12:00:00 100%"},
        HeaderCase{"UnknownDropped", "a%qb%", "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// The blank at the very start does not split the name: the first name is all of " Odd" and the
// last name is empty.
TEST(QuoteHeader, NameStartingWithBlank)
{
    const QuoteSource odd{" Odd", "Solo", "", ""};
    EXPECT_EQ(expandQuoteHeader("[%FF][%FL][%TL]", odd), "[ Odd][][]");
}

TEST(BuildQuote, PrefixesCutsAndDropsTrailingEmptyLines)
{
    // A mark at the third character counts as an existing quote and gets no new prefix, while one
    // at the sixth does not. Empty and one-character lines stay bare. The long line is cut to 71
    // characters before the prefix is added, so it ends up 74 wide. Empty lines are dropped at the
    // end but kept in the middle.
    const LineList view({
        "Hello there",
        "JS> already quoted",
        "abcde> mark at six",
        "  |bar at three",
        "x",
        "",
        std::string(120, 'w'),
        "last",
        "",
        "",
    });
    const std::string quote = buildQuote(view, "JS>", "Hdr:\r\n");
    const std::string expected = "Hdr:\r\n"
                                 "JS>Hello there\r\n"
                                 "JS> already quoted\r\n"
                                 "JS>abcde> mark at six\r\n"
                                 "  |bar at three\r\n"
                                 "x\r\n"
                                 "\r\n"
                                 "JS>" + std::string(71, 'w') + "\r\n"
                                 "JS>last\r\n";
    EXPECT_EQ(quote, expected);
}

TEST(BuildQuote, AlreadyQuotedLinesAreCutTooAndReadWithAtMost100)
{
    const std::string longQuoted = "> " + std::string(200, 'q');
    const std::string quote = buildQuote(LineList({longQuoted}), "Sy>", "");
    // The cut to 71 includes the old "> ", as nothing is put in front of this line.
    EXPECT_EQ(quote, longQuoted.substr(0, 71) + "\r\n");
    // A message of empty lines leaves the header alone.
    EXPECT_EQ(buildQuote(LineList({"", ""}), "Sy>", "H"), "H");
}

TEST(BuildQuote, LastNonEmptyLineIsTheRoutingCandidate)
{
    EXPECT_EQ(lastNonEmptyLine({"a", "(#12)", "", ""}), "(#12)");
    EXPECT_EQ(lastNonEmptyLine({"", ""}), "");
}

// %N works in both letter cases, %% gives one percent sign, and unknown codes and a lone % at the
// end vanish.
TEST(Signature, Expands)
{
    EXPECT_EQ(expandSignature("Bye%NJohn"), "Bye\r\nJohn");
    EXPECT_EQ(expandSignature("a%nb%%c%xd%"), "a\r\nb%cd");
    EXPECT_EQ(expandSignature(""), "");
}

struct RoutingCase {
    const char* name;
    const char* line;
    const char* expected; // "" = none
};

class Routing : public ::testing::TestWithParam<RoutingCase> {};

TEST_P(Routing, FindsTheAddress)
{
    const RoutingCase& c = GetParam();
    const auto found = findRoutingAddress(c.line);
    // value_or() lets a case that finds nothing fail with a readable text instead of throwing.
    if (*c.expected == '\0')
        EXPECT_FALSE(found.has_value());
    else
        EXPECT_EQ(found.value_or("<none>"), c.expected);
}

// The marker may stand inside a line, and without a closing bracket the rest of the line is taken.
// Letters, zero and an empty number give no address.
INSTANTIATE_TEST_SUITE_P(
    Cases, Routing,
    ::testing::Values(RoutingCase{"Number", "(#1234)", "->1234"},
                      RoutingCase{"InsideALine", " * Origin: Board (#77) here", "->77"},
                      RoutingCase{"Letters", "(#abc)", ""},
                      RoutingCase{"Zero", "(#0)", ""},
                      RoutingCase{"NoClosingTakesTheRest", "(#55", "->55"},
                      RoutingCase{"EmptyBrackets", "(#)", ""},
                      RoutingCase{"OneCharacterLine", "(", ""},
                      RoutingCase{"NoMarker", "1234", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Routing, InsertsTheLineOnTop)
{
    // The closing "<-" is added when the flag is true; the address itself stays the same.
    EXPECT_EQ(insertRouting("Hello", "->1234", true), "->1234<-\r\nHello");
    EXPECT_EQ(insertRouting("Hello", "->1234", false), "->1234\r\nHello");
}

} // namespace
} // namespace tarvelo::replies
