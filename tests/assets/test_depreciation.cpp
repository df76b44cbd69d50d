// Depreciation and revaluations over the demo database, through the asset list and its detail
// form: the summary the ledger gives as an asset enters edit mode, what a category imposes, the
// tab's base and residual, the revaluation's derived values and the residual of earlier ones, and
// the revaluation dialog from the button to the stored row, read-only once depreciated, refused
// by the database without losing what was typed.
#include "assets/RegrasDepreciacao.h"
#include "assets/U_BemDetalhe.h"
#include "assets/U_BemDetalheReavaliacao.h"
#include "assets/ValorNoTempo.h"
#include "framework/UReconcilie.h"
#include "platform/db/Errors.h"
#include "support/RegisterFixture.h"
#include "support/UiScript.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using assets::TF_BemDetalheReavaliacao;
using platform::db::ClientDataSet;
using platform::db::DataSetState;
using platform::ui::MessageKind;
using platform::ui::MessageResult;
using testui::Script;

// Categories of the tests: one imposing 20% a year, one depreciating at the asset's own rate,
// one that does not depreciate.
constexpr int kVinte = 901, kLivre = 902, kNaoDeprecia = 903;

class Depreciation : public testdb::Register {
protected:
    qint64 lancamentos = 0;

    void SetUp() override {
        Register::SetUp();
        exec(QStringLiteral("INSERT INTO VELDO_FIS.CATEGORIA (ID_CATEGORIA, DESCRICAO, CALCULAR_DEPRECIACAO, "
                            "TAXA_DEPRECIACAO, VIDA_UTIL, NAO_INFORMAR_DATA_ATIVACAO) VALUES "
                            "(901, 'VINTE', 1, 20, 5, 0), (902, 'LIVRE', 1, 0, 0, 0), "
                            "(903, 'SEM DEPRECIACAO', 0, 10, 10, 0)"));
    }

    ClientDataSet& reavaliacoes() { return detalhe->Depreciacao->CDS_Reavaliacao; }
    QVariant valor(ClientDataSet& ds, const char* campo) {
        return ds.FieldByName(QString::fromLatin1(campo))->Value();
    }
    double numero(ClientDataSet& ds, const char* campo) { return valor(ds, campo).toDouble(); }
    void executa(const QString& s, std::initializer_list<std::pair<const char*, QVariant>> params) {
        platform::db::Query q(conn);
        q.SetSQL(s);
        for (const auto& [nome, v] : params)
            q.ParamByName(QString::fromLatin1(nome)).SetValue(v);
        q.ExecSQL();
    }
    static QDateTime dia(int ano, int mes, int d) { return QDateTime(QDate(ano, mes, d), QTime(0, 0)); }

    void considera(int flag) {
        exec(QStringLiteral("UPDATE VELDO_FIS.PARAMETRO_PATRIMONIO SET "
                            "CONSIDERA_DEPRECIACAO_ACUM = %1 WHERE CODIGO_EMPRESA = 1")
                 .arg(flag));
    }

    struct Parametros {
        double aquisicao = 12000, base = 12000, acumulada = 0, vida = 10, taxa = 10;
        int depreciado = 0;
        QVariant baixa; // written off on this date
    };
    // An active asset of company 1 that the save rules let through, made plain: no ledger, no
    // revaluation, no CIAP plan, the category that imposes nothing and these figures.
    double prepara(const Parametros& p) {
        const double id =
            sql(QStringLiteral(
                    "SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = 1"
                    " AND B.DATA_BAIXA IS NULL AND B.SEQUENCIAL_ITEM_ENTRADA IS NULL"
                    " AND NOT EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM)"
                    " AND NOT EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA O WHERE O.ID_BEM = "
                    "B.ID_BEM)"
                    " AND NOT EXISTS (SELECT 1 FROM VELDO_FIS.CONTA_CORRENTE_CIAP X WHERE X.ID_BEM = "
                    "B.ID_BEM)"))
                .toDouble();
        EXPECT_GT(id, 0);
        for (const char* t : {"CONTA_CORRENTE_DEPRECIACAO", "BEM_REAVALIACAO"})
            exec(QStringLiteral("DELETE FROM VELDO_FIS.%1 WHERE ID_BEM = %2").arg(QLatin1String(t)).arg(id));
        executa(QStringLiteral(
                    "UPDATE VELDO_FIS.BEM SET VALOR_AQUISICAO = :AQ, VALOR_BASE_DEPRECIACAO = :BASE, "
                    "VALOR_DEPRECIACAO_ACUMULADA = :ACUM, VIDA_UTIL = :VIDA, TAXA_DEPRECIACAO = :TAXA, "
                    "DEPRECIADO = :DEP, DATA_BAIXA = :BAIXA, ID_CATEGORIA = :CAT WHERE ID_BEM = :ID"),
                {{"AQ", p.aquisicao},
                 {"BASE", p.base},
                 {"ACUM", p.acumulada},
                 {"VIDA", p.vida},
                 {"TAXA", p.taxa},
                 {"DEP", p.depreciado},
                 {"BAIXA", p.baixa},
                 {"CAT", kLivre},
                 {"ID", id}});
        return id;
    }
    // A ledger entry: of the asset's own base, or of a revaluation; a run's entries have a history.
    void lanca(double idBem, const QDateTime& data, double v, const QVariant& reavaliacao = {},
               bool historico = true) {
        executa(
            QStringLiteral("INSERT INTO VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO (ID_CONTA_CORRENTE_DEPRECIACAO, "
                           "ID_BEM, ID_BEM_REAVALIACAO, DATA_REFERENCIA, VALOR, ID_HISTORICO_DEPRECIACAO) "
                           "VALUES (:ID, :ID_BEM, :REAV, :DATA, :VALOR, :HIST)"),
            {{"ID", 9000000 + double(++lancamentos)},
             {"ID_BEM", idBem},
             {"REAV", reavaliacao},
             {"DATA", data},
             {"VALOR", v},
             {"HIST", historico ? QVariant(1.0) : QVariant()}});
    }
    void reavalia(double idBem, double id, const QDateTime& data, double base, double acumulada = 0) {
        executa(
            QStringLiteral("INSERT INTO VELDO_FIS.BEM_REAVALIACAO (ID_BEM_REAVALIACAO, ID_BEM, "
                           "DATA_REAVALIACAO, DESCRICAO, VALOR_REAVALIACAO, TEMPO_REMANESCENTE, "
                           "TAXA_REMANESCENTE, VALOR_DEPRECIACAO_REAVALIACAO, VALOR_DEPRECIACAO_ACUMULADA) "
                           "VALUES (:ID, :ID_BEM, :DATA, 'LAUDO', :VALOR, 4, 25, :BASE, :ACUM)"),
            {{"ID", id},
             {"ID_BEM", idBem},
             {"DATA", data},
             {"VALOR", base + 1000},
             {"BASE", base},
             {"ACUM", acumulada}});
    }

