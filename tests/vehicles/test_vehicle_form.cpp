// The vehicle form opened by the detail form's details button over the asset's vehicle row: what
// comes back to the database when it is saved, cancelled or refused, the coded fields' searches
// and the rules of the denomination and the fleet type, and the look of a written-off vehicle.
#include "support/RegisterFixture.h"
#include "support/UiScript.h"
#include "vehicles/U_BemVeiculo.h"
#include "vehicles/U_BemVeiculoDetalhePneu.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using platform::db::ClientDataSet;
using platform::db::DataSetState;
using platform::ui::MessageKind;
using platform::ui::TDBEdit;
using platform::ui::TDBText;
using testui::Script;
using vehicles::F_BemVeiculo;
using vehicles::TF_BemVeiculo;

const char* kSemTipo =
    "NOT EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM)"
    " AND NOT EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA O WHERE O.ID_BEM = B.ID_BEM)";
// A vehicle the detail form reads: every code its statement joins is set.
const char* kComVeiculo =
    "EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM AND V.CODIGO_GRUPO IS NOT NULL"
    " AND V.CODIGO_DENOMINACAO IS NOT NULL AND V.CODIGO_TIPO IS NOT NULL AND V.CODIGO_COR IS NOT NULL"
    " AND V.CODIGO_PROPRIETARIO IS NOT NULL)";

class VehicleForm : public testdb::Register {
protected:
    void SetUp() override {
        testdb::Register::SetUp();
        vehicles::RegistraBemVeiculo();
    }
    void TearDown() override {
        assets::SetVehicleFormFactory(nullptr);
        testdb::Register::TearDown();
    }

    ClientDataSet& veiculo() { return detalhe->Tipos->CDS_Veiculo; }
    QVariant doVeiculo(const char* campo) {
        return veiculo().FieldByName(QString::fromLatin1(campo))->Value();
    }

    // The first complete asset of company 1 matching the condition, with its brand and model
    // known to the fleet module.
    double primeiro(const QString& condicao) {
        const QVariant id =
            sql(QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = 1"
                               " AND B.ID_MARCA_BEM IS NOT NULL AND B.ID_MODELO_BEM IS NOT NULL"
                               " AND B.DATA_AQUISICAO IS NOT NULL AND %1")
                    .arg(condicao));
        EXPECT_FALSE(id.isNull()) << condicao.toStdString();
        const double b = id.toDouble();
        const auto visivel = [&](const char* tabela, const char* coluna, const char* chave) {
            const QString idBem = sql(QStringLiteral("SELECT %1 FROM VELDO_FIS.BEM WHERE ID_BEM = %2")
                                          .arg(QLatin1String(chave))
                                          .arg(b))
                                      .toString();
            if (sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_FRO.%1 WHERE %2 = %3")
                        .arg(QLatin1String(tabela), QLatin1String(chave), idBem))
                    .toInt() == 0)
                exec(
                    QStringLiteral("INSERT INTO VELDO_FRO.%1 (%2, DESCRICAO, %3) VALUES (%4, 'DE TESTE', %5)")
                        .arg(QLatin1String(tabela), QLatin1String(coluna), QLatin1String(chave))
                        .arg(990000 + int(b))
                        .arg(idBem));
        };
        visivel("MARCA", "CODIGO_MARCA", "ID_MARCA_BEM");
        visivel("MODELO", "CODIGO_MODELO", "ID_MODELO_BEM");
        return b;
    }
    // The asset in the detail form with its vehicle selected; an active one is being edited, as
    // Alterar leaves it.
    void abre(double id, bool editar = true) {
        lista->Atualizar();
        ASSERT_TRUE(bem().Locate(QStringLiteral("ID_BEM"), id));
        if (editar) bem().Edit();
        detalhe->show();
        QApplication::setActiveWindow(detalhe);
        detalhe->FormShow();
        detalhe->rbVeiculo->click();
    }
    QVariant placa(double id) {
        return sql(
            QStringLiteral("SELECT NUMERO_PLACA FROM VELDO_FRO.EQUIPAMENTO WHERE ID_BEM = %1").arg(id));
    }
    int veiculos(double id) {
        return sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_FRO.EQUIPAMENTO WHERE ID_BEM = %1").arg(id))
            .toInt();
    }
    QString primeiroCodigo(const char* tabela, const char* coluna) {
        return sql(QStringLiteral("SELECT MIN(%1) FROM %2").arg(QLatin1String(coluna), QLatin1String(tabela)))
            .toString();
    }
    // Clicks the details button with the vehicle form handed to the driver; after it, the form is
    // released whatever happened.
    void detalhes(Script& script, bool novo, std::function<void(TF_BemVeiculo*)> driver) {
        script.modal([driver = std::move(driver)](QWidget* w) {
            auto* f = dynamic_cast<TF_BemVeiculo*>(w);
            EXPECT_NE(f, nullptr);
            EXPECT_EQ(f, F_BemVeiculo);
            if (f) driver(f);
            return int(platform::ui::mrNone);
        });
        (novo ? detalhe->B_DetalhesInserir : detalhe->B_DetalhesAlterar)->Click();
        EXPECT_EQ(F_BemVeiculo, nullptr);
        EXPECT_EQ(veiculo().State(), DataSetState::Browse);
    }
};

