// The vehicle form's dependent pages, on the real form off screen: coupling vehicles to the rig
// and the checks that refuse a coupling, the driver and bonus category, the rig history's period,
// the fuel-consumption goals' permission and date rules, photos stored and opened, and the
// maintenance plans in force.
#include "platform/text/Formats.h"
#include "session/ArquivoTemporario.h"
#include "session/U_VELDO7.h"
#include "support/RegisterFixture.h"
#include "support/UiScript.h"
#include "vehicles/RegrasVeiculo.h"
#include "vehicles/U_BemVeiculo.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::db::ClientDataSet;
using platform::db::DataSetState;
using platform::ui::MessageKind;
using platform::ui::MessageResult;
using platform::ui::TDBEdit;
using testui::Script;
using vehicles::TF_BemVeiculo;

// A vehicle the detail form reads back: every code its statement joins is set.
const char* kComVeiculo =
    "EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM AND V.CODIGO_GRUPO IS NOT NULL"
    " AND V.CODIGO_DENOMINACAO IS NOT NULL AND V.CODIGO_TIPO IS NOT NULL AND V.CODIGO_COR IS NOT NULL"
    " AND V.CODIGO_PROPRIETARIO IS NOT NULL)";

class VehiclePages : public testdb::Register {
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

    // An active vehicle of company 1 the detail form can show, with its brand and model known to
    // the fleet module; extra narrows the choice.
    double umVeiculo(const QString& extra = QStringLiteral("1 = 1")) {
        const QVariant id =
            sql(QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = 1"
                               " AND B.DATA_BAIXA IS NULL AND B.DATA_ATIVACAO IS NOT NULL"
                               " AND B.ID_MARCA_BEM IS NOT NULL AND B.ID_MODELO_BEM IS NOT NULL"
                               " AND B.DATA_AQUISICAO IS NOT NULL AND %1 AND %2")
                    .arg(QLatin1String(kComVeiculo), extra));
        EXPECT_FALSE(id.isNull()) << extra.toStdString();
        const double b = id.toDouble();
        for (const auto& [tabela, coluna, chave] : {std::tuple{"MARCA", "CODIGO_MARCA", "ID_MARCA_BEM"},
                                                    {"MODELO", "CODIGO_MODELO", "ID_MODELO_BEM"}}) {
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
        }
        return b;
    }
    double codigo(double idBem) {
        return sql(QStringLiteral("SELECT CODIGO_EQUIPAMENTO FROM VELDO_FRO.EQUIPAMENTO WHERE ID_BEM = %1")
                       .arg(idBem))
            .toDouble();
    }
    QStringList coluna(const QString& s) {
        QStringList out;
        platform::db::Query q(conn);
        q.SetSQL(s);
        for (q.Open(); !q.Eof(); q.Next())
            out << q.Fields(0)->AsString();
        return out;
    }
    // The vehicle form on the asset's vehicle, handed to the driver; released afterwards.
    void naForma(double idBem, Script& script, std::function<void(TF_BemVeiculo*)> driver) {
        lista->Atualizar();
        ASSERT_TRUE(bem().Locate(QStringLiteral("ID_BEM"), idBem));
        bem().Edit();
        detalhe->show();
        QApplication::setActiveWindow(detalhe);
        detalhe->FormShow();
        detalhe->rbVeiculo->click();
        script.modal([driver = std::move(driver)](QWidget* w) {
            auto* f = dynamic_cast<TF_BemVeiculo*>(w);
            EXPECT_NE(f, nullptr);
            if (f) driver(f);
            return int(platform::ui::mrNone);
        });
        detalhe->B_DetalhesAlterar->Click();
        bem().Cancel();
    }
};

// Types into an edit as the user does and leaves it with Tab.
void digita(TF_BemVeiculo* f, TDBEdit* e, const QString& texto) {
    QApplication::setActiveWindow(f);
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    testui::typeText(e, texto);
    QTest::keyClick(e, Qt::Key_Tab);
}

// Answers the global search: the codes it offered, then picks code (Null: cancels).
// The code is looked up in column coluna of the search (0: the first).
std::function<int(QWidget*)> pesquisa(QStringList* oferecidos, std::function<QVariant()> escolha,
                                      int coluna = 0) {
    return [oferecidos, escolha = std::move(escolha), coluna](QWidget* w) {
        auto* d = dynamic_cast<components::TF_PesquisaGlobal7*>(w);
        EXPECT_NE(d, nullptr);
        if (!d) return int(platform::ui::mrCancel);
        auto& ds = *d->CDS_Pesquisa;
        if (oferecidos) testui::screenshot(d, QStringLiteral("vehicle_rig_search"));
        ds.Last();
        for (ds.First(); !ds.Eof(); ds.Next())
            if (oferecidos) *oferecidos << ds.Fields(0)->AsString();
        const QVariant codigo = escolha();
        if (codigo.isNull()) {
            d->B_Cancela->Click();
            return int(platform::ui::mrNone);
        }
        EXPECT_TRUE(ds.Locate(ds.Fields(coluna)->FieldName(), codigo));
        d->B_OK->Click();
        return int(platform::ui::mrNone);
    };
}

