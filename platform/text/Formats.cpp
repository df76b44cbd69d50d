#include "platform/text/Formats.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::text {

namespace {

const QChar kDecimalSep = QLatin1Char(',');
const QChar kGroupSep = QLatin1Char('.');

// A non-negative value rounded to a fixed number of decimals, kept as decimal digits so that
// rounding happens on the number the user reads and not on its binary approximation:
// value = 0.d1d2d3... * 10^exponent. No digits means zero.
struct Decimal {
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }

    // The integer part, without leading zeros ("" for values below one).
    std::string integerPart() const {
        if (exponent <= 0 || isZero()) return {};
        std::string out = digits.substr(0, std::min<std::size_t>(digits.size(), std::size_t(exponent)));
        out.resize(std::size_t(exponent), '0');
        return out;
    }

    // Exactly `count` fraction digits, zero padded.
    std::string fraction(int count) const {
        std::string out;
        out.reserve(std::size_t(std::max(count, 0)));
        for (int i = 0; i < count; ++i) {
            const int index = exponent + i;
            const bool inside = !isZero() && index >= 0 && index < int(digits.size());
            out += inside ? digits[std::size_t(index)] : '0';
        }
        return out;
    }
};

// Where fifteen significant digits no longer reach the units: a number this large (a code, a
// key) is shown with every digit the double holds, since fifteen would show another number
// (9007199254740993 as 9007199254740990).
constexpr double kBeyondFifteenDigits = 1e15;

// The shortest digits that read back as the same double, in scientific form.
std::string shortestScientific(double magnitude) {
    char buffer[40];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    return std::string(buffer, r.ptr);
}

