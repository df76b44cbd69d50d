#include "assets/AbaDepreciacao.h"

#include "assets/ControlesDetalhe.h"
#include "assets/RegrasDepreciacao.h"
#include "assets/U_BemDetalhe.h"
#include "assets/U_BemDetalheReavaliacao.h"
#include "platform/db/Errors.h"
#include "platform/text/Formats.h"
#include "session/U_Global_Library.h"

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace assets {

using namespace platform::ui;
using namespace controles;
using platform::db::DataSet;

TAbaDepreciacao::TAbaDepreciacao(TF_BemDetalhe& form, TTabSheet* tabDepreciacao, TTabSheet* tabReavaliacao)
    : TAbaBemDetalhe(form), Q_Reavaliacao(&session::mainConnection(), QStringLiteral("Q_Reavaliacao")),
      DSP_Reavaliacao(&Q_Reavaliacao, QStringLiteral("DSP_Reavaliacao")),
      CDS_Reavaliacao(QStringLiteral("CDS_Reavaliacao")), DTS_Reavaliacao(&CDS_Reavaliacao),
      MainData_Reavaliacao(&form) {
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

        auto* grafico = new QChart;
        grafico->setTitle(QStringLiteral("Valor Contábil"));
        grafico->legend()->setAlignment(Qt::AlignBottom);
        grafico->setMargins(QMargins(4, 4, 4, 4));
        SerieValorContabil = new QLineSeries(grafico);
        SerieValorContabil->setName(QStringLiteral("Valor contábil"));
        SerieComReavaliacoes = new QLineSeries(grafico);
        SerieComReavaliacoes->setName(QStringLiteral("Com reavaliações"));
        SerieResidualHoje = new QScatterSeries(grafico);
        SerieResidualHoje->setName(QStringLiteral("Residual hoje"));
        SerieResidualHoje->setMarkerSize(9);
        for (QAbstractSeries* serie : std::initializer_list<QAbstractSeries*>{
                 SerieComReavaliacoes, SerieValorContabil, SerieResidualHoje})
            grafico->addSeries(serie);
        auto* eixoX = new QDateTimeAxis(grafico);
        eixoX->setFormat(QStringLiteral("MM/yyyy"));
        auto* eixoY = new QValueAxis(grafico);
        eixoY->setLabelFormat(QStringLiteral("%.0f"));
        grafico->addAxis(eixoX, Qt::AlignBottom);
        grafico->addAxis(eixoY, Qt::AlignLeft);
        for (QAbstractSeries* serie : grafico->series()) {
            serie->attachAxis(eixoX);
            serie->attachAxis(eixoY);
        }
        GraficoValor = named(new QChartView(grafico, tbDepreciacaoGeral), QStringLiteral("GraficoValor"));
        GraficoValor->setRenderHint(QPainter::Antialiasing);
        GraficoValor->setMinimumSize(420, 260);
        g->addWidget(GraficoValor, 0, 2, 8, 1);
        g->setColumnStretch(2, 1);

        CreditoPisCofins = named(new TTabSheet(PageControleDepreciacao, QStringLiteral("Crédito PIS/COFINS")),
                                 QStringLiteral("CreditoPisCofins"));
        auto* cg = new QGridLayout(CreditoPisCofins);
        cxDBDateEdit4 = dbDate(QStringLiteral("cxDBDateEdit4"), QStringLiteral("DATA_INATIVACAO_CREDITO_PC"),
                               CreditoPisCofins, bem);
        // The stop date is in the row as soon as it is complete, whatever the user does next.
        cxDBDateEdit4->ImmediatePost = true;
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
        const auto clica = [](TSpeedButton* b) {
            return [b] {
                if (b->isEnabled()) b->Click();
            };
        };
        form.AddMenuItem(PopupMenu1, QStringLiteral("Adiciona3"), QStringLiteral("Adiciona"),
                         QKeySequence(Qt::CTRL | Qt::Key_Insert), clica(B_AdicionaReavaliacao));
        form.AddMenuItem(PopupMenu1, QStringLiteral("Modifica3"), QStringLiteral("Modifica"),
                         QKeySequence(Qt::CTRL | Qt::Key_Return), clica(B_ModificaReavaliacao));
        form.AddMenuItem(PopupMenu1, QStringLiteral("Exclui3"), QStringLiteral("Exclui"),
                         QKeySequence(Qt::CTRL | Qt::Key_Delete), clica(B_ExcluiReavaliacao));
        form.ScopeMenu(PopupMenu1, DBTVBemReavaliacao);
    }

    // TEM_DEPRECIACAO: whether the ledger has entries of the revaluation, which then stays as it is.
    // Only the ledger's revaluations of this asset can match, so only those are made distinct:
    // the whole ledger of every asset is not read to open one asset.
    Q_Reavaliacao.SetSQL(QStringLiteral(
        "SELECT /*PRG# 7687*/ R.ID_BEM_REAVALIACAO, R.ID_BEM, R.DATA_REAVALIACAO, R.DESCRICAO,\n"
        "       R.VALOR_REAVALIACAO, R.TEMPO_REMANESCENTE, R.TAXA_REMANESCENTE,\n"
        "       R.VALOR_BASE_DEPRECIACAO_BEM, R.VALOR_RESIDUAL_BEM, R.VIDA_UTIL_BEM,\n"
        "       R.TAXA_DEPRECIACAO_BEM, R.VALOR_DEPRECIACAO_REAVALIACAO, R.TAXA_DEPRECIACAO_BEM_NOVO,\n"
        "       R.VALOR_RESIDUAL_REAVALIACAOANT, R.VALOR_DEPRECIACAO_ACUMULADA,\n"
        "       CASE WHEN D.ID_BEM_REAVALIACAO IS NULL THEN 0 ELSE 1 END TEM_DEPRECIACAO\n"
        "  FROM VELDO_FIS.BEM_REAVALIACAO R\n"
        "  LEFT JOIN (SELECT DISTINCT C.ID_BEM_REAVALIACAO\n"
        "               FROM VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO C\n"
        "              WHERE C.ID_BEM_REAVALIACAO IN (SELECT RB.ID_BEM_REAVALIACAO\n"
        "                                               FROM VELDO_FIS.BEM_REAVALIACAO RB\n"
        "                                              WHERE RB.ID_BEM = :ID_BEM)) D\n"
        "    ON D.ID_BEM_REAVALIACAO = R.ID_BEM_REAVALIACAO\n"
        " WHERE R.ID_BEM = :ID_BEM"));
    DSP_Reavaliacao.UpdateTable = QStringLiteral("VELDO_FIS.BEM_REAVALIACAO");
    CDS_Reavaliacao.SetProvider(&DSP_Reavaliacao);
    CDS_Reavaliacao.SetPacketRecords(-1);
    CDS_Reavaliacao.AfterOpen = [](DataSet& ds) {
        platform::db::SetFlagKey(ds, {QStringLiteral("ID_BEM_REAVALIACAO")});
        platform::db::SetFlagField(ds, {QStringLiteral("TEM_DEPRECIACAO")}, {});
        for (const char* nome :
             {"VALOR_REAVALIACAO", "TAXA_REMANESCENTE", "VALOR_BASE_DEPRECIACAO_BEM", "VALOR_RESIDUAL_BEM",
              "VALOR_DEPRECIACAO_REAVALIACAO", "TAXA_DEPRECIACAO_BEM", "TAXA_DEPRECIACAO_BEM_NOVO",
              "VALOR_DEPRECIACAO_ACUMULADA"})
            ds.FieldByName(QString::fromLatin1(nome))->SetDisplayFormat(QStringLiteral(",0.00"));
    };
    // Every way in to the revaluations of a written-off asset ends here, silently.
    CDS_Reavaliacao.BeforeInsert = [this](DataSet&) {
        if (Form.baixado()) platform::db::Abort();
    };
    CDS_Reavaliacao.BeforeEdit = CDS_Reavaliacao.BeforeInsert;
    CDS_Reavaliacao.BeforeDelete = CDS_Reavaliacao.BeforeInsert;
    CDS_Reavaliacao.AfterInsert = [this](DataSet& ds) {
        // The asset's figures as the tab "Depreciação" shows them, whether or not it was opened.
        PreencheBaseEResidual(Form.AssetCDS());
        ValoresIniciaisReavaliacao(ds, Form.AssetCDS());
    };
    CDS_Reavaliacao.BeforePost = [](DataSet& ds) { AntesGravarReavaliacao(ds); };
    CDS_Reavaliacao.AfterPost = [this](DataSet&) { CDS_ReavaliacaoAfterPost(); };
    CDS_Reavaliacao.AfterScroll = [this](DataSet&) { HabilitaExclusaoReavaliacao(); };

    // The grid only shows: revaluations change in their dialog.
    DBTVBemReavaliacao->SetEditing(false);
    DBTVBemReavaliacao->OnDblClick = [this](QObject*) {
        if (B_ModificaReavaliacao->isEnabled()) B_ModificaReavaliacao->Click();
    };

    // A revaluation belongs to a stored asset: a new one is saved first, as for its photo. Kept
    // by the data control as this button's own step before it opens the row.
    B_AdicionaReavaliacao->OnClick = [this](QObject*) {
        if (Form.AssetCDS().State() == platform::db::DataSetState::Insert) Form.SalvaBemEEdita();
    };
    // Kept by the data control as the delete button's own step after it deleted: the summary no
    // longer counts the revaluation that went.
    B_ExcluiReavaliacao->OnClick = [this](QObject*) { AtualizaResumo(); };
    RegistraBemDetalheReavaliacao();
    MainData_Reavaliacao.setObjectName(QStringLiteral("MainData_Reavaliacao"));
    MainData_Reavaliacao.SetMainTable(&CDS_Reavaliacao);
    MainData_Reavaliacao.SetButtonInsert(B_AdicionaReavaliacao);
    MainData_Reavaliacao.SetButtonEdit(B_ModificaReavaliacao);
    MainData_Reavaliacao.SetButtonDelete(B_ExcluiReavaliacao);
    MainData_Reavaliacao.SetButtonPost(QStringLiteral("F_BemDetalheReavaliacao.B_Grava"));
    MainData_Reavaliacao.SetButtonPostInsert(QStringLiteral("F_BemDetalheReavaliacao.B_Novo"));
    MainData_Reavaliacao.SetFormDetail(QStringLiteral("TF_BemDetalheReavaliacao"));

    // The form's search button, created after this unit, keeps this handler and runs it after its
    // own look-up.
    form.DBEdit7->OnExit = [this](QObject*) { DBEdit7Exit(); };
    DBEdit16->OnExit = [this](QObject*) { DBEdit16Exit(); };
}

