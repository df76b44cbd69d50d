// The tyre page of the vehicle form on a small fleet: the axle diagram of every fleet type as
// drawn (where each position sits, which bars and captions show), the tyres marked on it, and
// the two dialogs a right click on a position opens, with their rows as the database gives them.
#include "support/StandInFixture.h"
#include "support/UiScript.h"
#include "vehicles/AbaPneus.h"
#include "vehicles/U_BemVeiculoDetalhePneu.h"
#include "vehicles/U_BemVeiculoHistoricoPneu.h"

#include <QGridLayout>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

using platform::ui::TSpeedButton;
using testui::Script;
using vehicles::TAbaPneus;

constexpr double kVeiculo = 9001;      // the truck with tyres
constexpr double kVeiculoVazio = 9002; // a vehicle with none

class Tyres : public testdb::StandIn {
protected:
    platform::db::Connection* conn = nullptr;
    std::unique_ptr<TAbaPneus> pagina;

    void SetUp() override {
        StandIn::SetUp();
        conn = &connect();
        for (const char* sql : {
                 "INSERT INTO VELDO_FRO.MARCA_PNEU (CODIGO_MARCA_PNEU, DESCRICAO) VALUES (1, 'MICHELIN')",
                 "INSERT INTO VELDO_FRO.MEDIDA (CODIGO_MEDIDA, DESCRICAO) VALUES (1, '295/80R22.5')",
                 "INSERT INTO VELDO_FRO.TIPO_PNEU (CODIGO_TIPO_PNEU, DESCRICAO) VALUES (1, 'RADIAL LISO')",
                 "INSERT INTO VELDO_FRO.ESTADO_PNEU (CODIGO_ESTADO, DESCRICAO) VALUES (1, 'NOVO'), (2, "
                 "'RECAPADO')",
                 "INSERT INTO VELDO_FRO.LOCALIZACAO (CODIGO_LOCALIZACAO, DESCRICAO) VALUES (1, 'EM USO'),"
                 " (2, 'ESTOQUE'), (3, 'REFORMA'), (4, 'SUCATA')",
                 "INSERT INTO VELDO_FRO.BORRACHA (CODIGO_BORRACHA, DESCRICAO) VALUES (1, 'BORRACHA PREMIUM')",
                 "INSERT INTO VELDO_FRO.DESENHO_BANDA (CODIGO_DESENHO, DESCRICAO) VALUES (1, 'BORRACHUDO')",
                 "INSERT INTO VELDO_FRO.MOTIVO_RETIRADA_PNEU (CODIGO_MOTIVO, DESCRICAO) VALUES (1, "
                 "'DESGASTE')",
                 "INSERT INTO VELDO_FRO.CAUSA_RETIRADA_PNEU (CODIGO_CAUSA, DESCRICAO) VALUES (1, 'SULCO "
                 "BAIXO')",
                 "INSERT INTO VELDO_FRO.SUCATEAMENTO_PNEU (CODIGO_SUCATEAMENTO, DESCRICAO) VALUES"
                 " (1, 'CARCAÇA DANIFICADA')",
                 "INSERT INTO VELDO_FRO.TIPO_SERVICO (CODIGO_SERVICO, DESCRICAO) VALUES (1, 'RECAPAGEM'),"
                 " (2, 'CONSERTO DE FURO')",
                 "INSERT INTO VELDO_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, NUMERO_PLACA) VALUES (9001, "
                 "'ABC1D23'),"
                 " (9002, 'XYZ9A87')",
             })
            exec(QString::fromUtf8(sql));
        // Every abbreviation a diagram draws, as the fleet module registers them.
        QStringList siglas = {QStringLiteral("1U"), QStringLiteral("2U")};
        for (int eixo = 1; eixo <= 4; ++eixo)
            for (const char* lado : {"E", "D", "EE", "EI", "DE", "DI"})
                siglas << QString::number(eixo) + QString::fromLatin1(lado);
        siglas << QStringLiteral("0ET1") << QStringLiteral("0ET2");
        for (int i = 0; i < siglas.size(); ++i)
            exec(QStringLiteral(
                     "INSERT INTO VELDO_FRO.POSICAO (CODIGO_POSICAO, SIGLA_POSICAO, DESCRICAO_POSICAO)"
                     " VALUES (%1, '%2', 'POSICAO %2')")
                     .arg(i + 1)
                     .arg(siglas[i]));
        exec(QStringLiteral("UPDATE VELDO_FRO.POSICAO SET DESCRICAO_POSICAO = 'EIXO 1 ESQUERDO'"
                            " WHERE SIGLA_POSICAO = '1E'"));

        // Tyres 101 to 107 on vehicle 9001; 104 on a position a three-axle layout with twin
        // axles 2 and 3 does not have, 105 out for repair, 106 back from repair, 107 scrapped.
        for (int pneu = 101; pneu <= 107; ++pneu)
            exec(QStringLiteral("INSERT INTO VELDO_FRO.PNEU (CODIGO_PNEU, CODIGO_MARCA_PNEU, CODIGO_MEDIDA,"
                                " CODIGO_TIPO_PNEU, CODIGO_ESTADO, CODIGO_LOCALIZACAO, NR_SERIE, NR_LONAS,"
                                " NUMERO_RAIA, ALTURA_PNEU, SULCO_MINIMO, PRESSAO_MINIMA, PRESSAO_MAXIMA,"
                                " NR_VIDA_ATUAL, DATA_SUCATEAMENTO)"
                                " VALUES (%1, 1, 1, 1, %2, 1, 'SN%1', 16, 4, 1018, 3, 100, 120, %3, %4)")
                     .arg(pneu)
                     .arg(pneu == 101 ? 2 : 1)
                     .arg(pneu == 101 ? 1 : 0)
                     .arg(pneu == 107 ? QStringLiteral("'2024-05-02 00:00:00'") : QStringLiteral("NULL")));
        const struct {
            int pneu;
            const char* sigla;
        } montados[] = {{101, "1E"},  {102, "2EI"}, {103, "0ET2"}, {104, "3D"},
                        {105, "2DE"}, {106, "3EE"}, {107, "3DI"}};
        for (const auto& m : montados)
            exec(QStringLiteral("INSERT INTO VELDO_FRO.PNEU_EQUIPAMENTO (CODIGO_PNEU, CODIGO_EQUIPAMENTO,"
                                " CODIGO_POSICAO) SELECT %1, 9001, CODIGO_POSICAO FROM VELDO_FRO.POSICAO"
                                " WHERE SIGLA_POSICAO = '%2'")
                     .arg(m.pneu)
                     .arg(QString::fromLatin1(m.sigla)));
        exec(QStringLiteral(
            "INSERT INTO VELDO_FRO.MANUTENCAO_EXTERNA (SEQUENCIAL_MANUTENCAO_EXTERNA, CODIGO_PNEU,"
            " DATA_ENVIO, CODIGO_SERVICO) VALUES (1, 105, '2024-05-01 00:00:00', 2),"
            " (2, 106, '2024-04-01 00:00:00', 2)"));
        exec(QStringLiteral(
            "INSERT INTO VELDO_FRO.RETORNO_MANUTENCAO_EXTERNA (SEQUENCIAL_RETORNO,"
            " SEQUENCIAL_MANUTENCAO_EXTERNA, DATA_RETORNO) VALUES (1, 2, '2024-04-03 00:00:00')"));
        // Tyre 101: new, then retreaded; the current life has no guarantee recorded.
        exec(QStringLiteral(
            "INSERT INTO VELDO_FRO.PNEUS_VIDAS (CODIGO_PNEU, NR_VIDA, KMHS_ACUMULADO, VR_AQUIS_RECONS,"
            " DATA_AQUIS_RECONS, CODIGO_BORRACHA, CODIGO_DESENHO, GARANTIA, KMHS_PREVISTO, KM_AVISO,"
            " SULCO_MAXIMO, OBSERVACAO) VALUES"
            " (101, 0, 24000, 2500, '2023-12-01 00:00:00', NULL, NULL, 60, 120000, 100000, 18, NULL),"
            " (101, 1, 15000.5, 800, '2024-03-20 00:00:00', 1, 1, NULL, 80000, 70000, 16, 'RECAPAGEM')"));
        // Its movements; two on the same day tell their order by their sequence.
        exec(QStringLiteral(
            "INSERT INTO VELDO_FRO.CONTA_CORRENTE_PNEU (SEQUENCIAL, CODIGO_PNEU, DATA_MOVIMENTO, "
            "TIPO_MOVIMENTO,"
            " CODIGO_LOCALIZACAO, CODIGO_EQUIPAMENTO, CODIGO_POSICAO, NR_VIDA, CODIGO_MOTIVO, CODIGO_CAUSA,"
            " CODIGO_SUCATEAMENTO, CODIGO_SERVICO, KMHS_MONTAGEM, KMHS_DESMONTAGEM, OBSERVACAO) VALUES"
            " (1, 101, '2024-01-10 08:00:00', 'M', 1, 9001, 3, 0, NULL, NULL, NULL, NULL, 1000, NULL, NULL),"
            " (2, 101, '2024-03-05 08:00:00', 'D', 3, 9001, 3, 0, 1, 1, NULL, NULL, NULL, 25000, NULL),"
            " (3, 101, '2024-03-06 08:00:00', 'R', 3, NULL, NULL, 1, NULL, NULL, NULL, 1, NULL, NULL,"
            "  'BANDA NOVA'),"
            " (5, 101, '2024-04-01 09:00:00', 'M', 1, 9001, 3, 1, NULL, NULL, NULL, NULL, 26000, NULL, NULL),"
            " (4, 101, '2024-04-01 09:00:00', 'R', 3, NULL, NULL, 1, NULL, NULL, NULL, 2, NULL, NULL, NULL),"
            " (6, 107, '2024-05-02 10:00:00', 'S', 4, NULL, NULL, 0, NULL, NULL, 1, NULL, NULL, NULL, "
            "NULL)"));

        pagina = std::make_unique<TAbaPneus>();
        pagina->show();
    }
    void TearDown() override {
        pagina.reset();
        StandIn::TearDown();
    }
    void exec(const QString& s) { testdb::exec(*conn, s); }