// Fifteen significant digits is what a double reliably holds; reading the value back at that
// precision turns 1.00499999999999989... into the 1.005 that was typed, so half-way cases
// round the way the user expects (1.005 -> 1.01).
Decimal roundHalfAwayFromZero(double magnitude, int decimals) {
    constexpr int kSignificant = 15;
    Decimal d;
    if (!(magnitude > 0.0)) return d;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.*e", kSignificant - 1, magnitude);
    const std::string text =
        magnitude >= kBeyondFifteenDigits ? shortestScientific(magnitude) : std::string(buffer);
    const auto ePos = text.find('e');
    for (std::size_t i = 0; i < ePos; ++i)
        if (text[i] != '.') d.digits += text[i];
    d.exponent = std::stoi(text.substr(ePos + 1)) + 1;

    const int keep = d.exponent + decimals;
    if (keep < 0) return {};
    if (keep < int(d.digits.size())) {
        const bool up = d.digits[std::size_t(keep)] >= '5';
        d.digits.resize(std::size_t(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && d.digits[std::size_t(i)] == '9')
                d.digits[std::size_t(i--)] = '0';
            if (i >= 0) {
                ++d.digits[std::size_t(i)];
            } else {
                d.digits.insert(d.digits.begin(), '1');
                ++d.exponent;
            }
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

QString hashes(int count) {
    return QString(std::max(count, 1), QLatin1Char('#'));
}

// ---------------------------------------------------------------------------------------------
// Display masks

// Splits on ';' outside quotes.
QStringList maskSections(const QString& mask) {
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

struct MaskSection {
    enum class Kind { Digit, Point, Literal };
    struct Token {
        Kind kind;
        QString text; // literal text
    };
    std::vector<Token> tokens;
    int intPlaces = 0;    // '0'/'#' before the point
    int minIntDigits = 0; // from the first '0' before the point up to the point
    int decPlaces = 0;    // '0'/'#' after the point
    int minDecimals = 0;  // up to the last '0' after the point
    bool grouping = false;
};

MaskSection parseSection(const QString& section) {
    MaskSection s;
    bool afterPoint = false;
    int firstZero = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            s.tokens.push_back({MaskSection::Kind::Digit, {}});
            if (afterPoint) {
                ++s.decPlaces;
                if (c == QLatin1Char('0')) s.minDecimals = s.decPlaces;
            } else {
                if (c == QLatin1Char('0') && firstZero < 0) firstZero = s.intPlaces;
                ++s.intPlaces;
            }
        } else if (c == QLatin1Char('.')) {
            // Only the first point counts; later ones are swallowed like the grouping commas.
            if (!afterPoint) s.tokens.push_back({MaskSection::Kind::Point, {}});
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint) s.grouping = true;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = section.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? section.size() : close;
            s.tokens.push_back({MaskSection::Kind::Literal, section.mid(i + 1, end - i - 1)});
            i = end;
        } else {
            s.tokens.push_back({MaskSection::Kind::Literal, QString(c)});
        }
    }
    s.minIntDigits = firstZero < 0 ? 0 : s.intPlaces - firstZero;
    return s;
}

QString applySection(const MaskSection& s, const Decimal& d) {
    std::string intDigits = d.integerPart();
    if (int(intDigits.size()) < s.minIntDigits)
        intDigits.insert(0, std::size_t(s.minIntDigits) - intDigits.size(), '0');
    std::string fraction = d.fraction(s.decPlaces);
    while (int(fraction.size()) > s.minDecimals && fraction.back() == '0')
        fraction.pop_back();

    const int length = int(intDigits.size());
    QString out;
    int next = 0; // next integer digit to write
    auto writeIntDigitsUpTo = [&](int end) {
        for (; next < end; ++next) {
            out += QLatin1Char(intDigits[std::size_t(next)]);
            const int fromRight = length - next;
            if (s.grouping && fromRight > 1 && (fromRight - 1) % 3 == 0) out += kGroupSep;
        }
    };

    int place = s.intPlaces; // integer positions still ahead, this one included
    int decimalIndex = 0;
    bool afterPoint = false;
    for (const auto& token : s.tokens) {
        switch (token.kind) {
        case MaskSection::Kind::Literal:
            out += token.text;
            break;
        case MaskSection::Kind::Point:
            writeIntDigitsUpTo(length); // a mask without integer positions still shows them
            if (!fraction.empty()) out += kDecimalSep;
            afterPoint = true;
            break;
        case MaskSection::Kind::Digit:
            if (afterPoint) {
                if (decimalIndex < int(fraction.size()))
                    out += QLatin1Char(fraction[std::size_t(decimalIndex)]);
                ++decimalIndex;
            } else {
                // Digits beyond the mask's positions all come out at the first one.
                writeIntDigitsUpTo(length - place + 1);
                --place;
            }
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Date masks

const std::array<const char*, 12> kShortMonths = {"jan", "fev", "mar", "abr", "mai", "jun",
                                                  "jul", "ago", "set", "out", "nov", "dez"};
const std::array<const char*, 12> kLongMonths = {"janeiro",  "fevereiro", "março",    "abril",
                                                 "maio",     "junho",     "julho",    "agosto",
                                                 "setembro", "outubro",   "novembro", "dezembro"};
// Sunday first, as the day names of the regional settings are listed.
const std::array<const char*, 7> kShortDays = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
const std::array<const char*, 7> kLongDays = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                              "quinta-feira", "sexta-feira",   "sábado"};

QString padded(int value, int width) {
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------------------------
// Oracle number format models

struct OracleNumberFormat {
    enum class Kind { Digit9, Digit0, Group, Decimal };
    struct Element {
        Kind kind;
        QChar ch; // what a separator prints
    };
    std::vector<Element> elements;
    bool fillMode = false;
    int width = 0; // characters of the model, FM excluded
};

bool parseOracleNumberFormat(const QString& fmt, OracleNumberFormat* f) {
    QString body = fmt;
    if (body.startsWith(QLatin1String("FM"), Qt::CaseInsensitive)) {
        f->fillMode = true;
        body = body.mid(2);
    }
    bool seenDecimal = false;
    bool seenDigit = false;
    for (const QChar c : body) {
        using K = OracleNumberFormat::Kind;
        const QChar u = c.toUpper();
        if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            f->elements.push_back({c == QLatin1Char('9') ? K::Digit9 : K::Digit0, c});
            seenDigit = true;
        } else if (u == QLatin1Char('G') || c == QLatin1Char(',')) {
            if (seenDecimal) // Oracle rejects a group separator right of the decimal character
                return false;
            f->elements.push_back({K::Group, u == QLatin1Char('G') ? kGroupSep : c});
        } else if (u == QLatin1Char('D') || c == QLatin1Char('.')) {
            if (seenDecimal) return false;
            seenDecimal = true;
            f->elements.push_back({K::Decimal, u == QLatin1Char('D') ? kDecimalSep : c});
        } else {
            return false;
        }
    }
    f->width = int(body.size());
    return seenDigit;
}

// ---------------------------------------------------------------------------------------------
// Oracle date format models

bool takeElement(const QString& fmt, qsizetype& i, const char* name) {
    const QLatin1String element(name);
    if (fmt.mid(i, element.size()).compare(element, Qt::CaseInsensitive) != 0) return false;
    i += element.size();
    return true;
}

} // namespace

QString formatFloat(const QString& mask, double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (mask.isEmpty()) {
        if (std::fabs(value) >= kBeyondFifteenDigits && std::fabs(value) < 1e30) {
            // Every digit, never an exponent ("9,00719925474099e+15" hid the last ones).
            const Decimal d = roundHalfAwayFromZero(std::fabs(value), 17);
            const int decimals = std::max(0, int(d.digits.size()) - d.exponent);
            std::string text = (value < 0 ? "-" : "") + d.integerPart();
            if (decimals) text += ',' + d.fraction(decimals);
            return QString::fromStdString(text);
        }
        return QString::number(value, 'g', 15).replace(QLatin1Char('.'), kDecimalSep);
    }

    const QStringList sections = maskSections(mask);
    auto sectionAt = [&](int index) -> const QString* {
        return index < sections.size() && !sections.at(index).isEmpty() ? &sections.at(index) : nullptr;
    };

    const bool negative = value < 0;
    const QString* negativeSection = negative ? sectionAt(1) : nullptr;
    const MaskSection section = parseSection(negativeSection ? *negativeSection : sections.first());
    const Decimal rounded = roundHalfAwayFromZero(std::fabs(value), section.decPlaces);

    if (rounded.isZero()) {
        // Whatever rounds to zero is shown as zero - by its own section, else by the positive
        // one - and never as "-0" or "(0,00)".
        const QString* zeroSection = sectionAt(2);
        return applySection(parseSection(zeroSection ? *zeroSection : sections.first()), Decimal{});
    }
    const QString text = applySection(section, rounded);
    return negative && !negativeSection ? QLatin1Char('-') + text : text;
}

QString formatDateTime(const QString& mask, const QDateTime& value) {
    if (!value.isValid()) return {};
    const QDate date = value.date();
    const QTime time = value.time();

    QString out;
    QChar lastToken; // the last letter element, so that an 'm' after an hour reads as minutes
    for (qsizetype i = 0; i < mask.size();) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = mask.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? mask.size() : close;
            out += mask.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        QChar token = c.toLower();
        const char letter = token.toLatin1();
        if (!QStringLiteral("dmyhnszct").contains(token)) {
            out += c;
            ++i;
            continue;
        }
        qsizetype count = 1;
        while (i + count < mask.size() && mask.at(i + count).toLower() == token)
            ++count;
        i += count;

        const bool minutes = letter == 'n' || (letter == 'm' && lastToken == QLatin1Char('h'));
        switch (minutes ? 'n' : letter) {
        case 'd':
            if (count <= 2)
                out += padded(date.day(), int(count));
            else if (count == 3)
                out += QString::fromUtf8(kShortDays[std::size_t(date.dayOfWeek() % 7)]);
            else if (count == 4)
                out += QString::fromUtf8(kLongDays[std::size_t(date.dayOfWeek() % 7)]);
            else if (count == 5)
                out += formatDateTime(QStringLiteral("dd/mm/yyyy"), value);
            else
                out += formatDateTime(QStringLiteral("dddd, d 'de' mmmm 'de' yyyy"), value);
            break;
        case 'm':
            if (count <= 2)
                out += padded(date.month(), int(count));
            else if (count == 3)
                out += QString::fromUtf8(kShortMonths[std::size_t(date.month() - 1)]);
            else
                out += QString::fromUtf8(kLongMonths[std::size_t(date.month() - 1)]);
            break;
        case 'y':
            out += count <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case 'h':
            out += padded(time.hour(), count == 1 ? 1 : 2);
            break;
        case 'n':
            out += padded(time.minute(), count == 1 ? 1 : 2);
            break;
        case 's':
            out += padded(time.second(), count == 1 ? 1 : 2);
            break;
        case 'z':
            out += padded(time.msec(), count == 1 ? 1 : 3);
            break;
        case 'c':
            out += formatDateTime(value);
            break;
        case 't':
            out += formatDateTime(count == 1 ? QStringLiteral("hh:nn") : QStringLiteral("hh:nn:ss"), value);
            break;
        }
        lastToken = token;
    }
    return out;
}

QString formatDateTime(const QDateTime& value) {
    return formatDateTime(value.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy")
                                                      : QStringLiteral("dd/mm/yyyy hh:nn:ss"),
                          value);
}

QDate parseDate(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3) return {};
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts.at(i);
        const bool yearPart = i == 2;
        const bool sizeOk =
            yearPart ? (part.size() == 2 || part.size() == 4) : (part.size() == 1 || part.size() == 2);
        if (!sizeOk) return {};
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
        numbers[i] = part.toInt();
    }
    int year = numbers[2];
    if (parts.at(2).size() == 2) year += year < 50 ? 2000 : 1900;
    return QDate::isValid(year, numbers[1], numbers[0]) ? QDate(year, numbers[1], numbers[0]) : QDate();
}