TEST_F(VehiclePages, CouplingChecksRefuseAFourthVehicleAndWhatIsCoupledElsewhere) {
    const double idBem = umVeiculo();
    const double eu = codigo(idBem);
    // Vehicles free to couple, activated, each its own asset code.
    const QStringList livres = coluna(
        QStringLiteral(
            "SELECT E.CODIGO_EQUIPAMENTO FROM VELDO_FRO.EQUIPAMENTO E JOIN VELDO_FIS.BEM B ON B.ID_BEM ="
            " E.ID_BEM WHERE B.DATA_ATIVACAO IS NOT NULL AND E.CODIGO_EQUIPAMENTO <> %1 AND NOT EXISTS"
            " (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO_VINCULADO V WHERE V.CODIGO_EQUIPAMENTO_VINCULADO ="
            " E.CODIGO_EQUIPAMENTO OR V.CODIGO_EQUIPAMENTO = E.CODIGO_EQUIPAMENTO) ORDER BY 1")
            .arg(eu));
    ASSERT_GE(livres.size(), 8);
    // One vehicle not activated, one already in another rig: never offered.
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET DATA_ATIVACAO = NULL WHERE ID_BEM = (SELECT ID_BEM FROM"
                        " VELDO_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = %1)")
             .arg(livres[6]));
    exec(QStringLiteral("INSERT INTO VELDO_FRO.EQUIPAMENTO_VINCULADO VALUES (990100, %1, %2)")
             .arg(livres[5], livres[7]));
    const auto rig = [&] {
        return coluna(
            QStringLiteral("SELECT CODIGO_EQUIPAMENTO_VINCULADO FROM VELDO_FRO.EQUIPAMENTO_VINCULADO"
                           " WHERE CODIGO_EQUIPAMENTO = %1 ORDER BY 1")
                .arg(eu));
    };
    struct Case {
        const char* nome;
        int antes;            // vehicles coupled when the form opens (livres[0..])
        QVariant escolhido;   // what the search picks; Null: cancelled
        bool outroSeAntecipa; // another session couples the pick while the search is open
        QString mensagem;     // the refusal shown; empty: none
        MessageKind tipo;
        int depois;
    };
    const QString limite = QStringLiteral("Não é possível vincular mais de 3 veículos, por favor verifique!");
    const Case cases[] = {
        {"two coupled: the search opens and the pick is written", 2, livres[4], false, {}, {}, 3},
        {"three coupled: the limit, no search", 3, {}, false, limite, MessageKind::Information, 3},
        {"search cancelled: no row", 1, {}, false, {}, {}, 1},
        {"coupled elsewhere meanwhile: refused, nothing written", 1, livres[4], true,
         QStringLiteral("O veículo %1 já está vinculado ao conjunto do veículo %2, por favor verifique!")
             .arg(livres[4], livres[5]),
         MessageKind::Warning, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("DELETE FROM VELDO_FRO.EQUIPAMENTO_VINCULADO WHERE CODIGO_EQUIPAMENTO = %1")
                 .arg(eu));
        exec(QStringLiteral(
            "DELETE FROM VELDO_FRO.EQUIPAMENTO_VINCULADO WHERE ID_EQUIPAMENTO_VINCULADO = 990101"));
        for (int i = 0; i < c.antes; ++i)
            exec(QStringLiteral("INSERT INTO VELDO_FRO.EQUIPAMENTO_VINCULADO VALUES (%1, %2, %3)")
                     .arg(990000 + i)
                     .arg(eu)
                     .arg(livres[i]));
        QStringList oferecidos;
        Script script;
        naForma(idBem, script, [&](TF_BemVeiculo* f) {
            f->PageControl1->SetActivePage(f->TabConjunto);
            if (c.mensagem.isEmpty() || c.outroSeAntecipa)
                script.modal(pesquisa(&oferecidos, [&] {
                    if (c.outroSeAntecipa) {
                        auto outra = openAs(QStringLiteral("OUTRO"));
                        testdb::exec(*outra,
                                     QStringLiteral("INSERT INTO VELDO_FRO.EQUIPAMENTO_VINCULADO VALUES"
                                                    " (990101, %1, %2)")
                                         .arg(livres[5], c.escolhido.toString()));
                    }
                    return c.escolhido;
                }));
            if (!c.mensagem.isEmpty()) script.expect(c.tipo, c.mensagem);
            f->AbaConjunto->btnNovoVeiculo->Click();
            EXPECT_EQ(f->AbaConjunto->cdsConjunto.State(), DataSetState::Browse);
            EXPECT_EQ(f->AbaConjunto->cdsConjunto.RecordCount(), c.depois);
            if (c.depois == 3 && c.mensagem.isEmpty()) testui::screenshot(f, QStringLiteral("vehicle_rig"));
            f->B_Sair->Click();
        });
        EXPECT_EQ(rig().size(), c.depois);
        if (!oferecidos.isEmpty() && !c.outroSeAntecipa) {
            QStringList nunca{QString::number(eu), livres[6], livres[7]};
            for (int i = 0; i < c.antes; ++i)
                nunca << livres[i];
            for (const QString& n : nunca)
                EXPECT_FALSE(oferecidos.contains(n)) << n.toStdString();
            EXPECT_TRUE(oferecidos.contains(livres[4]));
        }
    }
    // The rule itself, for what the search can never offer.
    EXPECT_TRUE(vehicles::VinculoConjunto(eu, eu, 0).has_value());
    EXPECT_TRUE(vehicles::VinculoConjunto(eu, livres[7].toDouble(), 0).has_value());
    EXPECT_FALSE(vehicles::VinculoConjunto(eu, livres[3].toDouble(), 0).has_value());

    // Removing asks once and deletes that one row.
    {
        Script script;
        naForma(idBem, script, [&](TF_BemVeiculo* f) {
            f->PageControl1->SetActivePage(f->TabConjunto);
            script.expect(MessageKind::YesNo, QStringLiteral("Deseja excluir o Veículo? "),
                          MessageResult::Yes);
            f->AbaConjunto->btnExcluirVeiculo->Click();
            f->B_Sair->Click();
        });
    }
    EXPECT_EQ(rig().size(), 0);
}

TEST_F(VehiclePages, DriverAndBonusCategoryAreLookedUpAndClearedAsTyped) {
    const double idBem = umVeiculo();
    const QString motorista = sql(QStringLiteral("SELECT MIN(CODIGO_FUNCIONARIO) FROM VELDO_RH.FUNCIONARIO F"
                                                 " JOIN VELDO_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE"
                                                 " WHERE E.ATIVA = 1"))
                                  .toString();
    const QString nome =
        sql(QStringLiteral("SELECT NOME FROM VELDO_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = %1")
                .arg(motorista))
            .toString();
    const QString categoria =
        sql(QStringLiteral("SELECT MIN(ID_CATEGORIA_META) FROM VELDO_FIS.CATEGORIA_META")).toString();
    const QString descricao =
        sql(QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.CATEGORIA_META WHERE ID_CATEGORIA_META = %1")
                .arg(categoria))
            .toString();
    // An employee whose entity was made inactive: told, and still taken.
    const QString inativo =
        sql(QStringLiteral("SELECT MAX(CODIGO_FUNCIONARIO) FROM VELDO_RH.FUNCIONARIO")).toString();
    exec(QStringLiteral("UPDATE VELDO_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = (SELECT ID_ENTIDADE FROM"
                        " VELDO_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = %1)")
             .arg(inativo));
    const QString nomeInativo =
        sql(QStringLiteral("SELECT NOME FROM VELDO_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = %1")
                .arg(inativo))
            .toString();
    struct Case {
        bool doMotorista;
        QString texto;
        QString mensagem; // a warning that keeps the focus in the field; empty: none
        QVariant valor;   // what the row holds afterwards (when accepted)
        QString rotulo;
    };
    const Case cases[] = {
        {true, motorista, {}, motorista.toDouble(), nome},
        {true, QStringLiteral("999999"), QStringLiteral("Motorista não encontrado, verifique"), {}, {}},
        {true, QString(), {}, QVariant(), QString()},
        {true, inativo, {}, inativo.toDouble(), nomeInativo},
        {false, categoria, {}, categoria.toDouble(), descricao},
        {false,
         QStringLiteral("999999"),
         QStringLiteral("Categoria Meta Bonus não encontrada verifique"),
         {},
         {}},
        {false, QString(), {}, QVariant(), QString()},
    };
    Script script;
    naForma(idBem, script, [&](TF_BemVeiculo* f) {
        f->PageControl1->SetActivePage(f->TabConjunto);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.texto.toStdString());
            TDBEdit* e = c.doMotorista ? f->AbaConjunto->edtMotorista : f->AbaConjunto->edtCategoriaMetaBonus;
            QLabel* l = c.doMotorista ? f->AbaConjunto->txtMotorista : f->AbaConjunto->txtCategoriaMeta;
            const char* campo = c.doMotorista ? "ID_ENTIDADE_MOTORISTA" : "ID_CATEGORIA_META";
            if (!c.mensagem.isEmpty()) script.expect(MessageKind::Warning, c.mensagem);
            if (c.texto == inativo)
                script.expect(MessageKind::Error,
                              QStringLiteral("Atenção! Esse Motorista encontra-se inativado no"
                                             " Sistema. Verificar o Cadastro de Entidades! "));
            digita(f, e, c.texto);
            if (!c.mensagem.isEmpty()) {
                EXPECT_EQ(e->Text(), c.texto);
                continue;
            }
            EXPECT_EQ(l->text(), c.rotulo);
            const QVariant v = veiculo().FieldByName(QString::fromLatin1(campo))->Value();
            EXPECT_EQ(v.isNull(), c.valor.isNull());
            if (!c.valor.isNull()) {
                EXPECT_EQ(v.toDouble(), c.valor.toDouble());
            }
        }
        f->B_Sair->Click();
    });
}

