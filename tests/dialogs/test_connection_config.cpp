/*
 * Tests two helpers from the connection dialog. storeConnectionKeys writes host, port and dbname
 * into an IniDocument in place, and the expected text shows what survives the rewrite.
 * integerFromText turns text into an int and gives an empty optional for anything that is not a
 * whole decimal number within int range.
 */
#include "dialogs/connection_config.h"
#include "support/ini_document.h"

#include <gtest/gtest.h>

using dialogs::storeConnectionKeys;

namespace {

IniDocument parse(const char* text) { return IniDocument::fromUtf8(text, QStringLiteral("test")); }

}  // namespace

TEST(StoreConnectionKeys, KeepsOtherSectionsAndKeysInOrderAndWritesKeysInLowerCase)
{
    // The comment lines, the mixed-case keys and a password holding ; , % # and a backslash test
    // what survives. The expected text below has no comments, lower-cased keys, and the password
    // unchanged and unquoted.
    IniDocument doc = parse("; written by hand\n"
                            "[Logging]\nLevel = INFO\nFile = viewer.log\n"
                            "[TSDBConnection]\n# the lab server\nHost = old\nUser = ops\n"
                            "Password = p;a,s%s#w\\d\nAutoCommit = on\n"
                            "[Extra]\nkey = value\n");
    // Host is overwritten where it stands, and user, password and autocommit keep their places.
    // Port and dbname were absent, so they are appended at the end of the section in that order.
    // The other sections and the blank line after each are unchanged.
    storeConnectionKeys(doc, QStringLiteral("db.example"), 6543, QStringLiteral("tsdb_plant"));
    EXPECT_EQ(doc.toText(), QStringLiteral("[Logging]\nlevel = INFO\nfile = viewer.log\n\n"
                                           "[TSDBConnection]\nhost = db.example\nuser = ops\n"
                                           "password = p;a,s%s#w\\d\nautocommit = on\n"
                                           "port = 6543\ndbname = tsdb_plant\n\n"
                                           "[Extra]\nkey = value\n\n"));
}

TEST(StoreConnectionKeys, AppendsTheSectionLastWhenMissing)
{
    IniDocument doc = parse("[Logging]\nlevel = INFO\n");
    // With no TSDBConnection section, one is appended after all existing sections, holding host,
    // port and dbname in that order.
    storeConnectionKeys(doc, QStringLiteral("h"), 1, QStringLiteral("tsdb_x"));
    EXPECT_EQ(doc.toText(), QStringLiteral("[Logging]\nlevel = INFO\n\n"
                                           "[TSDBConnection]\nhost = h\nport = 1\ndbname = tsdb_x\n\n"));
}

TEST(IntegerFromText, AcceptsOnlyWholeNumbersThatFitAnInt)
{
    // Blanks around the number and a leading plus are accepted. Empty text, trailing letters, a
    // decimal point, an inner blank and hex give no value, as does 2147483648, which is one past
    // the int maximum of 2147483647.
    const struct {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"5432", 5432},  {" +42 ", 42},    {"-7", -7},          {"0", 0},
        {"", {}},        {"8a", {}},       {"1.0", {}},         {"1 2", {}},
        {"0x10", {}},    {"2147483647", 2147483647}, {"2147483648", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dialogs::integerFromText(QString::fromUtf8(c.text)), c.expected) << c.text;
}