    // The user clicks the tab of a page of the form.
    void clicaAba(platform::ui::TTabSheet* aba) {
        QTabBar* barra = detalhe->PageControl1->tabBar();
        QTest::mouseClick(barra, Qt::LeftButton, {},
                          barra->tabRect(detalhe->PageControl1->indexOf(aba)).center());
        ASSERT_EQ(detalhe->PageControl1->ActivePage(), aba);
    }
    // Typed into a control and left for the next one, as the user does.
    static void digita(QWidget* campo, const QString& texto, QWidget* proximo) {
        campo->setFocus(Qt::OtherFocusReason);
        if (auto* e = qobject_cast<QLineEdit*>(campo)) e->selectAll();
        testui::typeText(campo, texto);
        proximo->setFocus(Qt::OtherFocusReason);
    }
    platform::ui::GridView* grade() { return detalhe->Depreciacao->DBTVBemReavaliacao; }
    // A picture of the form at the size it is designed for, the chart's scene brought up to date.
    void noTamanhoProjetado(const QString& nome) {
        detalhe->resize(760, 620);
        QCoreApplication::processEvents();
        EXPECT_TRUE(detalhe->grab().save(testdb::screenshotDir() + u'/' + nome + QStringLiteral(".png")));
    }
};

TEST_F(Depreciation, SummaryOfTheLedgerAsTheAssetEntersEditMode) {
    struct Lanc {
        QDateTime data;
        double valor;
        int reavaliacao; // 0: the asset's own base, else the revaluation's number
        bool historico;
    };
    struct Reav {
        int numero;
        QDateTime data;
        double base, acumulada;
    };
    struct Caso {
        const char* nome;
        int flag;
        Parametros bem;
        std::vector<Reav> reavs;
        std::vector<Lanc> lancs;
        double tempo, residual, total;
        int calculou;
        QDate ultima; // null: no ledger, the row keeps what it was read with
    };
    const std::vector<Lanc> tresMil{{dia(2024, 1, 1), 1000, 0, true},
                                    {dia(2024, 2, 1), 1000, 0, true},
                                    {dia(2024, 3, 1), 1000, 0, false}};
    std::vector<Lanc> comReavaliacoes = tresMil;
    comReavaliacoes.push_back({dia(2024, 2, 1), 500, 1, true});
    comReavaliacoes.push_back({dia(2024, 4, 1), 600, 2, true});
    comReavaliacoes.push_back({dia(2024, 5, 1), 400, 2, true});
    const std::vector<Reav> duas{{1, dia(2024, 1, 15), 2000, 0}, {2, dia(2024, 3, 15), 4000, 500}};
    Parametros acumulou;
    acumulou.acumulada = 2000;
    Parametros depreciado;
    depreciado.depreciado = 1;
    Parametros baixado;
    baixado.baixa = dia(2024, 6, 30);
    Parametros semBase;
    semBase.base = 0;
    const Caso casos[] = {
        {"T 3000 of base 12000 over 10 years", 0, {}, {}, tresMil, 7.5, 9000, 3000, 2, QDate(2024, 3, 1)},
        // Depreciation taken before entry: 10 - 10 * (2000 + 3000) / 12000 = 5.833..., rounded by
        // the database; what is left is the base less both.
        {"accumulated before entry counts", 1, acumulou, {}, tresMil, 5.83, 7000, 3000, 2, QDate(2024, 3, 1)},
        {"accumulated before entry ignored", 0, acumulou, {}, tresMil, 7.5, 9000, 3000, 2, QDate(2024, 3, 1)},
        // The latest revaluation in the ledger (2) with its base 4000: 10 - 10 * 4000 / 16000.
        {"latest revaluation", 0, {}, duas, comReavaliacoes, 7.5, 9000, 3000, 5, QDate(2024, 5, 1)},
        // What it carried counts as taken too: 10 - 10 * (2000 + 3000 + 1000 + 500) / 16000.
        {"latest revaluation with accumulation", 1, acumulou, duas, comReavaliacoes, 5.94, 7000, 3000, 5,
         QDate(2024, 5, 1)},
        {"fully depreciated", 0, depreciado, {}, tresMil, 0, 0, 3000, 2, QDate(2024, 3, 1)},
        {"written off", 0, baixado, {}, tresMil, 0, 0, 3000, 2, QDate(2024, 3, 1)},
        // Nothing to divide by: no time left rather than an error.
        {"base zero with ledger entries", 0, semBase, {}, tresMil, 0, -3000, 3000, 2, QDate(2024, 3, 1)},
        {"no ledger", 0, {}, {}, {}, 0, 0, 0, 0, QDate()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        considera(c.flag);
        const double id = prepara(c.bem);
        for (const Reav& r : c.reavs)
            reavalia(id, 800000 + id * 10 + r.numero, r.data, r.base, r.acumulada);
        for (const Lanc& l : c.lancs)
            lanca(id, l.data, l.valor,
                  l.reavaliacao ? QVariant(800000 + id * 10 + l.reavaliacao) : QVariant(), l.historico);
        lista->Atualizar();
        ASSERT_TRUE(bem().Locate(QStringLiteral("ID_BEM"), id));
        // Browsing computes nothing; entering edit mode does.
        EXPECT_EQ(numero(bem(), "VALOR_TOTAL_DEPRECIACAO"), 0);
        bem().Edit();
        EXPECT_DOUBLE_EQ(numero(bem(), "TEMPO_RESIDUAL"), c.tempo);
        EXPECT_NEAR(numero(bem(), "VALOR_RESIDUAL"), c.residual, 1e-6);
        EXPECT_NEAR(numero(bem(), "VALOR_TOTAL_DEPRECIACAO"), c.total, 1e-6);
        EXPECT_EQ(numero(bem(), "CALCULOU_DEPRECIACAO"), c.calculou);
        EXPECT_EQ(bem().FieldByName(QStringLiteral("DATA_ACUMULADA"))->AsDateTime().date(), c.ultima);
        bem().Cancel();
        exec(QStringLiteral("DELETE FROM VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO WHERE ID_BEM = %1").arg(id));
        exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET DATA_BAIXA = NULL WHERE ID_BEM = %1").arg(id));
    }
}

TEST_F(Depreciation, CategoryAndRateOfANewAsset) {
    bem().Insert();
    detalhe->show();
    QApplication::setActiveWindow(detalhe);
    auto* depr = detalhe->Depreciacao.get();
    struct Caso {
        int categoria;
        bool visivel;
        double taxa, vida;
        bool travada;
    } casos[] = {
        {kVinte, true, 20, 5, true},
        {kNaoDeprecia, false, 12.5, 8, true}, // the edits stay as the last
                                              // category left them
        {kLivre, true, 12.5, 8, false},
        {kVinte, true, 20, 5, true},
        {kLivre, true, 12.5, 8, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.categoria);
        bem().FieldByName(QStringLiteral("TAXA_DEPRECIACAO"))->SetValue(12.5);
        bem().FieldByName(QStringLiteral("VIDA_UTIL"))->SetValue(8);
        digita(detalhe->DBEdit7, QString::number(c.categoria), detalhe->DBEdit5);
        EXPECT_EQ(detalhe->TabDepreciacao->TabVisible(), c.visivel);
        EXPECT_EQ(numero(bem(), "CALCULAR_DEPRECIACAO"), c.visivel ? 1 : 0);
        EXPECT_EQ(numero(bem(), "TAXA_DEPRECIACAO"), c.taxa);
        EXPECT_EQ(numero(bem(), "VIDA_UTIL"), c.vida);
        EXPECT_EQ(depr->DBEdit16->isEnabled(), !c.travada);
        EXPECT_EQ(depr->DBEdit10->isEnabled(), !c.travada);
    }

    // With the rate free, leaving it gives the life, unrounded; typing a life keeps the rate.
    clicaAba(detalhe->TabDepreciacao);
    const std::pair<const char*, double> taxas[] = {{"10", 10}, {"15", 100.0 / 15}, {"0", 0}};
    for (const auto& [taxa, vida] : taxas) {
        SCOPED_TRACE(taxa);
        digita(depr->DBEdit16, QString::fromLatin1(taxa), depr->DBEdit15);
        EXPECT_DOUBLE_EQ(numero(bem(), "VIDA_UTIL"), vida);
    }
    digita(depr->DBEdit16, QStringLiteral("25"), depr->DBEdit10);
    digita(depr->DBEdit10, QStringLiteral("7"), depr->DBEdit15);
    EXPECT_EQ(numero(bem(), "TAXA_DEPRECIACAO"), 25);
    EXPECT_EQ(numero(bem(), "VIDA_UTIL"), 7);

    Script script;
    detalhe->B_Sair->Click();
}

TEST_F(Depreciation, EnteringTheTabFillsBaseAndResidual) {
    struct Caso {
        int flag;
        double base, residual;
    } casos[] = {{0, 12000, 12000}, {1, 12000, 10000}};
    auto* depr = detalhe->Depreciacao.get();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.flag);
        considera(c.flag);
        Parametros p;
        p.base = 0;
        p.acumulada = 2000;
        const double id = prepara(p);
        edita(id);
        clicaAba(detalhe->TabDepreciacao);
        EXPECT_EQ(numero(bem(), "VALOR_BASE_DEPRECIACAO"), c.base);
        EXPECT_EQ(numero(bem(), "VALOR_RESIDUAL"), c.residual);
        EXPECT_TRUE(depr->DBVrDepreciacaoAcumulada->isEnabled());
        Script script;
        detalhe->B_Sair->Click();
    }

    // Once a run posted for the asset, what it brought with it is locked; the summary already gave
    // the residual, which entering the tab keeps.
    considera(0);
    const double id = prepara({});
    lanca(id, dia(2024, 1, 1), 3000);
    edita(id);
    clicaAba(detalhe->TabDepreciacao);
    EXPECT_EQ(numero(bem(), "VALOR_RESIDUAL"), 9000);
    EXPECT_FALSE(depr->DBVrDepreciacaoAcumulada->isEnabled());
    testui::screenshot(detalhe, QStringLiteral("depreciation_tab"));
    Script script;
    detalhe->B_Sair->Click();
}

