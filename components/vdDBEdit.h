#pragma once
// A data-aware edit that can check a Brazilian taxpayer number when the user leaves it (CPF for
// a person, CNPJ for a company) and can restrict typing to a non-negative decimal number.
#include "platform/ui/DataControls.h"

#include <QObject>

namespace components {

class TvdDBEdit;

enum TTipo { Normal, Cpf, Cnpj };

class TvdDBEditOptions : public QObject {
public:
    explicit TvdDBEditOptions(TvdDBEdit* owner = nullptr);

    bool Number() const { return FNumerico; }
    void SetNumber(bool v);
    TTipo Types() const { return FTipo; }
    void SetTypes(TTipo v);
    bool Validate() const { return FValidar; }
    void SetValidate(bool v);

    // Copies Types and Number (not Validate) from another options object; any other source is an
    // impossible assignment (EConvertError).
    void Assign(const QObject* Source);
    TvdDBEdit* GetOwner() const { return FOwner; }

    // Check-digit rules (modulo 11). Blanks and the usual separators are allowed around the
    // digits; an empty number passes.
    static bool ValidaCPF(const QString& text);
    static bool ValidaCNPJ(const QString& text);

private:
    TvdDBEdit* FOwner;
    TTipo FTipo = Normal;
    bool FNumerico = false;
    bool FValidar = false;
};

class TvdDBEdit : public platform::ui::TDBEdit {
public:
    explicit TvdDBEdit(QWidget* parent = nullptr);

    TvdDBEditOptions* TarvossaOptions() const { return FOptions; }
    void SetTarvossaOptions(const TvdDBEditOptions* v) { FOptions->Assign(v); }

protected:
    QChar filterChar(QChar c) override;
    void doExit() override;

private:
    void warn(const QString& text);
    TvdDBEditOptions* FOptions;
};

} // namespace components
