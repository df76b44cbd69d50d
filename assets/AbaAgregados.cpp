#include "assets/AbaAgregados.h"

#include "assets/ControlesDetalhe.h"
#include "assets/U_BemDetalhe.h"
#include "components/C_PesquisaGlobal7.h"
#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace assets {

using namespace platform::ui;
using namespace controles;
using platform::db::DataSet;
using platform::db::Query;

TAbaAgregados::TAbaAgregados(TF_BemDetalhe& form, TTabSheet* tabAgregado)
    : TAbaBemDetalhe(form), Q_Agregado(&session::mainConnection(), QStringLiteral("Q_Agregado")),
      DSP_Agregado(&Q_Agregado, QStringLiteral("DSP_Agregado")), CDS_Agregado(QStringLiteral("CDS_Agregado")),
      DTS_Agregado(&CDS_Agregado) {
    auto* v = new QVBoxLayout(tabAgregado);
    auto* bar = new QHBoxLayout;
    B_AdicionaAgregado = speed(QStringLiteral("B_AdicionaAgregado"), QStringLiteral("Incluir"),
                               QStringLiteral("Incluir"), tabAgregado);
    B_ExcluiAgregado = speed(QStringLiteral("B_ExcluiAgregado"), QStringLiteral("Excluir"),
                             QStringLiteral("Excluir"), tabAgregado);
    B_AdicionaAgregado->setIcon(framework::glyph(QStringLiteral("Novo")));
    B_ExcluiAgregado->setIcon(framework::glyph(QStringLiteral("Exclui")));
    bar->addWidget(B_AdicionaAgregado);
    bar->addWidget(B_ExcluiAgregado);
    bar->addStretch();
    v->addLayout(bar);
    DBTVBemAgregado = named(new GridView(tabAgregado), QStringLiteral("DBTVBemAgregado"));
    DBTVBemAgregado->setDataSource(&DTS_Agregado);
    DBTVBemAgregado->addColumn(QStringLiteral("CODIGO_AGREGADO"), QStringLiteral("Código"));
    DBTVBemAgregado->addColumn(QStringLiteral("DESCRICAO_AGREGADO"), QStringLiteral("Descrição"));
    DBTVBemAgregado->addColumn(QStringLiteral("DATA_ATIVACAO"), QStringLiteral("Data Ativação"));
    DBTVBemAgregado->addColumn(QStringLiteral("VALOR_BASE_DEPRECIACAO"),
                               QStringLiteral("Valor Base Depreciação"));
    DBTVBemAgregado->addColumn(QStringLiteral("DATA_CRIACAO"), QStringLiteral("Data Criação"));
    DBTVBemAgregado->addColumn(QStringLiteral("USUARIO_CRIACAO"), QStringLiteral("Usuário Criação"));
    DBTVBemAgregado->setGridStyleSheet(session::Global_Library->Default);
    v->addWidget(DBTVBemAgregado, 1);

    // The form's child popup menu drives the aggregate buttons; changing an aggregate is not
    // offered.
    form.Adiciona1->setEnabled(true);
    QObject::connect(form.Adiciona1, &QAction::triggered, DBTVBemAgregado, [this] {
        if (B_AdicionaAgregado->isEnabled()) B_AdicionaAgregado->Click();
    });
    QObject::connect(form.Exclui1, &QAction::triggered, DBTVBemAgregado, [this] {
        if (B_ExcluiAgregado->isEnabled()) B_ExcluiAgregado->Click();
    });
    form.Modifica1->setVisible(false);
    form.Modifica1->setEnabled(false);
    form.ScopeMenu(form.Child_PopupMenu, DBTVBemAgregado);

    Q_Agregado.SetSQL(
        QStringLiteral("SELECT /*PRG# 7687*/ A.ID_BEM_AGREGADO, A.ID_BEM, A.ID_AGREGADO, A.DATA_ATIVACAO,\n"
                       "       A.VALOR_BASE_DEPRECIACAO, A.DATA_CRIACAO, A.USUARIO_CRIACAO,\n"
                       "       B.CODIGO_BEM CODIGO_AGREGADO, B.DESCRICAO DESCRICAO_AGREGADO\n"
                       "  FROM VELDO_FIS.BEM_AGREGADO A\n"
                       "  JOIN VELDO_FIS.BEM B ON B.ID_BEM = A.ID_AGREGADO\n"
                       " WHERE A.ID_BEM = :ID_BEM\n"
                       " ORDER BY A.DATA_ATIVACAO"));
    DSP_Agregado.UpdateTable = QStringLiteral("VELDO_FIS.BEM_AGREGADO");
    CDS_Agregado.SetProvider(&DSP_Agregado);
    CDS_Agregado.SetPacketRecords(-1);
    CDS_Agregado.AfterOpen = [](DataSet& ds) {
        platform::db::SetFlagKey(ds, {QStringLiteral("ID_BEM_AGREGADO")});
        // Only the link itself is written; the rest is the aggregated asset's, or the database's.
        platform::db::SetFlagField(ds,
                                   {QStringLiteral("CODIGO_AGREGADO"), QStringLiteral("DESCRICAO_AGREGADO"),
                                    QStringLiteral("DATA_ATIVACAO"), QStringLiteral("VALOR_BASE_DEPRECIACAO"),
                                    QStringLiteral("DATA_CRIACAO"), QStringLiteral("USUARIO_CRIACAO")},
                                   {});
        ds.FieldByName(QStringLiteral("VALOR_BASE_DEPRECIACAO"))->SetDisplayFormat(QStringLiteral(",0.00"));
    };
    // Every way in to the rows of a written-off asset ends here, silently.
    CDS_Agregado.BeforeInsert = [this](DataSet&) {
        if (Form.baixado()) platform::db::Abort();
    };
    CDS_Agregado.BeforeDelete = CDS_Agregado.BeforeInsert;
    CDS_Agregado.BeforePost = [this](DataSet& ds) {
        // The asset picked is the row the user chose, by its key: codes repeat across companies.
        Query q(&session::mainConnection());
        q.SetSQL(QStringLiteral("SELECT /*PRG# 7687*/ B.ID_BEM, B.CODIGO_BEM, B.DESCRICAO, B.DATA_ATIVACAO,\n"
                                "       B.VALOR_BASE_DEPRECIACAO, P.CODIGO_BEM CODIGO_PRINCIPAL\n"
                                "  FROM VELDO_FIS.BEM B\n"
                                "  LEFT JOIN VELDO_FIS.BEM_AGREGADO A ON A.ID_AGREGADO = B.ID_BEM\n"
                                "  LEFT JOIN VELDO_FIS.BEM P ON P.ID_BEM = A.ID_BEM\n"
                                " WHERE B.ID_BEM = :ID_BEM"));
        q.ParamByName(QStringLiteral("ID_BEM"))
            .SetAsFloat(ds.FieldByName(QStringLiteral("ID_AGREGADO"))->AsFloat());
        q.Open();
        if (q.IsEmpty()) return;
        const auto valor = [&q](const char* nome) {
            return q.FieldByName(QString::fromLatin1(nome))->Value();
        };
        // Offered when the search opened, taken by another user since: said plainly, before the
        // database's unique key would refuse it.
        if (!valor("CODIGO_PRINCIPAL").isNull()) {
            showMessage(MessageKind::Error, QCoreApplication::applicationName(),
                        QStringLiteral("O Bem %1 - %2 já está agregado ao Bem %3!")
                            .arg(valor("CODIGO_BEM").toString(), valor("DESCRICAO").toString().trimmed(),
                                 valor("CODIGO_PRINCIPAL").toString()));
            platform::db::Abort();
        }
        ds.FieldByName(QStringLiteral("CODIGO_AGREGADO"))->SetValue(valor("CODIGO_BEM"));
        ds.FieldByName(QStringLiteral("DESCRICAO_AGREGADO"))->SetValue(valor("DESCRICAO"));
        for (const char* c : {"DATA_ATIVACAO", "VALOR_BASE_DEPRECIACAO"})
            ds.FieldByName(QString::fromLatin1(c))->SetValue(valor(c));
    };
    CDS_Agregado.AfterPost = [this](DataSet&) {
        // A refusal has been shown by the update-error dialog; the row stays for another try.
        if (CDS_Agregado.ApplyUpdates(0) > 0) platform::db::Abort();
        aposAlteracao();
    };

    vdDataAgregado = new components::TvdDataControl(tabAgregado);
    vdDataAgregado->setObjectName(QStringLiteral("vdDataAgregado"));
    vdDataAgregado->SetMainTable(&CDS_Agregado);
    B_AdicionaAgregado->OnClick = [this](QObject*) { B_AdicionaAgregadoClick(); };
    // The data control asks, deletes and applies, then runs this.
    B_ExcluiAgregado->OnClick = [this](QObject*) {
        if (CDS_Agregado.ChangeCount() == 0 && linhas_ != CDS_Agregado.RecordCount()) aposAlteracao();
        HabilitaExclusao();
    };
    vdDataAgregado->SetButtonDelete(B_ExcluiAgregado);
}