// Types into an edit of the form as the user does and leaves it with Tab.
void digita(TF_BemVeiculo* janela, TDBEdit* e, const QString& texto) {
    if (auto* pagina = dynamic_cast<platform::ui::TTabSheet*>(e->parentWidget()))
        janela->PageControl1->SetActivePage(pagina);
    QApplication::setActiveWindow(janela);
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    testui::typeText(e, texto);
    QTest::keyClick(e, Qt::Key_Tab);
}

TEST_F(VehicleForm, TheDetailsButtonOpensTheFormAndTheRowComesBackSavedOrCancelled) {
    const double novo = primeiro(QLatin1String(kSemTipo));
    const double existente = primeiro(QLatin1String(kComVeiculo));
    const QString placaGuardada = placa(existente).toString();
    // Another vehicle's reception stamp, which no vehicle may take again.
    exec(
        QStringLiteral("UPDATE VELDO_FRO.EQUIPAMENTO SET CARIMBO_RECEPCAO = 'CR-90', NUMERO_PLACA = 'QWE4R56'"
                       " WHERE ID_BEM <> %1 AND CODIGO_EQUIPAMENTO = (SELECT MIN(CODIGO_EQUIPAMENTO) FROM"
                       " VELDO_FRO.EQUIPAMENTO WHERE ID_BEM <> %1)")
            .arg(existente));
    const QString codigos[] = {primeiroCodigo("VELDO_FRO.GRUPO", "CODIGO_GRUPO"),
                               primeiroCodigo("VELDO_FRO.DENOMINACAO", "CODIGO_DENOMINACAO"),
                               primeiroCodigo("VELDO_FRO.TIPO_FROTA", "CODIGO_TIPO"),
                               primeiroCodigo("VELDO_FRO.COR", "CODIGO_COR"),
                               primeiroCodigo("VELDO_FRO.PROPRIETARIO", "CODIGO_PROPRIETARIO")};
    // A new vehicle with every code the detail form needs to read it back, and a plate.
    const auto preenche = [&](TF_BemVeiculo* f, const QString& p) {
        TDBEdit* edits[] = {f->DBEdit2, f->DBEdit3, f->DBEdit7, f->DBEdit14, f->DBEdit15};
        for (int i = 0; i < 5; ++i)
            digita(f, edits[i], codigos[i]);
        digita(f, f->edtPlaca, p);
    };
    struct Case {
        const char* nome;
        double id;
        bool novo;
        std::function<void(Script&, TF_BemVeiculo*)> usuario;
        QVariant placaDepois; // Null: no vehicle
    };
    const Case cases[] = {
        {"new, left with Sair", novo, true,
         [&](Script&, TF_BemVeiculo* f) {
             EXPECT_EQ(veiculo().State(), DataSetState::Insert);
             EXPECT_EQ(doVeiculo("CODIGO_EQUIPAMENTO").toDouble(), valor("CODIGO_BEM").toDouble());
             EXPECT_EQ(f->windowTitle(),
                       QStringLiteral("Veículo: %1 - %2")
                           .arg(valor("CODIGO_BEM").toString(), valor("DESCRICAO").toString()));
             EXPECT_TRUE(f->B_Novo->isHidden());
             preenche(f, QStringLiteral("AAA1A11"));
             f->B_Sair->Click();
         },
         QVariant()},
        {"existing, changed and left with Sair", existente, false,
         [&](Script&, TF_BemVeiculo* f) {
             EXPECT_EQ(veiculo().State(), DataSetState::Edit);
             digita(f, f->edtPlaca, QStringLiteral("BBB2B22"));
             f->B_Sair->Click();
         },
         placaGuardada},
        {"existing, stamp of another vehicle refused, then Sair", existente, false,
         [&](Script& s, TF_BemVeiculo* f) {
             digita(f, f->edtPlaca, QStringLiteral("CCC3C33"));
             digita(f, f->edtCarimboRecepcao, QStringLiteral("cr-90"));
             s.expect(MessageKind::Warning,
                      QStringLiteral("Atenção! Carimbo Recepção já Cadastrado no Veículo Placa: QWE4R56!"));
             f->B_Grava->Click();
             // Still open on the row, the stamp to correct in front of the user.
             EXPECT_TRUE(f->isVisible());
             EXPECT_EQ(veiculo().State(), DataSetState::Edit);
             EXPECT_EQ(f->focusWidget(), f->edtCarimboRecepcao);
             f->B_Sair->Click();
         },
         placaGuardada},
        {"existing, a colour that does not exist stops the save, then Sair", existente, false,
         [&](Script& s, TF_BemVeiculo* f) {
             digita(f, f->edtPlaca, QStringLiteral("CCC3C34"));
             f->PageControl1->SetActivePage(f->TabCaracteristicas);
             s.expect(MessageKind::Error, QStringLiteral("Cor Não Encontrada"));
             digita(f, f->DBEdit14, QStringLiteral("999"));
             s.expect(MessageKind::Error, QStringLiteral("Cor Não Encontrada"));
             f->B_Grava->Click();
             EXPECT_TRUE(f->isVisible());
             EXPECT_EQ(veiculo().State(), DataSetState::Edit);
             EXPECT_EQ(f->focusWidget(), f->DBEdit14);
             f->B_Sair->Click();
         },
         placaGuardada},
        {"existing, the window failing", existente, false,
         [&](Script& s, TF_BemVeiculo* f) {
             digita(f, f->edtPlaca, QStringLiteral("DDD4D44"));
             s.expect(MessageKind::Error);
             throw std::runtime_error("falha na janela");
         },
         placaGuardada},
        {"new, saved", novo, true,
         [&](Script&, TF_BemVeiculo* f) {
             preenche(f, QStringLiteral("EEE5E55"));
             f->B_Grava->Click();
         },
         QStringLiteral("EEE5E55")},
        {"existing, saved", existente, false,
         [&](Script&, TF_BemVeiculo* f) {
             digita(f, f->edtPlaca, QStringLiteral("FFF6F66"));
             QTest::keyClick(f->edtPlaca, Qt::Key_S, Qt::ControlModifier);
         },
         QStringLiteral("FFF6F66")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        abre(c.id);
        {
            Script script;
            detalhes(script, c.novo, [&](TF_BemVeiculo* f) { c.usuario(script, f); });
        }
        EXPECT_EQ(placa(c.id), c.placaDepois);
        EXPECT_EQ(veiculos(c.id), c.placaDepois.isNull() ? 0 : 1);
        // The detail form shows what the database holds and offers what fits it.
        EXPECT_EQ(veiculo().RecordCount(), veiculos(c.id));
        if (!c.placaDepois.isNull()) {
            EXPECT_EQ(doVeiculo("NUMERO_PLACA"), c.placaDepois);
        }
        EXPECT_EQ(detalhe->B_DetalhesAlterar->isHidden(), c.placaDepois.isNull());
        EXPECT_EQ(detalhe->B_DetalhesInserir->isHidden(), !c.placaDepois.isNull());
        bem().Cancel();
    }
}

TEST_F(VehicleForm, ADenominationImposesItsRunningGearAndBodyTypeAndLocksThem) {
    exec(QStringLiteral("INSERT INTO VELDO_FRO.DENOMINACAO (CODIGO_DENOMINACAO, DESCRICAO, TIPO_RODADO,"
                        " TIPO_CARROCERIA) VALUES (990001, 'AMBOS', 1, 2), (990002, 'SO RODADO', 3, NULL),"
                        " (990003, 'NENHUM', NULL, NULL)"));
    const auto descricao = [&](const char* view, int codigo) {
        return sql(QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.%1 WHERE CODIGO_TIPO = %2")
                       .arg(QLatin1String(view))
                       .arg(codigo));
    };
    struct Case {
        QString codigo;
        QString naoEncontrada;  // the search's message, when the code does not exist
        int rodado, carroceria; // what the row holds afterwards (5: what it held before)
        bool rodadoLivre, carroceriaLivre;
    };
    const Case cases[] = {
        {QStringLiteral("990001"), QString(), 1, 2, false, false},
        {QStringLiteral("990002"), QString(), 3, 5, false, true},
        {QStringLiteral("990003"), QString(), 5, 5, true, true},
        {QStringLiteral("999999"), QStringLiteral("Denominação Não Encontrada"), 5, 5, true, true},
    };
    const double id = primeiro(QLatin1String(kSemTipo));
    abre(id);
    {
        Script script;
        detalhes(script, true, [&](TF_BemVeiculo* f) {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.codigo.toStdString());
                veiculo().FieldByName(QStringLiteral("TIPO_RODADO"))->SetValue(5);
                veiculo().FieldByName(QStringLiteral("TIPO_CARROCERIA"))->SetValue(5);
                if (!c.naoEncontrada.isEmpty()) script.expect(MessageKind::Error, c.naoEncontrada);
                digita(f, f->DBEdit3, c.codigo);
                EXPECT_EQ(doVeiculo("TIPO_RODADO").toInt(), c.rodado);
                EXPECT_EQ(doVeiculo("TIPO_CARROCERIA").toInt(), c.carroceria);
                if (!c.rodadoLivre) {
                    EXPECT_EQ(doVeiculo("DESCRICAO_TIPO_RODADO"), descricao("V_CTE_TIPO_RODADO", c.rodado));
                }
                if (!c.carroceriaLivre) {
                    EXPECT_EQ(doVeiculo("DESCRICAO_TIPO_CARROCERIA"),
                              descricao("V_CTE_TIPO_CARROCERIA", c.carroceria));
                }
                EXPECT_EQ(f->edtTipoRodado->isEnabled(), c.rodadoLivre);
                EXPECT_EQ(f->vdPesquisaTipoRodado->isEnabled(), c.rodadoLivre);
                EXPECT_EQ(f->edtTipoCarroceria->isEnabled(), c.carroceriaLivre);
                EXPECT_EQ(f->vdPesquisaTipoCarroceria->isEnabled(), c.carroceriaLivre);
            }
            f->B_Sair->Click();
        });
    }
    bem().Cancel();

    // A stored vehicle of such a denomination opens with the running gear locked.
    const double existente = primeiro(QLatin1String(kComVeiculo));
    exec(QStringLiteral("UPDATE VELDO_FRO.EQUIPAMENTO SET CODIGO_DENOMINACAO = 990002, TIPO_RODADO = NULL"
                        " WHERE ID_BEM = %1")
             .arg(existente));
    abre(existente);
    {
        Script script;
        detalhes(script, false, [&](TF_BemVeiculo* f) {
            EXPECT_EQ(doVeiculo("TIPO_RODADO").toInt(), 3);
            EXPECT_FALSE(f->edtTipoRodado->isEnabled());
            EXPECT_FALSE(f->vdPesquisaTipoRodado->isEnabled());
            EXPECT_TRUE(f->edtTipoCarroceria->isEnabled());
            f->B_Sair->Click();
        });
    }
    bem().Cancel();
}