// The driver column holds the employee's code. Here the active driver's code is the entity id of
// an inactive employee, whose code is in turn the driver's entity id: taking one number for the
// other names the wrong person or refuses the right one.
TEST_F(VehiclePages, TheDriverIsKeptByEmployeeCodeFromTypingToSavingReopeningAndHistory) {
    const double idBem = umVeiculo();
    exec(QStringLiteral("INSERT INTO VELDO_VEN.ENTIDADE (ID_ENTIDADE, NOME, TIPO_PESSOA, ATIVA) VALUES"
                        " (8801, 'INATIVO DE TESTE', 'F', 0), (8802, 'MOTORISTA DE TESTE', 'F', 1)"));
    exec(QStringLiteral(
        "INSERT INTO VELDO_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE, SITUACAO)"
        " VALUES (8801, 'MOTORISTA DE TESTE', 8802, 'A'), (8802, 'INATIVO DE TESTE', 8801, 'D')"));
    Script script;
    naForma(idBem, script, [&](TF_BemVeiculo* f) {
        f->PageControl1->SetActivePage(f->TabConjunto);
        digita(f, f->AbaConjunto->edtMotorista, QStringLiteral("8801"));
        EXPECT_EQ(f->AbaConjunto->txtMotorista->text(), QStringLiteral("MOTORISTA DE TESTE"));
        EXPECT_EQ(f->AbaConjunto->edtMotorista->Text(), QStringLiteral("8801"));
        f->B_Grava->Click(); // no message: the driver is active
    });
    EXPECT_EQ(sql(QStringLiteral("SELECT ID_ENTIDADE_MOTORISTA FROM VELDO_FRO.EQUIPAMENTO WHERE ID_BEM = %1")
                      .arg(idBem))
                  .toDouble(),
              8801);
    Script again;
    naForma(idBem, again, [&](TF_BemVeiculo* f) {
        vehicles::TAbaConjunto& a = *f->AbaConjunto;
        EXPECT_EQ(a.edtMotorista->Text(), QStringLiteral("8801"));
        EXPECT_EQ(a.txtMotorista->text(), QStringLiteral("MOTORISTA DE TESTE"));
        f->PageControl1->SetActivePage(f->TabConjunto);
        a.PageControl2->setCurrentWidget(a.TabHistorico);
        a.PageControl2Change();
        ClientDataSet& h = a.CDS_HistoricoConjunto;
        ASSERT_FALSE(h.IsEmpty());
        h.First();
        EXPECT_EQ(h.FieldByName(QStringLiteral("CODIGO_MOTORISTA"))->AsFloat(), 8801);
        EXPECT_EQ(h.FieldByName(QStringLiteral("NOME_MOTORISTA"))->AsString(),
                  QStringLiteral("MOTORISTA DE TESTE"));
        f->B_Sair->Click();
    });
}

// The driver picked through the button's search and the bonus category through F3's are stored
// with the vehicle.
TEST_F(VehiclePages, DriverAndBonusCategoryArePickedInTheirSearches) {
    const double idBem = umVeiculo();
    const QVariant motorista =
        sql(QStringLiteral("SELECT MAX(F.CODIGO_FUNCIONARIO) FROM VELDO_RH.FUNCIONARIO F"
                           " JOIN VELDO_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE"
                           " WHERE F.SITUACAO = 'A' AND E.ATIVA = 1"));
    const QVariant categoria =
        sql(QStringLiteral("SELECT MAX(ID_CATEGORIA_META) FROM VELDO_FIS.CATEGORIA_META"));
    ASSERT_FALSE(motorista.isNull());
    ASSERT_FALSE(categoria.isNull());
    Script script;
    naForma(idBem, script, [&](TF_BemVeiculo* f) {
        f->PageControl1->SetActivePage(f->TabConjunto);
        QApplication::setActiveWindow(f);
        vehicles::TAbaConjunto& a = *f->AbaConjunto;
        script.modal(pesquisa(nullptr, [&] { return motorista; }));
        a.BTN_Motorista->Click();
        EXPECT_EQ(a.edtMotorista->Text(), motorista.toString());
        EXPECT_FALSE(a.txtMotorista->text().isEmpty());
        script.modal(pesquisa(nullptr, [&] { return categoria; }));
        a.edtCategoriaMetaBonus->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(a.edtCategoriaMetaBonus, Qt::Key_F3);
        EXPECT_EQ(a.edtCategoriaMetaBonus->Text(), categoria.toString());
        f->B_Grava->Click();
    });
    EXPECT_EQ(sql(QStringLiteral("SELECT ID_ENTIDADE_MOTORISTA FROM VELDO_FRO.EQUIPAMENTO WHERE ID_BEM = %1")
                      .arg(idBem))
                  .toDouble(),
              motorista.toDouble());
    EXPECT_EQ(sql(QStringLiteral("SELECT ID_CATEGORIA_META FROM VELDO_FRO.EQUIPAMENTO WHERE ID_BEM = %1")
                      .arg(idBem))
                  .toDouble(),
              categoria.toDouble());
}

TEST_F(VehiclePages, TheRigHistoryTakesThePeriodToTheEndOfItsLastDayFromBothSides) {
    const double idBem = umVeiculo();
    const double eu = codigo(idBem);
    const QString outro =
        sql(QStringLiteral(
                "SELECT MIN(CODIGO_EQUIPAMENTO) FROM VELDO_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO <> %1")
                .arg(eu))
            .toString();
    exec(QStringLiteral("DELETE FROM VELDO_FRO.EQUIPAMENTO_HISTORICO WHERE CODIGO_EQUIPAMENTO = %1 OR"
                        " CODIGO_EQUIPAMENTO_CONJUNTO = %1")
             .arg(eu));
    // Before the start, at its first second, at the last second of the end day, the day after;
    // and one recorded against the other vehicle of the coupling.
    exec(QStringLiteral(
             "INSERT INTO VELDO_FRO.EQUIPAMENTO_HISTORICO (ID_EQUIPAMENTO_HISTORICO, CODIGO_EQUIPAMENTO,"
             " CODIGO_EQUIPAMENTO_CONJUNTO, DATA, USUARIO, ORIGEM, OPERACAO) VALUES"
             " (990001, %1, %2, TO_DATE('2026-02-28 23:59:59', 'YYYY-MM-DD HH24:MI:SS'), 'X', 'C', 'I'),"
             " (990002, %1, %2, TO_DATE('2026-03-01 00:00:00', 'YYYY-MM-DD HH24:MI:SS'), 'X', 'C', 'I'),"
             " (990003, %1, NULL, TO_DATE('2026-03-31 23:59:59', 'YYYY-MM-DD HH24:MI:SS'), 'X', 'V', 'A'),"
             " (990004, %1, %2, TO_DATE('2026-04-01 00:00:00', 'YYYY-MM-DD HH24:MI:SS'), 'X', 'C', 'E'),"
             " (990005, %2, %1, TO_DATE('2026-03-15 10:00:00', 'YYYY-MM-DD HH24:MI:SS'), 'X', 'C', 'E')")
             .arg(eu)
             .arg(outro));
    Script script;
    naForma(idBem, script, [&](TF_BemVeiculo* f) {
        vehicles::TAbaConjunto& a = *f->AbaConjunto;
        f->PageControl1->SetActivePage(f->TabConjunto);
        EXPECT_EQ(a.PageControl2->ActivePage(), a.TabAtual);
        a.edtPeriodoInicial->SetDate(QDate(2026, 3, 1));
        a.edtPeriodoFinal->SetDate(QDate(2026, 3, 31));
        a.PageControl2->setCurrentWidget(a.TabHistorico);
        a.PageControl2Change();
        ClientDataSet& h = a.CDS_HistoricoConjunto;
        QStringList linhas;
        for (h.First(); !h.Eof(); h.Next())
            linhas << QStringLiteral("%1 %2 %3 %4")
                          .arg(h.FieldByName(QStringLiteral("ID_EQUIPAMENTO_HISTORICO"))->AsString(),
                               h.FieldByName(QStringLiteral("CODIGO_EQUIPAMENTO"))->AsString(),
                               h.FieldByName(QStringLiteral("CODIGO_EQUIPAMENTO_CONJUNTO"))->AsString(),
                               h.FieldByName(QStringLiteral("OPERACAO"))->AsString());
        const QString e = QString::number(eu);
        EXPECT_EQ(linhas, (QStringList{QStringLiteral("990003 %1  Alterado").arg(e),
                                       QStringLiteral("990005 %1 %2 Excluído").arg(e, outro),
                                       QStringLiteral("990002 %1 %2 Inserido").arg(e, outro)}));
        testui::screenshot(f, QStringLiteral("vehicle_rig_history"));
        // An empty end date leaves the history as it is.
        exec(QStringLiteral(
            "DELETE FROM VELDO_FRO.EQUIPAMENTO_HISTORICO WHERE ID_EQUIPAMENTO_HISTORICO = 990003"));
        a.edtPeriodoFinal->Clear();
        a.edtPeriodoExit();
        EXPECT_EQ(h.RecordCount(), 3);
        f->B_Sair->Click();
    });
}

