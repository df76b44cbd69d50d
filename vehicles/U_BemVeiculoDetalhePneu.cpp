/*
 * Shows one tyre in a dialog of read-only edits, fed by four queries over the main connection. The
 * constructor only prepares statements, parameters and controls; nothing is read until
 * Q_DetalhesPneu is opened with its CODIGO_PNEU set. That opening fires AfterOpen, which takes the
 * tyre code and the current life number from the row just read and opens the other three queries
 * with them. The data sources then carry the rows to the edits. A field therefore appears only if
 * its name agrees in the statement and in the constructor's item lists.
 */
#include "vehicles/U_BemVeiculoDetalhePneu.h"

#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace vehicles {

using platform::db::FieldType;

// Each code is joined to its description in the statement, so one edit shows both: code 3 with
// description Novo reads "3 - Novo". Oracle treats null as an empty string in ||, so a tyre
// lacking both still shows " - ". NR_VIDA_ATUAL feeds no edit; it is selected for
// Q_DetalhesPneuAfterOpen, which needs it to pick the life.
const QString& TF_BemVeiculoDetalhePneu::DetalhesPneuSql() {
    static const QString sql = QStringLiteral(
        "SELECT V.CODIGO_PNEU,\n"
        "       V.CODIGO_ESTADO || ' - ' || V.DESCRICAO_ESTADO DESCRICAO_ESTADO,\n"
        "       V.CODIGO_MEDIDA || ' - ' || V.DESCRICAO_MEDIDA DESCRICAO_MEDIDA,\n"
        "       V.CODIGO_TIPO || ' - ' || V.DESCRICAO_TIPO_PNEU DESCRICAO_TIPO_PNEU,\n"
        "       V.CODIGO_MARCA || ' - ' || V.DESCRICAO_MARCA DESCRICAO_MARCA,\n"
        "       V.NR_SERIE NUMERO_SERIE,\n"
        "       V.NR_LONAS NUMERO_LONAS,\n"
        "       V.NUMERO_RAIA NUMERO_RAIAS,\n"
        "       V.ALTURA_PNEU,\n"
        "       V.SULCO_MINIMO,\n"
        "       V.PRESSAO_MINIMA,\n"
        "       V.PRESSAO_MAXIMA,\n"
        "       V.NR_VIDA_ATUAL,\n"
        "       V.CODIGO_LOCALIZACAO || ' - ' || V.DESCRICAO_LOCALIZACAO DESCRICAO_LOCALIZACAO\n"
        "  FROM VELDO_FRO.V_PNEU V\n"
        " WHERE V.CODIGO_PNEU = :CODIGO_PNEU");
    return sql;
}

// Returns no row for a tyre that is not in pneu_equipamento, which leaves the equipment and
// position edits without data. The inner join also drops a mounting whose position has no row in
// posicao. The equipment description is cut to its first 30 characters.
const QString& TF_BemVeiculoDetalhePneu::EquipamentoMontadoSql() {
    static const QString sql =
        QStringLiteral("select pe.codigo_posicao,\n"
                       "       p.sigla_posicao || ' - ' || p.descricao_posicao descricao_posicao,\n"
                       "       pe.codigo_equipamento,\n"
                       "       substr(veldo_fro.descricao_equipamento(pe.codigo_equipamento), 1, 30) "
                       "descricao_equipamento,\n"
                       "       pe.codigo_pneu\n"
                       "  from veldo_fro.pneu_equipamento pe\n"
                       "  join veldo_fro.posicao p on p.codigo_posicao = pe.codigo_posicao\n"
                       " where pe.codigo_pneu = :pneu");
    return sql;
}

// An aggregate without GROUP BY yields exactly one row, so a tyre with no lives shows 0 lives and
// an empty distance, since SUM over no rows is null. The mask holds nine integer digits and rounds
// to one decimal: 12345.67 becomes 12345.7 with the session's group and decimal separators. A
// larger number comes out as # signs.
const QString& TF_BemVeiculoDetalhePneu::AcumuladorSql() {
    static const QString sql = QStringLiteral("SELECT COUNT(NR_VIDA) QTDE_VIDA,\n"
                                              "       TO_CHAR(SUM(KMHS_ACUMULADO), 'FM999G999G990D0') KMHS,\n"
                                              "       SUM(VR_AQUIS_RECONS) VALOR\n"
                                              "  FROM VELDO_FRO.PNEUS_VIDAS\n"
                                              " WHERE CODIGO_PNEU = :pneu");
    return sql;
}