// What a new revaluation takes from the asset is the same whether or not the tab "Depreciação"
// was opened first, for an asset the ledger has nothing of yet, with what it brought depreciated
// counted as depreciation taken.
TEST_F(Depreciation, ANewRevaluationTakesTheSameFiguresWhateverTabWasOpenedFirst) {
    struct Caso {
        const char* nome;
        int flag;
        double base;     // stored base; 0: the acquisition value 12000 is taken
        double residual; // the revaluation's VALOR_RESIDUAL_BEM
    } casos[] = {
        {"own base", 0, 12000, 12000},
        {"no base yet", 0, 0, 12000},
        {"with 2000 brought depreciated", 1, 12000, 10000},
        {"no base yet, 2000 brought", 1, 0, 10000},
    };
    for (const Caso& c : casos) {
        for (const bool abaPrimeiro : {false, true}) {
            SCOPED_TRACE(std::string(c.nome) + (abaPrimeiro ? ", tab first" : ", straight"));
            considera(c.flag);
            Parametros p;
            p.base = c.base;
            p.acumulada = 2000;
            edita(prepara(p));
            if (abaPrimeiro) clicaAba(detalhe->TabDepreciacao);
            clicaAba(detalhe->TabReavaliacao);
            double residual = -1, base = -1;
            {
                Script script;
                script.modal([&](QWidget* w) {
                    auto* d = dynamic_cast<TF_BemDetalheReavaliacao*>(w);
                    EXPECT_NE(d, nullptr);
                    if (!d) return int(platform::ui::mrCancel);
                    residual = numero(reavaliacoes(), "VALOR_RESIDUAL_BEM");
                    base = numero(reavaliacoes(), "VALOR_BASE_DEPRECIACAO_BEM");
                    script.expect(MessageKind::YesNoCancel,
                                  QStringLiteral("Deseja gravar os dados alterados ?"), MessageResult::No);
                    d->B_Sair->Click();
                    return int(platform::ui::mrNone);
                });
                grade()->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(grade(), Qt::Key_Insert, Qt::ControlModifier);
            }
            EXPECT_EQ(base, 12000);
            EXPECT_EQ(residual, c.residual);
            EXPECT_LE(residual, base);
            Script script;
            detalhe->B_Sair->Click();
        }
    }
}

// The rate and life edits are locked by the category of the asset shown, and by nothing else:
// neither the asset shown before nor what its category did to them.
TEST_F(Depreciation, RateAndLifeFollowOnlyTheAssetShown) {
    const double imposta = prepara({});
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET ID_CATEGORIA = %1 WHERE ID_BEM = %2")
             .arg(kVinte)
             .arg(imposta));
    // A second plain asset, already depreciated by a run: its category is not consulted.
    const double jaDepreciado =
        sql(QStringLiteral(
                "SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = 1"
                " AND B.DATA_BAIXA IS NULL AND B.ID_BEM > %1 AND B.SEQUENCIAL_ITEM_ENTRADA IS NULL"
                " AND NOT EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM)"
                " AND NOT EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA O WHERE O.ID_BEM = B.ID_BEM)"
                " AND NOT EXISTS (SELECT 1 FROM VELDO_FIS.CONTA_CORRENTE_CIAP X WHERE X.ID_BEM = B.ID_BEM)")
                .arg(imposta))
            .toDouble();
    ASSERT_GT(jaDepreciado, 0);
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET ID_CATEGORIA = %1, VALOR_AQUISICAO = 1000,"
                        " VALOR_BASE_DEPRECIACAO = 1000, DEPRECIADO = 0 WHERE ID_BEM = %2")
             .arg(kVinte)
             .arg(jaDepreciado));
    exec(QStringLiteral("DELETE FROM VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO WHERE ID_BEM = %1")
             .arg(jaDepreciado));
    lanca(jaDepreciado, dia(2024, 1, 1), 100);
    auto* depr = detalhe->Depreciacao.get();
    struct Caso {
        double id;
        bool travada;
    } casos[] = {{imposta, true}, {jaDepreciado, false}, {imposta, true}, {jaDepreciado, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id);
        edita(c.id);
        for (QWidget* e : {static_cast<QWidget*>(depr->DBEdit16), static_cast<QWidget*>(depr->DBEdit10)}) {
            EXPECT_EQ(e->isEnabled(), !c.travada) << e->objectName().toStdString();
            EXPECT_EQ(platform::ui::Color(e), c.travada ? platform::ui::clMenu() : platform::ui::clWindow())
                << e->objectName().toStdString();
        }
        Script script;
        detalhe->B_Sair->Click();
    }
}

