// The asset list over a small demo database, off screen: what it lists for each filter and each
// employee, the company it starts on, its colours, its delete and its write-off cancelling.
#include "assets/U_Bem.h"
#include "database/Demo.h"
#include "platform/db/Query.h"
#include "support/StandInFixture.h"
#include "support/UiScript.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTest>

using namespace testdb;
using namespace platform::db;
using namespace platform::ui;
using assets::TF_Bem;

namespace {

class AssetList : public StandIn {
protected:
    void SetUp() override {
        StandIn::SetUp();
        database::DemoOptions o;
        o.assets = 160;
        database::fillDemo(location, o);
        connect();
    }
    Connection& db() { return session::Global_Library->DBXConnection; }
    QVariantList column(const QString& sql) {
        Query q(&db());
        q.SetSQL(sql);
        QVariantList out;
        for (q.Open(); !q.Eof(); q.Next())
            out << q.Fields(0)->Value();
        return out;
    }
    QVariant scalar(const QString& sql) {
        const QVariantList v = column(sql);
        return v.isEmpty() ? QVariant() : v.front();
    }
    void setFlags(int patrimoniais, int veiculos, int equipamentos) {
        exec(db(), QStringLiteral("UPDATE VELDO_RH.FUNCIONARIO SET VISUALIZA_BENS_PATRIMONIAIS = %1, "
                                  "VISUALIZA_BENS_VEICULOS = %2, VISUALIZA_BENS_EQUIPAMENTOS = %3 "
                                  "WHERE USERNAME = 'DEMO'")
                       .arg(patrimoniais)
                       .arg(veiculos)
                       .arg(equipamentos));
    }
    static QVariantList listed(TF_Bem& f, const char* field = "ID_BEM") {
        QVariantList out;
        if (!f.Main_CDS.Active()) return out;
        for (int r = 0; r < f.Main_CDS.RecordCount(); ++r)
            out << f.cxGrid1->value(r, QString::fromLatin1(field));
        return out;
    }
    // Shows the list with the situation boxes as given (each change re-reads it).
    static void showWith(TF_Bem& f, bool ativos, bool baixados) {
        f.show();
        f.CheckBox1->SetChecked(ativos);
        f.CheckBox2->SetChecked(baixados);
    }
};

QStringList strings(const QVariantList& v) {
    QStringList out;
    for (const QVariant& x : v)
        out << x.toString();
    return out;
}

} // namespace

TEST_F(AssetList, ListsTheCompanysAssetsBySituationAndTheEmployeesFlags) {
    struct Case {
        bool ativos, baixados;
        int patrimoniais, veiculos, equipamentos;
    } cases[] = {
        {true, false, 1, 1, 1}, {false, true, 1, 1, 1}, {true, true, 1, 1, 1}, {false, false, 1, 1, 1},
        {true, true, 0, 1, 0},  {true, true, 0, 0, 1},  {true, true, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ativos << c.baixados << " flags " << c.patrimoniais << c.veiculos
                                        << c.equipamentos);
        setFlags(c.patrimoniais, c.veiculos, c.equipamentos);
        // What the employee may see, told apart by the rows hung on each asset.
        const QString expectedSql =
            QStringLiteral(
                "SELECT B.ID_BEM FROM VELDO_FIS.BEM B"
                " WHERE B.CODIGO_EMPRESA = 1 AND ((B.DATA_BAIXA IS NULL AND %1 = 1) OR (B.DATA_BAIXA IS "
                "NOT NULL AND %2 = 1))"
                " AND ((%3 = 1 AND EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM))"
                "   OR (%4 = 1 AND EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA O WHERE O.ID_BEM = "
                "B.ID_BEM))"
                "   OR (%5 = 1 AND NOT EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = "
                "B.ID_BEM)"
                "          AND NOT EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA O WHERE O.ID_BEM = "
                "B.ID_BEM)))"
                " ORDER BY B.ID_BEM")
                .arg(int(c.ativos))
                .arg(int(c.baixados))
                .arg(c.veiculos)
                .arg(c.equipamentos)
                .arg(c.patrimoniais);
        const QStringList expected = strings(column(expectedSql));
        if (c.ativos || c.baixados) {
            EXPECT_FALSE(expected.isEmpty()) << "the demo has such assets";
        }
        TF_Bem f;
        showWith(f, c.ativos, c.baixados);
        EXPECT_EQ(f.EmpresaSelecionada(), 1.0);
        EXPECT_EQ(strings(listed(f)), expected);
        for (const QVariant& s : listed(f, "SITUACAO")) {
            if (!c.baixados) {
                EXPECT_EQ(s.toString(), QStringLiteral("ATIVOS"));
            }
            if (!c.ativos) {
                EXPECT_EQ(s.toString(), QStringLiteral("BAIXADOS"));
            }
        }
        const bool rows = !expected.isEmpty();
        EXPECT_EQ(f.B_Altera->isEnabled(), rows);
        EXPECT_EQ(f.B_Exclui->isEnabled(), rows);
        EXPECT_EQ(f.B_Print->isEnabled(), rows);
        EXPECT_EQ(f.cxGrid1->footerText(0),
                  QStringLiteral("Total: %1").arg(QLocale().toString(expected.size())));
    }
}

