#include "assets/U_BemDetalheHistoricoLocalizacao.h"

#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"

#include <QVBoxLayout>
#include <memory>

namespace assets {

TF_BemDetalheHistoricoLocalizacao* F_BemDetalheHistoricoLocalizacao = nullptr;

const QString& TF_BemDetalheHistoricoLocalizacao::HistoricoSql() {
    static const QString sql = QStringLiteral(
        "SELECT /*PRG# 7756*/ h.data,\n"
        "       h.usuario,\n"
        "       DECODE(h.nome_campo, 'ID_LOCAL', 'Local', 'CODIGO_OBJETO_CUSTO', 'Objeto Custo',\n"
        "              'RESPONSAVEL', 'Responsável', 'OBSERVACAO_LOCAL', 'Observações', h.nome_campo) "
        "nome_campo,\n"
        "       SUBSTR(h.valor_anterior, 1, 255) valor_anterior,\n"
        "       SUBSTR(h.valor_atual, 1, 255) valor_novo\n"
        "  FROM veldo_fis.historico_bem h\n"
        " WHERE h.id_bem = :id_bem\n"
        "   AND h.tipo = 3\n"
        " ORDER BY h.data, h.nome_campo");
    return sql;
}

TF_BemDetalheHistoricoLocalizacao::TF_BemDetalheHistoricoLocalizacao(QWidget* parent)
    : TCF_Single_Form7(parent), Q_Historico(&session::mainConnection(), QStringLiteral("Q_Historico")),
      DSP_Historico(&Q_Historico, QStringLiteral("DSP_Historico")),
      CDS_Historico(QStringLiteral("CDS_Historico")), DS_Historico(&CDS_Historico) {
    setObjectName(QStringLiteral("F_BemDetalheHistoricoLocalizacao"));
    SetCaption(QStringLiteral("Histórico Localização do Bem"));
    F_BemDetalheHistoricoLocalizacao = this;

    Q_Historico.SetSQL(HistoricoSql());
    CDS_Historico.SetProvider(&DSP_Historico);
    CDS_Historico.SetPacketRecords(-1);

    auto* v = new QVBoxLayout(ClientArea);
    v->setContentsMargins(6, 6, 6, 6);
    DBGridHistorico = new platform::ui::GridView(ClientArea);
    DBGridHistorico->setObjectName(QStringLiteral("DBGridHistorico"));
    DBGridHistorico->setDataSource(&DS_Historico);
    DBGridHistorico->addColumn(QStringLiteral("DATA"), QStringLiteral("Data")).SetWidth(130);
    DBGridHistorico->addColumn(QStringLiteral("USUARIO"), QStringLiteral("Usuário")).SetWidth(90);
    DBGridHistorico->addColumn(QStringLiteral("NOME_CAMPO"), QStringLiteral("Campo")).SetWidth(100);
    DBGridHistorico->addColumn(QStringLiteral("VALOR_ANTERIOR"), QStringLiteral("Valor Anterior"))
        .SetWidth(220);
    DBGridHistorico->addColumn(QStringLiteral("VALOR_NOVO"), QStringLiteral("Valor Novo")).SetWidth(220);
    DBGridHistorico->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every column in sight, as the form was designed.
    DBGridHistorico->setMinimumSize(790, 300);
    if (session::Global_Library) DBGridHistorico->setGridStyleSheet(session::Global_Library->Default);
    v->addWidget(DBGridHistorico);
    resize(820, 400);
}

TF_BemDetalheHistoricoLocalizacao::~TF_BemDetalheHistoricoLocalizacao() {
    CDS_Historico.Close();
    if (F_BemDetalheHistoricoLocalizacao == this) F_BemDetalheHistoricoLocalizacao = nullptr;
}

void TF_BemDetalheHistoricoLocalizacao::Abre(double idBem) {
    CDS_Historico.Close();
    CDS_Historico.SetParam(QStringLiteral("id_bem"), idBem);
    CDS_Historico.Open();
}

void MostraHistoricoLocalizacao(QWidget* owner, double idBem) {
    // Freed when this returns, also when reading the history failed.
    const std::unique_ptr<TF_BemDetalheHistoricoLocalizacao> form =
        std::make_unique<TF_BemDetalheHistoricoLocalizacao>(owner);
    form->setWindowFlags(Qt::Dialog);
    form->Abre(idBem);
    platform::ui::showModal(form.get());
}

} // namespace assets