// Deleting a revaluation takes it out of the summary at once.
TEST_F(Depreciation, DeletingARevaluationRefreshesTheSummary) {
    considera(0);
    const double id = prepara({});
    lanca(id, dia(2024, 1, 1), 3000);
    reavalia(id, 800021, dia(2024, 2, 10), 3000);
    edita(id);
    // 10 - 10 * 3000 / (12000 + 3000)
    EXPECT_DOUBLE_EQ(numero(bem(), "TEMPO_RESIDUAL"), 8);
    clicaAba(detalhe->TabReavaliacao);
    ASSERT_TRUE(detalhe->Depreciacao->B_ExcluiReavaliacao->isEnabled());
    {
        Script script;
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja excluir registro?"), MessageResult::Yes);
        grade()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(grade(), Qt::Key_Delete, Qt::ControlModifier);
    }
    EXPECT_EQ(reavaliacoes().RecordCount(), 0);
    EXPECT_DOUBLE_EQ(numero(bem(), "TEMPO_RESIDUAL"), 7.5);
    Script script;
    detalhe->B_Sair->Click();
}

// The book value month by month: the own base less its entries, revaluations added as steps less
// theirs, nothing left from the month the asset was written off.
TEST(ValueOverTime, MonthByMonthFromTheLedger) {
    assets::TEntradaValor e;
    e.Inicio = QDate(2024, 1, 15);
    e.Fim = QDate(2024, 5, 5);
    e.Base = 1200;
    e.Lancamentos = {{QDate(2024, 3, 31), 100, 0}, {QDate(2024, 2, 29), 100, 0}, {QDate(2024, 4, 30), 50, 7}};
    e.Reavaliacoes = {{7, QDate(2024, 3, 10), 600}};
    struct Caso {
        const char* nome;
        QDate encerrado;
        std::vector<std::pair<double, double>> esperado; // own, with revaluations, Jan..May
    };
    const Caso casos[] = {
        {"active", {}, {{1200, 1200}, {1100, 1100}, {1000, 1600}, {1000, 1550}, {1000, 1550}}},
        {"written off in April",
         QDate(2024, 4, 2),
         {{1200, 1200}, {1100, 1100}, {1000, 1600}, {0, 0}, {0, 0}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        e.EncerradoEm = c.encerrado;
        const std::vector<assets::TPontoValor> serie = assets::SerieValor(e);
        ASSERT_EQ(serie.size(), c.esperado.size());
        for (size_t i = 0; i < serie.size(); ++i) {
            EXPECT_EQ(serie[i].Mes, QDate(2024, int(i) + 1, 1).addMonths(1).addDays(-1));
            EXPECT_EQ(serie[i].Valor, c.esperado[i].first) << i;
            EXPECT_EQ(serie[i].ComReavaliacoes, c.esperado[i].second) << i;
        }
    }
    e.Inicio = QDate(2024, 6, 1);
    EXPECT_TRUE(assets::SerieValor(e).empty());
}

// On the tab, the chart's last point is the residual value the summary shows, whatever the
// company counts and however far the asset is depreciated.
TEST_F(Depreciation, TheChartOfTheValueEndsOnTheSummarysResidual) {
    struct Caso {
        const char* nome;
        int flag;
        int depreciado;
        double residual;
    };
    const Caso casos[] = {{"own base", 0, 0, 12000 - 3000},
                          {"with what it brought", 1, 0, 12000 - 2000 - 3000},
                          {"fully depreciated", 0, 1, 0}};
    auto* depr = detalhe->Depreciacao.get();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        considera(c.flag);
        Parametros p;
        p.acumulada = 2000;
        p.depreciado = c.depreciado;
        const double id = prepara(p);
        exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET DATA_AQUISICAO = %1 WHERE ID_BEM = %2")
                 .arg(testdb::onPostgres() ? QStringLiteral("DATE '2023-06-10'")
                                           : QStringLiteral("'2023-06-10'"))
                 .arg(id));
        lanca(id, dia(2023, 12, 31), 1000);
        lanca(id, dia(2024, 6, 30), 2000);
        reavalia(id, 990001, dia(2024, 3, 15), 5000);
        lanca(id, dia(2024, 6, 30), 400, 990001.0);
        edita(id);
        clicaAba(detalhe->TabDepreciacao);
        EXPECT_EQ(numero(bem(), "VALOR_RESIDUAL"), c.residual);
        ASSERT_FALSE(depr->PontosValor.empty());
        EXPECT_EQ(depr->PontosValor.front().Mes, QDate(2023, 6, 30));
        EXPECT_EQ(depr->PontosValor.back().Mes.month(), QDate::currentDate().month());
        const QList<QPointF> linha = depr->SerieValorContabil->points();
        ASSERT_FALSE(linha.isEmpty());
        EXPECT_EQ(linha.back().y(), numero(bem(), "VALOR_RESIDUAL"));
        ASSERT_EQ(depr->SerieResidualHoje->points().size(), 1);
        EXPECT_EQ(depr->SerieResidualHoje->points().front(), linha.back());
        // The revaluation shows as a step in March 2024, less what was depreciated of it.
        EXPECT_TRUE(depr->SerieComReavaliacoes->isVisible());
        const auto mes = [&](int ano, int m) {
            for (const assets::TPontoValor& ponto : depr->PontosValor)
                if (ponto.Mes.year() == ano && ponto.Mes.month() == m) return ponto;
            ADD_FAILURE() << "no point for " << ano << "-" << m;
            return assets::TPontoValor{};
        };
        EXPECT_EQ(mes(2024, 2).ComReavaliacoes - mes(2024, 2).Valor, 0);
        EXPECT_EQ(mes(2024, 3).ComReavaliacoes - mes(2024, 3).Valor, 5000);
        EXPECT_EQ(mes(2024, 6).ComReavaliacoes - mes(2024, 6).Valor, 4600);
        if (c.flag == 1) {
            testui::screenshot(detalhe, QStringLiteral("depreciation_value_chart"));
            noTamanhoProjetado(QStringLiteral("depreciation_value_chart_760x620"));
        }
        Script script;
        detalhe->B_Sair->Click();
    }
}