QString TAbaAgregados::AgregaveisSql(double idBem, double empresa) {
    // Assets of the asset's own company, written off or not, once activated and not aggregated
    // anywhere yet. The hidden key column is what the pick returns.
    return QStringLiteral(
               "SELECT /*PRG# 7687*/ b.codigo_bem \"Código\", b.descricao \"Descrição\", b.id_bem \"ROWID\"\n"
               "  FROM VELDO_FIS.BEM B\n"
               " WHERE B.ID_BEM <> %1\n"
               "   AND B.CODIGO_EMPRESA = %2\n"
               "   AND B.DATA_ATIVACAO IS NOT NULL\n"
               "   AND NOT EXISTS (SELECT 1 FROM VELDO_FIS.BEM_AGREGADO A WHERE A.ID_AGREGADO = B.ID_BEM)")
        .arg(QString::number(idBem, 'f', 0), QString::number(empresa, 'f', 0));
}

void TAbaAgregados::B_AdicionaAgregadoClick() {
    // A written-off asset's aggregates are only shown, whatever way in is tried.
    if (Form.baixado()) return;
    Form.SalvaBemEEdita();
    const platform::db::DataSet& bem = Form.AssetCDS();
    const double idBem = bem.FieldByName(QStringLiteral("ID_BEM"))->AsFloat();
    const QVariant escolhido = components::F_PesquisaGlobal7->Open(
        AgregaveisSql(idBem, bem.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat()), 3, 2, 3,
        components::pgWordSearch, QString());
    if (!escolhido.isValid() || escolhido.isNull()) return;
    CDS_Agregado.Insert();
    CDS_Agregado.FieldByName(QStringLiteral("ID_BEM_AGREGADO"))
        ->SetAsFloat(session::ProximoSequencial(QStringLiteral("veldo_fis.sq_bem_agregado")));
    CDS_Agregado.FieldByName(QStringLiteral("ID_BEM"))->SetAsFloat(idBem);
    CDS_Agregado.FieldByName(QStringLiteral("ID_AGREGADO"))->SetAsFloat(escolhido.toDouble());
    try {
        CDS_Agregado.Post();
    } catch (...) {
        // Refused before it was sent: the pick is of no use any more. A row the database refused
        // has been posted and stays pending, as the update-error dialog left it.
        if (CDS_Agregado.State() == platform::db::DataSetState::Insert) CDS_Agregado.Cancel();
        throw;
    }
}

void TAbaAgregados::HabilitaExclusao() {
    // Nothing to delete, nothing asked.
    B_ExcluiAgregado->setEnabled(!Form.baixado() && CDS_Agregado.Active() && !CDS_Agregado.IsEmpty());
}

void TAbaAgregados::AposMostrar() {
    HabilitaExclusao();
}

void TAbaAgregados::aposAlteracao() {
    linhas_ = CDS_Agregado.RecordCount();
    HabilitaExclusao();
    Form.ReabreVeiculoEmEdicao();
}

void TAbaAgregados::Abre(const QVariant& idBem) {
    CDS_Agregado.Close();
    CDS_Agregado.SetParam(QStringLiteral("ID_BEM"), idBem);
    CDS_Agregado.Open();
    linhas_ = CDS_Agregado.RecordCount();
    HabilitaExclusao();
}

void TAbaAgregados::Fecha() {
    CDS_Agregado.Close();
}

} // namespace assets
