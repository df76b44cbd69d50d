// The asset detail form off screen over the demo database: how it opens for written-off, invoice
// and plain assets, the kind buttons, a search filling brand and model, the photo round trip and
// the rule that a new asset is stored before its photo.
#include "assets/U_BemDetalhe.h"
#include "components/C_PesquisaGlobal7.h"
#include "components/C_PesquisaGlobal_vd.h"
#include "database/Demo.h"
#include "platform/db/Errors.h"
#include "platform/ui/Grid.h"
#include "support/StandInFixture.h"
#include "support/UiScript.h"

#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace {

using assets::TF_BemDetalhe;
using components::TF_PesquisaGlobal_vd;
using platform::db::DataSetState;
using platform::ui::MessageKind;
using platform::ui::MessageResult;
using platform::ui::mrCancel;
using platform::ui::mrNone;
using testdb::StandIn;
using testui::Script;

class AssetDetail : public StandIn {
protected:
    platform::db::Connection* conn = nullptr;
    std::unique_ptr<platform::db::Query> qry;
    std::unique_ptr<platform::db::Provider> dsp;
    std::unique_ptr<platform::db::ClientDataSet> cds;
    std::unique_ptr<platform::db::DataSource> dts;
    std::unique_ptr<TF_BemDetalhe> form;
    int empresa = 0;

    void SetUp() override {
        StandIn::SetUp();
        database::DemoOptions o;
        o.assets = 60;
        database::fillDemo(location, o);
        conn = &connect();
        components::F_PesquisaGlobal7 = new components::TF_PesquisaGlobal7();
        empresa =
            testdb::scalar(*conn, QStringLiteral("SELECT MIN(CODIGO_EMPRESA) FROM VELDO_FIS.BEM B WHERE "
                                                 "EXISTS (SELECT 1 FROM VELDO_FIS.PARAMETRO_PATRIMONIO P "
                                                 "WHERE P.CODIGO_EMPRESA = B.CODIGO_EMPRESA)"))
                .toInt();
        qry = std::make_unique<platform::db::Query>(conn, QStringLiteral("Main_QRY"));
        qry->SetSQL(assets::TF_Bem::AssetListSql());
        dsp = std::make_unique<platform::db::Provider>(qry.get(), QStringLiteral("Main_DSP"));
        dsp->UpdateTable = QStringLiteral("VELDO_FIS.BEM");
        cds = std::make_unique<platform::db::ClientDataSet>(QStringLiteral("Main_CDS"));
        cds->SetProvider(dsp.get());
        cds->SetPacketRecords(-1);
        cds->AfterOpen = [](platform::db::DataSet& ds) {
            assets::TF_Bem::SetAssetFlags(ds);
            assets::TF_Bem::SetAssetFormats(ds);
        };
        // The list's after-post sends the row at once; these tests run the form without the list.
        cds->AfterPost = [](platform::db::DataSet& ds) {
            if (static_cast<platform::db::ClientDataSet&>(ds).ApplyUpdates(-1) > 0) platform::db::Abort();
        };
        dts = std::make_unique<platform::db::DataSource>(cds.get());
        form = std::make_unique<TF_BemDetalhe>(*cds, *dts);
    }
    void TearDown() override {
        form.reset();
        dts.reset();
        cds.reset();
        dsp.reset();
        qry.reset();
        delete components::F_PesquisaGlobal7;
        components::F_PesquisaGlobal7 = nullptr;
        StandIn::TearDown();
    }

    void abre() {
        cds->Close();
        cds->SetParam(QStringLiteral("CODIGO_EMPRESA"), empresa);
        cds->SetParam(QStringLiteral("ATIVOS"), QStringLiteral("S"));
        cds->SetParam(QStringLiteral("BAIXADOS"), QStringLiteral("S"));
        cds->Open();
    }
    // The first listed asset matching the condition on VELDO_FIS.BEM B, opened for editing and
    // shown as the list would; 0 when the demo has none.
    double mostra(const QString& condicao) {
        const QVariant id = testdb::scalar(
            *conn,
            QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = %1 AND %2")
                .arg(empresa)
                .arg(condicao));
        if (id.isNull()) return 0;
        abre();
        EXPECT_TRUE(cds->Locate(QStringLiteral("ID_BEM"), id.toDouble())) << condicao.toStdString();
        cds->Edit();
        form->ReloadPhoto(id.toDouble());
        form->show();
        form->FormShow();
        return id.toDouble();
    }
    QVariant bem(double id, const QString& column) {
        return testdb::scalar(
            *conn, QStringLiteral("SELECT %1 FROM VELDO_FIS.BEM WHERE ID_BEM = %2").arg(column).arg(id));
    }
};

const char* kVeiculo = "EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM)";
const char* kEquipamento = "EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA O WHERE O.ID_BEM = B.ID_BEM)";