class Goals : public VehiclePages {
protected:
    double idBem = 0, eu = 0, antiga = 0, nova = 0;
    void prepara(bool permitido) {
        idBem = umVeiculo();
        eu = codigo(idBem);
        exec(QStringLiteral("DELETE FROM VELDO_VEN.PARAMETROS_USU_ALT_META_COMB"));
        if (permitido)
            exec(QStringLiteral("INSERT INTO VELDO_VEN.PARAMETROS_USU_ALT_META_COMB VALUES ('%1', 1)")
                     .arg(session::RetornaUsuario()));
        exec(QStringLiteral("DELETE FROM VELDO_FRO.META_COMBUSTIVEL WHERE CODIGO_EQUIPAMENTO = %1").arg(eu));
        // Keys from the sequence, as the form draws them: the older goal has the smaller one.
        antiga = session::ProximoSequencial(QStringLiteral("VELDO_FRO.SQ_META_COMBUSTIVEL"));
        nova = session::ProximoSequencial(QStringLiteral("VELDO_FRO.SQ_META_COMBUSTIVEL"));
        exec(QStringLiteral("INSERT INTO VELDO_FRO.META_COMBUSTIVEL VALUES"
                            " (%2, %1, TO_DATE('2026-01-10', 'YYYY-MM-DD'), 2.5),"
                            " (%3, %1, TO_DATE('2026-06-10', 'YYYY-MM-DD'), 2.7)")
                 .arg(eu)
                 .arg(antiga)
                 .arg(nova));
    }
    QStringList metas() {
        return coluna(
            QStringLiteral("SELECT TO_CHAR(DATA, 'DD/MM/YYYY') || ' ' || TO_CHAR(CONSUMO, 'fm990D00') FROM"
                           " VELDO_FRO.META_COMBUSTIVEL WHERE CODIGO_EQUIPAMENTO = %1 ORDER BY DATA, 1")
                .arg(eu));
    }
};

TEST_F(Goals, AUserWithoutPermissionSeesThemReadOnly) {
    prepara(false);
    Script script;
    naForma(idBem, script, [&](TF_BemVeiculo* f) {
        vehicles::TAbaMetaConsumo& m = *f->AbaMetaConsumo;
        EXPECT_EQ(m.cdsMetaConsumo.RecordCount(), 2);
        EXPECT_FALSE(m.btnInserirMeta->isEnabled());
        EXPECT_FALSE(m.btnExcluirMeta->isEnabled());
        EXPECT_FALSE(m.cxGridMetaConsumo->Editing());
        // Whatever asks, no goal is started or changed.
        EXPECT_THROW(m.cdsMetaConsumo.Insert(), platform::db::EAbort);
        EXPECT_THROW(m.cdsMetaConsumo.Edit(), platform::db::EAbort);
        f->B_Sair->Click();
    });
    EXPECT_EQ(metas(), (QStringList{QStringLiteral("10/01/2026 2,50"), QStringLiteral("10/06/2026 2,70")}));
}

TEST_F(Goals, OnlyTheNewestChangesAndNoGoalIsDatedBeforeALaterOne) {
    prepara(true);
    const QDate hoje = session::DataServidor().date();
    const QString antes = QStringLiteral("Atenção! É Necessário informar uma data maior ou igual a ");
    Script script;
    naForma(idBem, script, [&](TF_BemVeiculo* f) {
        f->PageControl1->SetActivePage(f->TabDadosTecnicos);
        vehicles::TAbaMetaConsumo& m = *f->AbaMetaConsumo;
        ClientDataSet& ds = m.cdsMetaConsumo;
        const auto data = [&] { return ds.FieldByName(QStringLiteral("DATA")); };
        // The newest first and current: it may change.
        EXPECT_EQ(ds.FieldByName(QStringLiteral("ID_META_COMBUSTIVEL"))->AsFloat(), nova);
        EXPECT_TRUE(m.btnInserirMeta->isEnabled());
        EXPECT_TRUE(m.cxGridMetaConsumo->Editing());
        // On the older one nothing may change, even for this user.
        ds.Next();
        EXPECT_FALSE(m.btnInserirMeta->isEnabled());
        EXPECT_FALSE(m.btnExcluirMeta->isEnabled());
        EXPECT_FALSE(m.cxGridMetaConsumo->Editing());
        ds.First();
        // The newest moved before the older one: refused, still being edited.
        ds.Edit();
        data()->SetAsDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        script.expect(MessageKind::Warning);
        EXPECT_THROW(ds.Post(), platform::db::EAbort);
        EXPECT_TRUE(script.seen.back().text.startsWith(antes));
        EXPECT_EQ(ds.State(), DataSetState::Edit);
        ds.Cancel();
        testui::screenshot(f, QStringLiteral("vehicle_goals"));
        // A new one dated before the newest: refused, nothing written.
        m.btnInserirMeta->Click();
        EXPECT_EQ(data()->AsDateTime(), QDateTime(hoje, QTime(0, 0)));
        data()->SetAsDateTime(QDateTime(QDate(2026, 6, 9), QTime(0, 0)));
        ds.FieldByName(QStringLiteral("CONSUMO"))->SetAsFloat(2.9);
        script.expect(MessageKind::Warning, antes + QStringLiteral("10/06/2026"));
        EXPECT_THROW(ds.Post(), platform::db::EAbort);
        // The same date as the newest is accepted; the list comes back sorted, it first.
        data()->SetAsDateTime(QDateTime(QDate(2026, 6, 10), QTime(0, 0)));
        ds.Post();
        EXPECT_EQ(ds.State(), DataSetState::Browse);
        EXPECT_EQ(ds.RecordCount(), 3);
        EXPECT_GT(ds.FieldByName(QStringLiteral("ID_META_COMBUSTIVEL"))->AsFloat(), nova);
        EXPECT_TRUE(m.btnExcluirMeta->isEnabled());
        // The newest deleted after the question.
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja excluir a Meta ? "), MessageResult::Yes);
        m.btnExcluirMeta->Click();
        f->B_Sair->Click();
    });
    EXPECT_EQ(metas(), (QStringList{QStringLiteral("10/01/2026 2,50"), QStringLiteral("10/06/2026 2,70")}));
}