// A new asset has nothing to draw yet: the chart says so instead of drawing empty axes.
TEST_F(Depreciation, TheChartOfANewAssetSaysThereIsNothingToDraw) {
    bem().Insert();
    set("ID_CATEGORIA", kLivre);
    detalhe->show();
    QApplication::setActiveWindow(detalhe);
    detalhe->FormShow();
    digita(detalhe->DBEdit7, QString::number(kLivre), detalhe->DBEdit5);
    clicaAba(detalhe->TabDepreciacao);
    auto* depr = detalhe->Depreciacao.get();
    QChart* grafico = depr->GraficoValor->chart();
    EXPECT_TRUE(depr->PontosValor.empty());
    EXPECT_TRUE(depr->SerieValorContabil->points().isEmpty());
    EXPECT_TRUE(grafico->title().contains(QStringLiteral("Nada a exibir"))) << grafico->title().toStdString();
    for (QAbstractAxis* eixo : grafico->axes())
        EXPECT_FALSE(eixo->isVisible());
    EXPECT_FALSE(grafico->legend()->isVisible());
    noTamanhoProjetado(QStringLiteral("depreciation_chart_empty"));
    Script script;
    detalhe->B_Sair->Click();
}

TEST_F(Depreciation, RevaluationValuesFromValueAndRemainingTime) {
    edita(prepara({}));
    ClientDataSet& r = reavaliacoes();
    struct Caso {
        const char* nome;
        double valor, tempo;
        double base, taxa, nova;
    } casos[] = {
        {"5000 over a residual of 3000 in 4 years", 5000, 4, 2000, 25, 25},
        {"no remaining time", 5000, 0, 0, 0, 0},
        {"negative remaining time", 5000, -1, 0, 0, 0},
        // A zero base keeps the remaining rate as the asset's new rate.
        {"value equal to the residual", 3000, 4, 0, 25, 25},
        {"below the residual", 2000, 8, -1000, 12.5, 12.5},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        r.Insert();
        r.FieldByName(QStringLiteral("VALOR_RESIDUAL_BEM"))->SetValue(3000);
        r.FieldByName(QStringLiteral("VALOR_REAVALIACAO"))->SetValue(c.valor);
        r.FieldByName(QStringLiteral("TEMPO_REMANESCENTE"))->SetValue(c.tempo);
        assets::CalcularValoresDepreciacao(r);
        EXPECT_EQ(numero(r, "VALOR_DEPRECIACAO_REAVALIACAO"), c.base);
        EXPECT_EQ(numero(r, "TAXA_REMANESCENTE"), c.taxa);
        EXPECT_EQ(numero(r, "TAXA_DEPRECIACAO_BEM_NOVO"), c.nova);
        r.Cancel();
    }
    // Outside edit mode nothing is derived.
    assets::CalcularValoresDepreciacao(r);
    EXPECT_EQ(r.State(), DataSetState::Browse);
    Script script;
    detalhe->B_Sair->Click();
}

TEST_F(Depreciation, ResidualOfTheRevaluationsOfTheLatestDate) {
    const double id = prepara({});
    const double r1 = 800001, r2 = 800002, r3 = 800003;
    reavalia(id, r1, dia(2023, 1, 10), 1000);
    // Two revaluations on one date count together.
    reavalia(id, r2, dia(2024, 2, 10), 2000);
    reavalia(id, r3, dia(2024, 2, 10), 3000, 500);
    lanca(id, dia(2023, 6, 1), 300, r1);
    lanca(id, dia(2024, 3, 1), 100, r2);
    lanca(id, dia(2024, 4, 1), 100, r2);
    lanca(id, dia(2024, 3, 31), 200, r3);
    struct Caso {
        const char* nome;
        QVariant data;
        int flag;
        double residual;
    } casos[] = {
        {"end of March: one entry each", dia(2024, 3, 15), 0, 1900 + 2800},
        {"with the accumulation carried", dia(2024, 3, 15), 1, 1900 + 2300},
        {"a date in February reaches the month's end", dia(2024, 2, 5), 0, 5000},
        {"after all entries", dia(2025, 1, 1), 0, 1800 + 2800},
        {"only the earlier revaluation", dia(2023, 6, 30), 0, 700},
        {"before any revaluation", dia(2022, 12, 31), 0, 0},
        {"empty date", QVariant(), 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        considera(c.flag);
        EXPECT_DOUBLE_EQ(detalhe->ValorResidualReavaliacao(c.data, id), c.residual);
    }
}

TEST_F(Depreciation, ARevaluationFromTheButtonToTheStoredRowAndTheAssetReadAgain) {
    considera(0);
    const double id = prepara({});
    lanca(id, dia(2024, 1, 1), 1000);
    lanca(id, dia(2024, 2, 1), 1000);
    lanca(id, dia(2024, 3, 1), 1000);
    edita(id);
    EXPECT_EQ(numero(bem(), "TEMPO_RESIDUAL"), 7.5);
    // A change of the asset itself waits in the form: the revaluation stores it first.
    bem().FieldByName(QStringLiteral("DESCRICAO"))->SetValue(QStringLiteral("BEM REAVALIADO"));
    clicaAba(detalhe->TabReavaliacao);
    auto* depr = detalhe->Depreciacao.get();
    EXPECT_FALSE(depr->B_ExcluiReavaliacao->isEnabled());
    {
        Script script;
        script.modal([&](QWidget* w) {
            auto* d = dynamic_cast<TF_BemDetalheReavaliacao*>(w);
            EXPECT_NE(d, nullptr);
            if (!d) return int(platform::ui::mrCancel);
            QApplication::setActiveWindow(d);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Detalhes Reavaliação"));
            ClientDataSet& r = reavaliacoes();
            EXPECT_EQ(r.State(), DataSetState::Insert);
            EXPECT_EQ(numero(r, "ID_BEM"), id);
            EXPECT_GT(numero(r, "ID_BEM_REAVALIACAO"), 0);
            EXPECT_EQ(numero(r, "VALOR_BASE_DEPRECIACAO_BEM"), 12000);
            EXPECT_EQ(numero(r, "VALOR_RESIDUAL_BEM"), 9000);
            EXPECT_EQ(numero(r, "VIDA_UTIL_BEM"), 10);
            EXPECT_EQ(numero(r, "TAXA_DEPRECIACAO_BEM"), 10);
            EXPECT_EQ(numero(r, "VALOR_RESIDUAL_REAVALIACAOANT"), 0);
            EXPECT_EQ(numero(r, "VALOR_REAVALIACAO"), 0);
            EXPECT_TRUE(d->cxDBDateEdit1->isEnabled());
            r.FieldByName(QStringLiteral("DATA_REAVALIACAO"))->SetValue(dia(2024, 4, 10));
            digita(d->DBEdit1, QStringLiteral("11000"), d->DBEdit2);
            // No remaining time yet: nothing to depreciate.
            EXPECT_EQ(numero(r, "VALOR_DEPRECIACAO_REAVALIACAO"), 0);
            digita(d->DBEdit2, QStringLiteral("4"), d->DBMemo1);
            EXPECT_EQ(numero(r, "VALOR_DEPRECIACAO_REAVALIACAO"), 2000);
            EXPECT_EQ(numero(r, "TAXA_REMANESCENTE"), 25);
            EXPECT_EQ(numero(r, "TAXA_DEPRECIACAO_BEM_NOVO"), 25);
            testui::screenshot(d, QStringLiteral("depreciation_revaluation_dialog"));
            d->B_Grava->Click();
            EXPECT_FALSE(d->isVisible());
            return int(platform::ui::mrNone);
        });
        grade()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(grade(), Qt::Key_Insert, Qt::ControlModifier);
    }
    {
        platform::db::Query q(conn);
        q.SetSQL(
            QStringLiteral("SELECT VALOR_REAVALIACAO, TEMPO_REMANESCENTE, TAXA_REMANESCENTE, "
                           "VALOR_DEPRECIACAO_REAVALIACAO, TAXA_DEPRECIACAO_BEM_NOVO, VALOR_RESIDUAL_BEM "
                           "FROM VELDO_FIS.BEM_REAVALIACAO WHERE ID_BEM = :ID"));
        q.ParamByName(QStringLiteral("ID")).SetAsFloat(id);
        q.Open();
        ASSERT_FALSE(q.Eof());
        std::vector<double> guardado;
        for (int i = 0; i < q.FieldCount(); ++i)
            guardado.push_back(q.Fields(i)->AsFloat());
        EXPECT_EQ(guardado, (std::vector<double>{11000, 4, 25, 2000, 25, 9000}));
        q.Next();
        EXPECT_TRUE(q.Eof());
    }
    EXPECT_EQ(sql(QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id)).toString(),
              QStringLiteral("BEM REAVALIADO"));
    // Read again and back in edit mode, with the revaluation's base in the residual time:
    // 10 - 10 * 3000 / (12000 + 2000).
    EXPECT_EQ(bem().State(), DataSetState::Edit);
    EXPECT_EQ(numero(bem(), "ID_BEM"), id);
    EXPECT_DOUBLE_EQ(numero(bem(), "TEMPO_RESIDUAL"), 7.86);
    EXPECT_EQ(reavaliacoes().RecordCount(), 1);
    EXPECT_EQ(reavaliacoes().ChangeCount(), 0);
    EXPECT_EQ(numero(reavaliacoes(), "TEM_DEPRECIACAO"), 0);
    EXPECT_TRUE(depr->B_ExcluiReavaliacao->isEnabled());
    Script script;
    detalhe->B_Sair->Click();
}