TEST_F(AssetDetail, WrittenOffAssetIsReadOnlyAndActiveOneEditable) {
    Script script;
    ASSERT_GT(mostra(QStringLiteral("B.DATA_BAIXA IS NOT NULL")), 0);
    for (QWidget* w :
         {static_cast<QWidget*>(form->DBEdit14), static_cast<QWidget*>(form->DBEdit2),
          static_cast<QWidget*>(form->DBEdit4), static_cast<QWidget*>(form->DBEdit7),
          static_cast<QWidget*>(form->DBEdit6), static_cast<QWidget*>(form->DBEdit8),
          static_cast<QWidget*>(form->DBEdit9), static_cast<QWidget*>(form->DBEdit17),
          static_cast<QWidget*>(form->B_Novo), static_cast<QWidget*>(form->B_Grava),
          static_cast<QWidget*>(form->vdPesquisa3), static_cast<QWidget*>(form->b_responsabel),
          static_cast<QWidget*>(form->B_Nova_Foto), static_cast<QWidget*>(form->cxDBDateEdit2),
          static_cast<QWidget*>(form->B_DetalhesInserir), static_cast<QWidget*>(form->B_Excluir)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(form->DBEdit3->isReadOnly());
    EXPECT_TRUE(form->DBMemo1->isReadOnly() || !form->DBMemo1->isEnabled());
    EXPECT_TRUE(form->B_Sair->isEnabled());
    EXPECT_TRUE(form->b_HistoricoLocalizacao->isEnabled());
    EXPECT_EQ(form->PageControl1->ActivePage(), form->TabAquisicao);

    // F3 in the responsible edit of a written-off asset opens nothing (the script refuses windows).
    int f3 = Qt::Key_F3;
    form->DBEdit17KeyDown(f3);

    ASSERT_GT(mostra(QStringLiteral("B.DATA_BAIXA IS NULL")), 0);
    for (QWidget* w : {static_cast<QWidget*>(form->DBEdit14), static_cast<QWidget*>(form->B_Novo),
                       static_cast<QWidget*>(form->B_Grava), static_cast<QWidget*>(form->vdPesquisa3),
                       static_cast<QWidget*>(form->b_responsabel)})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(form->DBEdit3->isReadOnly());
}

// Read-only means every way in: on a written-off asset no grid of the form changes a row through
// its menu's shortcuts, a double click or its cell editor (the script refuses every message and
// window), and the menus offer only what reads; an active asset shown next has them all again.
TEST_F(AssetDetail, EveryGridOfAWrittenOffAssetIsReadOnlyEveryWayIn) {
    const QVariant id = testdb::scalar(
        *conn, QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = %1"
                              " AND B.DATA_BAIXA IS NOT NULL")
                   .arg(empresa));
    ASSERT_FALSE(id.isNull());
    const auto ledger = [&] {
        return testdb::scalar(*conn, QStringLiteral("SELECT COUNT(*) || ':' || SUM(VALOR) FROM"
                                                    " VELDO_FIS.CONTA_CORRENTE_CIAP WHERE ID_BEM = %1")
                                         .arg(id.toDouble()))
            .toString();
    };
    testdb::exec(
        *conn,
        QStringLiteral("DELETE FROM VELDO_FIS.CONTA_CORRENTE_CIAP WHERE ID_BEM = %1").arg(id.toDouble()));
    for (int parcela = 1; parcela <= 2; ++parcela)
        testdb::exec(*conn,
                     QStringLiteral("INSERT INTO VELDO_FIS.CONTA_CORRENTE_CIAP"
                                    " (ID_CONTA_CORRENTE_CIAP, ID_BEM, NUMERO_PARCELA, ANO, MES, VALOR,"
                                    " ATIVO) VALUES (%1, %2, %3, 2024, %3, 50, 1)")
                         .arg(920000 + parcela)
                         .arg(id.toDouble())
                         .arg(parcela));
    const QString antes = ledger();
    Script script;
    ASSERT_EQ(mostra(QStringLiteral("B.ID_BEM = %1").arg(id.toDouble())), id.toDouble());
    QApplication::setActiveWindow(form.get());
    const struct {
        QWidget* page;
        platform::ui::GridView* grid;
    } grids[] = {
        {form->TabCiap, form->Ciap->DBTVContaCorrenteCiap},
        {form->TabAgregado, form->Agregados->DBTVBemAgregado},
        {form->TabReavaliacao, form->Depreciacao->DBTVBemReavaliacao},
    };
    for (const auto& g : grids) {
        SCOPED_TRACE(g.grid->objectName().toStdString());
        form->PageControl1->setCurrentWidget(g.page);
        g.grid->setFocus(Qt::OtherFocusReason);
        for (const Qt::Key k : {Qt::Key_Insert, Qt::Key_Return, Qt::Key_Delete})
            QTest::keyClick(g.grid, k, Qt::ControlModifier);
        for (const QAction* a : g.grid->actions())
            EXPECT_EQ(a->isEnabled(), platform::ui::ReadsOnly(a)) << a->text().toStdString();
    }
    // The instalment's value: a double click opens neither the dialog nor the cell editor, and
    // neither does typing.
    auto* ciap = form->Ciap->DBTVContaCorrenteCiap;
    form->PageControl1->setCurrentWidget(form->TabCiap);
    ASSERT_EQ(ciap->model()->rowCount(), 2);
    const QModelIndex valor = ciap->model()->index(0, 3);
    ciap->setCurrentIndex(valor);
    QTest::mouseDClick(ciap->viewport(), Qt::LeftButton, {}, ciap->visualRect(valor).center());
    QTest::keyClicks(ciap, QStringLiteral("9"));
    for (int r = 0; r < ciap->model()->rowCount(); ++r)
        for (int c = 0; c < ciap->model()->columnCount(); ++c)
            EXPECT_EQ(ciap->indexWidget(ciap->model()->index(r, c)), nullptr)
                << "an editor in " << r << "," << c;
    EXPECT_EQ(form->Ciap->CDS_Ciap.State(), DataSetState::Browse);
    EXPECT_EQ(form->Ciap->CDS_Ciap.ChangeCount(), 0);
    EXPECT_EQ(ledger(), antes);
    cds->Cancel();

    ASSERT_GT(mostra(QStringLiteral("B.DATA_BAIXA IS NULL")), 0);
    for (const auto& g : grids)
        EXPECT_FALSE(g.grid->ReadOnly()) << g.grid->objectName().toStdString();
    for (const char* item : {"Adiciona2", "Modifica2", "Exclui2"})
        EXPECT_TRUE(form->findChild<QAction*>(QString::fromLatin1(item))->isEnabled()) << item;
    cds->Cancel();
}

TEST_F(AssetDetail, DepreciationTabFollowsCategoryAndPostedDepreciation) {
    struct Case {
        bool baixado;
        int calcular;
        double total;
        bool visivel;
    };
    const Case cases[] = {{false, 1, 0, true}, {false, 0, 0, false}, {false, 0, 150, false},
                          {true, 0, 0, false}, {true, 0, 150, true}, {true, 1, 0, true}};
    for (const Case& c : cases) {
        ASSERT_GT(mostra(c.baixado ? QStringLiteral("B.DATA_BAIXA IS NOT NULL")
                                   : QStringLiteral("B.DATA_BAIXA IS NULL")),
                  0);
        cds->FieldByName(QStringLiteral("CALCULAR_DEPRECIACAO"))->SetValue(c.calcular);
        cds->FieldByName(QStringLiteral("VALOR_TOTAL_DEPRECIACAO"))->SetValue(c.total);
        // Showing an active asset with nothing depreciated asks its category again: the category
        // says the same as the row.
        cds->FieldByName(QStringLiteral("ID_CATEGORIA"))
            ->SetValue(
                testdb::scalar(*conn, QStringLiteral("SELECT MIN(ID_CATEGORIA) FROM VELDO_FIS.CATEGORIA "
                                                     "WHERE CALCULAR_DEPRECIACAO = %1")
                                          .arg(c.calcular)));
        form->FormShow();
        EXPECT_EQ(form->TabDepreciacao->TabVisible(), c.visivel)
            << c.baixado << " " << c.calcular << " " << c.total;
        EXPECT_EQ(form->Depreciacao->PageControleDepreciacao->ActivePage(),
                  form->Depreciacao->tbDepreciacaoGeral);
        cds->Cancel();
    }
}

TEST_F(AssetDetail, InvoiceAssetsKeepAcquisitionDataReadOnly) {
    Script script;
    testdb::exec(
        *conn, QStringLiteral("UPDATE VELDO_FIS.BEM SET ORIGEM = 'N' WHERE ID_BEM = (SELECT MIN(ID_BEM) FROM "
                              "VELDO_FIS.BEM WHERE DATA_BAIXA IS NULL AND CODIGO_EMPRESA = %1)")
                   .arg(empresa));
    for (const bool nota : {true, false}) {
        ASSERT_GT(mostra(nota ? QStringLiteral("B.ORIGEM = 'N' AND B.DATA_BAIXA IS NULL")
                              : QStringLiteral("B.ORIGEM = 'C' AND B.DATA_BAIXA IS NULL")),
                  0);
        EXPECT_EQ(form->DBEdit11->DataField(),
                  nota ? QStringLiteral("NOTA_ENTRADA") : QStringLiteral("NUMERO_NOTA"));
        for (QWidget* w : {static_cast<QWidget*>(form->DBEdit11), static_cast<QWidget*>(form->DBEdit6),
                           static_cast<QWidget*>(form->DBEdit12)}) {
            EXPECT_EQ(static_cast<QLineEdit*>(w)->isReadOnly(), nota) << w->objectName().toStdString();
            EXPECT_EQ(platform::ui::Color(w), nota ? platform::ui::clMenu() : platform::ui::clWindow())
                << w->objectName().toStdString();
        }
        EXPECT_EQ(form->cxDBDateEdit1->isReadOnly(), nota);
        EXPECT_EQ(platform::ui::Color(form->cxDBDateEdit1),
                  nota ? platform::ui::clMenu() : platform::ui::clWindow());
        EXPECT_EQ(form->vdPesquisa5->isEnabled(), !nota);
        // The rest of the asset stays editable.
        EXPECT_FALSE(form->DBEdit3->isReadOnly());
        cds->Cancel();
    }
}

TEST_F(AssetDetail, ActivationPanelFollowsConfiguration) {
    for (const int ativar : {0, 1}) {
        testdb::exec(*conn,
                     QStringLiteral("UPDATE VELDO.CONFIG_VELDO SET ATIVAR_BEM_AQUISICAO = %1").arg(ativar));
        ASSERT_GT(mostra(QStringLiteral("B.DATA_BAIXA IS NULL")), 0);
        EXPECT_EQ(form->PanelAtivacao->isHidden(), ativar != 0) << ativar;
        cds->Cancel();
    }
}

TEST_F(AssetDetail, KindButtonsFollowTheRowsOfTheAsset) {
    Script script;
    // A plain asset and one with both kinds, made from demo rows.
    const double ambos =
        testdb::scalar(*conn, QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE "
                                             "B.DATA_BAIXA IS NULL AND B.CODIGO_EMPRESA = %1 AND %2")
                                  .arg(empresa)
                                  .arg(QLatin1String(kVeiculo)))
            .toDouble();
    ASSERT_GT(ambos, 0);
    if (testdb::scalar(
            *conn,
            QStringLiteral("SELECT COUNT(*) FROM VELDO_MAN.OBJETO_INDUSTRIA WHERE ID_BEM = %1").arg(ambos))
            .toInt() == 0)
        testdb::exec(
            *conn, QStringLiteral(
                       "UPDATE VELDO_MAN.OBJETO_INDUSTRIA SET ID_BEM = %1 WHERE SEQUENCIAL_OBJETO_INDUSTRIA "
                       "= (SELECT MIN(SEQUENCIAL_OBJETO_INDUSTRIA) FROM VELDO_MAN.OBJETO_INDUSTRIA)")
                       .arg(ambos));

    struct Case {
        QString condicao;
        bool veiculoMarcado, equipamentoMarcado, rbVeiculo, inserir, alterar, excluir;
    };
    const Case cases[] = {
        {QStringLiteral("B.ID_BEM = %1").arg(ambos), true, true, true, false, true, true},
        {QStringLiteral("B.DATA_BAIXA IS NULL AND NOT %1 AND NOT %2")
             .arg(QLatin1String(kVeiculo), QLatin1String(kEquipamento)),
         false, false, false, true, false, false},
        {QStringLiteral("B.DATA_BAIXA IS NOT NULL AND %1").arg(QLatin1String(kVeiculo)), true, false, true,
         false, true, false},
    };
    for (const Case& c : cases) {
        const double id = mostra(c.condicao);
        if (id == 0) {
            ADD_FAILURE() << "no demo asset for " << c.condicao.toStdString();
            continue;
        }
        EXPECT_EQ(form->cbVeiculo->Checked(), c.veiculoMarcado) << c.condicao.toStdString();
        EXPECT_EQ(form->cbEquipamento->Checked(), c.equipamentoMarcado) << c.condicao.toStdString();
        EXPECT_EQ(form->rbVeiculo->Checked(), c.rbVeiculo) << c.condicao.toStdString();
        EXPECT_EQ(form->B_DetalhesInserir->text(), QStringLiteral("&Inserir"));
        EXPECT_EQ(form->B_DetalhesAlterar->text(), QStringLiteral("&Alterar"));
        // Nothing selected on a plain asset: the button is there but not usable until a kind is.
        EXPECT_EQ(!form->B_DetalhesInserir->isHidden(), c.inserir) << c.condicao.toStdString();
        EXPECT_FALSE(form->B_DetalhesInserir->isEnabled() && !c.rbVeiculo);
        EXPECT_EQ(!form->B_DetalhesAlterar->isHidden() && form->B_DetalhesAlterar->isEnabled(), c.alterar)
            << c.condicao.toStdString();
        EXPECT_EQ(form->B_Excluir->isEnabled(), c.excluir) << c.condicao.toStdString();
        cds->Cancel();
    }

    // Switching to equipment on the asset with both offers to change its equipment data.
    mostra(QStringLiteral("B.ID_BEM = %1").arg(ambos));
    form->rbEquipamento->click();
    EXPECT_FALSE(form->B_DetalhesAlterar->isHidden());
    EXPECT_TRUE(form->B_DetalhesAlterar->isEnabled());
    EXPECT_TRUE(form->B_DetalhesInserir->isHidden());
    // The checks never write the display columns back.
    form->cbVeiculo->click();
    EXPECT_TRUE(form->cbVeiculo->Checked());
    cds->Cancel();
}

