/*
 * Checks IniDocument's loading, lookup, editing and saving, and the free parsers parseIniInt and
 * parseIniBool, against files written as raw bytes into a temporary directory owned by the
 * fixture. Most tests write a file with write(), load it, and compare section and key order, case
 * handling, and the exact text from toText and save. Bad input must raise an IniError whose
 * message names the line number or the path. The fixture reads saved files back byte for byte and
 * reads their POSIX mode bits with stat. Tests that depend on write bits first call ranAsNobody,
 * because root ignores those bits.
 */
#include "support/ini_document.h"

#include "rerun_current_test.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets its own QTemporaryDir, which is removed with the fixture, so tests can reuse file
// names such as "s.ini" without seeing each other's files.
class IniDocumentTest : public ::testing::Test {
protected:
    // Only joins the name onto the temporary directory; no file is created.
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions return from the enclosing
    // function and compile only in void functions. A failed write is recorded and the path is
    // still returned.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString p = path(name);
        QFile f(p);
        // Truncate lets a loop rewrite the same name, such as "v.ini" or "bad.ini", so each case
        // sees only its own bytes.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << f.errorString().toStdString();
        // Comparing the returned count with bytes.size() catches a short write, including the case
        // whose content has an embedded NUL.
        EXPECT_EQ(f.write(bytes), bytes.size());
        f.close();
        return p;
    }

    // Returns raw bytes, so callers compare the exact encoding and line endings rather than
    // decoded text.
    static QByteArray read(const QString& p)
    {
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << p.toStdString();
        return f.readAll();
    }

    static mode_t modeOf(const QString& p)
    {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(p).constData(), &st), 0) << p.toStdString();
        // Masking with 07777 drops the file-type bits of st_mode and keeps the permission, setuid,
        // setgid and sticky bits, so the result compares directly with literals such as 0600. If
        // stat fails, the zero-initialised st makes this return 0.
        return st.st_mode & 07777;
    }

    static void chmodOrFail(const QString& p, mode_t mode)
    {
        // A fatal failure here returns only from this helper; the calling test keeps running.
        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), mode), 0) << p.toStdString();
    }

    QTemporaryDir dir_;
};

// Expects an IniError whose text contains `needle`.
template <typename F>
void expectIniError(F&& f, const std::string& needle)
{
    try {
        // Any exception other than IniError is not caught here and reaches gtest as an unexpected
        // exception. The needle is matched as a substring of what().
        f();
        ADD_FAILURE() << "no IniError; expected one mentioning \"" << needle << "\"";
    } catch (const IniError& e) {
        EXPECT_NE(std::string(e.what()).find(needle), std::string::npos) << e.what();
    }
}

TEST_F(IniDocumentTest, RoundTripKeepsOrderDropsCommentsAndLowerCasesKeys)
{
    // The input mixes a leading comment, blanks around the header and around '=', CRLF endings, a
    // bare CR after "[alpha]", and a section with no keys.
    const QString in = write("in.ini",
                             "; written by hand\n"
                             "  [Zeta]  \n"
                             "Host = db.example\r\n"
                             "# the port\n"
                             "\tPORT\t=\t5432   \n"
                             "\n"
                             "[alpha]\r"
                             "b=2\n"
                             "a = 1\n"
                             "[Empty]\n");
    const IniDocument doc = IniDocument::load(in);
    // Sections keep file order rather than sorted order, so "Zeta" comes before "alpha".
    EXPECT_EQ(doc.sections(), (QStringList{"Zeta", "alpha", "Empty"}));
    // keys() keeps the spelling from the file, while toText below writes keys in lower case.
    EXPECT_EQ(doc.keys("Zeta"), (QStringList{"Host", "PORT"}));
    EXPECT_EQ(doc.keys("alpha"), (QStringList{"b", "a"}));

    // Each key is written as "key = value" with one blank on each side of '='. Every section,
    // including the empty one, ends with a blank line, so the text ends in "\n\n". Comments and
    // original blank lines are gone.
    const QString expected =
        "[Zeta]\nhost = db.example\nport = 5432\n\n[alpha]\nb = 2\na = 1\n\n[Empty]\n\n";
    EXPECT_EQ(doc.toText(), expected);

    const QString out = path("out.ini");
    // The saved bytes must equal toText encoded as UTF-8. Loading them again must reproduce the
    // same text, so the output is a fixed point of load and toText.
    doc.save(out, FileMode::KeepExisting);
    EXPECT_EQ(read(out), expected.toUtf8());
    EXPECT_EQ(IniDocument::load(out).toText(), expected);
}