// Reads a single life, the one given in NR_VIDA. Distances and the date arrive as text already
// formatted, so they can't be used for arithmetic or sorting. Only GARANTIA turns null into zero;
// the other distances stay empty when they have no value.
const QString& TF_BemVeiculoDetalhePneu::PneuVidaSql() {
    static const QString sql =
        QStringLiteral("SELECT V.NR_VIDA,\n"
                       "       V.CODIGO_BORRACHA || ' - ' || V.DESCRICAO_BORRACHA BANDA_DE_RODAGEM,\n"
                       "       V.CODIGO_DESENHO || ' - ' || V.DESCRICAO_DESENHO DESENHO_BANDA_RODAGEM,\n"
                       "       TO_CHAR(V.KMHS_ACUMULADO, 'FM999G999G990D0') KMHS_ACUMULADO,\n"
                       "       TO_CHAR(NVL(V.GARANTIA, 0), 'FM999G999G990D0') GARANTIA,\n"
                       "       TO_CHAR(V.KMHS_PREVISTO, 'FM999G999G990D0') KMHS_PREVISTO,\n"
                       "       TO_CHAR(V.KM_AVISO, 'FM999G999G990D0') KM_AVISO,\n"
                       "       V.OBSERVACAO,\n"
                       "       V.SULCO_MAXIMO,\n"
                       "       TO_CHAR(V.DATA_AQUIS_RECONS, 'DD/MM/YYYY') DATA_AQUISICAO\n"
                       "  FROM VELDO_FRO.V_PNEUS_VIDAS V\n"
                       " WHERE V.CODIGO_PNEU = :PNEU\n"
                       "   AND V.NR_VIDA = :NR_VIDA\n"
                       " ORDER BY V.NR_VIDA");
    return sql;
}