TEST_F(AssetDetail, DetailsButtonChecksBeforeAndAfterSaving) {
    const double id = mostra(QStringLiteral("B.DATA_BAIXA IS NULL AND NOT %1").arg(QLatin1String(kVeiculo)));
    ASSERT_GT(id, 0);
    form->rbVeiculo->click();

    // Without permission for vehicles nothing else happens.
    testdb::exec(*conn,
                 QStringLiteral(
                     "UPDATE VELDO_RH.FUNCIONARIO SET VISUALIZA_BENS_VEICULOS = 0 WHERE USERNAME = 'DEMO'"));
    {
        Script script;
        script.expect(
            MessageKind::Warning,
            QStringLiteral("Atenção! Você não tem permissão para visualizar Veículos.\rVerifique suas "
                           "permissões no Cadastro de Entidades - Funcionários - Aba \"Permissões\" -> "
                           "\"Patrimônio\""));
        form->B_DetalhesInserir->Click();
        EXPECT_EQ(script.seen.at(0).title, QStringLiteral("Atenção"));
    }
    EXPECT_FALSE(form->VerificaPermissoesFuncionario(QStringLiteral("X")));
    testdb::exec(*conn,
                 QStringLiteral(
                     "UPDATE VELDO_RH.FUNCIONARIO SET VISUALIZA_BENS_VEICULOS = 1 WHERE USERNAME = 'DEMO'"));

    // No acquisition date: the message, and the asset is not saved.
    const QString descricao = bem(id, QStringLiteral("DESCRICAO")).toString();
    cds->FieldByName(QStringLiteral("DESCRICAO"))->SetValue(QStringLiteral("ALTERADO NO TESTE"));
    cds->FieldByName(QStringLiteral("DATA_AQUISICAO"))->Clear();
    {
        Script script;
        script.expect(MessageKind::Error, QStringLiteral("Aba Aquisição campo data não pode ser nulo! "));
        form->PageControl1->SetActivePage(form->TabSheet3);
        form->B_DetalhesInserir->Click();
    }
    EXPECT_EQ(form->PageControl1->ActivePage(), form->TabAquisicao);
    EXPECT_EQ(bem(id, QStringLiteral("DESCRICAO")).toString(), descricao);

    // With a date but a brand the fleet module does not know, the asset is saved first.
    cds->FieldByName(QStringLiteral("DATA_AQUISICAO"))->SetValue(QDateTime(QDate(2024, 3, 1), QTime()));
    testdb::exec(*conn, QStringLiteral("DELETE FROM VELDO_FRO.MARCA WHERE ID_MARCA_BEM = %1")
                            .arg(cds->FieldByName(QStringLiteral("ID_MARCA_BEM"))->AsInteger()));
    {
        Script script;
        script.expect(MessageKind::Error,
                      QStringLiteral("A Marca informada não é Visível no Módulo de Frotas! "));
        form->B_DetalhesInserir->Click();
    }
    EXPECT_EQ(bem(id, QStringLiteral("DESCRICAO")).toString(), QStringLiteral("ALTERADO NO TESTE"));
    EXPECT_EQ(cds->State(), DataSetState::Edit);
}