double parseFloat(const QString& text, bool* ok) {
    auto fail = [ok] {
        if (ok) *ok = false;
        return 0.0;
    };
    const QString s = text.trimmed();
    qsizetype i = 0;
    QByteArray normalised;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+'))) {
        if (s.at(i) == QLatin1Char('-')) normalised += '-';
        ++i;
    }

    // Integer part: plain digits, or digits grouped in threes by '.'. A '.' anywhere else is
    // refused rather than guessed at - "1.5" may well have meant one and a half.
    int digitsInGroup = 0;
    int intDigits = 0;
    bool grouped = false;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.toLatin1() >= '0' && c.toLatin1() <= '9') {
            normalised += c.toLatin1();
            ++digitsInGroup;
            ++intDigits;
        } else if (c == kGroupSep) {
            if (digitsInGroup == 0 || (grouped ? digitsInGroup != 3 : digitsInGroup > 3)) return fail();
            grouped = true;
            digitsInGroup = 0;
        } else {
            break;
        }
    }
    if (grouped && digitsInGroup != 3) return fail();

    int fractionDigits = 0;
    if (i < s.size() && s.at(i) == kDecimalSep) {
        normalised += '.';
        for (++i; i < s.size() && s.at(i).toLatin1() >= '0' && s.at(i).toLatin1() <= '9'; ++i) {
            normalised += s.at(i).toLatin1();
            ++fractionDigits;
        }
    }
    if (i != s.size() || intDigits + fractionDigits == 0) return fail();

    bool converted = false;
    const double value = QLocale::c().toDouble(QString::fromLatin1(normalised), &converted);
    if (!converted) return fail();
    if (ok) *ok = true;
    return value;
}