// The data sources keep to the queries declared before them in the class, so that declaration
// order must stay: members are built in it and destroyed in reverse.
TF_BemVeiculoDetalhePneu::TF_BemVeiculoDetalhePneu(QWidget* parent)
    : TCF_Dialog_Form7(parent), Q_DetalhesPneu(&session::mainConnection(), QStringLiteral("Q_DetalhesPneu")),
      Q_Equipamento_Montado(&session::mainConnection(), QStringLiteral("Q_Equipamento_Montado")),
      Q_Acumulador(&session::mainConnection(), QStringLiteral("Q_Acumulador")),
      Q_PneuVida(&session::mainConnection(), QStringLiteral("Q_PneuVida")), DS_DetalhesPneu(&Q_DetalhesPneu),
      DS_Equipamento_Montado(&Q_Equipamento_Montado), DS_Acumulador(&Q_Acumulador), DS_PneuVida(&Q_PneuVida) {
    setObjectName(QStringLiteral("F_BemVeiculoDetalhePneu"));
    setWindowFlags(Qt::Dialog);
    SetCaption(QStringLiteral("Veículo Detalhe Pneu"));
    B_Cancela->SetCaption(QStringLiteral("&Cancelar"));

    Q_DetalhesPneu.SetSQL(DetalhesPneuSql());
    Q_Equipamento_Montado.SetSQL(EquipamentoMontadoSql());
    Q_Acumulador.SetSQL(AcumuladorSql());
    Q_PneuVida.SetSQL(PneuVidaSql());
    // The parameter names come from the placeholders in the statements, so this follows SetSQL.
    // The types are fixed once here; later only the values change.
    Q_DetalhesPneu.ParamByName(QStringLiteral("CODIGO_PNEU")).SetDataType(FieldType::Float);
    Q_Equipamento_Montado.ParamByName(QStringLiteral("pneu")).SetDataType(FieldType::Float);
    Q_Acumulador.ParamByName(QStringLiteral("pneu")).SetDataType(FieldType::Float);
    Q_PneuVida.ParamByName(QStringLiteral("PNEU")).SetDataType(FieldType::Float);
    Q_PneuVida.ParamByName(QStringLiteral("NR_VIDA")).SetDataType(FieldType::Float);
    // Chains the dependent queries to this one, so a caller sets one parameter and opens one
    // query. The callback holds this, which is why the destructor clears it.
    Q_DetalhesPneu.AfterOpen = [this](platform::db::DataSet&) { Q_DetalhesPneuAfterOpen(); };

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The menu entries click the dialog's own buttons, so both ways of closing run the same button
    // handling.
    Ok1 = AddMenuItem(PopupMenu1, QStringLiteral("Ok1"), QStringLiteral("&Ok"), QKeySequence(),
                      [this] { B_OK->Click(); });
    Cancelar1 = AddMenuItem(PopupMenu1, QStringLiteral("Cancelar1"), QStringLiteral("&Cancelar"),
                            QKeySequence(), [this] { B_Cancela->Click(); });
    contextMenu_ = PopupMenu1;

    // One label and edit pair; largura is a minimum width in pixels, which the layout may exceed.
    // Captions are decoded as UTF-8 because they carry accents, field names as Latin-1 because
    // they are plain ASCII.
    struct Item {
        const char* caption;
        platform::db::DataSource* fonte;
        const char* campo;
        int largura;
    };
    // Builds a titled box from a list of items, filling it row by row with colunas pairs to a row.
    // The box is returned unplaced; the layout at the end of the constructor positions it.
    auto grupo = [this](const QString& titulo, std::initializer_list<Item> itens, int colunas) {
        auto* box = new QGroupBox(titulo, ClientArea);
        auto* g = new QGridLayout(box);
        g->setHorizontalSpacing(6);
        g->setVerticalSpacing(3);
        int i = 0;
        for (const Item& item : itens) {
            // A pair takes two grid columns, hence the doubling. With two pairs to a row, item 5
            // (Número Série) gets row 2, its label in column 2 and its edit in column 3.
            const int linha = i / colunas, coluna = (i % colunas) * 2;
            auto* rotulo = new QLabel(QString::fromUtf8(item.caption), box);
            auto* e = new platform::ui::TDBEdit(box);
            e->setObjectName(QStringLiteral("DBEdit") + QString::fromLatin1(item.campo));
            e->SetDataSource(item.fonte);
            e->SetDataField(QString::fromLatin1(item.campo));
            e->SetReadOnly(true);
            e->setMinimumWidth(item.largura);
            rotulo->setBuddy(e);
            g->addWidget(rotulo, linha, coluna);
            g->addWidget(e, linha, coluna + 1);
            // Kept for Campo to search. The list does not own the edits; their box does, as their
            // Qt parent.
            campos_ << e;
            ++i;
        }
        return box;
    };
    auto* dados = grupo(QStringLiteral("Dados Pneu"),
                        {{"Pneu", &DS_DetalhesPneu, "CODIGO_PNEU", 80},
                         {"Estado", &DS_DetalhesPneu, "DESCRICAO_ESTADO", 160},
                         {"Medida", &DS_DetalhesPneu, "DESCRICAO_MEDIDA", 160},
                         {"Tipo Pneu", &DS_DetalhesPneu, "DESCRICAO_TIPO_PNEU", 160},
                         {"Marca", &DS_DetalhesPneu, "DESCRICAO_MARCA", 160},
                         {"Número Série", &DS_DetalhesPneu, "NUMERO_SERIE", 160},
                         {"Número Lonas", &DS_DetalhesPneu, "NUMERO_LONAS", 80},
                         {"Número Raias", &DS_DetalhesPneu, "NUMERO_RAIAS", 80},
                         {"Altura", &DS_DetalhesPneu, "ALTURA_PNEU", 80},
                         {"Sulco Mínimo", &DS_DetalhesPneu, "SULCO_MINIMO", 80},
                         {"Pressão Mínima", &DS_DetalhesPneu, "PRESSAO_MINIMA", 80},
                         {"Pressão Máxima", &DS_DetalhesPneu, "PRESSAO_MAXIMA", 80}},
                        2);
    // Combines two sources: the location comes from the tyre itself, so it still shows when the
    // tyre is on no equipment and the two edits below it have no row.
    auto* situacao = grupo(QStringLiteral("Situação"),
                           {{"Localização", &DS_DetalhesPneu, "DESCRICAO_LOCALIZACAO", 220},
                            {"Equipamento", &DS_Equipamento_Montado, "DESCRICAO_EQUIPAMENTO", 220},
                            {"Posição", &DS_Equipamento_Montado, "DESCRICAO_POSICAO", 220}},
                           1);
    auto* acumuladores =
        grupo(QStringLiteral("Acumuladores"),
              {{"Vidas", &DS_Acumulador, "QTDE_VIDA", 60}, {"Km / Hs", &DS_Acumulador, "KMHS", 100}}, 1);
    auto* vida = grupo(QStringLiteral("Vida Atual"),
                       {{"Número Vida", &DS_PneuVida, "NR_VIDA", 60},
                        {"Banda de Rodagem", &DS_PneuVida, "BANDA_DE_RODAGEM", 160},
                        {"Desenho Banda de Rodagem", &DS_PneuVida, "DESENHO_BANDA_RODAGEM", 160},
                        {"Km / Hs Acumulado", &DS_PneuVida, "KMHS_ACUMULADO", 100},
                        {"Garantia", &DS_PneuVida, "GARANTIA", 100},
                        {"Km Previsto", &DS_PneuVida, "KMHS_PREVISTO", 100},
                        {"Observação", &DS_PneuVida, "OBSERVACAO", 160},
                        {"Sulco Máximo", &DS_PneuVida, "SULCO_MAXIMO", 100},
                        {"Data", &DS_PneuVida, "DATA_AQUISICAO", 100},
                        {"Km Aviso", &DS_PneuVida, "KM_AVISO", 100}},
                       2);
    // The wide boxes, Dados Pneu and Vida Atual, span both columns; Situação and Acumuladores
    // share the row between them.
    auto* g = new QGridLayout(ClientArea);
    g->setContentsMargins(6, 6, 6, 6);
    g->addWidget(dados, 0, 0, 1, 2);
    g->addWidget(situacao, 1, 0);
    g->addWidget(acumuladores, 1, 1);
    g->addWidget(vida, 2, 0, 1, 2);
}

