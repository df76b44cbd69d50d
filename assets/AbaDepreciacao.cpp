#include "assets/AbaDepreciacao.h"

#include "assets/ControlesDetalhe.h"
#include "assets/U_BemDetalhe.h"
#include "session/U_Global_Library.h"

#include <QVBoxLayout>

namespace assets {

using namespace platform::ui;
using namespace controles;
using platform::db::DataSet;

TAbaDepreciacao::TAbaDepreciacao(TF_BemDetalhe& form, TTabSheet* tabDepreciacao, TTabSheet* tabReavaliacao)
    : TAbaBemDetalhe(form), Q_Reavaliacao(&session::mainConnection(), QStringLiteral("Q_Reavaliacao")),
      DSP_Reavaliacao(&Q_Reavaliacao, QStringLiteral("DSP_Reavaliacao")),
      CDS_Reavaliacao(QStringLiteral("CDS_Reavaliacao")), DTS_Reavaliacao(&CDS_Reavaliacao) {
    platform::db::DataSource* bem = &form.AssetDTS();
    {
        auto* v = new QVBoxLayout(tabDepreciacao);
        PageControleDepreciacao =
            named(new TPageControl(tabDepreciacao), QStringLiteral("PageControleDepreciacao"));
        v->addWidget(PageControleDepreciacao);
        tbDepreciacaoGeral = named(new TTabSheet(PageControleDepreciacao, QStringLiteral("Geral")),
                                   QStringLiteral("tbDepreciacaoGeral"));
        auto* g = new QGridLayout(tbDepreciacaoGeral);
        const auto withUnit = [&](int row, const QString& caption, QWidget* w, const QString& unit) {
            g->addWidget(label(caption, tbDepreciacaoGeral), row, 0);
            auto* h = new QHBoxLayout;
            h->addWidget(w);
            if (!unit.isEmpty()) h->addWidget(label(unit, tbDepreciacaoGeral));
            h->addStretch();
            g->addLayout(h, row, 1);
        };
        DBEdit16 = dbEdit(QStringLiteral("DBEdit16"), QStringLiteral("TAXA_DEPRECIACAO"), tbDepreciacaoGeral,
                          bem, 70);
        withUnit(0, QStringLiteral("Taxa Anual"), DBEdit16, QStringLiteral("%"));
        DBEdit15 = dbEdit(QStringLiteral("DBEdit15"), QStringLiteral("VALOR_BASE_DEPRECIACAO"),
                          tbDepreciacaoGeral, bem, 120);
        withUnit(1, QStringLiteral("Valor Base"), DBEdit15, {});
        DBText_TotalDepreciacao = dbText(QStringLiteral("DBText_TotalDepreciacao"),
                                         QStringLiteral("VALOR_TOTAL_DEPRECIACAO"), tbDepreciacaoGeral, bem);
        DBText_DataAcumulada = dbText(QStringLiteral("DBText_DataAcumulada"),
                                      QStringLiteral("DATA_ACUMULADA"), tbDepreciacaoGeral, bem);
        g->addWidget(label(QStringLiteral("Acumulada"), tbDepreciacaoGeral), 2, 0);
        auto* acc = new QHBoxLayout;
        acc->addWidget(DBText_TotalDepreciacao);
        acc->addWidget(label(QStringLiteral("em"), tbDepreciacaoGeral));
        acc->addWidget(DBText_DataAcumulada);
        acc->addStretch();
        g->addLayout(acc, 2, 1);
        DBText_ValorResidual = dbText(QStringLiteral("DBText_ValorResidual"),
                                      QStringLiteral("VALOR_RESIDUAL"), tbDepreciacaoGeral, bem);
        withUnit(3, QStringLiteral("Valor Residual"), DBText_ValorResidual, {});
        DBEdit10 =
            dbEdit(QStringLiteral("DBEdit10"), QStringLiteral("VIDA_UTIL"), tbDepreciacaoGeral, bem, 70);
        withUnit(4, QStringLiteral("Vida Útil"), DBEdit10, QStringLiteral("ano(s)"));
        DBText_TempoResidual = dbText(QStringLiteral("DBText_TempoResidual"),
                                      QStringLiteral("TEMPO_RESIDUAL"), tbDepreciacaoGeral, bem);
        DBText_TempoResidual->setMinimumWidth(60);
        withUnit(5, QStringLiteral("Tempo Residual"), DBText_TempoResidual, QStringLiteral("ano(s)"));
        DBVrDepreciacaoAcumulada =
            dbEdit(QStringLiteral("DBVrDepreciacaoAcumulada"), QStringLiteral("VALOR_DEPRECIACAO_ACUMULADA"),
                   tbDepreciacaoGeral, bem, 120);
        withUnit(6, QStringLiteral("Acumulada (Transferência)"), DBVrDepreciacaoAcumulada, {});
        g->setRowStretch(7, 1);

        CreditoPisCofins = named(new TTabSheet(PageControleDepreciacao, QStringLiteral("Crédito PIS/COFINS")),
                                 QStringLiteral("CreditoPisCofins"));
        auto* cg = new QGridLayout(CreditoPisCofins);
        cxDBDateEdit4 = dbDate(QStringLiteral("cxDBDateEdit4"), QStringLiteral("DATA_INATIVACAO_CREDITO_PC"),
                               CreditoPisCofins, bem);
        codeRow(cg, 0, label(QStringLiteral("Parar Crédito em"), CreditoPisCofins), cxDBDateEdit4, nullptr,
                nullptr);
        cg->setRowStretch(1, 1);
    }
    {
        auto* v = new QVBoxLayout(tabReavaliacao);
        auto* bar = new QHBoxLayout;
        B_AdicionaReavaliacao = speed(QStringLiteral("B_AdicionaReavaliacao"), QStringLiteral("Incluir"),
                                      QStringLiteral("Incluir"), tabReavaliacao);
        B_ModificaReavaliacao = speed(QStringLiteral("B_ModificaReavaliacao"), QStringLiteral("Modificar"),
                                      QStringLiteral("Modificar"), tabReavaliacao);
        B_ExcluiReavaliacao = speed(QStringLiteral("B_ExcluiReavaliacao"), QStringLiteral("Excluir"),
                                    QStringLiteral("Excluir"), tabReavaliacao);
        B_AdicionaReavaliacao->setIcon(framework::glyph(QStringLiteral("Novo")));
        B_ModificaReavaliacao->setIcon(framework::glyph(QStringLiteral("Altera")));
        B_ExcluiReavaliacao->setIcon(framework::glyph(QStringLiteral("Exclui")));
        for (auto* b : {B_AdicionaReavaliacao, B_ModificaReavaliacao, B_ExcluiReavaliacao})
            bar->addWidget(b);
        bar->addStretch();
        v->addLayout(bar);
        DBTVBemReavaliacao = named(new GridView(tabReavaliacao), QStringLiteral("DBTVBemReavaliacao"));
        DBTVBemReavaliacao->setDataSource(&DTS_Reavaliacao);
        DBTVBemReavaliacao->addColumn(QStringLiteral("DATA_REAVALIACAO"), QStringLiteral("Data"));
        DBTVBemReavaliacao->addColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"));
        DBTVBemReavaliacao->addColumn(QStringLiteral("VALOR_REAVALIACAO"), QStringLiteral("Valor"));
        DBTVBemReavaliacao->addColumn(QStringLiteral("TEMPO_REMANESCENTE"),
                                      QStringLiteral("Tempo Remanescente"));
        DBTVBemReavaliacao->addColumn(QStringLiteral("VALOR_DEPRECIACAO_REAVALIACAO"),
                                      QStringLiteral("Valor Base Depreciação"));
        DBTVBemReavaliacao->addColumn(QStringLiteral("TAXA_REMANESCENTE"), QStringLiteral("Taxa"));
        DBTVBemReavaliacao->setGridStyleSheet(session::Global_Library->Default);
        v->addWidget(DBTVBemReavaliacao, 1);
        PopupMenu1 = new QMenu(&form);
        PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
        form.AddMenuItem(PopupMenu1, QStringLiteral("Adiciona3"), QStringLiteral("Adiciona"),
                         QKeySequence(Qt::CTRL | Qt::Key_Insert));
        form.AddMenuItem(PopupMenu1, QStringLiteral("Modifica3"), QStringLiteral("Modifica"),
                         QKeySequence(Qt::CTRL | Qt::Key_Return));
        form.AddMenuItem(PopupMenu1, QStringLiteral("Exclui3"), QStringLiteral("Exclui"),
                         QKeySequence(Qt::CTRL | Qt::Key_Delete));
        form.ScopeMenu(PopupMenu1, DBTVBemReavaliacao);
    }

    Q_Reavaliacao.SetSQL(QStringLiteral("SELECT /*PRG# 7687*/ R.*\n"
                                        "  FROM VELDO_FIS.BEM_REAVALIACAO R\n"
                                        " WHERE R.ID_BEM = :ID_BEM\n"
                                        " ORDER BY R.DATA_REAVALIACAO"));
    DSP_Reavaliacao.UpdateTable = QStringLiteral("VELDO_FIS.BEM_REAVALIACAO");
    CDS_Reavaliacao.SetProvider(&DSP_Reavaliacao);
    CDS_Reavaliacao.SetPacketRecords(-1);
    CDS_Reavaliacao.AfterOpen = [](DataSet& ds) {
        platform::db::SetFlagKey(ds, {QStringLiteral("ID_BEM_REAVALIACAO")});
    };
}

void TAbaDepreciacao::Abre(const QVariant& idBem) {
    CDS_Reavaliacao.Close();
    CDS_Reavaliacao.SetParam(QStringLiteral("ID_BEM"), idBem);
    CDS_Reavaliacao.Open();
}

void TAbaDepreciacao::AposMostrar() {
    PageControleDepreciacao->SetActivePage(tbDepreciacaoGeral);
}

void TAbaDepreciacao::Fecha() {
    CDS_Reavaliacao.Close();
}

} // namespace assets