QString oracleToChar(double value, const QString& fmt) {
    OracleNumberFormat f;
    if (!parseOracleNumberFormat(fmt, &f)) return {};
    const QString overflow = hashes(f.width + 1);
    if (!std::isfinite(value)) return overflow;

    using K = OracleNumberFormat::Kind;
    int intPositions = 0;
    int firstZero = -1;
    std::vector<K> decimalKinds;
    bool afterDecimal = false;
    for (const auto& e : f.elements) {
        if (e.kind == K::Decimal) {
            afterDecimal = true;
        } else if (e.kind != K::Group) {
            if (afterDecimal) {
                decimalKinds.push_back(e.kind);
            } else {
                if (e.kind == K::Digit0 && firstZero < 0) firstZero = intPositions;
                ++intPositions;
            }
        }
    }
    const int decimals = int(decimalKinds.size());

    const Decimal rounded = roundHalfAwayFromZero(std::fabs(value), decimals);
    std::string intDigits = rounded.integerPart();
    if (int(intDigits.size()) > intPositions) return overflow;
    const int minIntDigits = firstZero < 0 ? 0 : intPositions - firstZero;
    if (int(intDigits.size()) < minIntDigits)
        intDigits.insert(0, std::size_t(minIntDigits) - intDigits.size(), '0');

    std::string fraction = rounded.fraction(decimals);
    if (f.fillMode) {
        // FM drops the trailing zeros that only '9' positions asked for; a '0' position keeps
        // its own zero and every one before it.
        while (!fraction.empty() && decimalKinds[fraction.size() - 1] == K::Digit9 && fraction.back() == '0')
            fraction.pop_back();
    }
    // With no digit left to show at all, the units position shows a zero (0 in '999' is "0",
    // while in '99D99' the decimals already say it: ",00").
    if (intDigits.empty() && fraction.empty() && intPositions > 0) intDigits.push_back('0');

    QString body;
    const int length = int(intDigits.size());
    int place = intPositions;
    bool started = false;
    int decimalIndex = 0;
    afterDecimal = false;
    for (const auto& e : f.elements) {
        switch (e.kind) {
        case K::Digit9:
        case K::Digit0:
            if (afterDecimal) {
                if (decimalIndex < int(fraction.size()))
                    body += QLatin1Char(fraction[std::size_t(decimalIndex)]);
                ++decimalIndex;
            } else {
                started = started || place <= length;
                body += started ? QChar(QLatin1Char(intDigits[std::size_t(length - place)])) : QChar(' ');
                --place;
            }
            break;
        case K::Group:
            body += started ? e.ch : QChar(' ');
            break;
        case K::Decimal:
            body += e.ch;
            afterDecimal = true;
            break;
        }
    }

    // Oracle keeps the sign of a negative value even when it rounds to zero ("-0,00").
    const bool negative = value < 0;
    if (f.fillMode) {
        const QString trimmed = body.trimmed();
        return negative ? QLatin1Char('-') + trimmed : trimmed;
    }
    // One position is reserved for the sign; the minus sits right against the first character
    // shown, the blanks of the unused positions before it.
    QString out = QLatin1Char(' ') + body;
    if (negative) {
        qsizetype first = 1;
        while (first < out.size() && out.at(first) == QLatin1Char(' '))
            ++first;
        out[first - 1] = QLatin1Char('-');
    }
    return out;
}

