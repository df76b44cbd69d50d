// Aggregated assets added and removed through the "Agregados" tab: what the search offers, what
// is stored, and the write-off and its cancelling carried to the aggregates.
#include "framework/UReconcilie.h"
#include "support/RegisterFixture.h"
#include "support/UiScript.h"

#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using platform::db::DataSetState;
using platform::ui::MessageKind;
using platform::ui::MessageResult;
using testui::Script;

class Aggregates : public testdb::Register {
protected:
    // Picks code in the search the add button opens; the codes it offered.
    QStringList adiciona(const QVariant& codigo) {
        QStringList oferecidos;
        Script script;
        script.modal([&](QWidget* w) {
            auto* d = dynamic_cast<components::TF_PesquisaGlobal7*>(w);
            EXPECT_NE(d, nullptr);
            if (!d) return int(platform::ui::mrCancel);
            auto& ds = *d->CDS_Pesquisa;
            // Every row, not only the first packet.
            ds.Last();
            for (ds.First(); !ds.Eof(); ds.Next())
                oferecidos << ds.Fields(0)->AsString();
            if (codigo.isNull()) {
                d->B_Cancela->Click();
                return int(platform::ui::mrNone);
            }
            EXPECT_TRUE(ds.Locate(ds.Fields(0)->FieldName(), codigo));
            d->B_OK->Click();
            return int(platform::ui::mrNone);
        });
        detalhe->PageControl1->setCurrentWidget(detalhe->TabAgregado);
        detalhe->Agregados->B_AdicionaAgregado->Click();
        return oferecidos;
    }
    QString codigo(double id) {
        return sql(QStringLiteral("SELECT CODIGO_BEM FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id))
            .toString();
    }
    QStringList agregados(double id) {
        QStringList out;
        platform::db::Query q(conn);
        q.SetSQL(
            QStringLiteral("SELECT ID_AGREGADO FROM VELDO_FIS.BEM_AGREGADO WHERE ID_BEM = :ID ORDER BY 1"));
        q.ParamByName(QStringLiteral("ID")).SetAsFloat(id);
        for (q.Open(); !q.Eof(); q.Next())
            out << q.Fields(0)->AsString();
        return out;
    }
};

TEST_F(Aggregates, AddedThroughTheSearchAndRemovedThroughTheDataControl) {
    const char* semVeiculo = "NOT EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM)";
    const double principal =
        sql(QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = 1"
                           " AND B.DATA_BAIXA IS NULL AND %1")
                .arg(QLatin1String(semVeiculo)))
            .toDouble();
    exec(QStringLiteral("DELETE FROM VELDO_FIS.BEM_AGREGADO"));
    // Offered: activated assets of the asset's company, written off or not. Not offered: this
    // asset, one never activated, one aggregated elsewhere, one of another company.
    const double outraEmpresa =
        sql(QStringLiteral("SELECT MIN(ID_BEM) FROM VELDO_FIS.BEM WHERE CODIGO_EMPRESA <> 1")).toDouble();
    const double baixado =
        sql(QStringLiteral("SELECT MIN(ID_BEM) FROM VELDO_FIS.BEM WHERE DATA_BAIXA IS NOT NULL"
                           " AND CODIGO_EMPRESA = 1"))
            .toDouble();
    ASSERT_GT(baixado, 0);
    const double inativo = sql(QStringLiteral("SELECT MAX(ID_BEM) FROM VELDO_FIS.BEM WHERE CODIGO_EMPRESA = 1"
                                              " AND DATA_BAIXA IS NULL AND ID_BEM <> %1")
                                   .arg(principal))
                               .toDouble();
    const double deOutro = sql(QStringLiteral("SELECT MAX(ID_BEM) FROM VELDO_FIS.BEM WHERE CODIGO_EMPRESA = 1"
                                              " AND ID_BEM NOT IN (%1, %2, %3, %4)")
                                   .arg(principal)
                                   .arg(outraEmpresa)
                                   .arg(baixado)
                                   .arg(inativo))
                               .toDouble();
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET DATA_ATIVACAO = NULL WHERE ID_BEM = %1").arg(inativo));
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET DATA_ATIVACAO = '2020-01-02 00:00:00'"
                        " WHERE ID_BEM IN (%1, %2, %3)")
             .arg(outraEmpresa)
             .arg(baixado)
             .arg(deOutro));
    exec(QStringLiteral("INSERT INTO VELDO_FIS.BEM_AGREGADO (ID_BEM_AGREGADO, ID_BEM, ID_AGREGADO)"
                        " VALUES (900001, %1, %2)")
             .arg(outraEmpresa)
             .arg(deOutro));

    edita(principal);
    bem().FieldByName(QStringLiteral("DESCRICAO"))->SetValue(QStringLiteral("SALVO ANTES"));
    // Another company's asset with the code of the one picked, found first by that code.
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET CODIGO_BEM = %1 WHERE ID_BEM = %2")
             .arg(sql(QStringLiteral("SELECT CODIGO_BEM FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(baixado))
                      .toString())
             .arg(outraEmpresa));
    ASSERT_LT(outraEmpresa, baixado);
    const QStringList oferecidos = adiciona(codigo(baixado));
    EXPECT_EQ(oferecidos.count(codigo(baixado)), 1);
    EXPECT_FALSE(oferecidos.contains(codigo(principal)));
    EXPECT_FALSE(oferecidos.contains(codigo(inativo)));
    EXPECT_FALSE(oferecidos.contains(codigo(deOutro)));

    // The asset's own change was saved first; the link is stored at once.
    EXPECT_EQ(sql(QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(principal))
                  .toString(),
              QStringLiteral("SALVO ANTES"));
    // The row picked, by its key.
    EXPECT_EQ(agregados(principal), QStringList{QString::number(baixado, 'f', 0)});
    EXPECT_EQ(bem().State(), DataSetState::Edit);
    platform::db::ClientDataSet& a = detalhe->Agregados->CDS_Agregado;
    EXPECT_EQ(a.RecordCount(), 1);
    EXPECT_EQ(a.FieldByName(QStringLiteral("CODIGO_AGREGADO"))->AsString(), codigo(baixado));
    EXPECT_EQ(a.FieldByName(QStringLiteral("ID_AGREGADO"))->AsFloat(), baixado);
    EXPECT_FALSE(a.FieldByName(QStringLiteral("DESCRICAO_AGREGADO"))->AsString().isEmpty());
    // An aggregate change leaves the vehicle row open for the vehicle form: a new one here.
    EXPECT_EQ(detalhe->Tipos->CDS_Veiculo.State(), DataSetState::Insert);

    // Now aggregated, it is offered no more; cancelling the search adds nothing.
    EXPECT_FALSE(adiciona(QVariant()).contains(codigo(baixado)));
    EXPECT_EQ(a.RecordCount(), 1);

    // Ctrl+Delete on the grid asks first; No keeps it, Yes removes it from the database.
    for (const MessageResult resposta : {MessageResult::No, MessageResult::Yes}) {
        Script script;
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja excluir registro?"), resposta);
        detalhe->Agregados->DBTVBemAgregado->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(detalhe->Agregados->DBTVBemAgregado, Qt::Key_Delete, Qt::ControlModifier);
    }
    EXPECT_TRUE(agregados(principal).isEmpty());
    EXPECT_EQ(a.RecordCount(), 0);
    // Nothing left: Exclui is not offered, and Ctrl+Delete neither asks nor fails.
    EXPECT_FALSE(detalhe->Agregados->B_ExcluiAgregado->isEnabled());
    {
        Script script;
        QTest::keyClick(detalhe->Agregados->DBTVBemAgregado, Qt::Key_Delete, Qt::ControlModifier);
    }
    bem().Cancel();
}