// The callback is cleared before anything closes, so it cannot run on a form being destroyed. The
// queries then close in the reverse of their opening order, dependents before the tyre they were
// read for.
TF_BemVeiculoDetalhePneu::~TF_BemVeiculoDetalhePneu() {
    Q_DetalhesPneu.AfterOpen = nullptr;
    Q_PneuVida.Close();
    Q_Acumulador.Close();
    Q_Equipamento_Montado.Close();
    Q_DetalhesPneu.Close();
}

// Runs on every opening of Q_DetalhesPneu, so showing another tyre refreshes all the boxes. The
// code is taken from the row read, not from the parameter. If it is null, the equipment and life
// queries match nothing, because a comparison with null is never true in SQL, while the totals
// still return their one row.
void TF_BemVeiculoDetalhePneu::Q_DetalhesPneuAfterOpen() {
    const QVariant pneu = Q_DetalhesPneu.FieldByName(QStringLiteral("CODIGO_PNEU"))->Value();
    // Each query is closed before its parameter changes, so that Open runs the statement for the
    // new tyre and no rows of the previous one remain.
    Q_Equipamento_Montado.Close();
    Q_Equipamento_Montado.ParamByName(QStringLiteral("pneu")).SetValue(pneu);
    Q_Equipamento_Montado.Open();
    Q_Acumulador.Close();
    Q_Acumulador.ParamByName(QStringLiteral("pneu")).SetValue(pneu);
    Q_Acumulador.Open();
    Q_PneuVida.Close();
    Q_PneuVida.ParamByName(QStringLiteral("PNEU")).SetValue(pneu);
    // Narrows the lives to the current one: with NR_VIDA_ATUAL 3, only the row whose NR_VIDA is 3
    // is read, and lives 1 and 2 count only in Acumuladores.
    Q_PneuVida.ParamByName(QStringLiteral("NR_VIDA"))
        .SetValue(Q_DetalhesPneu.FieldByName(QStringLiteral("NR_VIDA_ATUAL"))->Value());
    Q_PneuVida.Open();
}

// Searches the edits of all four queries in the order they were built and returns the first match,
// ignoring case. This is unambiguous as long as no field name is bound twice. A column that is
// selected but has no edit, such as NR_VIDA_ATUAL, gives null.
platform::ui::TDBEdit* TF_BemVeiculoDetalhePneu::Campo(const QString& fieldName) const {
    for (platform::ui::TDBEdit* e : campos_)
        if (e->DataField().compare(fieldName, Qt::CaseInsensitive) == 0) return e;
    return nullptr;
}

} // namespace vehicles