QString oracleToChar(const QDateTime& value, const QString& fmt) {
    if (!value.isValid()) return {};
    const QDate date = value.date();
    const QTime time = value.time();

    QString out;
    bool fillMode = false;
    // FM switches off the zero padding of the elements that follow it (a second FM turns it
    // back on).
    auto number = [&](int n, int width) { return fillMode ? QString::number(n) : padded(n, width); };
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar c = fmt.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype close = fmt.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? fmt.size() : close;
            out += fmt.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (!c.isLetter()) {
            out += c;
            ++i;
        } else if (takeElement(fmt, i, "FM")) {
            fillMode = !fillMode;
        } else if (takeElement(fmt, i, "YYYY")) {
            out += number(date.year(), 4);
        } else if (takeElement(fmt, i, "YYY")) {
            out += number(date.year() % 1000, 3);
        } else if (takeElement(fmt, i, "YY")) {
            out += number(date.year() % 100, 2);
        } else if (takeElement(fmt, i, "Y")) {
            out += QString::number(date.year() % 10);
        } else if (takeElement(fmt, i, "MM")) {
            out += number(date.month(), 2);
        } else if (takeElement(fmt, i, "DD")) {
            out += number(date.day(), 2);
        } else if (takeElement(fmt, i, "HH24")) {
            out += number(time.hour(), 2);
        } else if (takeElement(fmt, i, "HH12") || takeElement(fmt, i, "HH")) {
            const int h12 = time.hour() % 12;
            out += number(h12 == 0 ? 12 : h12, 2);
        } else if (takeElement(fmt, i, "MI")) {
            out += number(time.minute(), 2);
        } else if (takeElement(fmt, i, "SS")) {
            out += number(time.second(), 2);
        } else {
            return {}; // an element Oracle would refuse or that nothing here asks for
        }
    }
    return out;
}

} // namespace platform::text