// A stored revaluation reads the asset again; an asset the user left as it was is not put through
// its save rules, so a rule about a value the user did not touch (a supplier inactivated since)
// does not follow the revaluation.
TEST_F(Depreciation, AStoredRevaluationDoesNotCheckAnAssetLeftAsItWas) {
    considera(0);
    const double id = prepara({});
    lanca(id, dia(2024, 1, 1), 3000);
    const QVariant fornecedor = sql(QStringLiteral(
        "SELECT MIN(CODIGO_FORNECEDOR) FROM VELDO_MAT.FORNECEDOR WHERE ID_ENTIDADE IS NOT NULL"));
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET CODIGO_FORNECEDOR = %1 WHERE ID_BEM = %2")
             .arg(fornecedor.toDouble())
             .arg(id));
    exec(QStringLiteral("UPDATE VELDO_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = "
                        "(SELECT ID_ENTIDADE FROM VELDO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = %1)")
             .arg(fornecedor.toDouble()));
    edita(id);
    clicaAba(detalhe->TabReavaliacao);
    {
        Script script; // no message
        script.modal([&](QWidget* w) {
            auto* d = dynamic_cast<TF_BemDetalheReavaliacao*>(w);
            EXPECT_NE(d, nullptr);
            if (!d) return int(platform::ui::mrCancel);
            QApplication::setActiveWindow(d);
            reavaliacoes().FieldByName(QStringLiteral("DATA_REAVALIACAO"))->SetValue(dia(2024, 4, 10));
            digita(d->DBEdit1, QStringLiteral("11000"), d->DBEdit2);
            digita(d->DBEdit2, QStringLiteral("4"), d->DBMemo1);
            d->B_Grava->Click();
            EXPECT_FALSE(d->isVisible());
            return int(platform::ui::mrNone);
        });
        detalhe->Depreciacao->B_AdicionaReavaliacao->Click();
    }
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM_REAVALIACAO WHERE ID_BEM = %1").arg(id))
                  .toInt(),
              1);
    // Back in edit mode with the revaluation in its summary: 10 - 10 * 3000 / (12000 + 2000).
    EXPECT_EQ(bem().State(), DataSetState::Edit);
    EXPECT_DOUBLE_EQ(numero(bem(), "TEMPO_RESIDUAL"), 7.86);
    Script script;
    detalhe->B_Sair->Click();
}

TEST_F(Depreciation, ARevaluationWithPostedDepreciationIsOnlyShown) {
    const double id = prepara({});
    const double depreciada = 800011, livre = 800012;
    reavalia(id, depreciada, dia(2024, 1, 10), 2000);
    reavalia(id, livre, dia(2024, 6, 10), 1000);
    lanca(id, dia(2024, 2, 1), 100, depreciada);
    edita(id);
    clicaAba(detalhe->TabReavaliacao);
    auto* depr = detalhe->Depreciacao.get();
    ClientDataSet& r = reavaliacoes();
    ASSERT_EQ(r.RecordCount(), 2);
    EXPECT_FALSE(depr->DBTVBemReavaliacao->Editing());
    EXPECT_EQ(r.FieldByName(QStringLiteral("VALOR_REAVALIACAO"))->DisplayText(), QStringLiteral("3.000,00"));

    ASSERT_TRUE(r.Locate(QStringLiteral("ID_BEM_REAVALIACAO"), depreciada));
    EXPECT_EQ(numero(r, "TEM_DEPRECIACAO"), 1);
    EXPECT_FALSE(depr->B_ExcluiReavaliacao->isEnabled());
    EXPECT_TRUE(depr->B_ModificaReavaliacao->isEnabled());
    testui::screenshot(detalhe, QStringLiteral("depreciation_revaluation_tab"));
    grade()->setFocus(Qt::OtherFocusReason);
    {
        // Ctrl+Delete does nothing on it: no question is asked.
        Script script;
        QTest::keyClick(grade(), Qt::Key_Delete, Qt::ControlModifier);
    }
    {
        Script script;
        script.modal([&](QWidget* w) {
            auto* d = dynamic_cast<TF_BemDetalheReavaliacao*>(w);
            EXPECT_NE(d, nullptr);
            if (!d) return int(platform::ui::mrCancel);
            for (QWidget* c : {static_cast<QWidget*>(d->cxDBDateEdit1), static_cast<QWidget*>(d->B_Grava),
                               static_cast<QWidget*>(d->B_Novo)})
                EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
            // Read only, and looking it.
            for (auto* e : {d->DBEdit1, d->DBEdit2, d->edtAcumulada, d->DBEdit3, d->DBEdit8}) {
                EXPECT_TRUE(e->isReadOnly() || !e->isEnabled()) << e->objectName().toStdString();
                EXPECT_EQ(platform::ui::Color(e), platform::ui::clMenu()) << e->objectName().toStdString();
            }
            EXPECT_TRUE(d->B_Sair->isEnabled());
            EXPECT_EQ(r.State(), DataSetState::Browse);
            d->B_Sair->Click();
            return int(platform::ui::mrNone);
        });
        const QRect linha = grade()->visualRect(grade()->model()->index(r.RecNo() - 1, 0));
        QTest::mouseClick(grade()->viewport(), Qt::LeftButton, {}, linha.center());
        QTest::mouseDClick(grade()->viewport(), Qt::LeftButton, {}, linha.center());
    }
    EXPECT_EQ(numero(r, "ID_BEM_REAVALIACAO"), depreciada);

    // The other one goes, with the question the data control asks.
    ASSERT_TRUE(r.Locate(QStringLiteral("ID_BEM_REAVALIACAO"), livre));
    EXPECT_TRUE(depr->B_ExcluiReavaliacao->isEnabled());
    {
        Script script;
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja excluir registro?"), MessageResult::Yes);
        grade()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(grade(), Qt::Key_Delete, Qt::ControlModifier);
    }
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM_REAVALIACAO WHERE ID_BEM = %1").arg(id))
                  .toInt(),
              1);
    EXPECT_EQ(r.RecordCount(), 1);
    Script script;
    detalhe->B_Sair->Click();
}