TEST_F(IniDocumentTest, KeysMatchAnyCaseSectionsMatchExactly)
{
    // "Logging" and "logging" load as two separate sections because section names are compared
    // exactly.
    const IniDocument doc = IniDocument::load(write("c.ini", "[Logging]\nLevel = debug\n[logging]\nfile = x.log\n"));
    struct Case {
        const char* section;
        const char* key;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"Logging", "level", QString("debug")}, {"Logging", "LEVEL", QString("debug")},
        {"Logging", "LeVeL", QString("debug")}, {"logging", "level", std::nullopt},
        {"LOGGING", "level", std::nullopt},     {"logging", "FILE", QString("x.log")},
        {"Logging", "file", std::nullopt},      {"missing", "level", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.value(c.section, c.key), c.expected) << c.section << " / " << c.key;
    EXPECT_TRUE(doc.hasSection("logging"));
    EXPECT_FALSE(doc.hasSection("LOGGING"));
}

TEST_F(IniDocumentTest, ValuesAreLiteralAndSurviveSaveAndLoad)
{
    struct Case {
        const char* line;
        const char* expected;
    };
    // Each value is split off at the first '=' only. ';', '#', '%', backslashes, quotes and
    // non-ASCII text stay as written, blanks inside the value are kept, and an empty value is
    // allowed.
    const Case cases[] = {
        {"password = a;b,c%d#e\\f", "a;b,c%d#e\\f"},
        {"v = 1,2,3", "1,2,3"},
        {"v = %USERPROFILE%\\logs", "%USERPROFILE%\\logs"},
        {"v = a = b", "a = b"},
        {"v = \"quoted\"", "\"quoted\""},
        {"v = <<<END", "<<<END"},
        {"v = Überdruck 温度", "Überdruck 温度"},
        {"v =", ""},
        {"v = inner  blanks\tkept", "inner  blanks\tkept"},
    };
    for (const Case& c : cases) {
        const QString in = write("v.ini", QByteArray("[s]\n") + c.line + "\n");
        const QString expected = QString::fromUtf8(c.expected);
        const IniDocument doc = IniDocument::load(in);
        EXPECT_EQ(doc.keys("s").size(), 1) << c.line;
        // keys("s").value(0) gives an empty key instead of crashing if a line produced no key, so
        // a parse miss shows up as a failed comparison.
        EXPECT_EQ(doc.value("s", doc.keys("s").value(0)), expected) << c.line;

        // Saving with OwnerOnly and loading again must give back the identical value.
        doc.save(path("v2.ini"), FileMode::OwnerOnly);
        const IniDocument again = IniDocument::load(path("v2.ini"));
        EXPECT_EQ(again.value("s", doc.keys("s").value(0)), expected) << c.line;
    }
}

