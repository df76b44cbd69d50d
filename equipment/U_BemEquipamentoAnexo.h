#pragma once
// An attachment of the equipment: a file of any kind kept in the database with an observation.
// The dialog writes its row with statements of its own, at once; the equipment form's list of
// attachments only shows them and is read again after each save.
#include "framework/C_DetailGrid7.h"
#include "platform/ui/Controls.h"

#include <QByteArray>
#include <QDateTime>
#include <QLabel>
#include <QString>
#include <functional>

namespace equipment {

class TF_BemEquipamento;

// Above this size a file is not attached: the whole file travels in one statement and is held in
// memory by every list that reads it.
constexpr qint64 kTamanhoMaximoAnexo = 50LL * 1024 * 1024;

class TF_BemEquipamentoAnexo : public framework::TCF_DetailGrid7 {
public:
    explicit TF_BemEquipamentoAnexo(TF_BemEquipamento& form);

    QLabel* Label1;         // "Nome do Arquivo"
    QLabel* lblNomeArquivo; // the file's name
    platform::ui::TSpeedButton* b_CarregarArquivo;
    QLabel* Label2; // "Observação"
    platform::ui::TMemo* Memo_Observacao;

    // The file the user picks: its path, empty when the user cancelled. Replaced in tests;
    // normally the system's file-open dialog.
    std::function<QString(QWidget* parent)> OPArquivo;

    void FormShow();
    void b_CarregarArquivoClick();
    void B_GravaClick();

    bool alterou_arquivo = false;

private:
    // What the pick read, kept until the save.
    QVariant idAnexo_;
    QDateTime dataCriacao_;
    QString usuario_;
    QString nomeArquivo_;
    QByteArray arquivo_;
    TF_BemEquipamento& form_;
};

} // namespace equipment