TEST_F(AssetDetail, SearchButtonsFillBrandAndModelWithDescriptions) {
    ASSERT_GT(mostra(QStringLiteral("B.DATA_BAIXA IS NULL")), 0);
    const QVariant marca = testdb::scalar(
        *conn,
        QStringLiteral("SELECT MAX(M.CODIGO_MARCA_BEM) FROM VELDO_FIS.MARCA_BEM M WHERE EXISTS "
                       "(SELECT 1 FROM VELDO_FIS.MODELO_BEM O WHERE O.ID_MARCA_BEM = M.ID_MARCA_BEM)"));
    const QString descMarca =
        testdb::scalar(*conn,
                       QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.MARCA_BEM WHERE CODIGO_MARCA_BEM = %1")
                           .arg(marca.toString()))
            .toString();
    const auto pick = [](const QVariant& codigo, QStringList* offered = nullptr) {
        return [=](QWidget* w) {
            auto* d = dynamic_cast<TF_PesquisaGlobal_vd*>(w);
            EXPECT_NE(d, nullptr);
            if (!d) return int(mrCancel);
            auto& ds = *d->CDS_Pesquisa;
            if (offered)
                for (ds.First(); !ds.Eof(); ds.Next())
                    offered->append(ds.Fields(0)->AsString());
            EXPECT_TRUE(ds.Locate(ds.Fields(0)->FieldName(), codigo)) << codigo.toString().toStdString();
            d->B_OK->Click();
            return int(mrNone);
        };
    };
    {
        Script script;
        script.modal(pick(marca));
        form->vdPesquisa3->Click();
    }
    EXPECT_EQ(form->DBEdit2->Text(), marca.toString());
    EXPECT_EQ(form->DBText_Marca->text(), descMarca);

    // The model search lists only the models of that brand.
    const QVariant modelo = testdb::scalar(
        *conn, QStringLiteral(
                   "SELECT MIN(O.CODIGO_MODELO_BEM) FROM VELDO_FIS.MODELO_BEM O JOIN VELDO_FIS.MARCA_BEM M "
                   "ON M.ID_MARCA_BEM = O.ID_MARCA_BEM WHERE M.CODIGO_MARCA_BEM = %1")
                   .arg(marca.toString()));
    const QString descModelo =
        testdb::scalar(*conn, QStringLiteral("SELECT O.DESCRICAO FROM VELDO_FIS.MODELO_BEM O "
                                             "JOIN VELDO_FIS.MARCA_BEM M ON M.ID_MARCA_BEM = "
                                             "O.ID_MARCA_BEM WHERE M.CODIGO_MARCA_BEM = %1 AND "
                                             "O.CODIGO_MODELO_BEM = %2")
                                  .arg(marca.toString(), modelo.toString()))
            .toString();
    const int daMarca =
        testdb::scalar(*conn, QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.MODELO_BEM O JOIN "
                                             "VELDO_FIS.MARCA_BEM M ON M.ID_MARCA_BEM = O.ID_MARCA_BEM "
                                             "WHERE M.CODIGO_MARCA_BEM = %1")
                                  .arg(marca.toString()))
            .toInt();
    QStringList offered;
    {
        Script script;
        script.modal(pick(modelo, &offered));
        form->vdPesquisa4->Click();
    }
    EXPECT_EQ(offered.size(), daMarca);
    EXPECT_EQ(form->DBEdit4->Text(), modelo.toString());
    EXPECT_EQ(form->DBText_Modelo->text(), descModelo);

    // A model typed without a brand cannot be searched.
    cds->FieldByName(QStringLiteral("CODIGO_MARCA_BEM"))->Clear();
    form->DBEdit2->SetText(QString());
    {
        Script script;
        script.expect(MessageKind::Error,
                      QStringLiteral("Informe a Marca para pesquisar o Modelo correspondente."));
        form->vdPesquisa4->Click();
    }
    cds->Cancel();
}