void TAbaDepreciacao::Abre(const QVariant& idBem) {
    CDS_Reavaliacao.Close();
    CDS_Reavaliacao.SetParam(QStringLiteral("ID_BEM"), idBem);
    CDS_Reavaliacao.Open();
    HabilitaExclusaoReavaliacao();
}

void TAbaDepreciacao::AposMostrar() {
    // The rate and life are free unless this asset's category imposes its rate: nothing of the
    // asset shown before stays on them.
    Libera(DBEdit16, !Form.baixado());
    Libera(DBEdit10, !Form.baixado());
    DBEdit7Exit();
    // The form's read-only mode has settled the buttons of a written-off asset; an active one
    // had them all enabled again.
    if (!Form.baixado()) HabilitaExclusaoReavaliacao();
    PageControleDepreciacao->SetActivePage(tbDepreciacaoGeral);
}

void TAbaDepreciacao::Entra(QWidget* pagina) {
    if (pagina == Form.TabDepreciacao) {
        // A written-off asset stays read-only, whatever it brought with it.
        if (const std::optional<bool> acumulada = EntraDepreciacao(Form.AssetCDS()))
            Libera(DBVrDepreciacaoAcumulada, *acumulada && !Form.baixado());
        AtualizaGrafico();
    } else if (pagina == Form.TabReavaliacao) {
        if (!Form.baixado()) HabilitaExclusaoReavaliacao();
    }
}

