#include "assets/AbaAgregados.h"

#include "assets/ControlesDetalhe.h"
#include "assets/U_BemDetalhe.h"
#include "session/U_Global_Library.h"

#include <QVBoxLayout>

namespace assets {

using namespace platform::ui;
using namespace controles;
using platform::db::DataSet;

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
                       " ORDER BY B.CODIGO_BEM"));
    DSP_Agregado.UpdateTable = QStringLiteral("VELDO_FIS.BEM_AGREGADO");
    CDS_Agregado.SetProvider(&DSP_Agregado);
    CDS_Agregado.SetPacketRecords(-1);
    CDS_Agregado.AfterOpen = [](DataSet& ds) {
        platform::db::SetFlagKey(ds, {QStringLiteral("ID_BEM_AGREGADO")});
        platform::db::SetFlagField(
            ds, {QStringLiteral("CODIGO_AGREGADO"), QStringLiteral("DESCRICAO_AGREGADO")}, {});
    };
}

void TAbaAgregados::Abre(const QVariant& idBem) {
    CDS_Agregado.Close();
    CDS_Agregado.SetParam(QStringLiteral("ID_BEM"), idBem);
    CDS_Agregado.Open();
}

void TAbaAgregados::Fecha() {
    CDS_Agregado.Close();
}

} // namespace assets