// Supplier, cost object and location check their codes as they are left: an unknown one
// is said so in the message and the label, and the code stays for the user to correct.
TEST_F(AssetDetail, UnknownCodesAreRefusedWhenLeft) {
    ASSERT_GT(mostra(QStringLiteral("B.DATA_BAIXA IS NULL")), 0);
    const struct {
        platform::ui::TDBEdit* TF_BemDetalhe::*edit;
        platform::ui::TDBText* TF_BemDetalhe::*descricao;
        const char* mensagem;
    } cases[] = {
        {&TF_BemDetalhe::DBEdit6, &TF_BemDetalhe::DBText_Fornecedor, "Fornecedor Não Encontrado"},
        {&TF_BemDetalhe::DBEdit8, &TF_BemDetalhe::DBText_ObjetoCusto, "Objeto de Custo Não Encontrado"},
        {&TF_BemDetalhe::DBEdit9, &TF_BemDetalhe::DBText_Local, "Local Não Encontrado"},
    };
    for (const auto& c : cases) {
        platform::ui::TDBEdit* e = form.get()->*c.edit;
        SCOPED_TRACE(c.mensagem);
        Script script;
        script.expect(MessageKind::Error, QString::fromUtf8(c.mensagem));
        // Its page in front, as the user would have it.
        for (QWidget* w = e; w; w = w->parentWidget())
            if (auto* pagina = dynamic_cast<platform::ui::TTabSheet*>(w))
                pagina->PageControl()->SetActivePage(pagina);
        QApplication::setActiveWindow(form.get());
        e->setFocus(Qt::OtherFocusReason);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        testui::typeText(e, QStringLiteral("999999"));
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_EQ(e->text(), QStringLiteral("999999"));
        EXPECT_EQ((form.get()->*c.descricao)->text(), QString::fromUtf8(c.mensagem));
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
    }
    cds->Cancel();
}