TEST_F(Goals, SavingPostsAGoalBeingTypedFirstAndItsDateRuleHoldsTheForm) {
    prepara(true);
    Script script;
    naForma(idBem, script, [&](TF_BemVeiculo* f) {
        ClientDataSet& ds = f->AbaMetaConsumo->cdsMetaConsumo;
        f->AbaMetaConsumo->btnInserirMeta->Click();
        ds.FieldByName(QStringLiteral("DATA"))->SetAsDateTime(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
        ds.FieldByName(QStringLiteral("CONSUMO"))->SetAsFloat(3.1);
        script.expect(MessageKind::Warning);
        f->B_Grava->Click();
        EXPECT_TRUE(f->isVisible());
        ds.FieldByName(QStringLiteral("DATA"))->SetAsDateTime(QDateTime(QDate(2026, 7, 1), QTime(0, 0)));
        f->B_Grava->Click();
    });
    EXPECT_EQ(metas().size(), 3);
    EXPECT_EQ(metas().last(), QStringLiteral("01/07/2026 3,10"));
}

// Typed into the goal grid's cell (column coluna of the current row) and left with key.
void digitaCelula(platform::ui::GridView* g, int coluna, const QString& texto, Qt::Key key = Qt::Key_Return) {
    const QModelIndex celula = g->model()->index(g->currentIndex().row(), coluna);
    g->setFocus(Qt::OtherFocusReason);
    g->setCurrentIndex(celula);
    g->edit(celula);
    auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(celula));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, key);
}

// The newest goal changed in its cell is stored as changed, nothing added.
TEST_F(Goals, TheNewestGoalChangedInItsCellIsStored) {
    prepara(true);
    Script script;
    naForma(idBem, script, [&](TF_BemVeiculo* f) {
        f->PageControl1->SetActivePage(f->TabDadosTecnicos);
        QApplication::setActiveWindow(f);
        vehicles::TAbaMetaConsumo& m = *f->AbaMetaConsumo;
        ASSERT_EQ(m.cdsMetaConsumo.FieldByName(QStringLiteral("ID_META_COMBUSTIVEL"))->AsFloat(), nova);
        digitaCelula(m.cxGridMetaConsumo, 1, QStringLiteral("2,95"));
        f->B_Grava->Click();
    });
    EXPECT_EQ(metas(), (QStringList{QStringLiteral("10/01/2026 2,50"), QStringLiteral("10/06/2026 2,95")}));
}

TEST_F(Goals, NumbersThatCannotBeAGoalAreRefusedAndARefusedDateKeepsItsRowInTheEditor) {
    prepara(true);
    Script script;
    naForma(idBem, script, [&](TF_BemVeiculo* f) {
        f->PageControl1->SetActivePage(f->TabDadosTecnicos);
        QApplication::setActiveWindow(f);
        vehicles::TAbaMetaConsumo& m = *f->AbaMetaConsumo;
        ClientDataSet& ds = m.cdsMetaConsumo;
        platform::ui::GridView* g = m.cxGridMetaConsumo;
        m.btnInserirMeta->Click();
        ASSERT_EQ(ds.State(), DataSetState::Insert);
        const double nosso = ds.FieldByName(QStringLiteral("ID_META_COMBUSTIVEL"))->AsFloat();
        const struct {
            const char* texto;
            MessageKind kind;
            const char* mensagem;
        } recusados[] = {
            {"-1,5", MessageKind::Warning, "A Meta Litros / KM não pode ser negativa!"},
            {"10000000", MessageKind::Warning, "A Meta Litros / KM não pode passar de 9.999.999,99!"},
            {"99999999999999999999999", MessageKind::Error, "mais de 15 algarismos significativos"},
            {"1,0000000000000001", MessageKind::Error, "mais de 15 algarismos significativos"},
        };
        for (const auto& r : recusados) {
            SCOPED_TRACE(r.texto);
            script.expect(r.kind);
            digitaCelula(g, 1, QString::fromLatin1(r.texto));
            ASSERT_FALSE(script.seen.empty());
            EXPECT_TRUE(script.seen.back().text.contains(QString::fromUtf8(r.mensagem)))
                << script.seen.back().text.toStdString();
            EXPECT_TRUE(ds.FieldByName(QStringLiteral("CONSUMO"))->IsNull());
        }
        // A date before the newest goal, then the goal; Tab past the last cell tries the next row
        // and is refused.
        digitaCelula(g, 0, QStringLiteral("01/03/2026"), Qt::Key_Tab);
        auto* consumo = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(consumo, nullptr);
        QTest::keyClicks(consumo, QStringLiteral("3,2"));
        script.expect(MessageKind::Warning,
                      QStringLiteral("Atenção! É Necessário informar uma data maior ou igual a 10/06/2026"));
        QTest::keyClick(consumo, Qt::Key_Tab);
        EXPECT_EQ(ds.State(), DataSetState::Insert);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("ID_META_COMBUSTIVEL"))->AsFloat(), nosso);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("CONSUMO"))->AsFloat(), 3.2);
        // The editor is back on the refused row: what is typed there goes into it.
        auto* aberto = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(aberto, nullptr);
        aberto->selectAll();
        QTest::keyClicks(aberto, QStringLiteral("01/07/2026"));
        QTest::keyClick(aberto, Qt::Key_Return);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("ID_META_COMBUSTIVEL"))->AsFloat(), nosso);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("DATA"))->AsDateTime().date(), QDate(2026, 7, 1));
        f->B_Grava->Click();
    });
    EXPECT_EQ(metas(), (QStringList{QStringLiteral("10/01/2026 2,50"), QStringLiteral("10/06/2026 2,70"),
                                    QStringLiteral("01/07/2026 3,20")}));
}