TEST_F(AssetList, WrittenOffRowsCarryTheirOutgoingInvoiceOrAManualMark) {
    TF_Bem f;
    showWith(f, false, true);
    const QRegularExpression invoice(QStringLiteral(R"(^\S+  - R\$ \d{1,3}(\.\d{3})*,\d\d$)"));
    int manual = 0, byInvoice = 0;
    for (int r = 0; r < f.Main_CDS.RecordCount(); ++r) {
        const QString nota = f.cxGrid1->value(r, QStringLiteral("NOTA_SAIDA")).toString();
        if (f.cxGrid1->value(r, QStringLiteral("BAIXA_MANUAL")).toDouble() == 1) {
            ++manual;
        } else {
            ++byInvoice;
            EXPECT_TRUE(invoice.match(nota).hasMatch()) << nota.toStdString();
        }
    }
    EXPECT_GT(manual, 0);
    EXPECT_GT(byInvoice, 0) << "the demo writes some assets off by invoice";
}

TEST_F(AssetList, WithoutPermissionTheListStaysEmptyAndLocked) {
    setFlags(0, 0, 0);
    testui::Script script;
    script.expect(
        MessageKind::Warning,
        QStringLiteral("Atenção! Você não tem permissão para visualizar Patrimônios.\rVerifique suas "
                       "permissões no Cadastro de Entidades - Funcionários - Aba \"Permissões\" -> "
                       "\"Patrimônio\""));
    TF_Bem f;
    f.show();
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0].title, QStringLiteral("Atenção"));
    EXPECT_FALSE(f.B_Novo->isEnabled());
    EXPECT_FALSE(f.Novo1->isEnabled());
    EXPECT_FALSE(f.vdFiltro1->isEnabled());
    EXPECT_TRUE(f.Main_CDS.IsEmpty());
}

TEST_F(AssetList, CompanyBoxFallsBackToTheFirstCompanyByName) {
    {
        TF_Bem f;
        f.show();
        EXPECT_EQ(f.EmpresaSelecionada(), 1.0);
        EXPECT_TRUE(f.dblEmpresa->Text().startsWith(QStringLiteral(" 01 - ")))
            << f.dblEmpresa->Text().toStdString();
    }
    exec(db(),
         QStringLiteral("DELETE FROM VELDO.USUARIO_EMPRESA WHERE USUARIO = 'DEMO' AND CODIGO_EMPRESA = 1"));
    const double first = scalar(QStringLiteral("SELECT MIN(CODIGO_EMPRESA) FROM VELDO.USUARIO_EMPRESA WHERE "
                                               "USUARIO = 'DEMO'"))
                             .toDouble();
    ASSERT_GT(first, 1.0);
    TF_Bem f;
    showWith(f, true, true);
    EXPECT_EQ(f.EmpresaSelecionada(), first);
    EXPECT_FALSE(f.dblEmpresa->Text().isEmpty());
    EXPECT_FALSE(f.Main_CDS.IsEmpty());
    for (const QVariant& e : listed(f, "CODIGO_EMPRESA"))
        EXPECT_EQ(e.toDouble(), first);

    // Another company takes effect at the next refresh; the panel's clear keeps the choice.
    f.dblEmpresa->SetItemIndex(0);
    f.vdFiltro1->Clear();
    EXPECT_FALSE(f.Main_CDS.Active());
    EXPECT_EQ(f.dblEmpresa->ItemIndex(), 0);
    f.vdFiltro1->Param();
    EXPECT_EQ(f.EmpresaSelecionada(), f.cdsEmpresa.FieldByName(QStringLiteral("Código"))->AsFloat());
    for (const QVariant& e : listed(f, "CODIGO_EMPRESA"))
        EXPECT_EQ(e.toDouble(), f.EmpresaSelecionada());
}