    void desenha(double veiculo, const QVariant& tipo) {
        pagina->AbrePneus(veiculo);
        pagina->SetTipoFrota(tipo);
        pagina->MontaPneus();
    }
    // What each drawn position's label shows, by abbreviation.
    QMap<QString, QString> rotulos() const {
        QMap<QString, QString> out;
        for (const auto& item : pagina->listaCodPneus)
            out[item.Sigla] = item.Controle->text();
        return out;
    }
    TSpeedButton* botao(const QString& sigla) const {
        for (const auto& item : pagina->listaPneus)
            if (item.Sigla == sigla) return item.Controle;
        ADD_FAILURE() << "no position " << sigla.toStdString();
        return nullptr;
    }
    QLabel* rotulo(const QString& sigla) const {
        for (const auto& item : pagina->listaCodPneus)
            if (item.Sigla == sigla) return item.Controle;
        ADD_FAILURE() << "no label " << sigla.toStdString();
        return nullptr;
    }
    // A right click on a control of the diagram; the menu it opened.
    QMenu* cliqueDireito(QWidget* w) {
        QTest::mouseClick(w, Qt::RightButton, {}, QPoint(10, 10));
        EXPECT_TRUE(pagina->PopupPneu->isVisible()) << "the menu opens on the right click";
        return pagina->PopupPneu;
    }
    // Picks an item of the open menu with the mouse.
    static void escolhe(QMenu* menu, QAction* item) {
        const QPoint centro = menu->actionGeometry(item).center();
        QTest::mouseMove(menu, centro);
        QTest::mouseClick(menu, Qt::LeftButton, {}, centro);
    }
    QList<QWidget*> visiveis(const char* classe) const {
        QList<QWidget*> out;
        for (QWidget* w : pagina->GroupBoxEixos->findChildren<QWidget*>())
            if (w->isVisibleTo(pagina->GroupBoxEixos) && w->inherits(classe)) out << w;
        return out;
    }
};