TEST_F(VehiclePages, PhotosAreStoredShownOpenedAndRemovedAndNonPicturesRefused) {
    const double idBem = umVeiculo();
    const double eu = codigo(idBem);
    exec(QStringLiteral("DELETE FROM VELDO_FRO.EQUIPAMENTO_FOTO WHERE CODIGO_EQUIPAMENTO = %1").arg(eu));
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(QColor(30, 120, 200));
    ASSERT_TRUE(img.save(pasta.filePath(QStringLiteral("frente.jpg")), "JPEG"));
    ASSERT_TRUE(img.save(pasta.filePath(QStringLiteral("lado.bmp")), "BMP"));
    QImage png(40, 30, QImage::Format_ARGB32);
    png.fill(Qt::transparent);
    ASSERT_TRUE(png.save(pasta.filePath(QStringLiteral("traseira.png")), "PNG"));
    {
        QFile t(pasta.filePath(QStringLiteral("nota.jpg")));
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("não é uma foto");
        QFile g(pasta.filePath(QStringLiteral("grande.jpg")));
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        ASSERT_TRUE(g.resize(50LL * 1024 * 1024));
    }
    const auto fotos = [&] {
        return coluna(
            QStringLiteral("SELECT DESCRICAO FROM VELDO_FRO.EQUIPAMENTO_FOTO WHERE CODIGO_EQUIPAMENTO = %1"
                           " ORDER BY ID_EQUIPAMENTO_FOTO")
                .arg(eu));
    };
    struct Case {
        const char* arquivo;
        QString erro; // the start of the message after "Erro na Imagem "; empty: stored
    };
    const Case cases[] = {
        {"frente.jpg", {}},
        {"lado.bmp", {}},
        {"traseira.png", {}},
        {"nota.jpg", QStringLiteral("O arquivo ")},
        {"grande.jpg", QStringLiteral("O arquivo grande.jpg tem 50")},
    };
    QList<QUrl> abertos;
    bool haVisualizador = true;
    Script script;
    naForma(idBem, script, [&](TF_BemVeiculo* f) {
        vehicles::TAbaFotos& a = *f->AbaFotos;
        a.AbreArquivo = [&](const QUrl& u) {
            abertos << u;
            return haVisualizador;
        };
        f->PageControl1->SetActivePage(f->TabFotos);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.arquivo);
            a.OPPicture = [&](QWidget*) { return pasta.filePath(QString::fromLatin1(c.arquivo)); };
            if (!c.erro.isEmpty()) script.expect(MessageKind::Error);
            a.btnFoto->Click();
            if (!c.erro.isEmpty()) {
                EXPECT_TRUE(script.seen.back().text.startsWith(QStringLiteral("Erro na Imagem ") + c.erro))
                    << script.seen.back().text.toStdString();
            }
            EXPECT_EQ(a.CDS_Foto.State(), DataSetState::Browse);
        }
        EXPECT_EQ(a.imgFoto.size(), 3);
        testui::screenshot(f, QStringLiteral("vehicle_photos"));
        // All stored as JPEG.
        for (a.CDS_Foto.First(); !a.CDS_Foto.Eof(); a.CDS_Foto.Next())
            EXPECT_TRUE(a.CDS_Foto.FieldByName(QStringLiteral("FOTO"))->AsBytes().startsWith("\xFF\xD8"));
        const auto painel = [&](const char* nome) -> QLabel* {
            for (QLabel* l : a.imgFoto)
                if (l->toolTip() == QLatin1String(nome)) return l;
            return nullptr;
        };
        // Opened with a double click from the module's private folder, under the row's name; with
        // no viewer for it, the user is told.
        QTest::mouseDClick(painel("lado.bmp"), Qt::LeftButton);
        ASSERT_EQ(abertos.size(), 1);
        const QFileInfo aberto(abertos[0].toLocalFile());
        EXPECT_EQ(aberto.fileName(), QStringLiteral("lado.bmp"));
        EXPECT_EQ(aberto.canonicalPath(), QFileInfo(session::PastaTemporaria()).canonicalFilePath());
        haVisualizador = false;
        script.expect(MessageKind::Error,
                      QStringLiteral("Nenhuma aplicação associada com a determinada extensão de arquivo."));
        QTest::mouseDClick(painel("lado.bmp"), Qt::LeftButton);
        // The panel's menu, on the panel right-clicked.
        const auto menu = [&](const char* nome) {
            QLabel* l = painel(nome);
            ASSERT_NE(l, nullptr) << nome;
            QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(5, 5), l->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(l, &ev);
            EXPECT_TRUE(a.PopupFoto->isVisible());
            a.PopupFoto->hide();
        };
        const auto guardada = [&](const char* nome) {
            return sql(QStringLiteral(
                           "SELECT FOTO FROM VELDO_FRO.EQUIPAMENTO_FOTO WHERE CODIGO_EQUIPAMENTO = %1"
                           " AND DESCRICAO = '%2'")
                           .arg(eu)
                           .arg(QLatin1String(nome)))
                .toByteArray();
        };
        QClipboard* clip = QGuiApplication::clipboard();
        menu("lado.bmp");
        a.Copiar1->trigger();
        EXPECT_EQ(clip->image().size(), QSize(64, 48));
        // Pasted over a photo as a chosen picture is set: on the row, stored when it is left.
        QImage outra(20, 10, QImage::Format_RGB32);
        outra.fill(Qt::red);
        clip->setImage(outra);
        menu("frente.jpg");
        ASSERT_TRUE(a.Colar1->isEnabled());
        a.Colar1->trigger();
        EXPECT_EQ(a.CDS_Foto.State(), DataSetState::Edit);
        EXPECT_EQ(a.CDS_Foto.FieldByName(QStringLiteral("DESCRICAO"))->AsString(),
                  QStringLiteral("Imagem colada.jpg"));
        EXPECT_EQ(QImage::fromData(guardada("frente.jpg"), "JPEG").size(), QSize(64, 48));
        // Cut: copied, and the photo goes with its row; the pasted one is stored on the way.
        menu("traseira.png");
        EXPECT_EQ(QImage::fromData(guardada("Imagem colada.jpg"), "JPEG").size(), QSize(20, 10));
        a.Recortar1->trigger();
        EXPECT_EQ(clip->image().size(), QSize(40, 30));
        // Deleted from the menu: the row, without a question.
        menu("lado.bmp");
        a.Excluir1->trigger();
        EXPECT_EQ(fotos(), QStringList{QStringLiteral("Imagem colada.jpg")});
        EXPECT_EQ(a.imgFoto.size(), 1);
        menu("Imagem colada.jpg");
        a.SDPicture = [&](QWidget*, const QString& sugestao) {
            EXPECT_EQ(sugestao, QStringLiteral("Imagem colada.jpg"));
            return pasta.filePath(QStringLiteral("salva.jpg"));
        };
        a.Salvar1->trigger();
        QFile salva(pasta.filePath(QStringLiteral("salva.jpg")));
        ASSERT_TRUE(salva.open(QIODevice::ReadOnly));
        EXPECT_EQ(salva.readAll(), guardada("Imagem colada.jpg"));
        // Read-only, the menu only reads.
        a.btnFoto->setEnabled(false);
        menu("Imagem colada.jpg");
        EXPECT_FALSE(a.Colar1->isEnabled() || a.Recortar1->isEnabled() || a.Excluir1->isEnabled());
        EXPECT_TRUE(a.Copiar1->isEnabled() && a.Salvar1->isEnabled());
        a.btnFoto->setEnabled(true);
        // A pasted picture not yet stored is lost with Sair, as any change of the row is.
        clip->setImage(img);
        menu("Imagem colada.jpg");
        a.Colar1->trigger();
        f->B_Sair->Click();
    });
    EXPECT_EQ(fotos(), QStringList{QStringLiteral("Imagem colada.jpg")});
}