void TAbaDepreciacao::AtualizaGrafico() {
    const DataSet& bem = Form.AssetCDS();
    PontosValor = bem.Active() && !bem.IsEmpty() ? SerieValor(EntradaValor(bem)) : std::vector<TPontoValor>{};
    QList<QPointF> valor, comReavaliacoes;
    bool reavaliado = false;
    double menor = 0, maior = 0;
    for (const TPontoValor& p : PontosValor) {
        const double x = double(p.Mes.startOfDay().toMSecsSinceEpoch());
        valor << QPointF(x, p.Valor);
        comReavaliacoes << QPointF(x, p.ComReavaliacoes);
        reavaliado = reavaliado || p.ComReavaliacoes != p.Valor;
        menor = std::min({menor, p.Valor, p.ComReavaliacoes});
        maior = std::max({maior, p.Valor, p.ComReavaliacoes});
    }
    SerieValorContabil->replace(valor);
    SerieComReavaliacoes->replace(reavaliado ? comReavaliacoes : QList<QPointF>{});
    SerieComReavaliacoes->setVisible(reavaliado);
    SerieResidualHoje->replace(valor.isEmpty() ? QList<QPointF>{} : QList<QPointF>{valor.back()});
    QChart* grafico = GraficoValor->chart();
    // Nothing to draw (no acquisition date, or one still ahead, and no entry): said so, rather
    // than axes around the calendar's start.
    const bool vazio = PontosValor.empty();
    for (QAbstractAxis* eixo : grafico->axes())
        eixo->setVisible(!vazio);
    grafico->legend()->setVisible(!vazio);
    if (vazio) {
        const bool semData =
            !bem.Active() || bem.IsEmpty() || bem.FieldByName(QStringLiteral("DATA_AQUISICAO"))->IsNull();
        grafico->setTitle(semData ? QStringLiteral("<div align=\"center\">Valor Contábil<br>Nada a exibir: o "
                                                   "bem não tem data de aquisição</div>")
                                  : QStringLiteral("<div align=\"center\">Valor Contábil<br>Nada a exibir "
                                                   "antes da aquisição do bem</div>"));
        return;
    }
    grafico->axes(Qt::Horizontal)
        .front()
        ->setRange(PontosValor.front().Mes.startOfDay(), PontosValor.back().Mes.startOfDay());
    auto* eixoY = static_cast<QValueAxis*>(grafico->axes(Qt::Vertical).front());
    eixoY->setRange(menor, maior > menor ? maior * 1.05 : menor + 1);
    eixoY->applyNiceNumbers();
    // Today's residual goes in the title: the legend keeps short names, which fit beside each
    // other at the form's designed size.
    grafico->setTitle(QStringLiteral("Valor Contábil — residual hoje: %1")
                          .arg(platform::text::formatFloat(QStringLiteral(",0.00"), valor.back().y())));
}

