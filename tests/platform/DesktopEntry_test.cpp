/*
 * Checks the launcher helpers: quoting of Exec arguments, escaping of string values, parsing a
 * written Exec value back into arguments, reading a key from the [Desktop Entry] group, and
 * writing a whole launcher file. Quoting is applied first and string escaping second;
 * formatExecValue applies both, and parseExecValue has to undo both. The written file is checked
 * with the desktop-file-validate tool as well as with the module's own reader.
 */
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "quor/platform/DesktopEntry.h"

namespace fs = std::filesystem;
using namespace quor::platform;
using quor::test::readFile;
using quor::test::runProcess;
using quor::test::snapshotTree;
using quor::test::TempDir;
using quor::test::writeFile;

namespace {

struct QuoteCase
{
    const char* name;
    std::string argument;
    std::string quoted; // before the string escaping
};

class ExecArgumentQuoting : public ::testing::TestWithParam<QuoteCase>
{};

TEST_P(ExecArgumentQuoting, QuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(quoteExecArgument(GetParam().argument), GetParam().quoted);
}

// Quotes appear only for an empty argument or one holding a space or a character such as ', ~ or
// $. Inside quotes, ", \, $ and ` get a backslash. % is always doubled, quoted or not, so "100%"
// becomes "100%%" without quotes. Non-ASCII text stays bare.
INSTANTIATE_TEST_SUITE_P(Table,
                         ExecArgumentQuoting,
                         ::testing::Values(QuoteCase{"plain",
                                                     "-user-data-dir=/opt/Quor/Profile",
                                                     "-user-data-dir=/opt/Quor/Profile"},
                                           QuoteCase{"empty", "", R"("")"},
                                           QuoteCase{"space", "a b", R"("a b")"},
                                           QuoteCase{"doubleQuote", R"(a"b)", R"("a\"b")"},
                                           QuoteCase{"singleQuote", "a'b", R"("a'b")"},
                                           QuoteCase{"backslash", R"(a\b)", R"("a\\b")"},
                                           QuoteCase{"dollar", "$HOME", R"("\$HOME")"},
                                           QuoteCase{"backtick", "`id`", R"("\`id\`")"},
                                           QuoteCase{"percentAlone", "100%", "100%%"},
                                           QuoteCase{"percentQuoted", "%u x", R"("%%u x")"},
                                           QuoteCase{"tilde", "~/x", R"("~/x")"},
                                           QuoteCase{"nonAscii", "Übersicht", "Übersicht"}),
                         [](const auto& row) { return std::string(row.param.name); });

struct StringCase
{
    const char* name;
    std::string value;
    std::string written;
};

class DesktopStringEscaping : public ::testing::TestWithParam<StringCase>
{};

TEST_P(DesktopStringEscaping, EscapesAndComesBack)
{
    // Each row is checked in both directions, so escape and unescape must be inverses on it.
    EXPECT_EQ(escapeDesktopString(GetParam().value), GetParam().written);
    EXPECT_EQ(unescapeDesktopString(GetParam().written), GetParam().value);
}

// Backslash, newline, tab and carriage return are escaped; a space is escaped only when leading,
// as \s, while "a b" keeps its inner space.
INSTANTIATE_TEST_SUITE_P(Table,
                         DesktopStringEscaping,
                         ::testing::Values(StringCase{"plain", "Quor", "Quor"},
                                           StringCase{"backslash", R"(a\b)", R"(a\\b)"},
                                           StringCase{"newline", "a\nb", R"(a\nb)"},
                                           StringCase{"tab", "a\tb", R"(a\tb)"},
                                           StringCase{"carriageReturn", "a\rb", R"(a\rb)"},
                                           StringCase{"leadingSpace", " a b", R"(\sa b)"},
                                           StringCase{"nonAscii", "日本 é", "日本 é"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DesktopStringEscaping, RefusesWhatAFileCannotHold)
{
    // A control character and the listed byte sequences cannot be written and throw
    // invalid_argument; unescaping refuses the unknown escape \q.
    EXPECT_THROW((void)escapeDesktopString("bell\a"), std::invalid_argument);
    EXPECT_THROW((void)escapeDesktopString("\xC3("), std::invalid_argument);
    EXPECT_THROW((void)escapeDesktopString("\xED\xA0\x80"), std::invalid_argument); // a surrogate
    EXPECT_THROW((void)unescapeDesktopString(R"(a\q)"), std::invalid_argument);
}

// Every argument, however awkward, comes back unchanged from the written value.
TEST(ExecRoundTrip, ParsesBackTheWrittenArguments)
{
    const std::vector<std::string> argv{"/opt/my Quor/Quor/chrome",
                                        "-user-data-dir=/opt/my Quor/Profile",
                                        R"(--user-agent=a "b" \c $HOME `id` %u 100% ~ é)",
                                        "",
                                        "line\nbreak\ttab"};
    // The arguments include a space, quotes, a backslash, $, `, %, ~, an empty argument, and a
    // newline and tab that only the string level can carry.
    EXPECT_EQ(parseExecValue(formatExecValue(argv)), argv);
}

TEST(ExecRoundTrip, WritesBothEscapingLevels)
{
    // Worked case: x\"y is quoted to "x\\\"y", since the backslash and the quote each get a
    // backslash; string escaping then doubles those three backslashes to six. The path is quoted
    // only because of its space.
    EXPECT_EQ(formatExecValue({"/a b/chrome", R"(x\"y)"}), R"("/a b/chrome" "x\\\\\\"y")");
}

struct BadExecCase
{
    const char* name;
    std::string written;
};

class ExecParsingRejects : public ::testing::TestWithParam<BadExecCase>
{};

TEST_P(ExecParsingRejects, WhatTheRulesForbid)
{
    EXPECT_THROW((void)parseExecValue(GetParam().written), std::invalid_argument);
}

// Each row breaks one rule: $ outside quotes is reserved, %u is a field code the parser refuses,
// "a\\x" unescapes at string level to a\x whose escape is not allowed inside quotes, and text
// straight after a closing quote is refused.
INSTANTIATE_TEST_SUITE_P(Table,
                         ExecParsingRejects,
                         ::testing::Values(BadExecCase{"unclosedQuote", R"(a "b)"},
                                           BadExecCase{"reservedOutsideQuotes", "a $HOME"},
                                           BadExecCase{"fieldCode", "chrome %u"},
                                           BadExecCase{"badEscapeInQuotes", R"("a\\x")"},
                                           BadExecCase{"unescapedDollarInQuotes", R"("$x")"},
                                           BadExecCase{"textAfterQuote", R"("a"b)"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FindDesktopEntryValue, ReadsOnlyTheDesktopEntryGroup)
{
    const std::string text =
        "[Desktop Entry]\nName = Quor\nExec=chrome\n[Desktop Action x]\nIcon=other\n";
    // Spaces around = are trimmed.
    EXPECT_EQ(findDesktopEntryValue(text, "Name"), "Quor");
    EXPECT_EQ(findDesktopEntryValue(text, "Exec"), "chrome");
    // Icon appears only under another group, so it is not found.
    EXPECT_EQ(findDesktopEntryValue(text, "Icon"), std::nullopt);
}

DesktopEntry sampleEntry(const fs::path& dir)
{
    // The user agent's double quotes force both quoting and escaping in the written Exec value.
    return {"Quor $HOME",
            {(dir / "Quor" / "chrome").string(), "--user-agent=a \"b\""},
            dir / "Quor",
            {},
            false};
}

TEST(WriteDesktopEntry, WritesAValidExecutableLauncher)
{
    TempDir tmp;
    const fs::path file = tmp / "Quor.desktop";
    // A launcher already exists, so the write must replace it.
    writeFile(file, "an older launcher");

    writeDesktopEntry(file, sampleEntry(tmp.path()));

    // Only the permission bits are compared: 0755, executable by everyone and writable by the
    // owner.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
    const auto check = runProcess({"desktop-file-validate", file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // The validator must print no warnings either.
    EXPECT_EQ(check.output, "");
    const std::string text = readFile(file);
    EXPECT_EQ(findDesktopEntryValue(text, "Type"), "Application");
    EXPECT_EQ(findDesktopEntryValue(text, "Terminal"), "false");
    EXPECT_EQ(findDesktopEntryValue(text, "Path"), (tmp / "Quor").string());
    EXPECT_EQ(parseExecValue(findDesktopEntryValue(text, "Exec").value()),
              sampleEntry(tmp.path()).exec);
    // The folder holds only the launcher, so the write left no temporary file.
    EXPECT_EQ(snapshotTree(tmp.path()).size(), 1U) << "a temporary file was left behind";
}

TEST(WriteDesktopEntry, ThrowsANamedErrorWhenTheFolderIsMissing)
{
    TempDir tmp;
    const fs::path file = tmp / "no such folder" / "Quor.desktop";
    try {
        writeDesktopEntry(file, sampleEntry(tmp.path()));
        // Reached only if no exception was thrown.
        FAIL() << "wrote " << file;
    } catch (const std::system_error& error) {
        // The error text must contain the full path of the file that could not be written.
        EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    }
}

} // namespace
