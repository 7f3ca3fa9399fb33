/*
 * Tests the textfmt helpers: shortest and fixed-decimal number text, float variants, strict
 * integer and real parsing, strftime-like local time text, floor division, "id: name (desc)" tag
 * labels, CSV quoting, and shortened quoting of text from files. Most tests are tables of Case
 * rows holding an input and the exact expected QString, with SCOPED_TRACE naming the failing row.
 * A global gtest environment sets TZ to Asia/Shanghai before any test runs, and ScopedEnv changes
 * an environment variable only for one block. The last two tests run sampleOutputs under German C
 * and Qt locales and expect exactly kExpectedSamples.
 */
#include "support/text_format.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Readable QString values in failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Sets an environment variable for its lifetime, then restores the old value or its absence.
class ScopedEnv {
public:
    // The old value is copied into a std::string because the pointer returned by getenv may be
    // invalidated by the setenv call that follows.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value, 1);
    }
    // Restores the copied value, or removes the variable if it did not exist before. Only the
    // pointer to the name is kept, so the name must outlive this object; string literals do.
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would run the restore twice.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The expected local times are Shanghai's, whoever starts the test.
class ShanghaiTime : public ::testing::Environment {
public:
    // A global environment's SetUp runs before the first test. TZ is never restored, so every test
    // in this program sees Shanghai time unless it changes TZ itself.
    void SetUp() override { setenv("TZ", "Asia/Shanghai", 1); }
};
::testing::Environment* const kShanghai =
    ::testing::AddGlobalTestEnvironment(new ShanghaiTime);

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// kMin and kMax mark the qint64 edges used in the overflow cases below.
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