TEST_F(IniDocumentTest, SavedTextIsUtf8WithoutBom)
{
    IniDocument doc;
    // setValue on a default-constructed document creates the section.
    doc.setValue("Messstelle", "Bezeichnung", QString::fromUtf8("Überdruck 温度"));
    doc.save(path("u.ini"), FileMode::KeepExisting);
    // The key is lower-cased, the value is written as plain UTF-8 with no byte-order mark, and the
    // section ends with a blank line.
    EXPECT_EQ(read(path("u.ini")), QByteArray("[Messstelle]\nbezeichnung = \xC3\x9C" "berdruck \xE6\xB8\xA9\xE5\xBA\xA6\n\n"));
    // A BOM written by another editor is accepted.
    const IniDocument bom = IniDocument::load(write("bom.ini", "\xEF\xBB\xBF[s]\nk = v\n"));
    // The BOM is skipped rather than becoming part of the first section's name.
    EXPECT_EQ(bom.sections(), QStringList{"s"});
}

TEST_F(IniDocumentTest, DuplicatesAndKeysBeforeAnySection)
{
    const IniDocument doc = IniDocument::load(write("d.ini",
                                                    "stray = kept\n"
                                                    "[db]\n"
                                                    "host = a\n"
                                                    "port = 1\n"
                                                    "HOST = b\n"
                                                    "[other]\n"
                                                    "x = 1\n"
                                                    "[db]\n"
                                                    "user = u\n"
                                                    "host = c\n"));
    // A repeated "[db]" header merges into the first occurrence instead of adding a section.
    EXPECT_EQ(doc.sections(), (QStringList{"db", "other"}));
    // A repeated key, in any case, overwrites the value in place: "host" stays first and takes the
    // last value, "c", while "user" is appended.
    EXPECT_EQ(doc.keys("db"), (QStringList{"host", "port", "user"}));
    EXPECT_EQ(doc.value("db", "host"), QString("c"));
    // The key before any header is kept but cannot be reached through an empty section name.
    EXPECT_FALSE(doc.value("", "stray").has_value());
    // Written back where they stood.
    EXPECT_TRUE(doc.toText().startsWith("stray = kept\n\n[db]\nhost = c\n")) << doc.toText().toStdString();
}

TEST_F(IniDocumentTest, OneSectionIsKeptAfterTheChecksOfTheWholeFile)
{
    const QString p = write("s.ini",
                            "stray = ignored\n"
                            "[db]\n"
                            "host = a\n"
                            "[other]\n"
                            "x = 1\n"
                            "[db]\n"
                            "HOST = c\n"
                            "user = u\n");
    // loadSection keeps only "db", merged the same way as load, and drops the stray key and the
    // other section.
    const IniDocument doc = IniDocument::loadSection(p, "db");
    EXPECT_EQ(doc.sections(), QStringList{"db"});
    EXPECT_EQ(doc.keys("db"), (QStringList{"host", "user"}));
    EXPECT_EQ(doc.value("db", "host"), QString("c"));
    // A section that is absent gives an empty document rather than an error.
    EXPECT_TRUE(IniDocument::loadSection(p, "missing").sections().isEmpty());
    // A fault in a section that is not kept still fails the reading.
    const QString words = write("words.ini", "[db]\nk = v\n[other]\njust words\n");
    expectIniError([&] { IniDocument::loadSection(words, "db"); }, "line 4");
    const QString encoding = write("enc.ini", "[db]\nk = v\n[other]\nk = \xFF\n");
    expectIniError([&] { IniDocument::loadSection(encoding, "db"); }, "line 4");
}

TEST_F(IniDocumentTest, MalformedLinesAreReportedWithTheirNumber)
{
    struct Case {
        const char* text;
        const char* needle;
    };
    // The cases are an unclosed header, a line without '=', an empty key, a blank section name,
    // and text after a header.
    const Case cases[] = {
        {"[db]\nhost = a\n[database\nport = 1\n", "line 3"},
        {"[db]\njust some words\n", "line 2"},
        {"[db]\n= value\n", "line 2"},
        {"[ ]\nk = v\n", "line 1"},
        {"[db] extra\n", "line 1"},
    };
    for (const Case& c : cases) {
        const QString p = write("bad.ini", c.text);
        expectIniError([&] { IniDocument::load(p); }, c.needle);
        // The same error must also contain the file's path.
        expectIniError([&] { IniDocument::load(p); }, p.toStdString());
    }
    // A comment after a header is fine.
    EXPECT_EQ(IniDocument::load(write("ok.ini", "[db] ; main\nk = v\n")).value("db", "k"), QString("v"));
}