TEST_F(AssetDetail, F3InTheResponsibleEditPicksAnEmployeeByName) {
    ASSERT_GT(mostra(QStringLiteral("B.DATA_BAIXA IS NULL")), 0);
    const QVariant codigo = testdb::scalar(
        *conn, QStringLiteral("SELECT MAX(F.CODIGO_FUNCIONARIO) FROM VELDO_RH.FUNCIONARIO F"
                              " JOIN VELDO_VEN.V_ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE"));
    const QString nome =
        testdb::scalar(*conn,
                       QStringLiteral("SELECT NOME FROM VELDO_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = %1")
                           .arg(codigo.toString()))
            .toString();
    form->PageControl1->SetActivePage(form->TabSheet3);
    QStringList colunas;
    {
        Script script;
        script.modal([&](QWidget* w) {
            auto* d = dynamic_cast<components::TF_PesquisaGlobal7*>(w);
            EXPECT_NE(d, nullptr);
            if (!d) return int(mrCancel);
            auto& ds = *d->CDS_Pesquisa;
            for (int i = 0; i < ds.FieldCount(); ++i)
                colunas << ds.Fields(i)->FieldName();
            EXPECT_TRUE(ds.Locate(ds.Fields(0)->FieldName(), codigo));
            d->B_OK->Click();
            return int(mrNone);
        });
        QTest::keyClick(form->DBEdit17, Qt::Key_F3);
    }
    EXPECT_EQ(colunas, (QStringList{QStringLiteral("Código"), QStringLiteral("Nome")}));
    EXPECT_EQ(cds->FieldByName(QStringLiteral("RESPONSAVEL"))->AsString(), nome);
    EXPECT_EQ(form->DBEdit17->Text(), nome);
    cds->Cancel();
}