void TAbaDepreciacao::AtualizaResumo() {
    AtualizaDepreciacao(Form.AssetCDS());
    AtualizaGrafico();
}

void TAbaDepreciacao::Fecha() {
    CDS_Reavaliacao.Close();
}

void TAbaDepreciacao::Libera(QWidget* w, bool usavel) {
    w->setEnabled(usavel);
    SetColor(w, usavel ? clWindow() : clMenu());
}

void TAbaDepreciacao::DBEdit7Exit() {
    const std::optional<TDepreciacaoCategoria> c = AplicaCategoria(Form.AssetCDS());
    if (!c) return;
    Form.TabDepreciacao->SetTabVisible(c->MostraAba);
    if (!c->MostraAba) return;
    Libera(DBEdit16, !c->TaxaTravada);
    Libera(DBEdit10, !c->TaxaTravada);
}

void TAbaDepreciacao::DBEdit16Exit() {
    AplicaTaxa(Form.AssetCDS());
}

void TAbaDepreciacao::HabilitaExclusaoReavaliacao() {
    B_ExcluiReavaliacao->setEnabled(PodeExcluirReavaliacao(CDS_Reavaliacao, Form.baixado()));
}

void TAbaDepreciacao::CDS_ReavaliacaoAfterPost() {
    const int alteracoes = CDS_Reavaliacao.ChangeCount();
    // The update-error dialog has shown the refusal; the row stays pending, nothing typed is lost.
    if (CDS_Reavaliacao.ApplyUpdates(-1) > 0) platform::db::Abort();
    CDS_Reavaliacao.Refresh();
    HabilitaExclusaoReavaliacao();
    // A revaluation changes what the asset has left to depreciate: the asset is read again, its
    // summary recomputed as it goes back into edit mode. What the user changed on the asset is
    // stored first; an asset left as it was is not checked again, so a rule about a value the
    // user did not touch does not follow the stored revaluation.
    if (alteracoes > 0) Form.RelerBemEEdita();
}

} // namespace assets