TEST(TextFormat, ShortestNumberText)
{
    struct Case {
        double value;
        const char* expected;
    };
    // The output is the fewest digits that read back to the same double. Integral values get a
    // trailing ".0". The notation changes by magnitude: 0.0001 is plain but 1.5e-05 is scientific,
    // and 9999999999999998.0 is plain but 1e+16 is scientific. The exponent has at least two
    // digits. The sign of zero is kept; the sign of NaN is dropped.
    const Case cases[] = {
        {100.0, "100.0"},
        {0.1, "0.1"},
        {1e-5, "1e-05"},
        {2.5e16, "2.5e+16"},
        {1e16, "1e+16"},
        {123456789012345.0, "123456789012345.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-4, "0.0001"},
        {0.001, "0.001"},
        {0.00012345, "0.00012345"},
        {1.5e-5, "1.5e-05"},
        {-2.5e-7, "-2.5e-07"},
        {5e-324, "5e-324"},
        {1e-310, "1e-310"},
        {-1.5, "-1.5"},
        {123.456, "123.456"},
        {12345678.9, "12345678.9"},
        {1e15, "1000000000000000.0"},
        {9007199254740992.0, "9007199254740992.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1234567890123456.7, "1234567890123456.8"},
        {1e22, "1e+22"},
        {1e100, "1e+100"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {kNan, "nan"},
        {-kNan, "nan"},
        {kInf, "inf"},
        {-kInf, "-inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(textfmt::shortestNumberText(c.value), QString::fromLatin1(c.expected));
    }
}

TEST(TextFormat, ShortestNumberTextOfFloatIsThatOfTheWidenedDouble)
{
    struct Case {
        float value;
        const char* expected;
    };
    // A float is widened to double before formatting, so 0.1f shows all the digits of its exact
    // binary value, not "0.1".
    const Case cases[] = {
        {0.1f, "0.10000000149011612"},
        {0.3f, "0.30000001192092896"},
        {1e-5f, "9.999999747378752e-06"},
        {1.5f, "1.5"},
        {-2.5f, "-2.5"},
        {16777216.0f, "16777216.0"},
        {std::numeric_limits<float>::max(), "3.4028234663852886e+38"},
        {std::numeric_limits<float>::denorm_min(), "1.401298464324817e-45"},
        {-0.0f, "-0.0"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(textfmt::shortestNumberText(c.value), QString::fromLatin1(c.expected));
    }
}

TEST(TextFormat, Float32TextIsTheShortestTextOfTheFloatItself)
{
    struct Case {
        float value;
        const char* text;
    };
    // Here the digits are the shortest that read back to the same float. 123456789.0f is stored as
    // 123456792, and "123456790" is the shortest text within half a float step of it, so that is
    // the output.
    const Case cases[] = {
        {1.0f, "1.0"},
        {2.5f, "2.5"},
        {0.1f, "0.1"},
        {0.3f, "0.3"},
        {123456789.0f, "123456790.0"},
        {16777216.0f, "16777216.0"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {-12.75f, "-12.75"},
        {0.0001f, "0.0001"},
        {0.00001f, "1e-05"},
        {1.5e-7f, "1.5e-07"},
        {2e16f, "2e+16"},
        {1e16f, "1e+16"},
        {9.999999e15f, "9999999000000000.0"},
        {3.4028235e38f, "3.4028235e+38"},
        {1e-45f, "1e-45"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textfmt::float32Text(c.value), QString::fromLatin1(c.text)) << c.text;
}

// The export file decides between plain and scientific notation by the float's own value, so
// 0.0001f (9.99999974737875e-05) is written in scientific notation; float32Text decides by the
// shortest digits and writes it "0.0001". Each row: the float nearest to a power of ten and its
// two neighbours, whose texts show where each notation starts.
TEST(TextFormat, Float32TextByValueChoosesNotationByTheFloatsValue)
{
    struct Case {
        const char* power;
        const char* below;
        const char* nearest;
        const char* above;
    };
    // The rows show plain notation starting at the first float above 1e-4, since the nearest float
    // is below it, and ending at the nearest float to 1e16. The 1e-5 row is scientific throughout.
    const Case cases[] = {
        {"1e-5", "9.999999e-06", "1e-05", "1.0000001e-05"},
        {"1e-4", "9.999999e-05", "1e-04", "0.000100000005"},
        {"1e-3", "0.0009999999", "0.001", "0.0010000002"},
        {"1e-2", "0.009999999", "0.01", "0.010000001"},
        {"1e-1", "0.099999994", "0.1", "0.10000001"},
        {"1e0", "0.99999994", "1.0", "1.0000001"},
        {"1e1", "9.999999", "10.0", "10.000001"},
        {"1e2", "99.99999", "100.0", "100.00001"},
        {"1e3", "999.99994", "1000.0", "1000.00006"},
        {"1e4", "9999.999", "10000.0", "10000.001"},
        {"1e5", "99999.99", "100000.0", "100000.01"},
        {"1e6", "999999.94", "1000000.0", "1000000.06"},
        {"1e7", "9999999.0", "10000000.0", "10000001.0"},
        {"1e8", "99999990.0", "100000000.0", "100000010.0"},
        {"1e9", "999999940.0", "1000000000.0", "1000000060.0"},
        {"1e10", "9999999000.0", "10000000000.0", "10000001000.0"},
        {"1e11", "99999990000.0", "100000000000.0", "100000010000.0"},
        {"1e12", "999999900000.0", "1000000000000.0", "1000000060000.0"},
        {"1e13", "9999999000000.0", "10000000000000.0", "10000001000000.0"},
        {"1e14", "99999990000000.0", "100000000000000.0", "100000010000000.0"},
        {"1e15", "999999900000000.0", "1000000000000000.0", "1000000050000000.0"},
        {"1e16", "9999999000000000.0", "1e+16", "1.0000001e+16"},
        {"1e17", "9.999999e+16", "1e+17", "1.0000001e+17"},
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.power);
        float nearest = 0.0f;
        // The power is parsed from text so that nearest is the float closest to that power of ten
        // rather than the exact power.
        std::from_chars(c.power, c.power + std::strlen(c.power), nearest);
        // nextafter toward 0 and toward infinity gives the two adjacent floats; all powers here
        // are positive, so these are the neighbours below and above.
        const std::pair<float, const char*> texts[] = {{std::nextafter(nearest, 0.0f), c.below},
                                                       {nearest, c.nearest},
                                                       {std::nextafter(nearest, inf), c.above}};
        for (const auto& [value, text] : texts) {
            EXPECT_EQ(textfmt::float32TextByValue(value), QString::fromLatin1(text));
            // Negative values must give the same text with a leading "-".
            EXPECT_EQ(textfmt::float32TextByValue(-value), "-" + QString::fromLatin1(text));
        }
    }
    // 0.0001f is stored just below 1e-4, so this rule chooses scientific notation, while
    // float32Text's shortest digits "0.0001" are plain.
    EXPECT_EQ(textfmt::float32TextByValue(0.0001f), "1e-04");
    EXPECT_EQ(textfmt::float32TextByValue(-0.0001f), "-1e-04");
    EXPECT_EQ(textfmt::float32Text(0.0001f), "0.0001");
    EXPECT_EQ(textfmt::float32Text(-0.0001f), "-0.0001");

    // Away from 0.0001 both rules agree.
    const float others[] = {0.0f, -0.0f, 1.0f, 2.5f, 0.1f, 123456789.0f, 1e-5f, 1.5e-7f, 2e16f,
                            1e-45f, 3.4028235e38f, std::numeric_limits<float>::quiet_NaN(), inf,
                            -inf};
    for (float v : others)
        EXPECT_EQ(textfmt::float32TextByValue(v), textfmt::float32Text(v)) << v;
}

// Each shortest text must parse back through parseReal to exactly the same double, including a
// subnormal and the largest finite value.
TEST(TextFormat, ShortestNumberTextReadsBack)
{
    const double values[] = {0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0 * 1e-7, 6.02214076e23,
                             5e-324,    1e-310,    1.7976931348623157e308, -123.456e-10};
    for (double v : values) {
        const QString text = textfmt::shortestNumberText(v);
        SCOPED_TRACE(text.toStdString());
        const auto back = textfmt::parseReal(text);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, v);
    }
}

TEST(TextFormat, FixedText)
{
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // Rounding uses the exact binary value, with exact ties going to even, and a negative value
    // that rounds to zero keeps its "-". A negative count acts as zero decimals, so 1.5 with -1
    // gives "2". Large values are written in full, never in scientific notation.
    const Case cases[] = {
        {2.675, 2, "2.67"},  // the binary value is just below 2.675
        {0.125, 2, "0.12"},  // exact tie: to even
        {0.375, 2, "0.38"},  // exact tie: to even
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {0.5, 0, "0"},
        {-0.5, 0, "-0"},
        {-0.001, 2, "-0.00"},
        {-0.0, 2, "-0.00"},
        {-1.005, 2, "-1.00"},
        {1.0 / 3.0, 5, "0.33333"},
        {1234.5678, 1, "1234.6"},
        {123.0, 3, "123.000"},
        {0.1, 20, "0.10000000000000000555"},
        {5e-324, 3, "0.000"},
        {1e20, 2, "100000000000000000000.00"},
        {1.5, -1, "2"},
        {kNan, 2, "nan"},
        {-kNan, 2, "nan"},
        {kInf, 2, "inf"},
        {-kInf, 0, "-inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(textfmt::fixedText(c.value, c.decimals), QString::fromLatin1(c.expected));
    }
    const QString huge = textfmt::fixedText(1e300, 2);
    EXPECT_TRUE(huge.startsWith(QStringLiteral("10000000000000000525047602552044202487044685811")));
    EXPECT_TRUE(huge.endsWith(QStringLiteral("59400540160.00")));
    // 1e300 has 301 integer digits; adding "." and two decimals gives 304 characters.
    EXPECT_EQ(huge.size(), 301 + 3);
}

TEST(TextFormat, ParseInteger)
{
    struct Case {
        QString text;
        std::optional<qint64> expected;
    };
    // Surrounding whitespace, including tab and newline, is trimmed, and one sign is allowed. Only
    // ASCII digits within the qint64 range are accepted; "-0" is 0, and anything one past either
    // edge is nullopt.
    const Case cases[] = {
        {"+8080", 8080},
        {" 42 ", 42},
        {"\t12\n", 12},
        {"-17", -17},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999999999", std::nullopt},
        {"8a", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"1_000", std::nullopt},
        {"1 000", std::nullopt},
        {"- 5", std::nullopt},
        {"0x10", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"1,000", std::nullopt},
        {QString::fromUtf8("\uFF11\uFF12"), std::nullopt},  // full-width digits
        {QString::fromUtf8("\u0661"), std::nullopt},        // Arabic-Indic one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(textfmt::parseInteger(c.text), c.expected);
    }
}

TEST(TextFormat, ParseReal)
{
    struct Case {
        QString text;
        std::optional<double> expected;
    };
    // A dot may lead or trail but not stand alone, and an exponent needs digits. "inf" and
    // "infinity" are accepted in any case with a sign. Overflow gives infinity and underflow gives
    // zero, rather than nullopt. Hex, commas, underscores, inner blanks and partial words are
    // rejected.
    const Case cases[] = {
        {"1.5", 1.5},
        {" -2.5e-3 ", -2.5e-3},
        {".5", 0.5},
        {"5.", 5.0},
        {"-.5", -0.5},
        {"1e3", 1000.0},
        {"1E+3", 1000.0},
        {"+.5e-1", 0.05},
        {"007.25", 7.25},
        {"0.1", 0.1},
        {"0.30000000000000004", 0.1 + 0.2},
        {"5e-324", 5e-324},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"inf", kInf},
        {"+INF", kInf},
        {"-Infinity", -kInf},
        {"iNfInItY", kInf},
        {"1e999", kInf},
        {"-1e999", -kInf},
        {"1e99999999999999999999", kInf},
        {"1e-999", 0.0},
        {"0e999999", 0.0},
        {"0.000e99999", 0.0},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {".", std::nullopt},
        {"+", std::nullopt},
        {"e3", std::nullopt},
        {".e3", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1e3x", std::nullopt},
        {"0x10", std::nullopt},
        {"0x1p3", std::nullopt},
        {"1,5", std::nullopt},
        {"1_0", std::nullopt},
        {"1 e3", std::nullopt},
        {"- 1", std::nullopt},
        {"+-1", std::nullopt},
        {"infinit", std::nullopt},
        {"infinityy", std::nullopt},
        {"in f", std::nullopt},
        {"nana", std::nullopt},
        {"nan(1)", std::nullopt},
        {QString::fromUtf8("\uFF11.5"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(textfmt::parseReal(c.text), c.expected);
    }

    // NaN never compares equal, even to itself, so these cases test with isnan instead of going
    // through the table.
    for (const char* text : {"nan", "NaN", "-nan", " +NAN "}) {
        SCOPED_TRACE(text);
        const auto v = textfmt::parseReal(QString::fromLatin1(text));
        ASSERT_TRUE(v.has_value());
        EXPECT_TRUE(std::isnan(*v));
    }
    const auto negZero = textfmt::parseReal(QStringLiteral("-0"));
    ASSERT_TRUE(negZero.has_value());
    // -0.0 compares equal to 0.0, so only signbit can show that the sign survived.
    EXPECT_TRUE(std::signbit(*negZero));
    const auto negUnderflow = textfmt::parseReal(QStringLiteral("-1e-999"));
    ASSERT_TRUE(negUnderflow.has_value());
    EXPECT_EQ(*negUnderflow, 0.0);
    // An underflow from a negative number must give -0.0, not +0.0.
    EXPECT_TRUE(std::signbit(*negUnderflow));
}

// Runs with TZ=Asia/Shanghai (UTC+8, no daylight saving since 1991), set by kShanghai.
TEST(TextFormat, LocalDateTimeText)
{
    struct Case {
        qint64 epoch;
        const char* format;
        const char* expected;
    };
    // Supported directives are %Y %m %d %H %M %S %y %j and %%; anything else, such as %a or a lone
    // trailing %, stays literal, and non-ASCII text passes through unchanged. Epoch 0 is 08:00 in
    // UTC+8. 946684799 is already 2000-01-01 in Shanghai, so %y/%j gives "00/001". 951782400 is 29
    // February, day 31 + 29 = 060.
    const Case cases[] = {
        {0, "%Y-%m-%d %H:%M:%S", "1970-01-01 08:00:00"},
        {-1, "%Y-%m-%d %H:%M:%S", "1970-01-01 07:59:59"},
        {1700000000, "%Y-%m-%d %H:%M:%S", "2023-11-15 06:13:20"},
        {1700000000, "%y %j %%", "23 319 %"},
        {946684799, "%y/%j", "00/001"},  // 1999-12-31 23:59:59 UTC
        {951782400, "%d.%m.%Y %j", "29.02.2000 060"},
        {1700000000, "%a %b %Q|%", "%a %b %Q|%"},  // unsupported directives stay literal
        {1700000000, "", ""},
        {1700000000, "%H\xC2\xB0%M \xE2\x80\x94 Zeit", "06\xC2\xB0" "13 \xE2\x80\x94 Zeit"},
        {-62135596800 + 3600, "%Y-%m-%d %y", "0001-01-01 01"},  // year padded to 4 digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(textfmt::localDateTimeText(c.epoch, c.format), QString::fromUtf8(c.expected));
    }
}

TEST(TextFormat, LocalDateTimeTextFollowsChangedTimeZone)
{
    QString utc;
    {
        // Expects the function to use a TZ changed after start. ScopedEnv puts Asia/Shanghai back
        // when the block ends, before the check.
        const ScopedEnv zone("TZ", "UTC");
        utc = textfmt::localDateTimeText(1700000000, "%Y-%m-%d %H:%M:%S");
    }
    // The time is eight hours behind the Shanghai result for the same epoch, so it falls on the
    // previous day.
    EXPECT_EQ(utc, QStringLiteral("2023-11-14 22:13:20"));
}

TEST(TextFormat, FloorDivAndFloorMod)
{
    struct Case {
        qint64 a, b, quotient, remainder;
    };
    // The quotient rounds toward negative infinity and the remainder takes the divisor's sign, so
    // a == q*b + r. For example, -61 / 60 gives -2 with remainder 59, since -120 + 59 = -61. The
    // edge rows hold too: -2*kMax + (kMax - 1) = kMin.
    const Case cases[] = {
        {-30, 60, -1, 30},
        {30, 60, 0, 30},
        {60, 60, 1, 0},
        {-60, 60, -1, 0},
        {-61, 60, -2, 59},
        {-1, 3, -1, 2},
        {7, 2, 3, 1},
        {7, -2, -4, -1},
        {-7, -2, 3, -1},
        {0, -5, 0, 0},
        {kMin, 1, kMin, 0},
        {kMax, -1, -kMax, 0},
        {kMin, kMax, -2, kMax - 1},
        {kMax, kMin, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " / " + std::to_string(c.b));
        EXPECT_EQ(textfmt::floorDiv(c.a, c.b), c.quotient);
        EXPECT_EQ(textfmt::floorMod(c.a, c.b), c.remainder);
    }
    // The remainder of kMin by -1 is 0, but the quotient, -kMin, does not fit in qint64, so
    // floorDiv throws overflow_error.
    EXPECT_EQ(textfmt::floorMod(kMin, -1), 0);
    EXPECT_THROW(textfmt::floorDiv(kMin, -1), std::overflow_error);
    EXPECT_THROW(textfmt::floorDiv(5, 0), std::domain_error);
    EXPECT_THROW(textfmt::floorMod(5, 0), std::domain_error);
}

TEST(TextFormat, TagLabel)
{
    // The parentheses are written even for an empty description, and colons or parentheses in the
    // name and description are not escaped.
    EXPECT_EQ(textfmt::tagLabel(7, "P1", "Pump speed"), QStringLiteral("7: P1 (Pump speed)"));
    EXPECT_EQ(textfmt::tagLabel(7, "P1", ""), QStringLiteral("7: P1 ()"));
    EXPECT_EQ(textfmt::tagLabel(-3, "x", ""), QStringLiteral("-3: x ()"));
    EXPECT_EQ(textfmt::tagLabel(kMin, "a:b", "c (d)"),
              QStringLiteral("-9223372036854775808: a:b (c (d))"));
}

TEST(TextFormat, TagIdFromLabel)
{
    struct Case {
        QString label;
        std::optional<qint64> expected;
    };
    // The id is the text before the first colon, trimmed and parsed as strictly as parseInteger,
    // so "12: a:b" gives 12. A label without a colon gives nullopt.
    const Case cases[] = {
        {"7: P1 (Pump speed)", 7},
        {"-3: x ()", -3},
        {"  7 : P1", 7},
        {"+5:x", 5},
        {"12: a:b (c)", 12},
        {"12:", 12},
        {"abc: x", std::nullopt},
        {"7", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {": x", std::nullopt},
        {"1 2: x", std::nullopt},
        {"7.0: x", std::nullopt},
        {"99999999999999999999: x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(textfmt::tagIdFromLabel(c.label), c.expected);
    }
}

TEST(TextFormat, TagNameFromLabel)
{
    struct Case {
        QString label;
        QString expected;
    };
    // The name runs from the first colon up to the first "(" after it and is trimmed. With no "(",
    // the rest of the label is used; with no colon, the result is empty.
    const Case cases[] = {
        {"7: P1 (Pump speed)", "P1"},
        {"7: P1 ()", "P1"},
        {"12: a:b (c (d))", "a:b"},
        {"  7 :  name with blanks  (desc)  ", "name with blanks"},
        {"7:P1(x)", "P1"},
        {"7: P1 (x) : y", "P1"},
        {"7: a(b:c", "a"},
        {"7: P1", "P1"},    // no "(": the rest, stripped
        {"7:  P1  ", "P1"},
        {"7: (x)", ""},
        {"7:", ""},
        {"P1 (x)", ""},     // no colon: empty
        {"", ""},
        {"(x): y", "y"},    // a "(" before the colon does not count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(textfmt::tagNameFromLabel(c.label), c.expected);
    }
}

TEST(TextFormat, TagLabelRoundTrip)
{
    // Ids and names, including an empty name and one containing a colon, must come back from a
    // label built with a description that contains parentheses.
    for (const QString& name : {QStringLiteral("P1"), QStringLiteral("a:b"),
                                QStringLiteral("Tank level 2"), QStringLiteral("")}) {
        const QString label = textfmt::tagLabel(42, name, QStringLiteral("desc (x)"));
        SCOPED_TRACE(label.toStdString());
        EXPECT_EQ(textfmt::tagIdFromLabel(label), 42);
        EXPECT_EQ(textfmt::tagNameFromLabel(label), name);
    }
}

TEST(TextFormat, CsvField)
{
    struct Case {
        QString field;
        QString expected;
    };
    // A field is quoted only when it contains a comma, a double quote, LF or CR, and inner quotes
    // are doubled. Leading blanks, tabs, semicolons and apostrophes are left as they are.
    const Case cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"cr\r", "\"cr\r\""},
        {" lead", " lead"},
        {"tab\t", "tab\t"},
        {"semi;colon", "semi;colon"},
        {"it's", "it's"},
        {QString::fromUtf8("\xC2\xB0" "C"), QString::fromUtf8("\xC2\xB0" "C")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        EXPECT_EQ(textfmt::csvField(c.field), c.expected);
    }
}

TEST(TextFormat, CsvRow)
{
    struct Case {
        QStringList fields;
        QString expected;
    };
    // Rows end with CRLF. A single empty field is written as "" so that its line differs from the
    // bare CRLF of a row with no fields.
    const Case cases[] = {
        {{"a", "b"}, "a,b\r\n"},
        {{}, "\r\n"},
        {{""}, "\"\"\r\n"},
        {{"", ""}, ",\r\n"},
        {{"a,b", "c"}, "\"a,b\",c\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        {{"x\ny", "cr\r"}, "\"x\ny\",\"cr\r\"\r\n"},
        {{" lead", "tab\t", "'", ";"}, " lead,tab\t,',;\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(textfmt::csvRow(c.fields), c.expected);
    }
}

TEST(TextFormat, FileTextsAreQuotedByTheirStartAndLength)
{
    const QString longText(5000, QLatin1Char('d'));
    const QString start200(200, QLatin1Char('d'));
    const QString ellipsis = QString::fromUtf8("…");
    struct Case {
        QString text;
        QString quoted;
        QString excerpt;
    };
    // Text of up to 200 characters on one line is only quoted. Otherwise it is cut at the first
    // line break or after 200 characters, an ellipsis is added, and the full length is given.
    // "12\n34" counts 5 characters, and "\r\nx" keeps nothing before its break.
    const Case cases[] = {
        {"abc", "'abc'", "abc"},
        {"", "''", ""},
        {"12\n34", "'12" + ellipsis + "' (5 characters)", "12" + ellipsis + " (5 characters)"},
        {"\r\nx", "'" + ellipsis + "' (3 characters)", ellipsis + " (3 characters)"},
        {QString(200, QLatin1Char('d')), "'" + start200 + "'", start200},
        {longText, "'" + start200 + ellipsis + "' (5000 characters)",
         start200 + ellipsis + " (5000 characters)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        EXPECT_EQ(textfmt::quotedFileText(c.text), c.quoted);
        EXPECT_EQ(textfmt::fileTextExcerpt(c.text), c.excerpt);
    }
    // The optional second argument replaces the default single quote.
    EXPECT_EQ(textfmt::quotedFileText("ab", QLatin1Char('"')), "\"ab\"");
}

TEST(TextFormat, TextStartCutsVisiblyAndNeverSplitsACharacter)
{
    const QString a199(199, QLatin1Char('a'));
    const QString ellipsis = QString::fromUtf8("…");
    const QString face = QString::fromUtf8("😀");
    EXPECT_EQ(textfmt::textStart("short", 200, false), "short");
    // The limit counts UTF-16 units, and the emoji takes two. With 200, it would straddle the
    // limit, so the cut falls before it; with 201, it fits whole.
    EXPECT_EQ(textfmt::textStart(a199 + face + "z", 200, false), a199 + ellipsis);
    EXPECT_EQ(textfmt::textStart(a199 + face + "z", 201, false), a199 + face + ellipsis);
    EXPECT_EQ(textfmt::textStart("one\ntwo", 200, false), "one\ntwo");
    // The third argument cuts at the first line break; nothing is cut when the text fits.
    EXPECT_EQ(textfmt::textStart("one\ntwo", 200, true), "one" + ellipsis);
}

// Every kind of output, so a locale-dependent path anywhere shows up as a difference.
std::vector<QString> sampleOutputs()
{
    // Only the %a directive is unsupported here, so it must stay literal in every locale.
    std::vector<QString> out = {
        textfmt::shortestNumberText(1234.5),
        textfmt::shortestNumberText(1e-5),
        textfmt::shortestNumberText(2.5e16),
        textfmt::shortestNumberText(0.1f),
        textfmt::fixedText(1234567.891, 2),
        textfmt::fixedText(-0.001, 3),
        textfmt::localDateTimeText(1700000000, "%Y-%m-%d %H:%M:%S %j %a"),
        textfmt::tagLabel(1234567, "P1", "x"),
        textfmt::csvRow({"1.5", "a,b"}),
    };
    // "1,5" must stay unparsed; a comma accepted as a decimal point under a German locale would
    // change this entry.
    for (const char* text : {"1.5", "1234.5", "1,5", "1e3", "inf"}) {
        const auto v = textfmt::parseReal(QString::fromLatin1(text));
        out.push_back(v ? textfmt::shortestNumberText(*v) : QStringLiteral("<none>"));
    }
    const auto i = textfmt::parseInteger(QStringLiteral("1234567"));
    out.push_back(i ? textfmt::tagLabel(*i, "", "") : QStringLiteral("<none>"));
    return out;
}

// Each entry matches sampleOutputs in order. 1234567.891 gives "1234567.89" with no digit
// grouping, and "1e3" comes back as "1000.0".
const std::vector<QString> kExpectedSamples = {
    "1234.5",
    "1e-05",
    "2.5e+16",
    "0.10000000149011612",
    "1234567.89",
    "-0.001",
    "2023-11-15 06:13:20 319 %a",
    "1234567: P1 (x)",
    "1.5,\"a,b\"\r\n",
    "1.5",
    "1234.5",
    "<none>",
    "1000.0",
    "inf",
    "1234567:  ()",
};

TEST(TextFormat, OutputsIgnoreTheCLocale)
{
    EXPECT_EQ(sampleOutputs(), kExpectedSamples);

    // Copied into a std::string because the pointer returned by setlocale may be overwritten by
    // the next setlocale call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The build makes the locale with localedef, so the machine needs none generated.
    const char* german = nullptr;
    {
        // LOCPATH is set only around setlocale, which reads the locale data, and is restored at
        // the end of the block.
        const ScopedEnv locales("LOCPATH", KV_TEST_LOCALE_DIR);
        german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    // If the switch failed, the locale is unchanged, so returning here needs no restore.
    ASSERT_NE(german, nullptr) << "no de_DE.UTF-8 in " KV_TEST_LOCALE_DIR;
    const std::string decimalPoint = std::localeconv()->decimal_point;
    const std::vector<QString> underGerman = sampleOutputs();
    // The previous locale is restored before any check, so later tests never run under German
    // settings.
    std::setlocale(LC_ALL, saved.c_str());

    // Shows that the switch really took effect, so equal outputs cannot be explained by an
    // unchanged locale.
    EXPECT_EQ(decimalPoint, ",");  // the locale really changes number formatting
    EXPECT_EQ(underGerman, kExpectedSamples);
}

TEST(TextFormat, OutputsIgnoreTheQtDefaultLocale)
{
    // A default-constructed QLocale holds the current default, which is put back before the
    // comparison.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::vector<QString> underGerman = sampleOutputs();
    QLocale::setDefault(saved);
    EXPECT_EQ(underGerman, kExpectedSamples);
}

}  // namespace