TEST_F(IniDocumentTest, InvalidUtf8OrUnreadableFileThrows)
{
    // Every case must fail the load, not just the line that holds the bad bytes.
    const QByteArray bad[] = {
        "[s]\nk = \xFF\n",               // never valid
        "[s]\nk = \xC3\x28\n",           // missing continuation byte
        "[s]\nk = \xC0\xAF\n",           // overlong '/'
        "[s]\nk = \xED\xA0\x80\n",       // UTF-16 surrogate
        "[s]\nk = \xF4\x90\x80\x80\n",   // above U+10FFFF
        "[s]\nk = \xE6\xB8",             // cut off at the end
        QByteArray("[s]\nk = a\0b\n", 12),
    };
    for (const QByteArray& bytes : bad) {
        const QString p = write("enc.ini", bytes);
        expectIniError([&] { IniDocument::load(p); }, p.toStdString());
    }
    expectIniError([&] { IniDocument::load(path("missing.ini")); }, "missing.ini");
    // A directory given as the file must also fail, with its path in the message.
    expectIniError([&] { IniDocument::load(dir_.path()); }, dir_.path().toStdString());
}

TEST_F(IniDocumentTest, SetValueKeepsPlacesAndAppends)
{
    IniDocument doc = IniDocument::load(write("s.ini", "[b]\nHost = a\nport = 1\n[a]\n"));
    // The key keeps its first position and its "Host" spelling in keys(), but toText writes it as
    // "host".
    doc.setValue("b", "HOST", "z");          // existing key, other case: stays first, keeps spelling
    doc.setValue("b", "user", "u");          // new key: last in its section
    doc.setValue("c", "k", "v");             // new section: last
    doc.addSection("a");                     // exists: nothing changes
    doc.addSection("d");
    EXPECT_EQ(doc.toText(), QString("[b]\nhost = z\nport = 1\nuser = u\n\n[a]\n\n[c]\nk = v\n\n[d]\n\n"));
    EXPECT_EQ(doc.keys("b"), (QStringList{"Host", "port", "user"}));

    IniDocument empty;
    EXPECT_TRUE(empty.sections().isEmpty());
    // A document with no sections gives empty text, without the blank line that ends each section.
    EXPECT_EQ(empty.toText(), QString());
}

TEST_F(IniDocumentTest, SetValueRefusesWhatCannotReadBackUnchanged)
{
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Every case is text that would load back differently or not at all: a line break, leading or
    // trailing whitespace in a value, '=' or a leading blank, ';' or '[' in a key, an empty key or
    // section, ']' in a section, and a trailing blank in a section.
    const Case cases[] = {
        {"s", "k", "two\nlines"}, {"s", "k", " leading"}, {"s", "k", "trailing\t"},
        {"s", "a=b", "v"},        {"s", "", "v"},         {"s", " k", "v"},
        {"s", ";k", "v"},         {"s", "[k", "v"},       {"", "k", "v"},
        {"a]b", "k", "v"},        {"s ", "k", "v"},
    };
    for (const Case& c : cases) {
        IniDocument doc;
        EXPECT_THROW(doc.setValue(c.section, c.key, c.value), IniError)
            << c.section << " / " << c.key << " / " << c.value;
        // A refused call leaves the document untouched: even the section it would have created is
        // absent.
        EXPECT_TRUE(doc.sections().isEmpty());
    }
}