TEST_F(AssetDetail, PhotoRoundTripStoresBitmapsAsJpeg) {
    const double id = mostra(QStringLiteral("B.DATA_BAIXA IS NULL"));
    ASSERT_GT(id, 0);
    QTemporaryDir tmp;
    const QString bmp = tmp.filePath(QStringLiteral("foto.BMP"));
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 40));
    ASSERT_TRUE(img.save(bmp, "BMP"));
    QString escolhido = bmp;
    form->OPPicture = [&](QWidget*) { return escolhido; };

    {
        Script script;
        form->B_Nova_Foto->Click();
    }
    const QByteArray foto = bem(id, QStringLiteral("FOTO")).toByteArray();
    ASSERT_GE(foto.size(), 2);
    EXPECT_EQ(quint8(foto[0]), 0xFF);
    EXPECT_EQ(quint8(foto[1]), 0xD8);
    EXPECT_EQ(QImage::fromData(foto, "JPEG").size(), img.size());
    EXPECT_EQ(form->imgFoto->Picture().size(), img.size());
    EXPECT_EQ(cds->State(), DataSetState::Edit);

    // A new asset started right after it has no photo of its own to show, least of all this one.
    cds->Cancel();
    cds->Insert();
    form->FormShow();
    EXPECT_TRUE(form->imgFoto->Picture().isNull());
    EXPECT_TRUE(form->CDS_Foto.IsEmpty());
    cds->Cancel();
    ASSERT_TRUE(cds->Locate(QStringLiteral("ID_BEM"), id));
    cds->Edit();
    form->ReloadPhoto(id);
    form->FormShow();
    EXPECT_EQ(form->imgFoto->Picture().size(), img.size());

    // Not a picture: reported with the photo's prefix, the stored photo untouched.
    const QString texto = tmp.filePath(QStringLiteral("nota.txt"));
    {
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    escolhido = texto;
    {
        Script script;
        script.expect(MessageKind::Error);
        form->B_Altera_Foto->Click();
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_TRUE(script.seen[0].text.startsWith(QStringLiteral("Erro na Imagem ")))
            << script.seen[0].text.toStdString();
    }
    form->CDS_Foto.Cancel();
    EXPECT_EQ(bem(id, QStringLiteral("FOTO")).toByteArray(), foto);

    for (const MessageResult answer : {MessageResult::No, MessageResult::Yes}) {
        Script script;
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja excluir esta Foto?"), answer);
        form->B_Exclui_Foto->Click();
        EXPECT_EQ(bem(id, QStringLiteral("FOTO")).isNull(), answer == MessageResult::Yes);
    }
    cds->Cancel();
}

TEST_F(AssetDetail, EnteringPhotoTabStoresANewAssetFirst) {
    // Stand-ins for the save rules and the new-asset defaults, which live with the list.
    cds->BeforePost = [](platform::db::DataSet& bem) {
        if (bem.FieldByName(QStringLiteral("DESCRICAO"))->IsNull()) {
            platform::ui::showMessage(MessageKind::Error, QString(),
                                      QStringLiteral("Por favor informe a Descrição."));
            platform::db::Abort();
        }
    };
    const double modelo = mostra(QStringLiteral("B.DATA_BAIXA IS NULL"));
    ASSERT_GT(modelo, 0);
    const auto copia = [&](const QString& c) { return cds->FieldByName(c)->Value(); };
    const QStringList copiados = {QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("ID_CATEGORIA"),
                                  QStringLiteral("ID_MARCA_BEM"), QStringLiteral("ID_MODELO_BEM"),
                                  QStringLiteral("DATA_AQUISICAO")};
    QVariantList valores;
    for (const QString& c : copiados)
        valores << copia(c);
    cds->Cancel();
    cds->Insert();
    const double novo =
        testdb::scalar(*conn, QStringLiteral("SELECT MAX(ID_BEM) + 1 FROM VELDO_FIS.BEM")).toDouble();
    cds->FieldByName(QStringLiteral("ID_BEM"))->SetValue(novo);
    cds->FieldByName(QStringLiteral("CODIGO_BEM"))->SetValue(novo + 90000);
    cds->FieldByName(QStringLiteral("ORIGEM"))->SetValue(QStringLiteral("C"));
    cds->FieldByName(QStringLiteral("DEPRECIADO"))->SetValue(0);
    for (int i = 0; i < copiados.size(); ++i)
        cds->FieldByName(copiados[i])->SetValue(valores[i]);
    form->FormShow();
    {
        Script script;
        script.expect(MessageKind::Error, QStringLiteral("Por favor informe a Descrição."));
        form->PageControl1->setCurrentWidget(form->TabFoto);
    }
    EXPECT_EQ(cds->State(), DataSetState::Insert);
    EXPECT_TRUE(bem(novo, QStringLiteral("ID_BEM")).isNull());

    form->PageControl1->setCurrentWidget(form->TabAquisicao);
    cds->FieldByName(QStringLiteral("DESCRICAO"))->SetValue(QStringLiteral("BEM NOVO"));
    {
        Script script;
        form->PageControl1->setCurrentWidget(form->TabFoto);
    }
    EXPECT_EQ(bem(novo, QStringLiteral("DESCRICAO")).toString(), QStringLiteral("BEM NOVO"));
    EXPECT_EQ(cds->State(), DataSetState::Edit);
    cds->Cancel();
}