// A stored revaluation without posted depreciation is changed through its button and stored again.
TEST_F(Depreciation, AStoredRevaluationIsChangedThroughItsButton) {
    const double id = prepara({});
    const double reavaliacao = 800021;
    reavalia(id, reavaliacao, dia(2024, 6, 10), 1000);
    edita(id);
    clicaAba(detalhe->TabReavaliacao);
    auto* depr = detalhe->Depreciacao.get();
    ClientDataSet& r = reavaliacoes();
    ASSERT_TRUE(r.Locate(QStringLiteral("ID_BEM_REAVALIACAO"), reavaliacao));
    ASSERT_TRUE(depr->B_ModificaReavaliacao->isEnabled());
    {
        Script script;
        script.modal([&](QWidget* w) {
            auto* d = dynamic_cast<TF_BemDetalheReavaliacao*>(w);
            EXPECT_NE(d, nullptr);
            if (!d) return int(platform::ui::mrCancel);
            QApplication::setActiveWindow(d);
            digita(d->DBEdit1, QStringLiteral("2500"), d->DBEdit2);
            d->B_Grava->Click();
            EXPECT_FALSE(d->isVisible());
            return int(platform::ui::mrNone);
        });
        depr->B_ModificaReavaliacao->Click();
    }
    EXPECT_EQ(sql(QStringLiteral("SELECT VALOR_REAVALIACAO FROM VELDO_FIS.BEM_REAVALIACAO WHERE "
                                 "ID_BEM_REAVALIACAO = %1")
                      .arg(reavaliacao))
                  .toDouble(),
              2500);
    EXPECT_EQ(r.ChangeCount(), 0);
    Script script;
    detalhe->B_Sair->Click();
}

// A written-off asset's revaluations stay as they are, whatever way in the user tries.
TEST_F(Depreciation, AWrittenOffAssetsRevaluationsAreOnlyShown) {
    Parametros p;
    p.baixa = dia(2025, 1, 31);
    const double id = prepara(p);
    reavalia(id, 800031, dia(2024, 2, 10), 3000);
    const auto guardado = [&] {
        return sql(QStringLiteral(
                       "SELECT COUNT(*) || '/' || MAX(VALOR_REAVALIACAO) FROM VELDO_FIS.BEM_REAVALIACAO"
                       " WHERE ID_BEM = %1")
                       .arg(id))
            .toString();
    };
    const QString antes = guardado();
    edita(id);
    clicaAba(detalhe->TabReavaliacao);
    ASSERT_EQ(reavaliacoes().RecordCount(), 1);
    for (const Qt::Key tecla : {Qt::Key_Insert, Qt::Key_Return, Qt::Key_Delete}) {
        SCOPED_TRACE(tecla);
        Script script; // no dialog, no question
        grade()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(grade(), tecla, Qt::ControlModifier);
    }
    {
        Script script;
        const QRect linha = grade()->visualRect(grade()->model()->index(0, 0));
        QTest::mouseClick(grade()->viewport(), Qt::LeftButton, {}, linha.center());
        QTest::mouseDClick(grade()->viewport(), Qt::LeftButton, {}, linha.center());
    }
    // Through the data set itself, as any other way in would reach it.
    for (const auto& [nome, passo] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"insert", [&] { reavaliacoes().Insert(); }},
             {"edit", [&] { reavaliacoes().Edit(); }},
             {"delete", [&] { reavaliacoes().Delete(); }}}) {
        SCOPED_TRACE(nome);
        EXPECT_THROW(passo(), platform::db::EAbort);
        EXPECT_EQ(reavaliacoes().State(), DataSetState::Browse);
    }
    EXPECT_EQ(reavaliacoes().RecordCount(), 1);
    EXPECT_EQ(guardado(), antes);
    Script script;
    detalhe->B_Sair->Click();
}

TEST_F(Depreciation, ARevaluationTheDatabaseRefusesKeepsWhatWasTyped) {
    framework::installReconcileDialog();
    const auto restore = qScopeGuard([] { ClientDataSet::SetDefaultReconcileHandler(nullptr); });
    const double id = prepara({});
    edita(id);
    clicaAba(detalhe->TabReavaliacao);
    QVariant chave;
    {
        Script script;
        script.modal([&](QWidget* w) {
            auto* d = dynamic_cast<TF_BemDetalheReavaliacao*>(w);
            EXPECT_NE(d, nullptr);
            if (!d) return int(platform::ui::mrCancel);
            QApplication::setActiveWindow(d);
            ClientDataSet& r = reavaliacoes();
            chave = valor(r, "ID_BEM_REAVALIACAO");
            // Meanwhile the key is taken by a row stored elsewhere.
            reavalia(id, chave.toDouble(), dia(2020, 1, 1), 1);
            r.FieldByName(QStringLiteral("DATA_REAVALIACAO"))->SetValue(dia(2024, 4, 10));
            digita(d->DBEdit1, QStringLiteral("15000"), d->DBEdit2);
            digita(d->DBEdit2, QStringLiteral("5"), d->DBMemo1);
            d->B_Grava->Click();
            // Refused: the dialog stays, the row waits in the data set.
            EXPECT_TRUE(d->isVisible());
            d->B_Sair->Click();
            return int(platform::ui::mrNone);
        });
        script.modal([](QWidget* w) {
            auto* f = dynamic_cast<framework::TReconcileErrorForm*>(w);
            EXPECT_NE(f, nullptr);
            if (!f) return int(platform::ui::mrCancel);
            f->ActionGroup->button(int(platform::db::ReconcileAction::Skip))->click();
            f->OKBtn->click();
            return int(platform::ui::mrNone);
        });
        detalhe->Depreciacao->B_AdicionaReavaliacao->Click();
    }
    ClientDataSet& r = reavaliacoes();
    EXPECT_EQ(r.ChangeCount(), 1);
    ASSERT_TRUE(r.Locate(QStringLiteral("ID_BEM_REAVALIACAO"), chave));
    EXPECT_EQ(numero(r, "VALOR_REAVALIACAO"), 15000);
    EXPECT_EQ(numero(r, "TAXA_REMANESCENTE"), 20);
    EXPECT_EQ(sql(QStringLiteral("SELECT VALOR_REAVALIACAO FROM VELDO_FIS.BEM_REAVALIACAO "
                                 "WHERE ID_BEM_REAVALIACAO = %1")
                      .arg(chave.toDouble()))
                  .toDouble(),
              1001);
    Script script;
    detalhe->B_Sair->Click();
}