TEST_F(Aggregates, WriteOffAndItsCancellingReachAnAggregateAddedInTheForm) {
    const double principal =
        sql(QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = 1"
                           " AND B.DATA_BAIXA IS NULL AND NOT EXISTS (SELECT 1 FROM"
                           " VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM)"))
            .toDouble();
    const double agregado =
        sql(QStringLiteral(
                "SELECT MAX(ID_BEM) FROM VELDO_FIS.BEM WHERE DATA_BAIXA IS NULL AND CODIGO_EMPRESA = 1"
                " AND DATA_ATIVACAO IS NOT NULL AND ID_BEM <> %1 AND ID_BEM NOT IN"
                " (SELECT ID_AGREGADO FROM VELDO_FIS.BEM_AGREGADO)")
                .arg(principal))
            .toDouble();
    ASSERT_GT(agregado, 0);
    edita(principal);
    adiciona(codigo(agregado));
    ASSERT_EQ(agregados(principal), QStringList{QString::number(agregado, 'f', 0)});

    const QVariant tipo = sql(QStringLiteral("SELECT MIN(ID_TIPO_BAIXA_BEM) FROM VELDO_FIS.TIPO_BAIXA_BEM"));
    set("DATA_BAIXA", QDateTime(QDate(2026, 11, 30), QTime()));
    set("ID_TIPO_BAIXA_BEM", tipo);
    {
        Script script;
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja efetuar a baixa dos bens agregados? "),
                      MessageResult::Yes);
        detalhe->B_Grava->Click();
    }
    const auto baixa = [&](double id) {
        return sql(QStringLiteral("SELECT DATA_BAIXA FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id));
    };
    EXPECT_FALSE(baixa(agregado).isNull());

    // The list's "Cancelar Baixa" of the main asset offers the same for its aggregate.
    lista->Atualizar();
    ASSERT_TRUE(bem().Locate(QStringLiteral("ID_BEM"), principal));
    {
        Script script;
        script.expect(MessageKind::YesNo, QString(), MessageResult::Yes);
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja cancelar a baixa dos bens agregados?"),
                      MessageResult::Yes);
        lista->b_CancelarBaixa->Click();
    }
    EXPECT_TRUE(baixa(principal).isNull());
    EXPECT_TRUE(baixa(agregado).isNull());
}

} // namespace