TEST_F(AssetList, AClosedListOffersNothingToChangeDeleteOrPrintAndItsFilterButtonsSayTheirKeys) {
    TF_Bem f;
    showWith(f, true, true);
    ASSERT_FALSE(f.Main_CDS.IsEmpty());
    EXPECT_TRUE(f.B_Exclui->isEnabled());
    EXPECT_EQ(f.vdFiltro1->Button->toolTip(), QStringLiteral("Localizar (F9)"));
    EXPECT_EQ(f.vdFiltro1->BtnClear->toolTip(), QStringLiteral("Limpar Filtro (F10)"));
    f.vdFiltro1->BtnClear->Click();
    EXPECT_FALSE(f.Main_CDS.Active());
    for (auto* b : {f.B_Altera, f.B_Exclui, f.B_Print, f.B_Exporta})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QAction* a : {f.Altera1, f.Exclui1, f.Imprime1, f.Exporta1})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(f.B_Novo->isEnabled());
    // Ctrl+Del on the closed list does nothing, no "data set closed" error box.
    testui::Script script;
    f.B_Exclui->Click();
    f.vdFiltro1->Button->Click();
    EXPECT_TRUE(f.B_Exclui->isEnabled());
}

TEST_F(AssetList, ACompanyWithoutAssetParametersSaysSoOnce) {
    // The demo's company 1 loses its parameters row: its assets are no longer listed.
    exec(db(), QStringLiteral("DELETE FROM VELDO_FIS.PARAMETRO_PATRIMONIO WHERE CODIGO_EMPRESA = 1"));
    testui::Script script;
    script.expect(MessageKind::Information);
    TF_Bem f;
    showWith(f, true, true);
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_TRUE(script.seen[0].text.contains(f.NomeEmpresaSelecionada()))
        << script.seen[0].text.toStdString();
    EXPECT_TRUE(script.seen[0].text.contains(QStringLiteral("Parâmetros do Patrimônio")));
    EXPECT_TRUE(f.Main_CDS.IsEmpty());
    // Refreshing again says nothing more.
    f.Atualizar();
    f.vdFiltro1->Button->Click();
    EXPECT_EQ(script.seen.size(), 1u);
}

TEST_F(AssetList, RowsAreBlueWhenActiveRedWhenWrittenOffAndNavyWhenCurrent) {
    TF_Bem f;
    showWith(f, true, true);
    const QVariantList situacao = listed(f, "SITUACAO");
    const int active = int(situacao.indexOf(QVariant(QStringLiteral("ATIVOS"))));
    const int writtenOff = int(situacao.indexOf(QVariant(QStringLiteral("BAIXADOS"))));
    ASSERT_GE(active, 0);
    ASSERT_GE(writtenOff, 0);
    f.Main_CDS.SetRecNo(
        std::max(active, writtenOff) + 2 <= f.Main_CDS.RecordCount() ? std::max(active, writtenOff) + 2 : 1);
    const int current = f.Main_CDS.RecNo() - 1;
    ASSERT_NE(current, active);
    ASSERT_NE(current, writtenOff);
    const struct {
        int row;
        QColor text;
    } cases[] = {{active, QColor(Qt::blue)}, {writtenOff, QColor(Qt::red)}, {current, QColor(Qt::white)}};
    for (const auto& c : cases) {
        for (int col = 0; col < f.cxGrid1->columnCountAll(); ++col) {
            const CellStyle s = f.cxGrid1->cellStyle(c.row, col);
            EXPECT_EQ(s.TextColor, c.text) << "row " << c.row << " column " << col;
            if (c.row == current) {
                EXPECT_EQ(s.Color, QColor(0x0A, 0x24, 0x6A));
            }
        }
    }
    // The painted pixels follow the styles: some navy in the current row.
    f.resize(1100, 600);
    const QImage shot = f.cxGrid1->viewport()->grab().toImage();
    const QRect rect = f.cxGrid1->visualRect(f.cxGrid1->model()->index(current, 1));
    ASSERT_TRUE(rect.isValid());
    EXPECT_EQ(shot.pixelColor(rect.left() + 2, rect.center().y()), QColor(0x0A, 0x24, 0x6A));
}

