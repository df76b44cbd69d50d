/*
 * Lists the movements of one tyre in a read-only grid, under a header with its description and the
 * distance of its current life. Abre is the entry point: it hands the tyre code to the client data
 * set, whose opening pulls the rows from the query through the provider. A single data source then
 * serves both header and grid. Display formats are applied after each opening, once the fields can
 * be found.
 */
#include "vehicles/U_BemVeiculoHistoricoPneu.h"

#include "session/U_Global_Library.h"

#include <QGridLayout>
#include <QLabel>

namespace vehicles {

// The tyre's description and current-life distance depend on the tyre alone, so they repeat on
// every row and the header stays the same whichever movement is selected; a tyre without movements
// leaves the header without data. With 120000 run in all and 90000 up to the previous life, the
// current life shows 30000, and a null from either function gives 0. Type and location are inner
// joins, so a movement lacking one is dropped; the left joins keep movements without a position,
// equipment, cause and the like. Movements of the same date are ordered by sequencial, latest
// first.
const QString& TF_BemVeiculoHistoricoPneu::HistoricoPneuSql() {
    // What the current life ran is the whole distance less what the earlier lives had run.
    static const QString sql = QStringLiteral(
        "SELECT ccp.data_movimento,\n"
        "       CASE ccp.tipo_movimento\n"
        "         WHEN 'M' THEN 'Montagem'\n"
        "         WHEN 'D' THEN 'Desmontagem'\n"
        "         WHEN 'R' THEN 'Reparo'\n"
        "         WHEN 'S' THEN 'Sucateamento'\n"
        "       END descricao_movimento,\n"
        "       pn.codigo_pneu || '-' || mp.descricao || '-' || me.descricao || '-' || tp.descricao "
        "descricao_pneu,\n"
        "       pn.nr_vida_atual,\n"
        "       NVL(veldo_fro.kmhs_acumulados_pneus(pn.codigo_pneu) -\n"
        "           veldo_fro.kmhs_vida_pneu(pn.codigo_pneu, pn.nr_vida_atual - 1), 0) kmhs_vida_atual,\n"
        "       ccp.codigo_localizacao,\n"
        "       l.descricao descricao_localizacao,\n"
        "       po.sigla_posicao,\n"
        "       po.descricao_posicao,\n"
        "       ccp.codigo_equipamento,\n"
        "       eq.numero_placa,\n"
        "       mr.descricao descricao_motivo,\n"
        "       cr.descricao descricao_causa,\n"
        "       CASE ccp.tipo_movimento\n"
        "         WHEN 'R' THEN ts.descricao\n"
        "         WHEN 'S' THEN sp.descricao\n"
        "       END descricao_evento,\n"
        "       NVL(ccp.kmhs_montagem, ccp.kmhs_desmontagem) hmhs_vida,\n"
        "       ccp.observacao\n"
        "  FROM veldo_fro.conta_corrente_pneu ccp\n"
        "  JOIN veldo_fro.pneu pn ON pn.codigo_pneu = ccp.codigo_pneu\n"
        "  JOIN veldo_fro.tipo_pneu tp ON tp.codigo_tipo_pneu = pn.codigo_tipo_pneu\n"
        "  JOIN veldo_fro.localizacao l ON l.codigo_localizacao = ccp.codigo_localizacao\n"
        "  LEFT JOIN veldo_fro.marca_pneu mp ON mp.codigo_marca_pneu = pn.codigo_marca_pneu\n"
        "  LEFT JOIN veldo_fro.medida me ON me.codigo_medida = pn.codigo_medida\n"
        "  LEFT JOIN veldo_fro.posicao po ON po.codigo_posicao = ccp.codigo_posicao\n"
        "  LEFT JOIN veldo_fro.equipamento eq ON eq.codigo_equipamento = ccp.codigo_equipamento\n"
        "  LEFT JOIN veldo_fro.motivo_retirada_pneu mr ON mr.codigo_motivo = ccp.codigo_motivo\n"
        "  LEFT JOIN veldo_fro.causa_retirada_pneu cr ON cr.codigo_causa = ccp.codigo_causa\n"
        "  LEFT JOIN veldo_fro.sucateamento_pneu sp ON sp.codigo_sucateamento = ccp.codigo_sucateamento\n"
        "  LEFT JOIN veldo_fro.tipo_servico ts ON ts.codigo_servico = ccp.codigo_servico\n"
        " WHERE ccp.codigo_pneu = :codigo_pneu\n"
        " ORDER BY ccp.data_movimento DESC, ccp.sequencial DESC");
    return sql;
}

// The members form a chain, query to provider to client data set to data source, each built on the
// one before, so their declaration order in the class matters.
TF_BemVeiculoHistoricoPneu::TF_BemVeiculoHistoricoPneu(QWidget* parent)
    : TCF_Dialog_Form7(parent),
      Q_HistoricoPneu(&session::mainConnection(), QStringLiteral("Q_HistoricoPneu")),
      DSP_HistoricoPneu(&Q_HistoricoPneu, QStringLiteral("DSP_HistoricoPneu")),
      CDS_HistoricoPneu(QStringLiteral("CDS_HistoricoPneu")), DS_HistoricoPneu(&CDS_HistoricoPneu) {
    setObjectName(QStringLiteral("F_BemVeiculoHistoricoPneu"));
    setWindowFlags(Qt::Dialog);
    SetCaption(QStringLiteral("Veículo Histórico Pneu"));

    Q_HistoricoPneu.SetSQL(HistoricoPneuSql());
    Q_HistoricoPneu.ParamByName(QStringLiteral("codigo_pneu")).SetDataType(platform::db::FieldType::Float);
    CDS_HistoricoPneu.SetProvider(&DSP_HistoricoPneu);
    // Asks for all rows in one packet, so the grid holds the whole history as soon as it opens.
    CDS_HistoricoPneu.SetPacketRecords(-1);
    CDS_HistoricoPneu.SetReadOnly(true);
    // Set again on every opening, as Abre closes and reopens the data set. A field that is not
    // found is skipped. The format groups thousands and keeps one decimal, so zero shows as 0.0
    // and not as a blank.
    CDS_HistoricoPneu.AfterOpen = [this](platform::db::DataSet& ds) {
        for (const char* campo : {"KMHS_VIDA_ATUAL", "HMHS_VIDA"})
            if (platform::db::Field* f = ds.FindField(QString::fromLatin1(campo)))
                f->SetDisplayFormat(QStringLiteral("##,###,##0.0"));
        // The header showed the first row as it opened, before it had these formats.
        DS_HistoricoPneu.dataEvent(platform::db::DataEvent::RecordChange, nullptr);
    };

    auto* g = new QGridLayout(ClientArea);
    g->setContentsMargins(6, 6, 6, 6);
    // Adds a label and a read-only edit side by side in the top row, the edit one column right of
    // its label. The caller binds the field afterwards.
    auto campo = [&](const QString& caption, const char* nome, int coluna, int largura) {
        auto* rotulo = new QLabel(caption, ClientArea);
        auto* e = new platform::ui::TDBEdit(ClientArea);
        e->setObjectName(QString::fromLatin1(nome));
        e->SetDataSource(&DS_HistoricoPneu);
        e->SetReadOnly(true);
        e->setMinimumWidth(largura);
        rotulo->setBuddy(e);
        g->addWidget(rotulo, 0, coluna);
        g->addWidget(e, 0, coluna + 1);
        return e;
    };
    DBEditPneu = campo(QStringLiteral("Pneu"), "DBEditPneu", 0, 320);
    DBEditPneu->SetDataField(QStringLiteral("DESCRICAO_PNEU"));
    DBEditKmHrAtual = campo(QStringLiteral("Km/Hr Atual"), "DBEditKmHrAtual", 2, 100);
    DBEditKmHrAtual->SetDataField(QStringLiteral("KMHS_VIDA_ATUAL"));
    // The two pairs fill columns 0 to 3; the empty column 4 takes the spare width, so the header
    // stays to the left while the grid below spans all five.
    g->setColumnStretch(4, 1);

    cxGridHistoricoPneuDBTableView1 = new platform::ui::GridView(ClientArea);
    auto* grid = cxGridHistoricoPneuDBTableView1;
    grid->setObjectName(QStringLiteral("cxGridHistoricoPneuDBTableView1"));
    grid->setDataSource(&DS_HistoricoPneu);
    // The names must match the statement's column aliases, which Oracle reports in upper case.
    // HMHS_VIDA is spelled this way in the alias, here and in the format list above, so all three
    // must change together.
    const struct {
        const char* campo;
        const char* caption;
        int largura;
    } colunas[] = {
        {"DATA_MOVIMENTO", "Data Movimento", 125},
        {"DESCRICAO_MOVIMENTO", "Tipo", 90},
        {"DESCRICAO_LOCALIZACAO", "Localização", 100},
        {"SIGLA_POSICAO", "Sigla Posição", 85},
        {"CODIGO_EQUIPAMENTO", "Equipamento", 85},
        {"NUMERO_PLACA", "Placa", 70},
        {"DESCRICAO_MOTIVO", "Motivo Evento", 110},
        {"DESCRICAO_CAUSA", "Causa Evento", 110},
        {"DESCRICAO_EVENTO", "Serviço/Sucateamento", 140},
        {"HMHS_VIDA", "Km/hs Vida", 80},
        {"OBSERVACAO", "Observação", 150},
    };
    for (const auto& c : colunas)
        grid->addColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.caption)).SetWidth(c.largura);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every column in sight, as the dialog was designed.
    grid->setMinimumSize(1170, 300);
    // Without the global library the grid keeps its standard look.
    if (session::Global_Library) grid->setGridStyleSheet(session::Global_Library->Default);
    g->addWidget(grid, 1, 0, 1, 5);
    resize(1200, 420);
}

// The callback captures this, so it is detached before the data set closes and the members go.
TF_BemVeiculoHistoricoPneu::~TF_BemVeiculoHistoricoPneu() {
    CDS_HistoricoPneu.AfterOpen = nullptr;
    CDS_HistoricoPneu.Close();
}

// Can be called repeatedly on the same dialog. Closing first discards the previous tyre's rows,
// and the parameter must be set before Open, since opening is what runs the query. It also
// triggers AfterOpen, which formats the numbers and refreshes the header.
void TF_BemVeiculoHistoricoPneu::Abre(double codigoPneu) {
    CDS_HistoricoPneu.Close();
    CDS_HistoricoPneu.SetParam(QStringLiteral("codigo_pneu"), codigoPneu);
    CDS_HistoricoPneu.Open();
}

} // namespace vehicles
