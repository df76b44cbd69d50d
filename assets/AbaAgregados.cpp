#include "assets/AbaAgregados.h"

#include "assets/ControlesDetalhe.h"
#include "assets/U_BemDetalhe.h"
#include "components/C_PesquisaGlobal7.h"
#include "platform/db/Errors.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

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
    CDS_Agregado.BeforePost = [this](DataSet& ds) {
        Query q(&session::mainConnection());
        q.SetSQL(QStringLiteral(
            "SELECT /*PRG# 7687*/ ID_BEM, DESCRICAO, DATA_ATIVACAO, VALOR_BASE_DEPRECIACAO FROM "
            "VELDO_FIS.BEM WHERE CODIGO_BEM = :CODIGO_BEM "));
        q.ParamByName(QStringLiteral("CODIGO_BEM")).SetValue(codigoEscolhido_);
        q.Open();
        if (q.IsEmpty()) return;
        ds.FieldByName(QStringLiteral("ID_AGREGADO"))
            ->SetValue(q.FieldByName(QStringLiteral("ID_BEM"))->Value());
        ds.FieldByName(QStringLiteral("DESCRICAO_AGREGADO"))
            ->SetValue(q.FieldByName(QStringLiteral("DESCRICAO"))->Value());
        for (const QString& c : {QStringLiteral("DATA_ATIVACAO"), QStringLiteral("VALOR_BASE_DEPRECIACAO")})
            ds.FieldByName(c)->SetValue(q.FieldByName(c)->Value());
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
    };
    vdDataAgregado->SetButtonDelete(B_ExcluiAgregado);
}

QString TAbaAgregados::AgregaveisSql(double idBem) {
    // Assets of every company, written off or not, once activated and not aggregated anywhere yet.
    return QStringLiteral(
               "SELECT /*PRG# 7687*/ b.codigo_bem \"Código\", b.descricao \"Descrição\"\n"
               "  FROM VELDO_FIS.BEM B\n"
               " WHERE B.ID_BEM <> %1\n"
               "   AND B.DATA_ATIVACAO IS NOT NULL\n"
               "   AND NOT EXISTS (SELECT 1 FROM VELDO_FIS.BEM_AGREGADO A WHERE A.ID_AGREGADO = B.ID_BEM)")
        .arg(QString::number(idBem, 'f', 0));
}

void TAbaAgregados::B_AdicionaAgregadoClick() {
    Form.SalvaBemEEdita();
    const double idBem = Form.AssetCDS().FieldByName(QStringLiteral("ID_BEM"))->AsFloat();
    const QVariant codigo = components::F_PesquisaGlobal7->Open(AgregaveisSql(idBem), 1, 2, 3,
                                                                components::pgWordSearch, QString());
    if (!codigo.isValid() || codigo.isNull()) return;
    codigoEscolhido_ = codigo;
    CDS_Agregado.Insert();
    CDS_Agregado.FieldByName(QStringLiteral("ID_BEM_AGREGADO"))
        ->SetAsFloat(session::ProximoSequencial(QStringLiteral("veldo_fis.sq_bem_agregado")));
    CDS_Agregado.FieldByName(QStringLiteral("ID_BEM"))->SetAsFloat(idBem);
    CDS_Agregado.FieldByName(QStringLiteral("CODIGO_AGREGADO"))->SetValue(codigo);
    CDS_Agregado.Post();
}

void TAbaAgregados::aposAlteracao() {
    linhas_ = CDS_Agregado.RecordCount();
    Form.ReabreVeiculoEmEdicao();
}

void TAbaAgregados::Abre(const QVariant& idBem) {
    CDS_Agregado.Close();
    CDS_Agregado.SetParam(QStringLiteral("ID_BEM"), idBem);
    CDS_Agregado.Open();
    linhas_ = CDS_Agregado.RecordCount();
}

void TAbaAgregados::Fecha() {
    CDS_Agregado.Close();
}

} // namespace assets