TEST_F(AssetList, OnlyTableColumnsAreWrittenAndDisplayFormatsAndTypesAreSet) {
    TF_Bem f;
    showWith(f, true, false);
    ASSERT_FALSE(f.Main_CDS.IsEmpty());
    const struct {
        const char* field;
        const char* format;
    } formats[] = {{"VALOR_AQUISICAO", "##,###,##0.00"}, {"TAXA_DEPRECIACAO", "##0.00"},
                   {"TEMPO_RESIDUAL", ",0.##"},          {"VALOR_TOTAL_DEPRECIACAO", ",0.00"},
                   {"VALOR_BASE_CIAP", ",0.000"},        {"VALOR_ORIGINAL_CIAP", ",0.000"}};
    for (const auto& c : formats)
        EXPECT_EQ(f.Main_CDS.FieldByName(QString::fromLatin1(c.field))->DisplayFormat(),
                  QString::fromLatin1(c.format));
    EXPECT_TRUE(f.Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->ProviderFlags() & pfInKey);
    // NULL in every row, so only the form can tell it is a date.
    EXPECT_EQ(f.Main_CDS.FieldByName(QStringLiteral("DATA_ACUMULADA"))->DataType(), FieldType::DateTime);
    for (const char* name : {"DESC_MARCA", "SITUACAO", "VEICULO", "NOTA_SAIDA", "CONSIDERA_DEPRECIACAO_ACUM"})
        EXPECT_FALSE(f.Main_CDS.FieldByName(QString::fromLatin1(name))->ProviderFlags() &
                     (pfInUpdate | pfInWhere))
            << name;

    // Were a joined column written, the table would refuse the update.
    const QVariant id = f.Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->Value();
    f.Main_CDS.Edit();
    f.Main_CDS.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("TRATOR REVISADO  "));
    f.Main_CDS.FieldByName(QStringLiteral("DESC_MARCA"))->SetAsString(QStringLiteral("OUTRA"));
    f.Main_CDS.FieldByName(QStringLiteral("SITUACAO"))->SetAsString(QStringLiteral("X"));
    f.Main_CDS.Post();
    EXPECT_EQ(f.Main_CDS.ApplyUpdates(0), 0);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id.toString())),
        QVariant(QStringLiteral("TRATOR REVISADO")));
    f.Atualizar();
    EXPECT_EQ(f.Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->Value(), id)
        << "Atualizar returns to the asset";
}

TEST_F(AssetList, DeleteIsRefusedForAnAssetOfAPurchaseInvoice) {
    const QVariantList linked = column(QStringLiteral(
        "SELECT b.id_bem, n.nota_entrada FROM veldo_mat.item_entrada_bem b"
        " JOIN veldo_mat.item_entrada i ON i.sequencial_item_entrada = b.sequencial_item_entrada"
        " JOIN veldo_mat.nota_entrada n ON n.sequencial_nota_entrada = i.sequencial_nota_entrada"
        " JOIN veldo_fis.bem x ON x.id_bem = b.id_bem"
        " WHERE n.codigo_empresa = 1 AND x.data_baixa IS NULL ORDER BY b.id_bem"));
    ASSERT_FALSE(linked.isEmpty());
    const QVariant id = linked.front();
    const QString nota =
        scalar(QStringLiteral("SELECT n.nota_entrada FROM veldo_mat.item_entrada_bem b"
                              " JOIN veldo_mat.item_entrada i ON i.sequencial_item_entrada = "
                              "b.sequencial_item_entrada"
                              " JOIN veldo_mat.nota_entrada n ON n.sequencial_nota_entrada = "
                              "i.sequencial_nota_entrada WHERE b.id_bem = %1")
                   .arg(id.toString()))
            .toString();
    // A copy of some active asset with nothing hung on it: that one goes at once.
    const QVariant source =
        scalar(QStringLiteral("SELECT MIN(ID_BEM) FROM VELDO_FIS.BEM WHERE CODIGO_EMPRESA = 1 "
                              "AND DATA_BAIXA IS NULL"));
    exec(db(), QStringLiteral("CREATE TEMP TABLE COPIA AS SELECT * FROM VELDO_FIS.BEM WHERE ID_BEM = %1")
                   .arg(source.toString()));
    exec(db(), QStringLiteral("UPDATE COPIA SET ID_BEM = 990001, CODIGO_BEM = 990001, ORIGEM = 'C', "
                              "SEQUENCIAL_ITEM_ENTRADA = NULL, FOTO = NULL"));
    exec(db(), QStringLiteral("INSERT INTO VELDO_FIS.BEM SELECT * FROM COPIA"));

    TF_Bem f;
    showWith(f, true, false);
    ASSERT_TRUE(f.Main_CDS.Locate(QStringLiteral("ID_BEM"), id));
    const QString pergunta = QStringLiteral("Deseja excluir registro?");
    {
        testui::Script script;
        script.expect(MessageKind::YesNoDefaultNo, pergunta, MessageResult::Yes);
        script.expect(
            MessageKind::Error,
            QStringLiteral("Não é permitido a exclusão do Bem, pois está relacionado a um item de Nota "
                           "de Entrada de Materiais.\r Empresa:1, Documento: ") +
                nota);
        f.B_Exclui->Click();
    }
    EXPECT_TRUE(f.Main_CDS.Locate(QStringLiteral("ID_BEM"), id)) << "the row stays";
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id.toString()))
            .toInt(),
        1);

    // The question comes first, No is its default, and No (by button or by Ctrl+Del) keeps the asset.
    ASSERT_TRUE(f.Main_CDS.Locate(QStringLiteral("ID_BEM"), 990001.0));
    {
        testui::Script script;
        script.expect(MessageKind::YesNoDefaultNo, pergunta, MessageResult::No);
        script.expect(MessageKind::YesNoDefaultNo, pergunta, MessageResult::No);
        f.B_Exclui->Click();
        f.Exclui1->trigger();
    }
    EXPECT_TRUE(f.Main_CDS.Locate(QStringLiteral("ID_BEM"), 990001.0));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM WHERE ID_BEM = 990001")).toInt(), 1);
    {
        testui::Script script;
        script.expect(MessageKind::YesNoDefaultNo, pergunta, MessageResult::Yes);
        f.B_Exclui->Click();
    }
    EXPECT_FALSE(f.Main_CDS.Locate(QStringLiteral("ID_BEM"), 990001.0));
    EXPECT_EQ(f.Main_CDS.ChangeCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM WHERE ID_BEM = 990001")).toInt(), 0);
}