// The photos' copies for viewing go where the attachments' do: a folder of the user's own. What
// another local user planted in the shared temporary folder is refused, never written through.
TEST_F(VehiclePages, APhotoIsWrittenForViewingOnlyIntoAFolderOfTheUsersOwn) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray antes = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString veldo = tmp.filePath(QStringLiteral("VELDO"));
    const QString vitima = tmp.filePath(QStringLiteral("vitima.txt"));
    const auto escreveVitima = [&] {
        QFile v(vitima);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly | QIODevice::Truncate));
        v.write("intacto");
    };
    const auto leVitima = [&] {
        QFile v(vitima);
        return v.open(QIODevice::ReadOnly) ? v.readAll() : QByteArray();
    };
    constexpr uid_t kOutro = 65534; // nobody
    const bool root = ::getuid() == 0;

    const double idBem = umVeiculo();
    const double eu = codigo(idBem);
    exec(QStringLiteral("DELETE FROM VELDO_FRO.EQUIPAMENTO_FOTO WHERE CODIGO_EQUIPAMENTO = %1").arg(eu));
    exec(QStringLiteral(
             "INSERT INTO VELDO_FRO.EQUIPAMENTO_FOTO (ID_EQUIPAMENTO_FOTO, CODIGO_EQUIPAMENTO, DESCRICAO,"
             " FOTO) VALUES (990001, %1, '../../fora.jpg', NULL)")
             .arg(eu));
    const QString recusada = QStringLiteral("A pasta \"%1\" não pode ser usada para os arquivos temporários.")
                                 .arg(QDir::toNativeSeparators(veldo));
    const QString deOutro =
        QStringLiteral("Não foi possível gravar o arquivo \"%1\": já existe um arquivo de outro"
                       " usuário com esse nome")
            .arg(QDir::toNativeSeparators(veldo + QStringLiteral("/fora.jpg")));
    struct Case {
        const char* nome;
        bool precisaRoot;
        std::function<void()> prepara;
        QString erro; // empty: written and opened
    };
    const Case cases[] = {
        {"another user's folder", true,
         [&] {
             ASSERT_TRUE(QDir().mkdir(veldo));
             ASSERT_EQ(::chown(QFile::encodeName(veldo).constData(), kOutro, kOutro), 0);
         },
         recusada},
        {"a link in place of the folder", false, [&] { ASSERT_TRUE(QFile::link(tmp.path(), veldo)); },
         recusada},
        {"a link to another file, planted by another user", true,
         [&] {
             ASSERT_TRUE(QDir().mkdir(veldo));
             ASSERT_TRUE(QFile::link(vitima, veldo + QStringLiteral("/fora.jpg")));
             ASSERT_EQ(
                 ::lchown(QFile::encodeName(veldo + QStringLiteral("/fora.jpg")).constData(), kOutro, kOutro),
                 0);
         },
         deOutro},
        {"another user's file", true,
         [&] {
             ASSERT_TRUE(QDir().mkdir(veldo));
             QFile outro(veldo + QStringLiteral("/fora.jpg"));
             ASSERT_TRUE(outro.open(QIODevice::WriteOnly));
             outro.close();
             ASSERT_EQ(::chown(QFile::encodeName(outro.fileName()).constData(), kOutro, kOutro), 0);
         },
         deOutro},
        {"a link of the user's own in a folder open to all",
         false,
         [&] {
             ASSERT_TRUE(QDir().mkdir(veldo));
             ASSERT_TRUE(QFile::setPermissions(veldo, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                          QFileDevice::WriteOther | QFileDevice::ExeOther));
             ASSERT_TRUE(QFile::link(vitima, veldo + QStringLiteral("/fora.jpg")));
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        if (c.precisaRoot && !root) {
            std::cout << "[ SKIPPED  ] " << c.nome << ": needs root to act as another user\n";
            continue;
        }
        QFileInfo(veldo).isSymLink() ? void(QFile::remove(veldo)) : void(QDir(veldo).removeRecursively());
        escreveVitima();
        c.prepara();
        QList<QUrl> abertos;
        Script script;
        naForma(idBem, script, [&](TF_BemVeiculo* f) {
            vehicles::TAbaFotos& a = *f->AbaFotos;
            a.AbreArquivo = [&](const QUrl& u) {
                abertos << u;
                return true;
            };
            f->PageControl1->SetActivePage(f->TabFotos);
            ASSERT_EQ(a.imgFoto.size(), 1);
            if (!c.erro.isEmpty()) script.expect(MessageKind::Error, c.erro);
            QTest::mouseDClick(a.imgFoto[0], Qt::LeftButton);
            f->B_Sair->Click();
        });
        EXPECT_EQ(leVitima(), QByteArrayLiteral("intacto"));
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("fora.jpg"))));
        if (c.erro.isEmpty()) {
            ASSERT_EQ(abertos.size(), 1);
            const QString escrito = abertos[0].toLocalFile();
            EXPECT_EQ(escrito, veldo + QStringLiteral("/fora.jpg"));
            const QFileInfo info(escrito);
            EXPECT_FALSE(info.isSymLink());
            EXPECT_EQ(info.ownerId(), ::getuid());
            EXPECT_EQ(QFileInfo(veldo).permissions() &
                          (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther |
                           QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup),
                      QFileDevice::Permissions());
        } else {
            EXPECT_TRUE(abertos.isEmpty());
        }
    }
    if (antes.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", antes);
}

TEST_F(VehiclePages, ToolsArePickedKeptOnCloseAndDeletedOneAtATime) {
    const double idBem = umVeiculo();
    const double eu = codigo(idBem);
    exec(
        QStringLiteral("DELETE FROM VELDO_FRO.FERRAMENTA_EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = %1").arg(eu));
    exec(QStringLiteral("INSERT INTO VELDO_FRO.FERRAMENTA_EQUIPAMENTO VALUES (1, %1), (2, %1)").arg(eu));
    const auto ferramentas = [&] {
        return coluna(QStringLiteral("SELECT CODIGO_FERRAMENTA FROM VELDO_FRO.FERRAMENTA_EQUIPAMENTO WHERE"
                                     " CODIGO_EQUIPAMENTO = %1 ORDER BY 1")
                          .arg(eu));
    };
    const QString descricao3 =
        sql(QStringLiteral("SELECT DESCRICAO FROM VELDO_FRO.FERRAMENTA WHERE CODIGO_FERRAMENTA = 3"))
            .toString();
    Script script;
    naForma(idBem, script, [&](TF_BemVeiculo* f) {
        vehicles::TAbaFerramentas& a = *f->AbaFerramentas;
        f->PageControl1->SetActivePage(f->TabFerramentas);
        // Deleting asks and removes that tool only.
        ASSERT_TRUE(a.CDS_Ferramenta.Locate(QStringLiteral("CODIGO_FERRAMENTA"), 1));
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja excluir registro?"), MessageResult::Yes);
        a.SpeedButton7->Click();
        EXPECT_EQ(ferramentas(), QStringList{QStringLiteral("2")});
        // A new tool picked in the search brings its description.
        a.SpeedButton5->Click();
        EXPECT_EQ(a.CDS_Ferramenta.State(), DataSetState::Insert);
        // Picked by F3 in the cell being typed: the pick replaces what was typed.
        platform::ui::GridView* g = a.cxGridDBTableView3;
        const QModelIndex celula = g->model()->index(g->gridModel().currentRow(), 0);
        QApplication::setActiveWindow(f);
        g->setFocus(Qt::OtherFocusReason);
        g->setCurrentIndex(celula);
        g->edit(celula);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, g);
        QTest::keyClicks(editor, QStringLiteral("9"));
        script.modal(pesquisa(
            nullptr, [] { return QVariant(3); }, 1));
        QTest::keyClick(editor, Qt::Key_F3);
        EXPECT_FALSE(g->columnButtonRect(celula).isNull());
        EXPECT_EQ(a.CDS_Ferramenta.FieldByName(QStringLiteral("DESCRICAO"))->AsString(), descricao3);
        // Left with Sair, the tool being typed is kept.
        f->B_Sair->Click();
    });
    EXPECT_EQ(ferramentas(), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
}