TEST_F(VehicleForm, EachCodedFieldChecksItsCodeAndTheFleetTypeSetsTheTyreLayout) {
    // A material that is not a fuel is not offered as one.
    exec(QStringLiteral("INSERT INTO VELDO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, UNIDADE, TIPO_PRODUTO)"
                        " VALUES (990001, 'PARAFUSO', 'UN', 'M')"));
    exec(QStringLiteral("INSERT INTO VELDO_FRO.TIPO_FROTA (CODIGO_TIPO, DESCRICAO, TIPO)"
                        " VALUES (990001, 'TRES EIXOS', 17)"));
    struct Case {
        TDBEdit* TF_BemVeiculo::*edit;
        TDBText* TF_BemVeiculo::*descricao;
        QString codigo;
        QString mensagem;   // null: the code exists
        QVariant tipoFrota; // the layout afterwards, where the case is about it
    };
    const Case cases[] = {
        {&TF_BemVeiculo::DBEdit2,
         &TF_BemVeiculo::DBText_Grupo,
         QStringLiteral("999999"),
         QStringLiteral("Grupo Não Encontrado"),
         {}},
        {&TF_BemVeiculo::DBEdit3,
         &TF_BemVeiculo::DBText_Denominacao,
         QStringLiteral("999999"),
         QStringLiteral("Denominação Não Encontrada"),
         {}},
        {&TF_BemVeiculo::DBEdit7, &TF_BemVeiculo::DBText_Tipo, QStringLiteral("990001"), QString(), 17},
        {&TF_BemVeiculo::DBEdit7, &TF_BemVeiculo::DBText_Tipo, QStringLiteral("999999"),
         QStringLiteral("Tipo Não Encontrado"), -1},
        {&TF_BemVeiculo::DBEdit14,
         &TF_BemVeiculo::DBText_Cor,
         QStringLiteral("999999"),
         QStringLiteral("Cor Não Encontrada"),
         {}},
        {&TF_BemVeiculo::DBEdit15,
         &TF_BemVeiculo::DBText_Proprietario,
         QStringLiteral("999999"),
         QStringLiteral("Proprietário Não Encontrado"),
         {}},
        {&TF_BemVeiculo::edtTipoRodado,
         &TF_BemVeiculo::DBText_TipoRodado,
         QStringLiteral("99"),
         QStringLiteral("Tipo Rodado Não Encontrado"),
         {}},
        {&TF_BemVeiculo::edtTipoCarroceria,
         &TF_BemVeiculo::DBText_TipoCarroceria,
         QStringLiteral("99"),
         QStringLiteral("Tipo Carroceria Não Encontrado"),
         {}},
        {&TF_BemVeiculo::DBEdit28,
         &TF_BemVeiculo::DBText_Material,
         QStringLiteral("990001"),
         QStringLiteral("Tipo Combustível Não Encontrado"),
         {}},
    };
    const double id = primeiro(QLatin1String(kSemTipo));
    abre(id);
    {
        Script script;
        detalhes(script, true, [&](TF_BemVeiculo* f) {
            for (const Case& c : cases) {
                TDBEdit* e = f->*c.edit;
                SCOPED_TRACE(e->objectName().toStdString() + " " + c.codigo.toStdString());
                if (!c.mensagem.isNull()) script.expect(MessageKind::Error, c.mensagem);
                digita(f, e, c.codigo);
                // The code stays for the user to correct; the label says what went wrong.
                EXPECT_EQ(e->text(), c.codigo);
                if (!c.mensagem.isNull()) {
                    EXPECT_EQ((f->*c.descricao)->text(), c.mensagem);
                } else {
                    EXPECT_EQ((f->*c.descricao)->text(), QStringLiteral("TRES EIXOS"));
                }
                if (!c.tipoFrota.isNull()) {
                    EXPECT_EQ(doVeiculo("TIPO_FROTA").toInt(), c.tipoFrota.toInt());
                }
                // The search sent the user back to the code; emptied, it lets them go.
                if (!c.mensagem.isNull()) {
                    EXPECT_EQ(QApplication::focusWidget(), e);
                    e->selectAll();
                    QTest::keyClick(e, Qt::Key_Delete);
                }
            }
            f->B_Sair->Click();
        });
    }
    EXPECT_EQ(veiculos(id), 0);
    bem().Cancel();
}

