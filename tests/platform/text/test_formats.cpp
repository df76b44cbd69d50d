#include "platform/text/Formats.h"

#include <gtest/gtest.h>

#include <vector>

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace platform::text;

namespace {

struct NumberCase {
    const char* mask;
    double value;
    const char* expected;
};

void expectAll(const std::vector<NumberCase>& cases, QString (*format)(const QString&, double)) {
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask '" << c.mask << "' value " << std::fixed << c.value);
        EXPECT_EQ(format(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected));
    }
}

QString oracleNumber(const QString& fmt, double value) {
    return oracleToChar(value, fmt);
}

const QDateTime kTuesday(QDate(2024, 3, 5), QTime(17, 8, 9, 45));

} // namespace

TEST(FormatFloat, MasksOfTheGrids) {
    expectAll(
        {
            {"##,###,##0.00", 1234.5, "1.234,50"},
            {"##,###,##0.00", -1234.5, "-1.234,50"},
            {"##,###,##0.00", 0, "0,00"},
            {"##,###,##0.00", 0.5, "0,50"},
            {"##,###,##0.00", 12345678.9, "12.345.678,90"},
            {",0.00", 1234567.891, "1.234.567,89"},
            {",0.00", 999, "999,00"},
            {",0.000", 1234567.8915, "1.234.567,892"},
            {",0.000", 0, "0,000"},
            {"##0.00", 1234.5, "1234,50"},
            {"##0.00", -7, "-7,00"},
            {"#,###,##0.00", 1000000, "1.000.000,00"},
            {"#,###,##0.0", 1234567.25, "1.234.567,3"},
            {"##,###,##0.0", 100, "100,0"},
            {"##,###,###,###", 1234567, "1.234.567"},
            {"##,###,###,###", -1234, "-1.234"},
        },
        formatFloat);
}

TEST(FormatFloat, IntegerDigitsBeyondTheMaskAreNeverLost) {
    expectAll(
        {
            {"##,###,##0.00", 123456789.12, "123.456.789,12"},
            {"##0.00", 123456.5, "123456,50"},
            {",0", 1e15, "1.000.000.000.000.000"},
            // Beyond fifteen significant digits every digit the value holds is shown, never
            // rounded to fifteen: a code or key shown so would be another one.
            {",0", 9007199254740992.0, "9.007.199.254.740.992"},
            {"0", 1234567890123456789.0, "1234567890123456800"}, // all a double holds of it
            {"0.00", 1e15 + 0.5, "1000000000000000,50"},
            {"", 1e15 + 0.5, "1000000000000000,5"},
            {"", 9007199254740992.0, "9007199254740992"},
            {"", -1.23e28, "-12300000000000000000000000000"},
            {"", 123456789012.5, "123456789012,5"},
            {"Total: ,0", 1234, "Total: 1.234"},
            {"Total: ,0", 7, "Total: 7"},
        },
        formatFloat);
}

TEST(FormatFloat, OptionalDecimalsDropTrailingZeros) {
    expectAll(
        {
            {",0.##", 2.5, "2,5"},
            {",0.##", 3, "3"},
            {",0.##", 1234.567, "1.234,57"},
            {",0.##", 0.999, "1"},
            {",0.##", 0, "0"},
            {"0.0#", 2, "2,0"},
            {"#.00", 0.5, ",50"},
        },
        formatFloat);
}

// A mask made only of '#' asks for no digit at all, so zero (or anything that rounds to it)
// comes out empty.
TEST(FormatFloat, AllOptionalDigitsShowNothingForZero) {
    expectAll(
        {
            {"##,###,###,###", 0, ""},
            {"##,###,###,###", 0.4, ""},
            {"##,###,###,###", -0.4, ""},
            {"##,###,###,###", 0.5, "1"},
        },
        formatFloat);
}

TEST(FormatFloat, RoundsHalfAwayFromZeroOnTheTypedValue) {
    expectAll(
        {
            {",0.00", 1.005, "1,01"},
            {",0.00", 2.675, "2,68"},
            {",0.00", -2.675, "-2,68"},
            {",0.00", 0.125, "0,13"},
            {",0.00", 0.005, "0,01"},
            {",0.00", 0.00499, "0,00"},
            {"#,###,##0.00", 999.995, "1.000,00"},
            {"#,###,##0.00", 999999.999, "1.000.000,00"},
            {",0", 2.5, "3"},
            {",0", -2.5, "-3"},
            {",0.00", 0.1 + 0.2, "0,30"},
        },
        formatFloat);
}

TEST(FormatFloat, ValuesRoundingToZeroCarryNoSign) {
    expectAll(
        {
            {",0.00", -0.004, "0,00"},
            {"#,###,##0.0", -0.04, "0,0"},
            {",0.00", -0.0, "0,00"},
        },
        formatFloat);
}