TEST_F(VehiclePages, ANewToolRowTakesTheFocusIsDroppedWhenEmptyAndRefusesUnknownCodes) {
    const double idBem = umVeiculo();
    const double eu = codigo(idBem);
    exec(
        QStringLiteral("DELETE FROM VELDO_FRO.FERRAMENTA_EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = %1").arg(eu));
    exec(QStringLiteral("INSERT INTO VELDO_FRO.FERRAMENTA_EQUIPAMENTO VALUES (1, %1)").arg(eu));
    const auto ferramentas = [&] {
        return coluna(QStringLiteral("SELECT CODIGO_FERRAMENTA FROM VELDO_FRO.FERRAMENTA_EQUIPAMENTO WHERE"
                                     " CODIGO_EQUIPAMENTO = %1 ORDER BY 1")
                          .arg(eu));
    };
    Script script;
    naForma(idBem, script, [&](TF_BemVeiculo* f) {
        vehicles::TAbaFerramentas& a = *f->AbaFerramentas;
        ClientDataSet& ds = a.CDS_Ferramenta;
        platform::ui::GridView* g = a.cxGridDBTableView3;
        f->PageControl1->SetActivePage(f->TabFerramentas);
        QApplication::setActiveWindow(f);
        const auto editorDaLinhaNova = [&]() -> QLineEdit* {
            auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            EXPECT_NE(e, nullptr);
            EXPECT_TRUE(e && g->isAncestorOf(e));
            EXPECT_EQ(g->currentIndex().row(), g->gridModel().currentRow());
            EXPECT_EQ(ds.State(), DataSetState::Insert);
            return e;
        };
        // "+" puts the cursor in the new row's code: a code typed at once goes there.
        a.SpeedButton5->Click();
        QLineEdit* e = editorDaLinhaNova();
        ASSERT_NE(e, nullptr);
        // A code that does not exist: the search's message, nothing taken.
        script.expect(MessageKind::Error, QStringLiteral("Ferramenta Não Encontrada"));
        QTest::keyClicks(e, QStringLiteral("999"));
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_TRUE(ds.FieldByName(QStringLiteral("CODIGO_FERRAMENTA"))->IsNull());
        // Left empty, by the keyboard or by another "+": dropped, never sent.
        g->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(g, Qt::Key_Down);
        EXPECT_EQ(ds.State(), DataSetState::Browse);
        EXPECT_EQ(ds.RecordCount(), 1);
        a.SpeedButton5->Click();
        a.SpeedButton5->Click();
        e = editorDaLinhaNova();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(ds.RecordCount(), 1);
        QTest::keyClicks(e, QStringLiteral("3"));
        QTest::keyClick(e, Qt::Key_Return);
        // The typed tool is kept when "+" starts another, and the empty one is dropped on close.
        a.SpeedButton5->Click();
        EXPECT_EQ(ferramentas(), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
        f->B_Sair->Click();
    });
    EXPECT_EQ(ferramentas(), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
}

TEST_F(VehiclePages, ThePlansInForceShowDistancesOrDatesByTheirTrigger) {
    // A demo vehicle with open plan items of both kinds of trigger.
    const QString comPlanos =
        QStringLiteral("(SELECT COUNT(DISTINCT PV.GATILHO) FROM VELDO_FRO.PREVENTIVA_PLANO_MODELO_ITEM I JOIN"
                       " VELDO_FRO.PREVENTIVA_PLANO_MODELO M ON M.ID_PREVENTIVA_PLANO_MODELO = "
                       "I.ID_PREVENTIVA_PLANO_MODELO JOIN"
                       " VELDO_FRO.PREVENTIVA_TIPO PV ON PV.CODIGO_PREVENTIVA = M.CODIGO_PREVENTIVA JOIN "
                       "VELDO_FRO.EQUIPAMENTO E"
                       " ON E.CODIGO_EQUIPAMENTO = I.CODIGO_EQUIPAMENTO WHERE E.ID_BEM = B.ID_BEM AND "
                       "I.SEQUENCIAL_ORDEM_SERVICO"
                       " IS NULL AND PV.GATILHO IN (1, 3))");
    const double idBem = umVeiculo(comPlanos + QStringLiteral(" = 2"));
    const double eu = codigo(idBem);
    const int abertos = sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_FRO.PREVENTIVA_PLANO_MODELO_ITEM WHERE"
                                           " CODIGO_EQUIPAMENTO = %1 AND SEQUENCIAL_ORDEM_SERVICO IS NULL")
                                .arg(eu))
                            .toInt();
    const double semPlanos = umVeiculo(comPlanos + QStringLiteral(" = 0"));
    // Each plan of the vehicle last executed on a day and at a reading of its own, later than
    // anything the demo closed.
    const QDate hoje = session::DataServidor().date();
    QMap<double, std::pair<QDate, double>> ultima; // by plan
    {
        platform::db::Query q(conn);
        q.SetSQL(QStringLiteral("SELECT DISTINCT M.CODIGO_PREVENTIVA, M.ID_PREVENTIVA_PLANO_MODELO"
                                "  FROM VELDO_FRO.PREVENTIVA_PLANO_MODELO_ITEM I"
                                "  JOIN VELDO_FRO.PREVENTIVA_PLANO_MODELO M"
                                "    ON M.ID_PREVENTIVA_PLANO_MODELO = I.ID_PREVENTIVA_PLANO_MODELO"
                                " WHERE I.CODIGO_EQUIPAMENTO = %1 AND I.SEQUENCIAL_ORDEM_SERVICO IS NULL")
                     .arg(eu));
        QList<std::pair<double, double>> planos;
        for (q.Open(); !q.Eof(); q.Next())
            planos << std::pair{q.Fields(0)->AsFloat(), q.Fields(1)->AsFloat()};
        ASSERT_GE(planos.size(), 2);
        for (const auto& [plano, modelo] : planos) {
            const int n = 900000 + int(plano);
            const QDate dia = hoje.addDays(-int(plano));
            platform::db::Query os(conn);
            os.SetSQL(
                QStringLiteral("INSERT INTO VELDO_FRO.ORDEM_SERVICO (SEQUENCIAL_ORDEM_SERVICO,"
                               " CODIGO_EQUIPAMENTO, DATA_ABERTURA, DATA_ENCERRAMENTO, ODOMETRO_HORIMETRO)"
                               " VALUES (:N, :EQ, :DIA, :DIA, :KM)"));
            os.ParamByName(QStringLiteral("N")).SetAsFloat(n);
            os.ParamByName(QStringLiteral("EQ")).SetAsFloat(eu);
            os.ParamByName(QStringLiteral("DIA")).SetAsDateTime(QDateTime(dia, QTime(17, 0)));
            os.ParamByName(QStringLiteral("KM")).SetAsFloat(1000 * plano);
            os.ExecSQL();
            exec(QStringLiteral(
                     "INSERT INTO VELDO_FRO.PREVENTIVA_PLANO_MODELO_ITEM (ID_PREVENTIVA_PLANO_MODELO_ITEM,"
                     " ID_PREVENTIVA_PLANO_MODELO, CODIGO_EQUIPAMENTO, SEQUENCIAL_ORDEM_SERVICO)"
                     " VALUES (%1, %2, %3, %1)")
                     .arg(n)
                     .arg(modelo)
                     .arg(eu));
            ultima[plano] = {dia, 1000 * plano};
        }
    }
    const QRegularExpression data(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}$"));
    const QRegularExpression km(QStringLiteral("^[\\d.]+,\\d$"));
    Script script;
    naForma(idBem, script, [&](TF_BemVeiculo* f) {
        ClientDataSet& p = f->AbaPlanos->CDS_PlanoManutencao;
        EXPECT_EQ(p.RecordCount(), abertos);
        double anterior = -1;
        for (p.First(); !p.Eof(); p.Next()) {
            const QString gatilho = p.FieldByName(QStringLiteral("DESCRICAO_GATILHO"))->AsString();
            const QString inicial = p.FieldByName(QStringLiteral("INCIAL"))->AsString();
            SCOPED_TRACE((gatilho + u' ' + inicial).toStdString());
            EXPECT_TRUE((gatilho == u"Por KM/Horímetro" ? km : data).match(inicial).hasMatch());
            if (gatilho != u"Por KM/Horímetro") {
                EXPECT_EQ(p.FieldByName(QStringLiteral("ATUAL"))->AsString(),
                          session::DataServidor().date().toString(QStringLiteral("dd/MM/yyyy")));
            }
            const double codigoPlano = p.FieldByName(QStringLiteral("CODIGO_PREVENTIVA"))->AsFloat();
            // "Ultima Execução": this plan's own last action.
            EXPECT_EQ(p.FieldByName(QStringLiteral("DATA_ULTIMA_ACAO"))->AsDateTime().date(),
                      ultima.value(codigoPlano).first);
            const QString leitura = p.FieldByName(QStringLiteral("ULTIMA_ACAO"))->AsString();
            if (gatilho == u"Por KM/Horímetro")
                EXPECT_EQ(leitura, platform::text::oracleToChar(ultima.value(codigoPlano).second,
                                                                QStringLiteral("fm9G999G999G990D0")));
            else
                EXPECT_EQ(leitura, ultima.value(codigoPlano).first.toString(QStringLiteral("dd/MM/yyyy")));
            EXPECT_GE(codigoPlano, anterior);
            anterior = codigoPlano;
        }
        f->PageControl1->SetActivePage(f->TabPlanos);
        testui::screenshot(f, QStringLiteral("vehicle_plans"));
        f->PageControl1->SetActivePage(f->TabFerramentas);
        testui::screenshot(f, QStringLiteral("vehicle_tools"));
        f->B_Sair->Click();
    });
    Script outro;
    naForma(semPlanos, outro, [&](TF_BemVeiculo* f) {
        EXPECT_EQ(f->AbaPlanos->CDS_PlanoManutencao.RecordCount(), 0);
        f->B_Sair->Click();
    });
}

} // namespace
