// The display masks and the Oracle TO_CHAR formats, on any mask and any value, and the readers
// of what users type (numbers and dates the Brazilian way).
#include "FuzzSupport.h"

#include "platform/text/Formats.h"

#include <cmath>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>

using namespace platform::text;

namespace {

double anyDouble(FuzzedDataProvider& in) {
    // Raw bits reach NaN, infinities and subnormals; a typed-looking value reaches the
    // rounding cases (1,005) the masks care about.
    if (in.ConsumeBool()) {
        const uint64_t bits = in.ConsumeIntegral<uint64_t>();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    const int64_t units = in.ConsumeIntegralInRange<int64_t>(-999999999999999, 999999999999999);
    return double(units) / std::pow(10.0, in.ConsumeIntegralInRange(0, 8));
}

QDateTime anyDateTime(FuzzedDataProvider& in) {
    const QDate d = QDate(1, 1, 1).addDays(in.ConsumeIntegralInRange<qint64>(0, 3652058));
    const QTime t = QTime::fromMSecsSinceStartOfDay(in.ConsumeIntegralInRange(0, 86399999));
    return QDateTime(d, t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const double value = anyDouble(in);
    const QDateTime when = anyDateTime(in);
    const int decimals = in.ConsumeIntegralInRange(0, 6);
    const QString mask = QString::fromUtf8(in.ConsumeRemainingBytesAsString().c_str());

    formatFloat(mask, value);
    formatDateTime(mask, when);
    oracleToChar(when, mask);
    const QString oracle = oracleToChar(value, mask);
    // Without FM every position of the model is written, plus one for the sign.
    if (!oracle.isEmpty() && !mask.startsWith(QLatin1String("FM"), Qt::CaseInsensitive))
        FUZZ_CHECK(oracle.size() == mask.size() + 1, mask + u'\n' + oracle);

    // What a numeric edit shows must read back as the number it shows.
    if (std::isfinite(value)) {
        const QString numberMask =
            QStringLiteral(",0") + (decimals ? u'.' + QString(decimals, u'0') : QString());
        const QString shown = formatFloat(numberMask, value);
        bool ok = false;
        const double back = parseFloat(shown, &ok);
        FUZZ_CHECK(ok, shown);
        const double tolerance = 0.5 * std::pow(10.0, -decimals) + std::fabs(value) * 1e-14;
        FUZZ_CHECK(std::fabs(back - value) <= tolerance,
                   shown + QStringLiteral(" from %1").arg(value, 0, 'g', 17));
    }

    // Whatever the mask text is, typed into a number or a date.
    bool ok = false;
    const double typed = parseFloat(mask, &ok);
    if (ok) FUZZ_CHECK(std::isfinite(typed), mask);
    const QDate date = parseDate(mask);
    if (date.isValid()) FUZZ_CHECK(parseDate(formatDate(date)) == date, mask + u'\n' + formatDate(date));
    // Every date a date edit can show reads back as itself.
    if (when.date().year() <= 9999)
        FUZZ_CHECK(parseDate(formatDate(when.date())) == when.date(), formatDate(when.date()));
    return 0;
}
