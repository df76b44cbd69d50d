#include "equipment/U_BemEquipamentoAnexo.h"

#include "assets/ControlesDetalhe.h"
#include "equipment/U_BemEquipamento.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QSaveFile>
#include <QVBoxLayout>
#include <algorithm>

namespace equipment {

using namespace platform::ui;
using assets::controles::label;
using assets::controles::named;
using assets::controles::speed;
using platform::db::Query;

namespace {

QString titulo() {
    return QCoreApplication::applicationName();
}

} // namespace

TF_BemEquipamentoAnexo::TF_BemEquipamentoAnexo(TF_BemEquipamento& form)
    : TCF_DetailGrid7(&form), form_(form) {
    setObjectName(QStringLiteral("F_BemEquipamentoAnexo"));
    SetCaption(QStringLiteral("Anexo"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    B_Novo->hide();
    Novo1->setVisible(false);
    Novo1->setEnabled(false);

    auto* g = new QGridLayout(ClientArea);
    Label1 = label(QStringLiteral("Nome do Arquivo"), ClientArea);
    lblNomeArquivo = named(new QLabel(ClientArea), QStringLiteral("lblNomeArquivo"));
    lblNomeArquivo->setMinimumWidth(260);
    b_CarregarArquivo =
        speed(QStringLiteral("b_CarregarArquivo"), QStringLiteral("Carregar Arquivo"), QString(), ClientArea);
    // A speed button shows its caption only; this one has none, so its glyph must be shown.
    b_CarregarArquivo->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b_CarregarArquivo->setIcon(framework::glyph(QStringLiteral("Localiza")));
    auto* h = new QHBoxLayout;
    h->addWidget(lblNomeArquivo, 1);
    h->addWidget(b_CarregarArquivo);
    g->addWidget(Label1, 0, 0);
    g->addLayout(h, 0, 1);
    Label2 = label(QStringLiteral("Observação"), ClientArea);
    Memo_Observacao = named(new TMemo(ClientArea), QStringLiteral("Memo_Observacao"));
    g->addWidget(Label2, 1, 0, Qt::AlignTop);
    g->addWidget(Memo_Observacao, 1, 1);

    OPArquivo = [](QWidget* p) { return QFileDialog::getOpenFileName(p); };
    OnShow = [this](QObject*) { FormShow(); };
    B_Grava->OnClick = [this](QObject*) { B_GravaClick(); };
    b_CarregarArquivo->OnClick = [this](QObject*) { b_CarregarArquivoClick(); };
    resize(480, 260);
}

void TF_BemEquipamentoAnexo::FormShow() {
    alterou_arquivo = false;
    arquivo_.clear();
    const platform::db::ClientDataSet& anexos = form_.lista(TF_BemEquipamento::Anexos).CDS;
    if (form_.xInsert || anexos.IsEmpty()) {
        idAnexo_ = QVariant();
        lblNomeArquivo->clear();
        Memo_Observacao->SetText(QString());
    } else {
        idAnexo_ = anexos.FieldByName(QStringLiteral("ID_ANEXO"))->Value();
        lblNomeArquivo->setText(anexos.FieldByName(QStringLiteral("NOME_ARQUIVO"))->AsString());
        Memo_Observacao->SetText(anexos.FieldByName(QStringLiteral("OBSERVACAO"))->AsString());
    }
    Memo_Observacao->setFocus(Qt::OtherFocusReason);
}

void TF_BemEquipamentoAnexo::b_CarregarArquivoClick() {
    const QString caminho = OPArquivo ? OPArquivo(this) : QString();
    if (caminho.isEmpty()) return;
    const QFileInfo info(caminho);
    if (info.size() == 0) {
        showMessage(MessageKind::Warning, titulo(),
                    QStringLiteral("O arquivo \"%1\" está vazio e não foi anexado.").arg(info.fileName()));
        return;
    }
    if (info.size() > kTamanhoMaximoAnexo) {
        showMessage(MessageKind::Warning, titulo(),
                    QStringLiteral("O arquivo \"%1\" tem %2 MB; um anexo pode ter no máximo %3 MB.")
                        .arg(info.fileName())
                        .arg(QLocale().toString(double(info.size()) / (1024 * 1024), 'f', 1))
                        .arg(kTamanhoMaximoAnexo / (1024 * 1024)));
        return;
    }
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::db::DatabaseError(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2")
                                              .arg(QDir::toNativeSeparators(caminho), f.errorString()));
    arquivo_ = f.readAll();
    alterou_arquivo = true;
    nomeArquivo_ = info.fileName();
    if (form_.xInsert || !idAnexo_.isValid() || idAnexo_.isNull()) {
        // Every pick takes a new key, as the sequence is read when the file is chosen.
        idAnexo_ = session::ProximoSequencial(QStringLiteral("VELDO_MAN.SQ_ANEXO_EQUIPAMENTO"));
        dataCriacao_ = session::DataServidor();
        usuario_ = session::RetornaUsuario();
    }
    lblNomeArquivo->setText(nomeArquivo_);
}

void TF_BemEquipamentoAnexo::B_GravaClick() {
    const bool novo = form_.xInsert || form_.lista(TF_BemEquipamento::Anexos).CDS.IsEmpty();
    if (novo && !alterou_arquivo) {
        showMessage(MessageKind::Warning, titulo(), QStringLiteral("Escolha o arquivo a anexar."));
        b_CarregarArquivo->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QVariant observacao =
        Memo_Observacao->Text().isEmpty() ? QVariant() : QVariant(Memo_Observacao->Text());
    Query q(&session::mainConnection());
    if (novo) {
        q.SetSQL(QStringLiteral("INSERT /*PRG# 7699*/ INTO VELDO_MAN.ANEXO_EQUIPAMENTO\n"
                                "  (ID_ANEXO, SEQUENCIAL_OBJETO_INDUSTRIA, DATA_CRIACAO, USUARIO_CRIACAO, "
                                "NOME_ARQUIVO, OBSERVACAO, ARQUIVO)\n"
                                "VALUES (:ID_ANEXO, :SEQUENCIAL_OBJETO_INDUSTRIA, :DATA_CRIACAO, "
                                ":USUARIO_CRIACAO, :NOME_ARQUIVO,\n"
                                "        :OBSERVACAO, :ARQUIVO)"));
        q.ParamByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA"))
            .SetValue(
                form_.cdsEquipamento().FieldByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA"))->Value());
        q.ParamByName(QStringLiteral("DATA_CRIACAO")).SetValue(dataCriacao_);
        q.ParamByName(QStringLiteral("USUARIO_CRIACAO")).SetValue(usuario_);
    } else if (alterou_arquivo) {
        q.SetSQL(QStringLiteral(
            "UPDATE /*PRG# 7699*/ VELDO_MAN.ANEXO_EQUIPAMENTO\n"
            "   SET NOME_ARQUIVO = :NOME_ARQUIVO, OBSERVACAO = :OBSERVACAO, ARQUIVO = :ARQUIVO\n"
            " WHERE ID_ANEXO = :ID_ANEXO"));
    } else {
        q.SetSQL(QStringLiteral(" UPDATE /*PRG# 7699*/ VELDO_MAN.ANEXO_EQUIPAMENTO SET OBSERVACAO = "
                                ":OBSERVACAO WHERE ID_ANEXO =  :ID_ANEXO "));
    }
    q.ParamByName(QStringLiteral("ID_ANEXO")).SetValue(idAnexo_);
    q.ParamByName(QStringLiteral("OBSERVACAO")).SetValue(observacao);
    if (alterou_arquivo) {
        q.ParamByName(QStringLiteral("NOME_ARQUIVO")).SetValue(nomeArquivo_);
        q.ParamByName(QStringLiteral("ARQUIVO")).SetValue(arquivo_);
    }
    q.ExecSQL();
    platform::db::ClientDataSet& anexos = form_.lista(TF_BemEquipamento::Anexos).CDS;
    anexos.Close();
    anexos.Open();
    anexos.Locate(QStringLiteral("ID_ANEXO"), idAnexo_);
    endModal(this, mrOk);
}

} // namespace equipment