TEST(FormatFloat, SectionsForNegativeAndZero) {
    const char* mask = ",0.00;(,0.00);'zero'";
    expectAll(
        {
            {mask, 1234.5, "1.234,50"},
            {mask, -1234.5, "(1.234,50)"},
            {mask, 0, "zero"},
            {mask, -0.001, "zero"},
            {",0.00;(,0.00)", -0.001, "0,00"},
            {",0.00;;'zero'", -5, "-5,00"},
            {",0.00;;'zero'", 0, "zero"},
            {"0;'a;b'", -1, "a;b"},
        },
        formatFloat);
}

TEST(FormatFloat, QuotedAndOtherTextIsCopied) {
    expectAll(
        {
            {"'R$ ',0.00", 1234.5, "R$ 1.234,50"},
            {"\"Qtd: \"0", 5, "Qtd: 5"},
            {"'#0,.'0", 7, "#0,.7"},
            {"0 %", 12, "12 %"},
            {"00-00", 1234, "12-34"},
        },
        formatFloat);
}

TEST(FormatDateTime, DelphiLetters) {
    const struct {
        const char* mask;
        const char* expected;
    } cases[] = {
        {"dd/mm/yyyy", "05/03/2024"},
        {"dd/mm/yyyy hh:nn:ss", "05/03/2024 17:08:09"},
        {"d/m/yy h:n:s", "5/3/24 17:8:9"},
        {"DD/MM/YYYY HH:NN", "05/03/2024 17:08"},
        {"hh:mm", "17:08"},             // 'm' right after an hour is minutes...
        {"hh:mm dd/mm", "17:08 05/03"}, // ...and a month once a day came in between
        {"yyyy-mm-dd'T'hh:nn:ss.zzz", "2024-03-05T17:08:09.045"},
        {"ddd, d 'de' mmm", "ter, 5 de mar"},
        {"dddd, d \"de\" mmmm \"de\" yyyy", "terça-feira, 5 de março de 2024"},
        {"ddddd", "05/03/2024"},
        {"t", "17:08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(formatDateTime(QString::fromUtf8(c.mask), kTuesday), QString::fromUtf8(c.expected));
    }
}

TEST(FormatDateTime, MidnightAndInvalidValues) {
    EXPECT_EQ(formatDateTime(QStringLiteral("c"), QDateTime(QDate(2024, 2, 29), QTime(0, 0))),
              QStringLiteral("29/02/2024"));
    EXPECT_EQ(formatDateTime(QStringLiteral("c"), QDateTime(QDate(2024, 2, 29), QTime(0, 0, 1))),
              QStringLiteral("29/02/2024 00:00:01"));
    EXPECT_EQ(formatDate(QDate(1999, 12, 31)), QStringLiteral("31/12/1999"));
    EXPECT_EQ(formatDateTime(QStringLiteral("dd/mm/yyyy"), QDateTime()), QString());
    EXPECT_EQ(formatDate(QDate()), QString());
}

TEST(ParseDate, AcceptsTheShortDateForms) {
    const struct {
        const char* text;
        QDate expected;
    } cases[] = {
        {"05/03/2024", QDate(2024, 3, 5)},  {"5/3/2024", QDate(2024, 3, 5)},
        {"29/02/2024", QDate(2024, 2, 29)}, {" 31/12/2023 ", QDate(2023, 12, 31)},
        {"31/12/99", QDate(1999, 12, 31)},  {"01/01/50", QDate(1950, 1, 1)},
        {"01/01/49", QDate(2049, 1, 1)},    {"1/1/00", QDate(2000, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDate(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(ParseDate, RejectsAnythingElse) {
    for (const char* text : {"", "abc", "31/02/2024", "29/02/2023", "00/01/2024", "05/13/2024", "05/03/2024x",
                             "05/03/2024 10:00", "05-03-2024", "05/03", "5/3/024", "005/03/2024",
                             "05/03/20245", "+5/03/2024", "05/ 3/2024", "//"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseDate(QString::fromUtf8(text)).isValid());
    }
}

TEST(ParseFloat, ReadsBrazilianNumbers) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"1.234,5", 1234.5}, {"1234,5", 1234.5},
        {"-12", -12},        {"3,25", 3.25},
        {" 7 ", 7},          {"1.234.567,89", 1234567.89},
        {"+5", 5},           {",5", 0.5},
        {"-0,5", -0.5},      {"0", 0},
        {"12,", 12},         {"123.456", 123456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = false;
        EXPECT_DOUBLE_EQ(parseFloat(QString::fromUtf8(c.text), &ok), c.expected);
        EXPECT_TRUE(ok);
    }
}

TEST(ParseFloat, RejectsWhatIsNotANumber) {
    // "1.5" and "1234.5" are refused rather than read as 15 or 12345: a stray dot is more
    // likely a decimal typed the foreign way than a thousands separator.
    for (const char* text : {"", " ", "abc", "1,2,3", "12a", "-", "+", ",", "1.23,4", "1.5", "1234.5",
                             "1..234", "1.234.", ".123", "1 234", "1e3", "--1", "0x10"}) {
        SCOPED_TRACE(text);
        bool ok = true;
        EXPECT_EQ(parseFloat(QString::fromUtf8(text), &ok), 0.0);
        EXPECT_FALSE(ok);
    }
    EXPECT_EQ(parseFloat(QStringLiteral("x"), nullptr), 0.0);
}

TEST(OracleToCharNumber, FormatsTheModuleQuotes) {
    expectAll(
        {
            {"09", 5, " 05"},
            {"09", 12, " 12"},
            {"09", 123, "###"},
            {"09", -5, "-05"},
            {"FM999G999G990D0", 1234.56, "1.234,6"},
            {"FM999G999G990D0", 0, "0,0"},
            {"FM999G999G990D0", 0.04, "0,0"},
            {"FM999G999G990D0", -1234.56, "-1.234,6"},
            {"FM999G999G990D0", 999999999.96, "##############"},
            {"fm999G999G999D00", 1234.5, "1.234,50"},
            {"fm999G999G999D00", 0.5, ",50"},
            {"fm999G999G999D00", 0, ",00"},
            {"fm9G999G999G990D0", 1234567.25, "1.234.567,3"},
            {"fm9G999G999G990D0", 0.05, "0,1"},
        },
        oracleNumber);
}

// The sign position, the blank leading digits and the zero rule of the 9 element.
TEST(OracleToCharNumber, PaddingAndSign) {
    expectAll(
        {
            {"999", 12, "  12"},
            {"999", -12, " -12"},
            {"999", -999, "-999"},
            {"999", 0, "   0"},
            {"999", 0.4, "   0"},
            {"999", 999.5, "####"},
            {"999", -1000, "####"},
            {"99D99", 0, "   ,00"},
            {"99D99", 0.1, "   ,10"},
            {"99D99", -0.2, "  -,20"},
            {"90D99", 0, "  0,00"},
            {"90D99", -0.2, " -0,20"},
            {"999G999", 12, "      12"},
            {"999G999", 1234, "   1.234"},
            {"9,999.99", 1234.5, " 1,234.50"},
            {"999", -0.4, "  -0"}, // Oracle keeps the sign of what rounds to zero
        },
        oracleNumber);
}

TEST(OracleToCharNumber, FillModeTrimsOnlyWhatNinesAskedFor) {
    expectAll(
        {
            {"FM999.009", 123.45, "123.45"},
            {"FM999.009", 123, "123.00"},
            {"FM99D99", 1.5, "1,5"},
            {"FM99D99", 1, "1,"},
            {"FM99D99", 0, "0,"},
            {"FM990D99", 0.9, "0,9"},
            {"FM999", 0, "0"},
            {"FM999", 1000, "####"},
        },
        oracleNumber);
}

TEST(OracleToCharNumber, UnsupportedModelsGiveNothing) {
    for (const char* fmt : {"", "FM", "L999", "99S", "9D9D9", "99D9G9", "abc"}) {
        SCOPED_TRACE(fmt);
        EXPECT_EQ(oracleToChar(1.0, QString::fromUtf8(fmt)), QString());
    }
}

TEST(OracleToCharDate, Elements) {
    const struct {
        const char* fmt;
        const char* expected;
    } cases[] = {
        {"DD/MM/YYYY", "05/03/2024"},
        {"dd/mm/yyyy", "05/03/2024"},
        {"YYYY-MM-DD HH24:MI:SS", "2024-03-05 17:08:09"},
        {"DD.MM.YY HH:MI", "05.03.24 05:08"},
        {"\"Data: \"DD/MM", "Data: 05/03"},
        {"FMDD/MM/YYYY", "5/3/2024"},
        {"yyyymmddhh24miss", "20240305170809"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fmt);
        EXPECT_EQ(oracleToChar(kTuesday, QString::fromUtf8(c.fmt)), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(oracleToChar(QDateTime(QDate(2024, 3, 5), QTime(0, 30)), QStringLiteral("HH:MI HH24")),
              QStringLiteral("12:30 00"));
    EXPECT_EQ(oracleToChar(QDateTime(), QStringLiteral("DD/MM/YYYY")), QString());
    EXPECT_EQ(oracleToChar(kTuesday, QStringLiteral("DD/MON/YYYY")), QString());
}
