#include "components/vdDBEdit.h"

#include "platform/ui/Messages.h"

#include <QCoreApplication>
#include <QLocale>

namespace components {

namespace {
// The digits of a number written with the allowed separators; false when another character
// appears.
bool digitsOf(const QString& text, const QString& separators, std::vector<int>& digits) {
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.push_back(c.unicode() - u'0');
        else if (c != u' ' && !separators.contains(c))
            return false;
    }
    return true;
}

int checkDigit(const std::vector<int>& digits, const std::vector<int>& weights) {
    int sum = 0;
    for (size_t i = 0; i < weights.size(); ++i)
        sum += digits[i] * weights[i];
    return sum % 11 % 10;
}
} // namespace

TvdDBEditOptions::TvdDBEditOptions(TvdDBEdit* owner) : QObject(owner), FOwner(owner) {}

void TvdDBEditOptions::SetNumber(bool v) {
    if (v != FNumerico) FNumerico = v;
}
void TvdDBEditOptions::SetTypes(TTipo v) {
    if (v != FTipo) FTipo = v;
}
void TvdDBEditOptions::SetValidate(bool v) {
    if (v != FValidar) FValidar = v;
}

void TvdDBEditOptions::Assign(const QObject* Source) {
    if (const auto* o = dynamic_cast<const TvdDBEditOptions*>(Source)) {
        FTipo = o->FTipo;
        FNumerico = o->FNumerico;
        return;
    }
    throw platform::ui::EConvertError(
        QStringLiteral("Cannot assign a %1 to a TvdDBEditOptions")
            .arg(Source ? QString::fromLatin1(Source->metaObject()->className()) : QStringLiteral("nil")));
}

bool TvdDBEditOptions::ValidaCPF(const QString& text) {
    std::vector<int> c;
    if (!digitsOf(text, QStringLiteral("-."), c)) return false;
    if (c.empty()) return true;
    if (c.size() != 11) return false;
    const int d1 = checkDigit(c, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    std::vector<int> shifted(c.begin() + 1, c.begin() + 9);
    shifted.push_back(d1);
    const int d2 = checkDigit(shifted, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    return c[9] == d1 && c[10] == d2;
}

bool TvdDBEditOptions::ValidaCNPJ(const QString& text) {
    std::vector<int> c;
    if (!digitsOf(text, QStringLiteral("-./"), c)) return false;
    if (c.empty()) return true;
    if (c.size() != 14) return false;
    const int d1 = checkDigit(c, {6, 7, 8, 9, 2, 3, 4, 5, 6, 7, 8, 9});
    const int d2 = checkDigit(c, {5, 6, 7, 8, 9, 2, 3, 4, 5, 6, 7, 8, 9});
    return c[12] == d1 && c[13] == d2;
}

TvdDBEdit::TvdDBEdit(QWidget* parent) : TDBEdit(parent), FOptions(new TvdDBEditOptions(this)) {}

QChar TvdDBEdit::filterChar(QChar c) {
    c = TDBEdit::filterChar(c);
    if (c.isNull() || !FOptions->Number()) return c;
    const bool keep = c == u'\b' || c == u'\r' || c == u',' || c == u'.' || (c >= u'0' && c <= u'9');
    if (!keep) return {};
    const QString separator = QLocale().decimalPoint();
    if ((c == u',' || c == u'.') && separator.size() == 1) c = separator.at(0);
    if (separator == QString(c) && text().contains(c)) return {};
    return c;
}

void TvdDBEdit::warn(const QString& message) {
    platform::ui::showMessage(platform::ui::MessageKind::Warning, QCoreApplication::applicationName(),
                              message);
    selectAll();
    setFocus();
}

void TvdDBEdit::doExit() {
    // The warning only informs: the text still goes to the field below.
    bool warned = false;
    if (FOptions->Types() == Cnpj && FOptions->Validate() && !TvdDBEditOptions::ValidaCNPJ(text())) {
        warn(QStringLiteral("O CNPJ Informado é Inválido !"));
        warned = true;
    }
    if (FOptions->Types() == Cpf && FOptions->Validate() && !TvdDBEditOptions::ValidaCPF(text())) {
        warn(QStringLiteral("O CPF Informado é Inválido !"));
        warned = true;
    }
    TDBEdit::doExit();
    // Storing the text shows the field again, which drops the selection the user is sent back to.
    if (warned) selectAll();
}

} // namespace components