// The designed layout, independently of how the page builds it: each axle kind puts its
// abbreviations in these columns, and each axle row has its top.
QStringList esperado(const QString& eixos, int estepes) {
    const int topo[] = {34, 108, 183, 258};
    QStringList out;
    for (int i = 0; i < eixos.size(); ++i) {
        const QString n = QString::number(i + 1);
        const auto pos = [&](const char* lado, int esquerda) {
            out << QStringLiteral("%1%2@%3,%4").arg(n, QString::fromLatin1(lado)).arg(esquerda).arg(topo[i]);
        };
        if (eixos[i] == u'U') pos("U", 189);
        if (eixos[i] == u'S') pos("E", 34), pos("D", 341);
        if (eixos[i] == u'T') pos("EE", 34), pos("EI", 89), pos("DE", 341), pos("DI", 286);
    }
    if (estepes >= 1) out << QStringLiteral("0ET1@89,332");
    if (estepes >= 2) out << QStringLiteral("0ET2@286,332");
    return out;
}

TEST_F(Tyres, EveryFleetTypeDrawsItsAxlesPositionsBarsAndCaptionsWhereDesigned) {
    const struct {
        std::vector<int> tipos;
        const char* eixos; // U single track, S single tyres, T twin tyres
        int estepes;
    } casos[] = {
        {{0}, "UU", 0},           {{1}, "SS", 1},           {{2, 22}, "SS", 2},    {{3, 11, 23}, "ST", 2},
        {{4, 12, 24}, "STT", 2},  {{5, 13, 26}, "STS", 2},  {{6, 25}, "SST", 2},   {{7}, "STTT", 2},
        {{8, 15, 27}, "SSTT", 2}, {{9, 14, 29}, "SSTS", 2}, {{10, 28}, "SSST", 2}, {{16}, "T", 2},
        {{17}, "TT", 2},          {{18}, "TTT", 2},         {{19}, "TT", 0},       {{20}, "TTT", 0},
        {{21}, "TTTT", 0},
    };
    const int topoBarra[] = {68, 140, 215, 290};
    std::set<int> vistos;
    pagina->AbrePneus(kVeiculoVazio);
    for (const auto& caso : casos) {
        const QString eixos = QString::fromLatin1(caso.eixos);
        for (const int tipo : caso.tipos) {
            SCOPED_TRACE("fleet type " + std::to_string(tipo));
            vistos.insert(tipo);
            pagina->SetTipoFrota(tipo);
            pagina->MontaPneus();

            QStringList posicoes;
            for (const auto& item : pagina->listaPneus)
                posicoes << QStringLiteral("%1@%2,%3")
                                .arg(item.Sigla)
                                .arg(item.Controle->x())
                                .arg(item.Controle->y());
            EXPECT_EQ(posicoes, esperado(eixos, caso.estepes));
            ASSERT_EQ(pagina->listaCodPneus.size(), pagina->listaPneus.size());
            EXPECT_EQ(visiveis("QToolButton").size(), pagina->listaPneus.size()) << "no other tyre is drawn";
            for (int i = 0; i < pagina->listaPneus.size(); ++i) {
                const QRect b = pagina->listaPneus[i].Controle->geometry();
                QLabel* l = pagina->listaCodPneus[i].Controle;
                EXPECT_EQ(pagina->listaCodPneus[i].Sigla, pagina->listaPneus[i].Sigla);
                EXPECT_EQ(b.size(), QSize(53, 72));
                EXPECT_TRUE(l->isVisibleTo(pagina.get()));
                EXPECT_EQ(l->text(), QStringLiteral("Vazio"));
                // Black on a light strip of its own, within the label's bounds.
                EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width());
                EXPECT_TRUE(l->autoFillBackground());
                EXPECT_GT(l->palette().color(QPalette::Window).lightness(), 200);
                EXPECT_EQ(l->geometry().size(), QSize(45, 13));
                EXPECT_EQ(l->y() - b.y(), 30);
                EXPECT_TRUE(l->x() - b.x() == 4 || l->x() - b.x() == 5) << l->x() - b.x();
            }

            QStringList barras, esperadas, legendas, legendasEsperadas;
            for (QWidget* w : visiveis("QFrame"))
                if (!w->inherits("QLabel") && !w->inherits("QToolButton"))
                    barras << QStringLiteral("%1-%2@%3").arg(w->x()).arg(w->x() + w->width()).arg(w->y());
            for (QWidget* w : visiveis("QLabel")) {
                const QString t = static_cast<QLabel*>(w)->text();
                if (t.startsWith(u'E')) legendas << QStringLiteral("%1@%2,%3").arg(t).arg(w->x()).arg(w->y());
            }
            for (int i = 0; i < eixos.size(); ++i) {
                if (eixos[i] == u'U') continue;
                esperadas << (eixos[i] == u'S' ? QStringLiteral("83-345@%1") : QStringLiteral("138-290@%1"))
                                 .arg(topoBarra[i]);
                legendasEsperadas << QStringLiteral("E%1@7,%2").arg(i + 1).arg(topoBarra[i]);
            }
            barras.sort(), esperadas.sort(), legendas.sort();
            EXPECT_EQ(barras, esperadas);
            EXPECT_EQ(legendas, legendasEsperadas);
        }
    }
    EXPECT_EQ(vistos.size(), 30u);
    EXPECT_EQ(*vistos.rbegin(), 29);
}