TEST_F(AssetList, CancellingAManualWriteOffAsksForTheAssetAndItsAggregates) {
    // Plain active assets with no aggregate links, written off by hand here: two per case.
    const QVariantList ids = column(QStringLiteral(
        "SELECT ID_BEM FROM VELDO_FIS.BEM WHERE CODIGO_EMPRESA = 1 AND DATA_BAIXA IS NULL"
        " AND ID_BEM NOT IN (SELECT ID_BEM FROM VELDO_FIS.BEM_AGREGADO)"
        " AND ID_BEM NOT IN (SELECT ID_AGREGADO FROM VELDO_FIS.BEM_AGREGADO) ORDER BY ID_BEM LIMIT 8"));
    ASSERT_EQ(ids.size(), 8);
    struct Case {
        const char* name;
        MessageResult first;
        bool aggregate;
        MessageResult second;
        bool assetActive, aggregateActive;
    } cases[] = {
        {"declined", MessageResult::No, true, MessageResult::No, false, false},
        {"no aggregates", MessageResult::Yes, false, MessageResult::No, true, false},
        {"aggregates kept", MessageResult::Yes, true, MessageResult::No, true, false},
        {"aggregates too", MessageResult::Yes, true, MessageResult::Yes, true, true},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString asset = ids[k++].toString(), aggregate = ids[k++].toString();
        exec(db(),
             QStringLiteral("UPDATE VELDO_FIS.BEM SET DATA_BAIXA = DATA_AQUISICAO, USUARIO_BAIXA = 'DEMO',"
                            " OBSERVACAO_BAIXA = 'PERDA' WHERE ID_BEM IN (%1, %2)")
                 .arg(asset, aggregate));
        if (c.aggregate)
            exec(db(),
                 QStringLiteral("INSERT INTO VELDO_FIS.BEM_AGREGADO (ID_BEM_AGREGADO, ID_BEM, ID_AGREGADO) "
                                "VALUES (%1, %2, %3)")
                     .arg(900000 + k)
                     .arg(asset, aggregate));
        // Only "Baixados": the asset leaves the list on the refresh, the second question still
        // concerns it.
        TF_Bem f;
        showWith(f, false, true);
        ASSERT_TRUE(f.Main_CDS.Locate(QStringLiteral("ID_BEM"), ids[k - 2]));
        EXPECT_TRUE(f.b_CancelarBaixa->isVisible());
        const QString descricao = f.Main_CDS.FieldByName(QStringLiteral("DESCRICAO"))->AsString();
        testui::Script script;
        script.expect(MessageKind::YesNo,
                      QStringLiteral("Deseja cancelar a baixa do bem \"%1\" ?").arg(descricao), c.first);
        if (c.first == MessageResult::Yes && c.aggregate)
            script.expect(MessageKind::YesNo, QStringLiteral("Deseja cancelar a baixa dos bens agregados?"),
                          c.second);
        f.b_CancelarBaixa->Click();
        const auto active = [&](const QString& id) {
            return scalar(QStringLiteral(
                              "SELECT COUNT(*) FROM VELDO_FIS.BEM WHERE ID_BEM = %1 AND DATA_BAIXA IS NULL "
                              "AND USUARIO_BAIXA IS NULL AND OBSERVACAO_BAIXA IS NULL")
                              .arg(id))
                       .toInt() == 1;
        };
        EXPECT_EQ(active(asset), c.assetActive);
        EXPECT_EQ(active(aggregate), c.aggregateActive);
        EXPECT_EQ(f.Main_CDS.Locate(QStringLiteral("ID_BEM"), ids[k - 2]), !c.assetActive);
    }
}