TEST(IniParse, IntegersAreStrict)
{
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    // Surrounding whitespace is trimmed, one optional sign is allowed, and only ASCII decimal
    // digits are accepted. The value must fit in int: values just past INT_MAX or INT_MIN give
    // nullopt instead of being clamped.
    const Case cases[] = {
        {"5432", 5432},       {" 5432 ", 5432},       {"\t7", 7},
        {"+1", 1},            {"-15", -15},           {"0", 0},
        {"007", 7},           {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"8a", std::nullopt}, {"", std::nullopt},     {"  ", std::nullopt},
        {"+", std::nullopt},  {"-", std::nullopt},    {"+-1", std::nullopt},
        {"--1", std::nullopt}, {"1 2", std::nullopt}, {"1.0", std::nullopt},
        {"1e3", std::nullopt}, {"0x10", std::nullopt}, {"1_000", std::nullopt},
        {"١٢", std::nullopt},  // Arabic-Indic digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseIniInt(QString::fromUtf8(c.text)), c.expected) << '"' << c.text << '"';
}

TEST(IniParse, BooleansAreStrict)
{
    struct Case {
        const char* text;
        std::optional<bool> expected;
    };
    // Words are matched in any case after trimming. Only the exact digits "1" and "0" count, so
    // "01" and "2" are rejected and the text is not parsed as a number.
    const Case cases[] = {
        {"yes", true},   {"YES", true},   {"True", true},   {"On", true},   {"1", true},
        {" on ", true},  {"no", false},   {"FALSE", false}, {"Off", false}, {"0", false},
        {"maybe", std::nullopt}, {"", std::nullopt}, {"y", std::nullopt}, {"01", std::nullopt},
        {"2", std::nullopt},     {"truex", std::nullopt}, {"o n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseIniBool(QString::fromUtf8(c.text)), c.expected) << '"' << c.text << '"';
}

TEST_F(IniDocumentTest, TypedReadsOnTheDocument)
{
    const IniDocument doc = IniDocument::load(
        write("t.ini", "[db]\nport = 5432\nautocommit = On\nbad_port = 54a\nbad_flag = maybe\nbig = 99999999999\n"));
    // Key lookup is case-insensitive here as well: "PORT" finds "port".
    EXPECT_EQ(doc.intValue("db", "PORT"), 5432);
    EXPECT_EQ(doc.boolValue("db", "autocommit"), true);
    // A missing key or section gives nullopt, while a present value that does not parse throws an
    // IniError naming the key.
    EXPECT_EQ(doc.intValue("db", "missing"), std::nullopt);
    EXPECT_EQ(doc.intValue("nosection", "port"), std::nullopt);
    EXPECT_EQ(doc.boolValue("db", "missing"), std::nullopt);
    expectIniError([&] { doc.intValue("db", "bad_port"); }, "bad_port");
    // 99999999999 does not fit in int, so it is an error rather than nullopt.
    expectIniError([&] { doc.intValue("db", "big"); }, "big");
    expectIniError([&] { doc.boolValue("db", "bad_flag"); }, "bad_flag");
    // "5432" is not an accepted boolean word or digit, so boolValue throws.
    expectIniError([&] { doc.boolValue("db", "port"); }, "port");
}

TEST_F(IniDocumentTest, SaveSetsPermissions)
{
    struct Case {
        const char* name;
        std::optional<mode_t> before;  // nullopt: no file yet
        FileMode mode;
        mode_t after;
    };
    // A new file gets 0600 in either mode. KeepExisting keeps an existing file's mode, and
    // OwnerOnly forces 0600 even on a file that was 0666.
    const Case cases[] = {
        {"new-keep", std::nullopt, FileMode::KeepExisting, 0600},
        {"new-owner", std::nullopt, FileMode::OwnerOnly, 0600},
        {"keep-644", 0644, FileMode::KeepExisting, 0644},
        {"keep-640", 0640, FileMode::KeepExisting, 0640},
        {"owner-644", 0644, FileMode::OwnerOnly, 0600},
        {"owner-666", 0666, FileMode::OwnerOnly, 0600},
    };
    // One document serves every case; each case uses its own file name, so the cases cannot affect
    // each other.
    IniDocument doc;
    doc.setValue("db", "password", "secret");
    for (const Case& c : cases) {
        const QString p = path(c.name);
        if (c.before) {
            // The case first creates a file with other content, so the save must replace it as
            // well as set its mode.
            write(c.name, "old\n");
            chmodOrFail(p, *c.before);
        }
        doc.save(p, c.mode);
        EXPECT_EQ(modeOf(p), c.after) << c.name;
        EXPECT_EQ(read(p), doc.toText().toUtf8()) << c.name;
    }
}

TEST_F(IniDocumentTest, SaveFailsWhereItMustNotWrite)
{
    IniDocument doc;
    doc.setValue("db", "host", "h");

    // No write bit at all: refused by mode, so this holds for root as well.
    const QString readOnly = write("ro.ini", "[db]\nhost = old\n");
    chmodOrFail(readOnly, 0444);
    expectIniError([&] { doc.save(readOnly, FileMode::KeepExisting); }, "ro.ini");
    expectIniError([&] { doc.save(readOnly, FileMode::OwnerOnly); }, "ro.ini");
    // Both refused saves must leave the old content and the 0444 mode as they were.
    EXPECT_EQ(read(readOnly), QByteArray("[db]\nhost = old\n"));
    EXPECT_EQ(modeOf(readOnly), 0444u);

    // A missing parent directory must fail with the file's name in the message.
    expectIniError([&] { doc.save(path("no/such/dir/c.ini"), FileMode::KeepExisting); }, "c.ini");
    // A directory given as the target is refused with this exact wording.
    expectIniError([&] { doc.save(dir_.path(), FileMode::KeepExisting); }, "not a regular file but a folder");
}

// Root may write whatever the modes say. As root, a test of the modes runs this program again
// as nobody, filtered to itself, and takes that run's outcome; returns true then.
bool ranAsNobody()
{
    // Only an effective uid of 0 triggers the re-run. Returning true makes the root run skip the
    // test body, so the checks take effect only in the unprivileged run.
    if (::geteuid() != 0)
        return false;
    expectCurrentTestPassesThrough(QStringLiteral(KV_RUN_UNPRIVILEGED));
    return true;
}

TEST_F(IniDocumentTest, SaveFailsInReadOnlyDirectory)
{
    if (ranAsNobody())
        return;
    const QString sub = path("locked");
    ASSERT_TRUE(QDir().mkdir(sub));
    const QString existing = sub + "/c.ini";
    write("locked/c.ini", "[db]\nhost = old\n");
    // With 0555 on the directory, neither replacing the existing file nor creating a new one is
    // possible.
    chmodOrFail(sub, 0555);
    IniDocument doc;
    doc.setValue("db", "host", "new");
    expectIniError([&] { doc.save(existing, FileMode::KeepExisting); }, "c.ini");
    expectIniError([&] { doc.save(sub + "/new.ini", FileMode::KeepExisting); }, "new.ini");
    EXPECT_EQ(read(existing), QByteArray("[db]\nhost = old\n"));
    // Restores write access so that QTemporaryDir can delete the directory's contents at teardown.
    chmodOrFail(sub, 0755);
}

TEST_F(IniDocumentTest, SaveRefusesFileWithoutWritePermissionForUs)
{
    if (ranAsNobody())
        return;
    // Group/other may write, the owner (us) may not: the directory would let the rename through.
    const QString p = write("theirs.ini", "[db]\nhost = old\n");
    // 0466 gives the owner read access only and gives group and other read and write.
    chmodOrFail(p, 0466);
    IniDocument doc;
    doc.setValue("db", "host", "new");
    expectIniError([&] { doc.save(p, FileMode::KeepExisting); }, "theirs.ini");
    // The refused save must not change the mode either.
    EXPECT_EQ(modeOf(p), 0466u);
    chmodOrFail(p, 0644);
    EXPECT_EQ(read(p), QByteArray("[db]\nhost = old\n"));
}

}  // namespace