TEST_F(AssetDetail, PicturesOfEachTab) {
    Script script;
    const struct {
        QString nome;
        QString condicao;
    } casos[] = {
        {QStringLiteral("ativo"), QStringLiteral("B.DATA_BAIXA IS NULL AND %1").arg(QLatin1String(kVeiculo))},
        {QStringLiteral("baixado"), QStringLiteral("B.DATA_BAIXA IS NOT NULL")}};
    const auto fotos = [&](const QString& nome) {
        for (int i = 0; i < form->PageControl1->PageCount(); ++i) {
            if (!form->PageControl1->Pages(i)->TabVisible()) continue;
            form->PageControl1->SetActivePageIndex(i);
            testui::screenshot(form.get(), QStringLiteral("asset_detail_%1_%2_%3")
                                               .arg(nome)
                                               .arg(i)
                                               .arg(form->PageControl1->Pages(i)->objectName()));
        }
    };
    for (const auto& c : casos) {
        ASSERT_GT(mostra(c.condicao), 0);
        fotos(c.nome);
        cds->Cancel();
    }
    abre();
    cds->Insert();
    form->show();
    form->FormShow();
    fotos(QStringLiteral("novo"));
    cds->Cancel();
}

} // namespace

// Each grid of the form owns the shortcuts of its own menu: with the focus on a grid, Ctrl+Insert,
// Ctrl+Enter and Ctrl+Delete reach that grid's items and no other (three owners of one key would
// leave Qt with an ambiguous shortcut that fires nothing).
TEST_F(AssetDetail, EachGridOwnsTheShortcutsOfItsMenu) {
    ASSERT_GT(mostra(QStringLiteral("B.DATA_BAIXA IS NULL")), 0);
    // What each item then does is its tab's business (tested there): every question is answered
    // No and every window cancelled, so that only which item answered a key is seen here.
    platform::ui::setMessageHandler(
        [](MessageKind, const QString&, const QString&) { return MessageResult::No; });
    platform::ui::setModalDriver([](QWidget*) { return int(mrCancel); });
    const auto restore = qScopeGuard([] {
        platform::ui::setMessageHandler(nullptr);
        platform::ui::setModalDriver(nullptr);
    });
    QApplication::setActiveWindow(form.get());
    const auto item = [&](const char* name) {
        auto* a = form->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    };
    const struct {
        QWidget* page;
        QWidget* grid;
        const char* suffix;
    } grids[] = {
        {form->TabAgregado, form->Agregados->DBTVBemAgregado, "1"},
        {form->TabCiap, form->Ciap->DBTVContaCorrenteCiap, "2"},
        {form->TabReavaliacao, form->Depreciacao->DBTVBemReavaliacao, "3"},
    };
    const struct {
        const char* name;
        Qt::Key key;
    } keys[] = {{"Adiciona", Qt::Key_Insert}, {"Modifica", Qt::Key_Return}, {"Exclui", Qt::Key_Delete}};
    for (const auto& g : grids) {
        form->PageControl1->setCurrentWidget(g.page);
        g.grid->setFocus(Qt::OtherFocusReason);
        for (const auto& k : keys) {
            std::map<QString, int> fired;
            std::vector<QMetaObject::Connection> spies;
            for (const char* suffix : {"1", "2", "3"}) {
                const QString name = QString::fromLatin1(k.name) + QString::fromLatin1(suffix);
                spies.push_back(QObject::connect(item(name.toLatin1().constData()), &QAction::triggered,
                                                 [&fired, name] { ++fired[name]; }));
            }
            QTest::keyClick(g.grid, k.key, Qt::ControlModifier);
            for (const auto& c : spies)
                QObject::disconnect(c);
            const QString own = QString::fromLatin1(k.name) + QString::fromLatin1(g.suffix);
            // The aggregates' "Modifica" is hidden and disabled: nothing answers there.
            const bool expected = !(own == u"Modifica1");
            EXPECT_EQ(fired, (expected ? std::map<QString, int>{{own, 1}} : std::map<QString, int>{}))
                << g.grid->objectName().toStdString() << " " << k.name;
        }
    }
    cds->Cancel();
}
