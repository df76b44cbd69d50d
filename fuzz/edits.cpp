// The numeric and date edits driven off screen as a user drives them: keys typed, text pasted,
// the cursor moved, the edit entered and left, in any order.
#include "FuzzSupport.h"

#include "platform/text/Formats.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/NumEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <cmath>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>

using namespace platform::ui;

namespace {

// The protected parts of the numeric edit the checks read.
class NumEdit : public TNumEdit {
public:
    using TNumEdit::TNumEdit;
    bool hasValue() const { return hasValue_; }
};

void key(QWidget* w, int code, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, code, mods, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, code, mods, text);
    QCoreApplication::sendEvent(w, &release);
}

void typeChar(QWidget* w, QChar c) {
    const int code = c.unicode() < 0x80 ? QChar(c).toUpper().unicode() : Qt::Key_unknown;
    key(w, code, QString(c));
}

void focus(QWidget* w, bool in) {
    QFocusEvent e(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &e);
}

// One step of a user at the edit; true when the step left it.
bool step(QLineEdit* w, FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 17)) {
    case 0:
        typeChar(w, QChar(u'0' + in.ConsumeIntegralInRange(0, 9)));
        break;
    case 1:
        typeChar(w, QChar(in.PickValueInArray({u',', u'.', u'-', u'/', u' ', u'a', u'+', u'e'})));
        break;
    case 2:
        typeChar(w, QChar(char16_t(in.ConsumeIntegral<uint16_t>())));
        break;
    case 3:
        key(w, Qt::Key_Backspace, QStringLiteral("\b"));
        break;
    case 4:
        key(w, Qt::Key_Delete, {});
        break;
    case 5:
        key(w, in.PickValueInArray({Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right}), {});
        break;
    case 6:
        key(w, in.PickValueInArray({Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End}), {},
            Qt::ShiftModifier);
        break;
    case 7:
        w->selectAll();
        break;
    case 8:
        w->setCursorPosition(in.ConsumeIntegralInRange(-2, 20));
        break;
    case 9:
        // Pasted text meets the edit's validator or mask.
        w->insert(QString::fromUtf8(in.ConsumeRandomLengthString(24).c_str()));
        break;
    case 10:
        key(w, Qt::Key_Z, {}, Qt::ControlModifier);
        break;
    case 11:
        key(w, Qt::Key_Y, {}, Qt::ControlModifier);
        break;
    case 12:
        focus(w, true);
        break;
    case 13:
    case 14:
        focus(w, false);
        return true;
    case 15:
        w->setSelection(in.ConsumeIntegralInRange(-2, 20), in.ConsumeIntegralInRange(-20, 20));
        break;
    default:
        typeChar(w, QChar(u'0' + in.ConsumeIntegralInRange(0, 9)));
        break;
    }
    return false;
}

// The number a text left in the edit stands for, read independently of the edit: digits with
// the edit's own grouping points and one decimal comma. NaN when the text is no such number.
double typedNumber(QString t) {
    static const QRegularExpression number(QStringLiteral("^-?[0-9.]*(,[0-9]*)?$"));
    if (!number.match(t).hasMatch() || !t.contains(QRegularExpression(QStringLiteral("[0-9]")))) return NAN;
    t.remove(u'.').replace(u',', u'.');
    // Beyond fifteen significant digits a double no longer holds what was typed, and the edit
    // shows the fifteen it has.
    static const QRegularExpression leadingZeros(QStringLiteral("^-?[0.]*"));
    if (QString(t).remove(leadingZeros).remove(u'.').size() > 15) return NAN;
    return std::strtod(t.toLatin1().constData(), nullptr);
}

void checkNumber(NumEdit& e, bool left, double before, const QString& trail) {
    const QString t = e.text();
    FUZZ_CHECK(std::isfinite(e.Value()), t);
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        FUZZ_CHECK((c >= u'0' && c <= u'9') || c == u',' || c == u'.' || (c == u'-' && i == 0), t + trail);
    }
    if (!left) return;
    FUZZ_CHECK(e.hasValue() != e.IsEmpty(), t + trail);
    if (e.IsEmpty()) return;
    const double v = e.Value();
    if (e.MinValue() < e.MaxValue()) FUZZ_CHECK(v >= e.MinValue() && v <= e.MaxValue(), t + trail);
    // What the edit shows once left is its value, read back the way it is shown.
    bool ok = false;
    const double shown = platform::text::parseFloat(t, &ok);
    FUZZ_CHECK(ok, t + trail);
    FUZZ_CHECK(std::fabs(shown - v) <= 0.5 * std::pow(10.0, -e.Decimals()) + std::fabs(v) * 1e-14,
               t + QStringLiteral(" value %1").arg(v, 0, 'g', 17) + trail);
    // A number typed is the number taken, unless the range refused it.
    const bool inRange = !(e.MinValue() < e.MaxValue()) || (before >= e.MinValue() && before <= e.MaxValue());
    if (!std::isnan(before) && inRange)
        FUZZ_CHECK(std::fabs(before - v) <= std::fabs(before) * 1e-15,
                   QStringLiteral("typed %1, taken %2").arg(before, 0, 'g', 17).arg(v, 0, 'g', 17) + trail);
}

void checkDate(TcxDateEdit& e, bool left, bool refused, const QString& trail) {
    const QDate d = e.Date();
    FUZZ_CHECK(d.isNull() || d.isValid(), e.text() + trail);
    try {
        e.typedDate();
    } catch (const EConvertError&) {
        // What was typed is no date; the message says so and nothing else may be thrown.
    }
    if (!left || refused) return;
    if (d.isValid()) {
        FUZZ_CHECK(e.text() == platform::text::formatDate(d), e.text() + trail);
        FUZZ_CHECK(platform::text::parseDate(e.text()) == d, e.text() + trail);
    } else {
        FUZZ_CHECK(e.text().remove(u'/').trimmed().isEmpty(), e.text() + trail);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ensureApplication();
    FuzzedDataProvider in(data, size);

    NumEdit number;
    number.SetDecimals(in.ConsumeIntegralInRange(0, 4));
    number.SetShowSeparator(in.ConsumeBool());
    if (in.ConsumeBool()) {
        number.SetMinValue(-1000);
        number.SetMaxValue(in.ConsumeIntegralInRange(-2000, 2000));
    }
    TcxDateEdit date;
    if (in.ConsumeBool()) date.SetDate(QDate(2024, 2, 29));

    QString trail; // the steps so far, for the report
    while (in.remaining_bytes() > 0) {
        const bool toNumber = in.ConsumeBool();
        QLineEdit* w = toNumber ? static_cast<QLineEdit*>(&number) : static_cast<QLineEdit*>(&date);
        fuzz::resetMessages();
        const double typed = typedNumber(number.text());
        const bool left = step(w, in);
        trail += QStringLiteral("\n%1: %2").arg(toNumber ? u'N' : u'D').arg(w->text());
        if (toNumber)
            checkNumber(number, left, typed, trail);
        else
            checkDate(date, left, fuzz::messagesShown() > 0, trail);
    }
    return 0;
}