TEST_F(Depreciation, ANewAssetIsStoredBeforeItsFirstRevaluation) {
    const double modelo = prepara({});
    lista->Atualizar();
    ASSERT_TRUE(bem().Locate(QStringLiteral("ID_BEM"), modelo));
    const QVariant marca = valor(bem(), "CODIGO_MARCA_BEM"), modeloBem = valor(bem(), "CODIGO_MODELO_BEM");
    bem().Insert();
    const double id = numero(bem(), "ID_BEM");
    set("DESCRICAO", QStringLiteral("Bem novo reavaliado"));
    set("ID_CATEGORIA", kLivre);
    set("CODIGO_MARCA_BEM", marca);
    set("CODIGO_MODELO_BEM", modeloBem);
    set("DATA_AQUISICAO", dia(2025, 2, 1));
    set("DATA_ATIVACAO", dia(2025, 2, 3));
    set("VALOR_AQUISICAO", 750);
    detalhe->show();
    QApplication::setActiveWindow(detalhe);
    clicaAba(detalhe->TabReavaliacao);
    {
        Script script;
        script.modal([&](QWidget* w) {
            EXPECT_EQ(
                sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id)).toInt(),
                1);
            EXPECT_EQ(bem().State(), DataSetState::Edit);
            EXPECT_EQ(numero(reavaliacoes(), "ID_BEM"), id);
            EXPECT_EQ(numero(reavaliacoes(), "VALOR_BASE_DEPRECIACAO_BEM"), 750);
            // Left with the new row unsaved: the question, and No drops it.
            script.expect(MessageKind::YesNoCancel, QStringLiteral("Deseja gravar os dados alterados ?"),
                          MessageResult::No);
            static_cast<TF_BemDetalheReavaliacao*>(w)->B_Sair->Click();
            return int(platform::ui::mrNone);
        });
        detalhe->Depreciacao->B_AdicionaReavaliacao->Click();
    }
    EXPECT_EQ(reavaliacoes().RecordCount(), 0);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM_REAVALIACAO WHERE ID_BEM = %1").arg(id))
                  .toInt(),
              0);
    Script script;
    detalhe->B_Sair->Click();
}

TEST_F(Depreciation, TheStopDateOfTheCreditIsInTheRowAsSoonAsItIsComplete) {
    edita(prepara({}));
    clicaAba(detalhe->TabDepreciacao);
    auto* depr = detalhe->Depreciacao.get();
    depr->PageControleDepreciacao->SetActivePage(depr->CreditoPisCofins);
    depr->cxDBDateEdit4->setFocus(Qt::OtherFocusReason);
    testui::typeText(depr->cxDBDateEdit4, QStringLiteral("10/05/202"));
    // Not yet a date: the row waits.
    EXPECT_TRUE(bem().FieldByName(QStringLiteral("DATA_INATIVACAO_CREDITO_PC"))->IsNull());
    testui::typeText(depr->cxDBDateEdit4, QStringLiteral("5"));
    // Still in the edit, the value is already the row's.
    EXPECT_TRUE(depr->cxDBDateEdit4->hasFocus());
    EXPECT_EQ(bem().FieldByName(QStringLiteral("DATA_INATIVACAO_CREDITO_PC"))->AsDateTime().date(),
              QDate(2025, 5, 10));
    Script script;
    detalhe->B_Sair->Click();
}

TEST_F(Depreciation, NovoStoresTheRevaluationAndStartsAnotherInTheOpenDialog) {
    const double id = prepara({});
    lanca(id, dia(2024, 1, 1), 3000);
    edita(id);
    clicaAba(detalhe->TabReavaliacao);
    double primeira = 0;
    {
        Script script;
        script.modal([&](QWidget* w) {
            auto* d = dynamic_cast<TF_BemDetalheReavaliacao*>(w);
            EXPECT_NE(d, nullptr);
            if (!d) return int(platform::ui::mrCancel);
            QApplication::setActiveWindow(d);
            ClientDataSet& r = reavaliacoes();
            primeira = numero(r, "ID_BEM_REAVALIACAO");
            r.FieldByName(QStringLiteral("DATA_REAVALIACAO"))->SetValue(dia(2024, 4, 10));
            digita(d->DBEdit1, QStringLiteral("10000"), d->DBEdit2);
            digita(d->DBEdit2, QStringLiteral("5"), d->DBMemo1);
            d->B_Novo->Click();
            // Stored, and a new one started with the asset's figures, in the same dialog.
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(r.State(), DataSetState::Insert);
            EXPECT_GT(numero(r, "ID_BEM_REAVALIACAO"), primeira);
            EXPECT_EQ(numero(r, "VALOR_RESIDUAL_BEM"), 9000);
            EXPECT_EQ(numero(r, "VALOR_REAVALIACAO"), 0);
            EXPECT_EQ(
                sql(QStringLiteral("SELECT VALOR_DEPRECIACAO_REAVALIACAO FROM VELDO_FIS.BEM_REAVALIACAO "
                                   "WHERE ID_BEM_REAVALIACAO = %1")
                        .arg(primeira))
                    .toDouble(),
                1000);
            script.expect(MessageKind::YesNoCancel, QStringLiteral("Deseja gravar os dados alterados ?"),
                          MessageResult::No);
            d->B_Sair->Click();
            return int(platform::ui::mrNone);
        });
        detalhe->Depreciacao->B_AdicionaReavaliacao->Click();
    }
    EXPECT_EQ(reavaliacoes().RecordCount(), 1);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM_REAVALIACAO WHERE ID_BEM = %1").arg(id))
                  .toInt(),
              1);
    Script script;
    detalhe->B_Sair->Click();
}

TEST_F(Depreciation, TheSummaryLeavesNoLockForOtherUsers) {
    const double id = prepara({});
    lanca(id, dia(2024, 1, 1), 3000);
    edita(id);
    ASSERT_EQ(numero(bem(), "VALOR_TOTAL_DEPRECIACAO"), 3000);
    // While the asset is edited here, a depreciation run elsewhere posts the next month.
    auto outro = openAs(QStringLiteral("OUTRO"));
    platform::db::Query q(outro.get());
    q.SetSQL(
        QStringLiteral("INSERT INTO VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO (ID_CONTA_CORRENTE_DEPRECIACAO, "
                       "ID_BEM, DATA_REFERENCIA, VALOR) VALUES (8999999, :ID_BEM, :DATA, 100)"));
    q.ParamByName(QStringLiteral("ID_BEM")).SetAsFloat(id);
    q.ParamByName(QStringLiteral("DATA")).SetAsDateTime(dia(2024, 2, 1));
    EXPECT_NO_THROW(q.ExecSQL());
    Script script;
    detalhe->B_Sair->Click();
}

} // namespace