TEST_F(Tyres, AFleetTypeOutsideTheLayoutsDrawsNothingAndItsMenuOffersNothing) {
    for (const QVariant& tipo : {QVariant(-1), QVariant(30), QVariant(99), QVariant()}) {
        SCOPED_TRACE(tipo.toString().toStdString());
        // Drawn first as the largest layout, so that what stays visible would show.
        desenha(kVeiculo, 7);
        TSpeedButton* antes = botao(QStringLiteral("1E"));
        antes->click();
        ASSERT_EQ(pagina->PneuSelecionado(), antes);

        pagina->SetTipoFrota(tipo);
        pagina->MontaPneus();
        EXPECT_TRUE(pagina->listaPneus.isEmpty());
        EXPECT_TRUE(pagina->listaCodPneus.isEmpty());
        EXPECT_TRUE(visiveis("QWidget").isEmpty()) << visiveis("QWidget").size() << " controls still drawn";
        EXPECT_EQ(pagina->PneuSelecionado(), nullptr) << "rebuilding releases the position";
        EXPECT_LT(pagina->BuscaPosicao(antes).Codigo, 0);
        pagina->PopupPneuPopup(antes);
        EXPECT_FALSE(pagina->Detalhes1->isEnabled());
        EXPECT_FALSE(pagina->Histrico1->isEnabled());
    }
}