namespace {

// Two users aggregating the same asset at once: the search offered it to both, the first keeps
// it, and the second hears of it in Portuguese, with the asset named.
TEST_F(Aggregates, TheSecondUserAggregatingTheSameAssetIsRefusedWithAMessage) {
    framework::installReconcileDialog();
    const auto restaura =
        qScopeGuard([] { platform::db::ClientDataSet::SetDefaultReconcileHandler(nullptr); });
    const double principal =
        sql(QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = 1"
                           " AND B.DATA_BAIXA IS NULL AND NOT EXISTS (SELECT 1 FROM"
                           " VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM)"))
            .toDouble();
    const double outro =
        sql(QStringLiteral("SELECT MAX(ID_BEM) FROM VELDO_FIS.BEM WHERE ID_BEM <> %1").arg(principal))
            .toDouble();
    const double disputado =
        sql(QStringLiteral("SELECT MIN(ID_BEM) FROM VELDO_FIS.BEM WHERE DATA_ATIVACAO IS NOT NULL"
                           " AND CODIGO_EMPRESA = 1"
                           " AND ID_BEM NOT IN (%1, %2) AND ID_BEM NOT IN"
                           " (SELECT ID_AGREGADO FROM VELDO_FIS.BEM_AGREGADO)")
                .arg(principal)
                .arg(outro))
            .toDouble();
    edita(principal);
    QString erro;
    {
        Script script;
        script.modal([&](QWidget* w) {
            auto* d = dynamic_cast<components::TF_PesquisaGlobal7*>(w);
            EXPECT_NE(d, nullptr);
            if (!d) return int(platform::ui::mrCancel);
            EXPECT_TRUE(d->CDS_Pesquisa->Locate(d->CDS_Pesquisa->Fields(0)->FieldName(), codigo(disputado)));
            // While this user looks, another one aggregates the same asset elsewhere.
            auto sessao = openAs(QStringLiteral("OUTRO"));
            testdb::exec(*sessao,
                         QStringLiteral("INSERT INTO VELDO_FIS.BEM_AGREGADO (ID_BEM_AGREGADO, ID_BEM,"
                                        " ID_AGREGADO) VALUES (990001, %1, %2)")
                             .arg(outro)
                             .arg(disputado));
            d->B_OK->Click();
            return int(platform::ui::mrNone);
        });
        script.expect(MessageKind::Error);
        detalhe->PageControl1->setCurrentWidget(detalhe->TabAgregado);
        detalhe->Agregados->B_AdicionaAgregado->Click();
        ASSERT_EQ(script.seen.size(), 1u);
        erro = script.seen[0].text;
    }
    const QString outroCodigo = codigo(outro);
    EXPECT_EQ(
        erro,
        QStringLiteral("O Bem %1 - %2 já está agregado ao Bem %3!")
            .arg(codigo(disputado),
                 sql(QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(disputado))
                     .toString()
                     .trimmed(),
                 outroCodigo));
    // Nothing waits to be sent again.
    EXPECT_EQ(detalhe->Agregados->CDS_Agregado.ChangeCount(), 0);
    EXPECT_EQ(detalhe->Agregados->CDS_Agregado.State(), DataSetState::Browse);
    EXPECT_TRUE(agregados(principal).isEmpty());
    EXPECT_EQ(
        sql(QStringLiteral("SELECT ID_BEM FROM VELDO_FIS.BEM_AGREGADO WHERE ID_AGREGADO = %1").arg(disputado))
            .toDouble(),
        outro);
    // The asset row itself is untouched and still being edited.
    EXPECT_EQ(bem().State(), DataSetState::Edit);
    bem().Cancel();
}