TEST_F(VehicleForm, AWrittenOffVehicleIsOnlyShownAndAnActiveOneIsEditable) {
    const double ativo = primeiro(QLatin1String(kComVeiculo));
    const double baixado =
        primeiro(QStringLiteral("B.ID_BEM <> %1 AND %2").arg(ativo).arg(QLatin1String(kComVeiculo)));
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET DATA_BAIXA = DATA_AQUISICAO WHERE ID_BEM = %1")
             .arg(baixado));
    const QVariant placaBaixado = placa(baixado);

    abre(baixado, false);
    ASSERT_TRUE(detalhe->B_DetalhesAlterar->isEnabled());
    {
        Script script;
        detalhes(script, false, [&](TF_BemVeiculo* f) {
            for (TDBEdit* e : f->findChildren<TDBEdit*>())
                EXPECT_TRUE(e->isReadOnly() || !e->isEnabled()) << e->objectName().toStdString();
            for (TDBEdit* e : {f->DBEdit2, f->DBEdit3, f->DBEdit7, f->DBEdit14, f->DBEdit15, f->DBEdit28,
                               f->edtTipoRodado, f->edtTipoCarroceria})
                EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
            for (components::TvdPesquisa* b :
                 {f->vdPesquisa1, f->vdPesquisa2, f->vdPesquisa3, f->vdPesquisa4, f->vdPesquisa5,
                  f->vdPesquisa6, f->vdPesquisaTipoRodado, f->vdPesquisaTipoCarroceria})
                EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
            EXPECT_FALSE(f->rgMedidor->isEnabled());
            EXPECT_FALSE(f->B_Grava->isEnabled());
            EXPECT_TRUE(f->B_Sair->isEnabled());
            testui::screenshot(f, QStringLiteral("vehicle_form_written_off"));
            // Typing changes nothing, and Grava's shortcut saves nothing either.
            QApplication::setActiveWindow(f);
            f->edtPlaca->setFocus(Qt::OtherFocusReason);
            testui::typeText(f->edtPlaca, QStringLiteral("ZZZ"));
            QTest::keyClick(f->edtPlaca, Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(f->isVisible());
            // Its lists are only looked at: the rig's Ctrl+Insert picks no vehicle to couple
            // (the script refuses the search window), its menu offers nothing that changes rows.
            f->PageControl1->SetActivePage(f->TabConjunto);
            auto* conjunto = f->AbaConjunto->cxGridConjunto;
            conjunto->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(conjunto, Qt::Key_Insert, Qt::ControlModifier);
            for (const QAction* a : conjunto->actions())
                EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
            f->B_Sair->Click();
        });
    }
    EXPECT_EQ(placa(baixado), placaBaixado);

    abre(ativo);
    {
        Script script;
        detalhes(script, false, [&](TF_BemVeiculo* f) {
            for (TDBEdit* e : {f->DBEdit2, f->DBEdit3, f->DBEdit7, f->DBEdit14, f->DBEdit15, f->DBEdit28,
                               f->edtPlaca, f->edtRenavam})
                EXPECT_TRUE(e->isEnabled() && !e->isReadOnly()) << e->objectName().toStdString();
            EXPECT_TRUE(f->rgMedidor->isEnabled());
            EXPECT_TRUE(f->B_Grava->isEnabled());
            // The gate reading is the fleet module's; here it is only shown.
            EXPECT_FALSE(f->edtUltimaLeitura->isEnabled());
            testui::screenshot(f, QStringLiteral("vehicle_form_active"));
            f->B_Sair->Click();
        });
    }
    bem().Cancel();
}