TEST_F(Tyres, MountedTyresShowTheirCodeAndTheRestVazioAsTheDatabaseHoldsThemNow) {
    desenha(kVeiculo, 4);
    // 104 sits on "3D", which this layout (twin axle 3) does not draw: it is left out, not
    // moved to another position. 105 is away for repair, 107 scrapped.
    const QMap<QString, QString> antes{
        {QStringLiteral("1E"), QStringLiteral("101")},     {QStringLiteral("1D"), QStringLiteral("Vazio")},
        {QStringLiteral("2EE"), QStringLiteral("Vazio")},  {QStringLiteral("2EI"), QStringLiteral("102")},
        {QStringLiteral("2DE"), QStringLiteral("Vazio")},  {QStringLiteral("2DI"), QStringLiteral("Vazio")},
        {QStringLiteral("3EE"), QStringLiteral("106")},    {QStringLiteral("3EI"), QStringLiteral("Vazio")},
        {QStringLiteral("3DE"), QStringLiteral("Vazio")},  {QStringLiteral("3DI"), QStringLiteral("Vazio")},
        {QStringLiteral("0ET1"), QStringLiteral("Vazio")}, {QStringLiteral("0ET2"), QStringLiteral("103")},
    };
    EXPECT_EQ(rotulos(), antes);
    EXPECT_EQ(botao(QStringLiteral("1E"))->toolTip(),
              QStringLiteral("101 - MICHELIN-295/80R22.5-RADIAL LISO"));
    EXPECT_TRUE(botao(QStringLiteral("1D"))->toolTip().isEmpty());
    EXPECT_EQ(rotulo(QStringLiteral("1E"))->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(rotulo(QStringLiteral("1D"))->palette().color(QPalette::WindowText), QColor(Qt::black));
    // The two pictures of the session library: mounted and empty.
    const auto figura = [](TSpeedButton* b) { return b->icon().pixmap(QSize(48, 70)).toImage(); };
    const QImage montado = figura(botao(QStringLiteral("1E"))), vazio = figura(botao(QStringLiteral("1D")));
    EXPECT_NE(montado, vazio);
    EXPECT_EQ(montado, session::Global_Library->ImageListPneus[0].convertToFormat(montado.format()));

    // The return of 105 and a tyre fitted on 1D meanwhile show on the next drawing.
    exec(
        QStringLiteral("INSERT INTO VELDO_FRO.RETORNO_MANUTENCAO_EXTERNA (SEQUENCIAL_RETORNO,"
                       " SEQUENCIAL_MANUTENCAO_EXTERNA, DATA_RETORNO) VALUES (2, 1, '2024-05-10 00:00:00')"));
    exec(QStringLiteral("UPDATE VELDO_FRO.PNEU_EQUIPAMENTO SET CODIGO_POSICAO = (SELECT CODIGO_POSICAO FROM"
                        " VELDO_FRO.POSICAO WHERE SIGLA_POSICAO = '1D') WHERE CODIGO_PNEU = 102"));
    pagina->MontaPneus();
    QMap<QString, QString> depois = antes;
    depois[QStringLiteral("1D")] = QStringLiteral("102");
    depois[QStringLiteral("2EI")] = QStringLiteral("Vazio");
    depois[QStringLiteral("2DE")] = QStringLiteral("105");
    EXPECT_EQ(rotulos(), depois);
    EXPECT_TRUE(botao(QStringLiteral("2EI"))->toolTip().isEmpty()) << "an emptied position loses its hint";

    // A layout with single tyres on axle 3 draws 104 where it is.
    pagina->SetTipoFrota(10);
    pagina->MontaPneus();
    EXPECT_EQ(rotulos().value(QStringLiteral("3D")), QStringLiteral("104"));

    // Every fleet type has a silhouette of its own axles: the same for the same axles, another
    // for others; a value outside the types shows none.
    const auto silhueta = [&](int tipo) {
        pagina->SetTipoFrota(tipo);
        pagina->MontaPneus();
        return pagina->ImageSilhueta->pixmap().toImage();
    };
    std::set<QByteArray> distintas;
    for (int tipo = 0; tipo < 30; ++tipo) {
        SCOPED_TRACE(tipo);
        const QImage img = silhueta(tipo);
        ASSERT_FALSE(img.isNull());
        int pintados = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                pintados += qAlpha(img.pixel(x, y)) > 0;
        EXPECT_GT(pintados, 200) << "a picture, not an empty frame";
        distintas.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
    }
    EXPECT_EQ(silhueta(4), silhueta(12));
    EXPECT_EQ(distintas.size(), 14u) << "one picture per arrangement of axles";
    EXPECT_TRUE(silhueta(30).isNull());
    silhueta(21);
    testui::screenshot(pagina.get(), QStringLiteral("tyres_semitrailer"));
}

TEST_F(Tyres, PositionsAreOneGroupThatAllowsNoneDown) {
    desenha(kVeiculo, 4);
    TSpeedButton* a = botao(QStringLiteral("1E"));
    TSpeedButton* b = botao(QStringLiteral("2DI"));
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_EQ(pagina->PneuSelecionado(), a);
    QTest::mouseClick(rotulo(QStringLiteral("2DI")), Qt::LeftButton);
    EXPECT_EQ(pagina->PneuSelecionado(), b) << "a click on a label presses its position";
    EXPECT_FALSE(a->isChecked());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(pagina->PneuSelecionado(), nullptr);

    cliqueDireito(rotulo(QStringLiteral("2DI")))->hide();
    EXPECT_EQ(pagina->PneuSelecionado(), b) << "a right click on a label selects the position under it";
    // Rebuilding, for the same type too, releases it.
    pagina->MontaPneus();
    EXPECT_EQ(pagina->PneuSelecionado(), nullptr);
}

TEST_F(Tyres, RightClickOnAMountedTyreOpensItsDetails) {
    desenha(kVeiculo, 4);
    // An empty position offers neither item.
    QMenu* menu = cliqueDireito(botao(QStringLiteral("1D")));
    EXPECT_FALSE(pagina->Detalhes1->isEnabled());
    EXPECT_FALSE(pagina->Histrico1->isEnabled());
    menu->hide();

    QMap<QString, QString> campos;
    Script script;
    script.modal([&](QWidget* w) {
        auto* f = dynamic_cast<vehicles::TF_BemVeiculoDetalhePneu*>(w);
        EXPECT_NE(f, nullptr);
        if (!f) return int(platform::ui::mrCancel);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Veículo Detalhe Pneu"));
        for (const char* c : {"CODIGO_PNEU",
                              "DESCRICAO_ESTADO",
                              "DESCRICAO_MEDIDA",
                              "DESCRICAO_TIPO_PNEU",
                              "DESCRICAO_MARCA",
                              "NUMERO_SERIE",
                              "NUMERO_LONAS",
                              "NUMERO_RAIAS",
                              "ALTURA_PNEU",
                              "DESCRICAO_LOCALIZACAO",
                              "DESCRICAO_EQUIPAMENTO",
                              "DESCRICAO_POSICAO",
                              "QTDE_VIDA",
                              "KMHS",
                              "NR_VIDA",
                              "BANDA_DE_RODAGEM",
                              "DESENHO_BANDA_RODAGEM",
                              "KMHS_ACUMULADO",
                              "GARANTIA",
                              "KMHS_PREVISTO",
                              "KM_AVISO",
                              "OBSERVACAO",
                              "DATA_AQUISICAO"}) {
            platform::ui::TDBEdit* e = f->Campo(QString::fromLatin1(c));
            EXPECT_NE(e, nullptr) << c;
            if (!e) continue;
            EXPECT_TRUE(e->isReadOnly()) << c;
            campos[QString::fromLatin1(c)] = e->text();
        }
        testui::screenshot(f, QStringLiteral("tyre_detail"));
        f->B_OK->Click();
        return int(platform::ui::mrNone);
    });
    menu = cliqueDireito(rotulo(QStringLiteral("1E")));
    ASSERT_TRUE(pagina->Detalhes1->isEnabled());
    ASSERT_TRUE(pagina->Histrico1->isEnabled());
    escolhe(menu, pagina->Detalhes1);

    const QMap<QString, QString> esperados{
        {QStringLiteral("CODIGO_PNEU"), QStringLiteral("101")},
        {QStringLiteral("DESCRICAO_ESTADO"), QStringLiteral("2 - RECAPADO")},
        {QStringLiteral("DESCRICAO_MEDIDA"), QStringLiteral("1 - 295/80R22.5")},
        {QStringLiteral("DESCRICAO_TIPO_PNEU"), QStringLiteral("1 - RADIAL LISO")},
        {QStringLiteral("DESCRICAO_MARCA"), QStringLiteral("1 - MICHELIN")},
        {QStringLiteral("NUMERO_SERIE"), QStringLiteral("SN101")},
        {QStringLiteral("NUMERO_LONAS"), QStringLiteral("16")},
        {QStringLiteral("NUMERO_RAIAS"), QStringLiteral("4")},
        {QStringLiteral("ALTURA_PNEU"), QStringLiteral("1018")},
        {QStringLiteral("DESCRICAO_LOCALIZACAO"), QStringLiteral("1 - EM USO")},
        {QStringLiteral("DESCRICAO_EQUIPAMENTO"), QStringLiteral("ABC1D23")},
        {QStringLiteral("DESCRICAO_POSICAO"), QStringLiteral("1E - EIXO 1 ESQUERDO")},
        // Both lives add up; the rest is the current life (1), which has no guarantee.
        {QStringLiteral("QTDE_VIDA"), QStringLiteral("2")},
        {QStringLiteral("KMHS"), QStringLiteral("39.000,5")},
        {QStringLiteral("NR_VIDA"), QStringLiteral("1")},
        {QStringLiteral("BANDA_DE_RODAGEM"), QStringLiteral("1 - BORRACHA PREMIUM")},
        {QStringLiteral("DESENHO_BANDA_RODAGEM"), QStringLiteral("1 - BORRACHUDO")},
        {QStringLiteral("KMHS_ACUMULADO"), QStringLiteral("15.000,5")},
        {QStringLiteral("GARANTIA"), QStringLiteral("0,0")},
        {QStringLiteral("KMHS_PREVISTO"), QStringLiteral("80.000,0")},
        {QStringLiteral("KM_AVISO"), QStringLiteral("70.000,0")},
        {QStringLiteral("OBSERVACAO"), QStringLiteral("RECAPAGEM")},
        {QStringLiteral("DATA_AQUISICAO"), QStringLiteral("20/03/2024")},
    };
    EXPECT_EQ(campos, esperados);
    EXPECT_EQ(pagina->PneuSelecionado(), botao(QStringLiteral("1E")));
    for (QObject* filho : pagina->children())
        EXPECT_EQ(dynamic_cast<vehicles::TF_BemVeiculoDetalhePneu*>(filho), nullptr)
            << "released after it closes";
}

TEST_F(Tyres, RightClickOnAMountedTyreOpensItsMovementsNewestFirst) {
    desenha(kVeiculo, 4);
    QStringList linhas;
    QString pneu, kmAtual;
    Script script;
    script.modal([&](QWidget* w) {
        auto* f = dynamic_cast<vehicles::TF_BemVeiculoHistoricoPneu*>(w);
        EXPECT_NE(f, nullptr);
        if (!f) return int(platform::ui::mrCancel);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Veículo Histórico Pneu"));
        pneu = f->DBEditPneu->text();
        kmAtual = f->DBEditKmHrAtual->text();
        platform::db::ClientDataSet& h = f->CDS_HistoricoPneu;
        for (h.First(); !h.Eof(); h.Next()) {
            QStringList l;
            for (const char* c : {"DATA_MOVIMENTO", "DESCRICAO_MOVIMENTO", "DESCRICAO_LOCALIZACAO",
                                  "SIGLA_POSICAO", "CODIGO_EQUIPAMENTO", "NUMERO_PLACA", "DESCRICAO_MOTIVO",
                                  "DESCRICAO_CAUSA", "DESCRICAO_EVENTO", "HMHS_VIDA", "OBSERVACAO"})
                l << h.FieldByName(QString::fromLatin1(c))->DisplayText();
            linhas << l.join(u'|');
        }
        QStringList titulos;
        for (int i = 0; i < f->cxGridHistoricoPneuDBTableView1->model()->columnCount(); ++i)
            titulos << f->cxGridHistoricoPneuDBTableView1->model()->headerData(i, Qt::Horizontal).toString();
        EXPECT_EQ(titulos.join(u'|'),
                  QStringLiteral("Data Movimento|Tipo|Localização|Sigla Posição|Equipamento|"
                                 "Placa|Motivo Evento|Causa Evento|Serviço/Sucateamento|"
                                 "Km/hs Vida|Observação"));
        h.First();
        testui::screenshot(f, QStringLiteral("tyre_history"));
        f->B_Cancela->Click();
        return int(platform::ui::mrNone);
    });
    escolhe(cliqueDireito(botao(QStringLiteral("1E"))), pagina->Histrico1);

    EXPECT_EQ(pneu, QStringLiteral("101-MICHELIN-295/80R22.5-RADIAL LISO"));
    EXPECT_EQ(kmAtual, QStringLiteral("15.000,5")) << "what the current life ran";
    const QStringList esperadas = {
        QStringLiteral("01/04/2024 09:00:00|Montagem|EM USO|1E|9001|ABC1D23||||26.000,0|"),
        QStringLiteral("01/04/2024 09:00:00|Reparo|REFORMA||||||CONSERTO DE FURO||"),
        QStringLiteral("06/03/2024 08:00:00|Reparo|REFORMA||||||RECAPAGEM||BANDA NOVA"),
        QStringLiteral(
            "05/03/2024 08:00:00|Desmontagem|REFORMA|1E|9001|ABC1D23|DESGASTE|SULCO BAIXO||25.000,0|"),
        QStringLiteral("10/01/2024 08:00:00|Montagem|EM USO|1E|9001|ABC1D23||||1.000,0|"),
    };
    EXPECT_EQ(linhas, esperadas);

    // A scrapped tyre's history names what was done with it.
    vehicles::TF_BemVeiculoHistoricoPneu sucata(pagina.get());
    sucata.Abre(107);
    ASSERT_EQ(sucata.CDS_HistoricoPneu.RecordCount(), 1);
    EXPECT_EQ(sucata.CDS_HistoricoPneu.FieldByName(QStringLiteral("DESCRICAO_MOVIMENTO"))->AsString(),
              QStringLiteral("Sucateamento"));
    EXPECT_EQ(sucata.CDS_HistoricoPneu.FieldByName(QStringLiteral("DESCRICAO_EVENTO"))->AsString(),
              QStringLiteral("CARCAÇA DANIFICADA"));
}

TEST_F(Tyres, APositionGoneFromTheDatabaseSinceDrawingIsWarnedAboutAndOpensNothing) {
    desenha(kVeiculo, 4);
    // Another user moves the tyre off "2EI" and removes the position meanwhile.
    exec(QStringLiteral("DELETE FROM VELDO_FRO.PNEU_EQUIPAMENTO WHERE CODIGO_PNEU = 102"));
    exec(QStringLiteral("DELETE FROM VELDO_FRO.POSICAO WHERE SIGLA_POSICAO = '2EI'"));
    for (QAction* item : {pagina->Detalhes1, pagina->Histrico1}) {
        Script script;
        script.expect(
            platform::ui::MessageKind::Warning,
            QStringLiteral("ATENÇÃO!  Não existe Posição do Pneu cadastrado para a Sigla Posição (2EI) "
                           ".Por favor verifique."));
        QMenu* menu = cliqueDireito(botao(QStringLiteral("2EI")));
        ASSERT_TRUE(item->isEnabled()) << "the diagram still shows the tyre it read";
        escolhe(menu, item);
    }
}

TEST_F(Tyres, TheDiagramOfEveryFleetTypeIsReadableAtOnceAndTwiceItsSize) {
    // The widest texts a label shows fit its 45 pixels.
    desenha(kVeiculo, 4);
    for (const auto& item : pagina->listaCodPneus)
        EXPECT_LE(item.Controle->fontMetrics().horizontalAdvance(QStringLiteral("Vazio")), 45);
    EXPECT_LE(rotulo(QStringLiteral("1E"))->fontMetrics().horizontalAdvance(QStringLiteral("999999")), 45);

    // One sheet with the 30 layouts, for a reviewer to open.
    QWidget folha;
    auto* g = new QGridLayout(&folha);
    for (int tipo = 0; tipo < 30; ++tipo) {
        pagina->SetTipoFrota(tipo);
        pagina->MontaPneus();
        auto* quadro = new QLabel(&folha);
        quadro->setPixmap(pagina->GroupBoxEixos->grab());
        auto* titulo = new QLabel(QStringLiteral("TIPO_FROTA %1").arg(tipo), &folha);
        g->addWidget(titulo, (tipo / 6) * 2, tipo % 6);
        g->addWidget(quadro, (tipo / 6) * 2 + 1, tipo % 6);
    }
    testui::screenshot(&folha, QStringLiteral("tyre_diagrams"));

    // At twice the pixels the page draws itself anew, not a stretched copy.
    pagina->SetTipoFrota(4);
    pagina->MontaPneus();
    const QSize tamanho = pagina->size();
    QPixmap duplo(tamanho * 2);
    duplo.setDevicePixelRatio(2);
    duplo.fill(Qt::white);
    pagina->render(&duplo);
    QPixmap simples(tamanho);
    simples.fill(Qt::white);
    pagina->render(&simples);
    const QImage ampliado = simples.toImage().scaled(tamanho * 2);
    EXPECT_NE(duplo.toImage().convertToFormat(ampliado.format()), ampliado);
    EXPECT_TRUE(duplo.save(testdb::screenshotDir() + QStringLiteral("/tyre_diagram_dpr2.png")));
}

} // namespace