// A written-off asset's aggregates stay as they are, whatever way in the user tries.
TEST_F(Aggregates, AWrittenOffAssetsAggregatesAreOnlyShown) {
    const double principal =
        sql(QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = 1"
                           " AND B.DATA_BAIXA IS NOT NULL"))
            .toDouble();
    ASSERT_GT(principal, 0);
    exec(QStringLiteral("DELETE FROM VELDO_FIS.BEM_AGREGADO WHERE ID_BEM = %1").arg(principal));
    exec(QStringLiteral("INSERT INTO VELDO_FIS.BEM_AGREGADO (ID_BEM_AGREGADO, ID_BEM, ID_AGREGADO)"
                        " SELECT 970000 + MAX(ID_BEM), %1, MAX(ID_BEM) FROM VELDO_FIS.BEM WHERE ID_BEM <> %1"
                        " AND ID_BEM NOT IN (SELECT ID_AGREGADO FROM VELDO_FIS.BEM_AGREGADO)")
             .arg(principal));
    ASSERT_EQ(agregados(principal).size(), 1);
    edita(principal);
    detalhe->PageControl1->setCurrentWidget(detalhe->TabAgregado);
    auto& aba = *detalhe->Agregados;
    EXPECT_FALSE(aba.B_AdicionaAgregado->isEnabled());
    EXPECT_FALSE(aba.B_ExcluiAgregado->isEnabled());
    for (const Qt::Key tecla : {Qt::Key_Insert, Qt::Key_Delete}) {
        SCOPED_TRACE(tecla);
        Script script; // no search, no question
        aba.DBTVBemAgregado->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(aba.DBTVBemAgregado, tecla, Qt::ControlModifier);
    }
    {
        Script script;
        aba.B_AdicionaAgregadoClick();
        EXPECT_THROW(aba.CDS_Agregado.Delete(), platform::db::EAbort);
    }
    EXPECT_EQ(aba.CDS_Agregado.RecordCount(), 1);
    EXPECT_EQ(agregados(principal).size(), 1);
    bem().Cancel();
}

TEST_F(Aggregates, PictureOfTheTabWithRows) {
    const double principal =
        sql(QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = 1"
                           " AND B.DATA_BAIXA IS NULL"))
            .toDouble();
    exec(QStringLiteral("DELETE FROM VELDO_FIS.BEM_AGREGADO WHERE ID_BEM = %1").arg(principal));
    exec(QStringLiteral("INSERT INTO VELDO_FIS.BEM_AGREGADO (ID_BEM_AGREGADO, ID_BEM, ID_AGREGADO)"
                        " SELECT 980000 + ID_BEM, %1, ID_BEM FROM VELDO_FIS.BEM WHERE ID_BEM <> %1"
                        " AND DATA_ATIVACAO IS NOT NULL AND ID_BEM NOT IN (SELECT ID_AGREGADO FROM "
                        "VELDO_FIS.BEM_AGREGADO)"
                        " AND ID_BEM IN (SELECT ID_BEM FROM VELDO_FIS.BEM ORDER BY ID_BEM DESC LIMIT 3)")
             .arg(principal));
    edita(principal);
    detalhe->PageControl1->setCurrentWidget(detalhe->TabAgregado);
    EXPECT_EQ(detalhe->Agregados->CDS_Agregado.RecordCount(), 3);
    testui::screenshot(detalhe, QStringLiteral("asset_detail_agregados"));
    bem().Cancel();
}

} // namespace