TEST_F(AssetList, CancelBaixaShowsOnlyOnManualWriteOffs) {
    TF_Bem f;
    showWith(f, true, true);
    int seen[2] = {0, 0};
    for (f.Main_CDS.First(); !f.Main_CDS.Eof(); f.Main_CDS.Next()) {
        const bool manual = f.Main_CDS.FieldByName(QStringLiteral("BAIXA_MANUAL"))->AsFloat() == 1;
        EXPECT_EQ(f.b_CancelarBaixa->isVisible(), manual);
        ++seen[manual];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

namespace {

// Stands for the detail form: records what the list did before showing it, then cancels.
struct FakeDetail : assets::TBemDetailForm {
    TF_Bem& list;
    QWidget w;
    std::vector<std::pair<DataSetState, QVariant>> shown;
    // VALOR_TOTAL_DEPRECIACAO of the row as the form would have shown it.
    std::vector<double> depreciated;
    std::vector<double> photos;
    explicit FakeDetail(TF_Bem& l) : list(l) {}
    QWidget* window() override { return &w; }
    void ReloadPhoto(double id) override { photos.push_back(id); }
    void ShowModal() override {
        shown.emplace_back(list.Main_CDS.State(),
                           list.Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->Value());
        depreciated.push_back(
            list.Main_CDS.FieldByName(QStringLiteral("VALOR_TOTAL_DEPRECIACAO"))->AsFloat());
        list.Main_CDS.Cancel();
    }
};

} // namespace

TEST_F(AssetList, NewAndChangeOpenTheDetailFormOnTheRow) {
    FakeDetail* detail = nullptr;
    assets::SetDetailFormFactory([&](TF_Bem& l) { return detail = new FakeDetail(l); });
    TF_Bem f;
    assets::SetDetailFormFactory(nullptr);
    ASSERT_NE(detail, nullptr);
    showWith(f, true, true);
    ASSERT_GE(f.Main_CDS.RecordCount(), 3);

    // Both assets changed get a depreciation posted after the list was read: only the summary
    // computed as the row enters edit mode shows it.
    const auto deprecia = [&](const QVariant& id, double valor) {
        Query q(&db());
        q.SetSQL(
            QStringLiteral("INSERT INTO VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO (ID_CONTA_CORRENTE_DEPRECIACAO, "
                           "ID_BEM, DATA_REFERENCIA, VALOR) VALUES (:ID, :ID_BEM, :DATA, :VALOR)"));
        q.ParamByName(QStringLiteral("ID")).SetAsFloat(9000000 + id.toDouble());
        q.ParamByName(QStringLiteral("ID_BEM")).SetValue(id);
        q.ParamByName(QStringLiteral("DATA")).SetAsDateTime(QDateTime(QDate(2031, 1, 1), QTime(0, 0)));
        q.ParamByName(QStringLiteral("VALOR")).SetAsFloat(valor);
        q.ExecSQL();
        return scalar(QStringLiteral("SELECT SUM(VALOR) FROM VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO "
                                     "WHERE ID_BEM_REAVALIACAO IS NULL AND ID_BEM = %1")
                          .arg(id.toDouble()))
            .toDouble();
    };
    f.Main_CDS.SetRecNo(2);
    const QVariant second = f.Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->Value();
    const double secondTotal = deprecia(second, 123.45);
    f.B_Altera->Click();
    f.Main_CDS.SetRecNo(3);
    const QVariant third = f.Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->Value();
    const double thirdTotal = deprecia(third, 67.89);
    f.cxGrid1->OnDblClick(f.cxGrid1);
    f.B_Novo->Click();
    ASSERT_EQ(detail->shown.size(), 3u);
    EXPECT_EQ(detail->shown[0], std::make_pair(DataSetState::Edit, second));
    EXPECT_EQ(detail->shown[1], std::make_pair(DataSetState::Edit, third));
    EXPECT_EQ(detail->shown[2].first, DataSetState::Insert);
    EXPECT_EQ(detail->photos, (std::vector<double>{second.toDouble(), third.toDouble()}));
    EXPECT_EQ(detail->depreciated, (std::vector<double>{secondTotal, thirdTotal, 0.0}));
    EXPECT_EQ(f.Main_CDS.State(), DataSetState::Browse);
}

TEST_F(AssetList, PicturesOfTheListAndItsReport) {
    TF_Bem f;
    f.resize(1100, 640);
    showWith(f, true, true);
    f.Main_CDS.SetRecNo(3);
    testui::screenshot(&f, QStringLiteral("asset-list"));
    f.CheckBox1->SetChecked(false);
    testui::screenshot(&f, QStringLiteral("asset-list-written-off"));
    const QString pdf = dir.filePath(QStringLiteral("bens.pdf"));
    ASSERT_TRUE(f.PrintGrid.ExportPdf(pdf));
    EXPECT_GT(QFile(pdf).size(), 1000);
}

// The keyboard starts on the grid, not in the company box above it, where an arrow key would
// change the company unseen; at its smallest designed size the list still shows its captions and
// its total whole (the picture is for a reviewer).
TEST_F(AssetList, TheKeyboardStartsOnTheGridAndTheSmallListShowsItsCaptionsWhole) {
    TF_Bem f;
    showWith(f, true, false);
    QApplication::setActiveWindow(&f);
    EXPECT_EQ(QApplication::focusWidget(), f.cxGrid1);
    const int empresa = f.dblEmpresa->ItemIndex();
    const int linha = f.Main_CDS.RecNo();
    ASSERT_LT(linha, f.Main_CDS.RecordCount());
    QTest::keyClick(f.windowHandle(), Qt::Key_Down);
    EXPECT_EQ(f.dblEmpresa->ItemIndex(), empresa);
    EXPECT_EQ(f.Main_CDS.RecNo(), linha + 1);

    // The captions as the header paints them, in its style's font.
    const platform::ui::TcxStyle* cabecalho = f.cxGrid1->gridStyleSheet().Header;
    const QFontMetrics fm(cabecalho && !cabecalho->FontName.isEmpty()
                              ? cabecalho->font()
                              : f.cxGrid1->horizontalHeader()->font());
    for (int i = 0; i < f.cxGrid1->columnCountAll(); ++i) {
        const platform::ui::GridColumn& c = f.cxGrid1->column(i);
        if (c.Visible()) {
            EXPECT_GT(f.cxGrid1->columnWidth(i), fm.horizontalAdvance(c.Caption()))
                << c.Caption().toStdString();
        }
    }
    f.resize(980, 600);
    // The last column, which holds the total, in view whole.
    const QHeaderView* h = f.cxGrid1->horizontalHeader();
    const int ultima = h->logicalIndex(h->count() - 1);
    EXPECT_LE(h->sectionViewportPosition(ultima) + h->sectionSize(ultima), f.cxGrid1->viewport()->width());
    EXPECT_TRUE(f.grab().save(testdb::screenshotDir() + QStringLiteral("/asset-list-980x600.png")));
}

// After a change, Atualizar leaves the list exactly as a list opened afresh would be. On SQLite
// the connection tells which assets it changed itself, and only those are read again; any other
// change (a lookup table, another session, an asset the list did not hold) reads the whole list.
TEST_F(AssetList, AtualizarHoldsWhatTheDatabaseHoldsWhateverChanged) {
    enum Read { Nothing, Keyed, Whole };
    const QVariantList active = column(QStringLiteral(
        "SELECT ID_BEM FROM VELDO_FIS.BEM WHERE CODIGO_EMPRESA = 1 AND DATA_BAIXA IS NULL ORDER BY ID_BEM"));
    const QVariantList writtenOff =
        column(QStringLiteral("SELECT ID_BEM FROM VELDO_FIS.BEM WHERE CODIGO_EMPRESA = 1 AND DATA_BAIXA IS "
                              "NOT NULL ORDER BY ID_BEM"));
    ASSERT_GE(active.size(), 30);
    ASSERT_GE(writtenOff.size(), 2);
    // Each case changes assets of its own: what one case changed stays so for the next.
    QString mine, other;
    auto other_session = openAs(QStringLiteral("GERENTE"));
    const auto cancelWriteOff = [&](const QVariant& id) {
        exec(db(), QStringLiteral("UPDATE VELDO_FIS.BEM SET DATA_BAIXA = NULL, USUARIO_BAIXA = NULL, "
                                  "ID_TIPO_BAIXA_BEM = NULL WHERE ID_BEM = %1")
                       .arg(id.toString()));
    };
    struct Case {
        const char* name;
        bool baixados;
        std::function<void()> change;
        Read sqlite;
        bool currentGone; // the current asset leaves the list: the first row becomes current
    } cases[] = {
        {"nothing changed", false, [] {}, Nothing, false},
        {"two assets edited here", false,
         [&] {
             exec(db(), QStringLiteral("UPDATE VELDO_FIS.BEM SET DESCRICAO = 'REVISTO ' || DESCRICAO, "
                                       "ID_LOCAL = NULL WHERE ID_BEM IN (%1, %2)")
                            .arg(mine, other));
         },
         Keyed, false},
        {"the current asset written off, only active ones listed", false,
         [&] {
             exec(db(),
                  QStringLiteral("UPDATE VELDO_FIS.BEM SET DATA_BAIXA = DATA_AQUISICAO WHERE ID_BEM = %1")
                      .arg(mine));
         },
         Keyed, true},
        {"a write-off cancelled with both situations listed", true, [&] { cancelWriteOff(writtenOff[0]); },
         Keyed, false},
        {"a write-off cancelled, only active ones listed", false, [&] { cancelWriteOff(writtenOff[1]); },
         Whole, false},
        {"a brand renamed here", false,
         [&] {
             exec(db(), QStringLiteral(
                            "UPDATE VELDO_FIS.MARCA_BEM SET DESCRICAO = 'MARCA NOVA' WHERE ID_MARCA_BEM = "
                            "(SELECT ID_MARCA_BEM FROM VELDO_FIS.BEM WHERE ID_BEM = %1)")
                            .arg(other));
         },
         Whole, false},
        {"an asset edited by another session", false,
         [&] {
             exec(*other_session,
                  QStringLiteral("UPDATE VELDO_FIS.BEM SET DESCRICAO = 'DE OUTRO' WHERE ID_BEM = %1")
                      .arg(other));
         },
         Whole, false},
    };
    const auto dump = [](ClientDataSet& ds) {
        QStringList rows;
        for (int r = 0; r < ds.RecordCount(); ++r) {
            QStringList values;
            for (int i = 0; i < ds.FieldCount(); ++i)
                values << ds.valueAt(r, i).toString();
            rows << values.join(u'|');
        }
        return rows;
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mine = active[k * 3 + 5].toString();
        other = active[k * 3 + 6].toString();
        ++k;
        TF_Bem f;
        showWith(f, true, c.baixados);
        ASSERT_TRUE(f.Main_CDS.Locate(QStringLiteral("ID_BEM"), mine.toDouble()));
        c.change();
        StatementLog log(db());
        f.Atualizar();
        const bool keyed = !log.all.filter(QStringLiteral("KEYED_")).isEmpty();
        const bool whole = std::any_of(log.all.begin(), log.all.end(), [](const QString& s) {
            return s.contains(QStringLiteral("X.*")) && !s.contains(QStringLiteral("KEYED_"));
        });
        const Read expected = onPostgres() ? Whole : c.sqlite;
        // An asset the list did not hold is only known as such once read: then the whole list is.
        EXPECT_EQ(whole, expected == Whole);
        if (expected != Whole) {
            EXPECT_EQ(keyed, expected == Keyed);
        }

        TF_Bem fresh;
        showWith(fresh, true, c.baixados);
        EXPECT_EQ(dump(f.Main_CDS), dump(fresh.Main_CDS));
        const QString current = f.Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->AsString();
        EXPECT_EQ(current,
                  c.currentGone ? fresh.Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->AsString() : mine);
        EXPECT_EQ(f.cxGrid1->footerText(0), fresh.cxGrid1->footerText(0));
    }
}