TEST_F(VehicleForm, ThePneusPageDrawsTheVehiclesFleetTypeWithItsTyresAndFollowsTheTypeTyped) {
    // Fleet types of two and three axles, the latter with twin tyres on both axles.
    exec(QStringLiteral("INSERT INTO VELDO_FRO.TIPO_FROTA (CODIGO_TIPO, DESCRICAO, TIPO)"
                        " VALUES (990001, 'DOIS EIXOS DUPLOS', 17), (990002, 'ESTEIRA', 0)"));
    const double id = primeiro(QLatin1String(kComVeiculo));
    const QString codigo =
        sql(QStringLiteral("SELECT CODIGO_EQUIPAMENTO FROM VELDO_FRO.EQUIPAMENTO WHERE ID_BEM = %1").arg(id))
            .toString();
    exec(QStringLiteral("UPDATE VELDO_FRO.EQUIPAMENTO SET CODIGO_TIPO = 990001 WHERE ID_BEM = %1").arg(id));
    exec(QStringLiteral("DELETE FROM VELDO_FRO.PNEU_EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = %1").arg(codigo));
    // Two tyres on positions the layout has, one on a position it has not.
    const struct {
        int pneu;
        const char* sigla;
    } montados[] = {{990001, "1EI"}, {990002, "0ET2"}, {990003, "3D"}};
    for (const auto& m : montados) {
        exec(QStringLiteral(
                 "INSERT INTO VELDO_FRO.PNEU (CODIGO_PNEU, CODIGO_MARCA_PNEU, CODIGO_MEDIDA,"
                 " CODIGO_TIPO_PNEU, NR_SERIE) SELECT %1, MIN(CODIGO_MARCA_PNEU), MIN(CODIGO_MEDIDA),"
                 " MIN(CODIGO_TIPO_PNEU), 'SN%1' FROM VELDO_FRO.PNEU")
                 .arg(m.pneu));
        exec(QStringLiteral("INSERT INTO VELDO_FRO.PNEU_EQUIPAMENTO (CODIGO_PNEU, CODIGO_EQUIPAMENTO,"
                            " CODIGO_POSICAO) SELECT %1, %2, CODIGO_POSICAO FROM VELDO_FRO.POSICAO"
                            " WHERE SIGLA_POSICAO = '%3'")
                 .arg(m.pneu)
                 .arg(codigo, QLatin1String(m.sigla)));
    }
    const auto rotulos = [](TF_BemVeiculo* f) {
        QStringList out;
        for (const auto& item : f->AbaPneus->listaCodPneus)
            out << item.Sigla + u'=' + item.Controle->text();
        return out;
    };
    const QStringList duplos = {QStringLiteral("1EE=Vazio"),  QStringLiteral("1EI=990001"),
                                QStringLiteral("1DE=Vazio"),  QStringLiteral("1DI=Vazio"),
                                QStringLiteral("2EE=Vazio"),  QStringLiteral("2EI=Vazio"),
                                QStringLiteral("2DE=Vazio"),  QStringLiteral("2DI=Vazio"),
                                QStringLiteral("0ET1=Vazio"), QStringLiteral("0ET2=990002")};

    abre(id);
    {
        Script script;
        detalhes(script, false, [&](TF_BemVeiculo* f) {
            EXPECT_EQ(rotulos(f), duplos);
            f->PageControl1->SetActivePage(f->TabPneus);
            QLabel* rotulo = f->AbaPneus->listaCodPneus[1].Controle;
            EXPECT_TRUE(rotulo->isVisibleTo(f));
            testui::screenshot(f, QStringLiteral("vehicle_form_tyres"));

            // The position's menu works in the form as on its own.
            script.modal([](QWidget* w) {
                auto* d = dynamic_cast<vehicles::TF_BemVeiculoDetalhePneu*>(w);
                EXPECT_NE(d, nullptr);
                if (d) {
                    EXPECT_EQ(d->Campo(QStringLiteral("CODIGO_PNEU"))->text(), QStringLiteral("990001"));
                }
                return int(platform::ui::mrOk);
            });
            QTest::mouseClick(rotulo, Qt::RightButton, {}, QPoint(5, 5));
            ASSERT_TRUE(f->AbaPneus->PopupPneu->isVisible());
            QMenu* menu = f->AbaPneus->PopupPneu;
            const QPoint centro = menu->actionGeometry(f->AbaPneus->Detalhes1).center();
            QTest::mouseMove(menu, centro);
            QTest::mouseClick(menu, Qt::LeftButton, {}, centro);
            EXPECT_EQ(f->AbaPneus->PneuSelecionado(), f->AbaPneus->listaPneus[1].Controle);

            // The same type again leaves the drawing alone (the selection stays); another redraws.
            digita(f, f->DBEdit7, QStringLiteral("990001"));
            EXPECT_EQ(f->AbaPneus->PneuSelecionado(), f->AbaPneus->listaPneus[1].Controle);
            digita(f, f->DBEdit7, QStringLiteral("990002"));
            EXPECT_EQ(doVeiculo("TIPO_FROTA").toInt(), 0);
            EXPECT_EQ(rotulos(f), (QStringList{QStringLiteral("1U=Vazio"), QStringLiteral("2U=Vazio")}));
            EXPECT_EQ(f->AbaPneus->PneuSelecionado(), nullptr);
            // An unknown type keeps what is drawn.
            script.expect(MessageKind::Error, QStringLiteral("Tipo Não Encontrado"));
            digita(f, f->DBEdit7, QStringLiteral("999999"));
            EXPECT_EQ(doVeiculo("TIPO_FROTA").toInt(), -1);
            EXPECT_EQ(rotulos(f).size(), 2);
            f->B_Sair->Click();
        });
    }
    bem().Cancel();
}

} // namespace
