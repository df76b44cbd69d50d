// The CIAP tab of the asset detail form over the demo database: the plan check, the instalment
// dialog's checks and their order, adding, changing and deleting instalments with the copy kept on
// the purchase-invoice item, generating a whole plan, the count box and the base exit, and a
// refusal of the database that loses nothing.
#include "assets/RegrasCiap.h"
#include "assets/U_BemDetalhe.h"
#include "assets/U_BemDetalheCIAP.h"
#include "components/C_PesquisaGlobal7.h"
#include "database/Demo.h"
#include "framework/UReconcilie.h"
#include "support/RegisterFixture.h"
#include "support/UiScript.h"

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using assets::F_BemDetalheCIAP;
using assets::TF_Bem;
using assets::TF_BemDetalhe;
using assets::TF_BemDetalheCIAP;
using platform::db::ClientDataSet;
using platform::db::DataSetState;
using platform::ui::MessageKind;
using platform::ui::MessageResult;
using testdb::StandIn;
using testui::Script;

const char* kSemTipo =
    "NOT EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM)"
    " AND NOT EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA O WHERE O.ID_BEM = B.ID_BEM)";

struct Parcela {
    int numero;
    int ano;
    int mes;
    double valor;
};

// Types into an edit as the user does: what was there selected and replaced.
void digita(QLineEdit* e, const QString& texto) {
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    if (!texto.isEmpty()) QTest::keyClicks(e, texto);
}

// The instalment dialog handed to f as the user meets it.
std::function<int(QWidget*)> noDialogo(std::function<void(TF_BemDetalheCIAP&)> f) {
    return [f = std::move(f)](QWidget* w) {
        auto* d = dynamic_cast<TF_BemDetalheCIAP*>(w);
        EXPECT_NE(d, nullptr) << w->metaObject()->className();
        if (d) {
            EXPECT_EQ(d, F_BemDetalheCIAP);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Detalhes do Bem CIAP"));
            f(*d);
        }
        return int(platform::ui::mrNone);
    };
}

class Ciap : public testdb::Register {
protected:
    int proximoId = 910000;

    ClientDataSet& parcelas() { return detalhe->Ciap->CDS_Ciap; }

    double primeiro(const QString& condicao) {
        const QVariant id =
            sql(QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = 1"
                               " AND B.DATA_BAIXA IS NULL AND %1 AND %2")
                    .arg(QLatin1String(kSemTipo), condicao));
        EXPECT_FALSE(id.isNull()) << condicao.toStdString();
        return id.toDouble();
    }
    // The asset's CIAP values and its stored ledger, as another program would leave them; the
    // original value above the base, as the asset's save wants it for fewer than 48 instalments.
    void plano(double id, const QString& base, const QString& numero, const std::vector<Parcela>& ps) {
        exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET VALOR_BASE_CIAP = %1, NUMERO_PARCELA_CIAP = %2,"
                            " VALOR_ORIGINAL_CIAP = 2 * %1 WHERE ID_BEM = %3")
                 .arg(base, numero)
                 .arg(id));
        exec(QStringLiteral("DELETE FROM VELDO_FIS.CONTA_CORRENTE_CIAP WHERE ID_BEM = %1").arg(id));
        for (const Parcela& p : ps)
            exec(QStringLiteral("INSERT INTO VELDO_FIS.CONTA_CORRENTE_CIAP"
                                " (ID_CONTA_CORRENTE_CIAP, ID_BEM, NUMERO_PARCELA, ANO, MES, VALOR, ATIVO)"
                                " VALUES (%1, %2, %3, %4, %5, %6, 1)")
                     .arg(proximoId++)
                     .arg(id)
                     .arg(p.numero)
                     .arg(p.ano)
                     .arg(p.mes)
                     .arg(p.valor, 0, 'f', 2));
    }
    // The asset opened in the detail form as Alterar does, without the modal loop.
    void edita(double id) {
        if (bem().State() != DataSetState::Browse && bem().Active()) bem().Cancel();
        lista->Atualizar();
        ASSERT_TRUE(bem().Locate(QStringLiteral("ID_BEM"), id));
        bem().Edit();
        if (detalhe->isVisible())
            detalhe->FormShow();
        else
            detalhe->show();
        QApplication::setActiveWindow(detalhe);
        detalhe->PageControl1->SetActivePage(detalhe->TabCiap);
    }
    QString ledger(double id) {
        platform::db::Query q(conn);
        q.SetSQL(
            QStringLiteral("SELECT NUMERO_PARCELA, ANO, MES, VALOR, ATIVO FROM VELDO_FIS.CONTA_CORRENTE_CIAP"
                           " WHERE ID_BEM = :ID ORDER BY NUMERO_PARCELA"));
        q.ParamByName(QStringLiteral("ID")).SetAsFloat(id);
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << QStringLiteral("%1:%2/%3=%4%5")
                       .arg(q.Fields(0)->AsInteger())
                       .arg(q.Fields(1)->AsInteger())
                       .arg(q.Fields(2)->AsInteger())
                       .arg(q.Fields(3)->AsFloat(), 0, 'f', 2)
                       .arg(q.Fields(4)->AsInteger() == 1 ? "" : "x");
        return out.join(u' ');
    }
    QString espelho(const QVariant& item) {
        platform::db::Query q(conn);
        q.SetSQL(QStringLiteral("SELECT NUMERO_PARCELA, VALOR FROM VELDO_MAT.ITEM_ENTRADA_BEM_CIAP"
                                " WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM ORDER BY NUMERO_PARCELA"));
        q.ParamByName(QStringLiteral("ITEM")).SetAsFloat(item.toDouble());
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << QStringLiteral("%1=%2")
                       .arg(q.Fields(0)->AsInteger())
                       .arg(q.Fields(1)->AsFloat(), 0, 'f', 2);
        return out.join(u' ');
    }
    // Ctrl+key on the ledger grid, with the grid holding the focus as the user's click leaves it.
    void teclaNaGrade(Qt::Key key) {
        auto* grade = detalhe->Ciap->DBTVContaCorrenteCiap;
        grade->setFocus();
        ASSERT_TRUE(grade->hasFocus());
        QTest::keyClick(grade, key, Qt::ControlModifier);
    }
    // Drops what the test left of the asset; the form goes with the list.
    void abandona() {
        if (bem().State() != DataSetState::Browse) bem().Cancel();
    }
};

TEST_F(Ciap, PlanCheckCountsNumbersAndRoundsTheSum) {
    const double id = primeiro(QStringLiteral("B.ORIGEM = 'C'"));
    const QString quantidade = QStringLiteral(
        "A quantidade de Parcelas do CIAP inserida não confere com o Número de Parcelas exigido!");
    const QString pulada = QStringLiteral("Atenção: Existe numeração de Parcela pulada!");
    const QString soma = QStringLiteral("A Soma das Parcelas do CIAP não confere com o Valor Base CIAP!");
    struct Case {
        const char* nome;
        const char* base;
        const char* numero;
        std::vector<Parcela> parcelas;
        QString erro; // empty: the plan holds
    } cases[] = {
        {"split with the cent on the last",
         "1000",
         "3",
         {{1, 2024, 1, 333.33}, {2, 2024, 2, 333.33}, {3, 2024, 3, 333.34}},
         {}},
        {"a cent short",
         "1000",
         "3",
         {{1, 2024, 1, 333.33}, {2, 2024, 2, 333.33}, {3, 2024, 3, 333.33}},
         soma},
        {"number skipped", "1000", "3", {{1, 2024, 1, 300}, {2, 2024, 2, 300}, {4, 2024, 4, 400}}, pulada},
        {"numbering need not start at 1",
         "900",
         "3",
         {{5, 2024, 5, 300}, {6, 2024, 6, 300}, {7, 2024, 7, 300}},
         {}},
        {"count before numbering and sum",
         "1",
         "2",
         {{1, 2024, 1, 300}, {3, 2024, 3, 300}, {4, 2024, 4, 300}},
         quantidade},
        {"numbering before sum", "1", "3", {{1, 2024, 1, 300}, {3, 2024, 3, 300}, {4, 2024, 4, 300}}, pulada},
        {"a base without instalments passes", "5000", "48", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        plano(id, QString::fromLatin1(c.base), QString::fromLatin1(c.numero), c.parcelas);
        const assets::TResultado r = assets::ValidaParcelasCiap(id, QString::fromLatin1(c.numero).toDouble(),
                                                                QString::fromLatin1(c.base).toDouble());
        EXPECT_EQ(r ? r->Mensagem : QString(), c.erro);
        if (r) {
            EXPECT_EQ(r->Aba, QStringLiteral("TabCiap"));
        }
    }
}

TEST_F(Ciap, InstalmentChecksRunInOrderAndKeepTheDialogOpen) {
    const double id = primeiro(QStringLiteral("B.ORIGEM = 'C'"));
    plano(id, QStringLiteral("1000"), QStringLiteral("4"), {{1, 2024, 1, 300}, {2, 2024, 2, 300}});
    const QString antes = ledger(id);
    edita(id);
    const QString anoForaDaFaixa =
        QStringLiteral("Ano inválido! Informe um ano entre 1996 e %1.").arg(QDate::currentDate().year() + 5);
    struct Case {
        const char* nome;
        const char* numero; // typed over what the dialog proposes
        const char* ano;
        const char* mes;
        const char* valor;
        QString erro;
        const char* foco; // the control the user is sent back to; null: none of the dialog's
    } cases[] = {
        {"number empty before everything", "", "0", "13", "0",
         QStringLiteral("Atenção: É necessário preencher o campo Parcela!"), "edtParcela"},
        {"number zero", "0", "2024", "3", "100",
         QStringLiteral("Atenção: É necessário preencher o campo Parcela!"), "edtParcela"},
        {"year zero before month", "3", "0", "13", "0",
         QStringLiteral("Atenção: É necessário preencher o campo Ano!"), "edtAno"},
        {"year before the credit existed", "3", "1995", "13", "0", anoForaDaFaixa, "edtAno"},
        {"year far ahead", "3", "9999", "3", "100", anoForaDaFaixa, "edtAno"},
        {"month 13 before value", "3", "2024", "13", "0",
         QStringLiteral("Mês invalido! Por favor verifique!"), "edtMes"},
        {"month 0", "3", "2024", "0", "100", QStringLiteral("Mês invalido! Por favor verifique!"), "edtMes"},
        {"value zero", "3", "2024", "3", "0",
         QStringLiteral("Atenção: Valor da parcela deve ser maior que Zero!"), "edtValor"},
        {"sum above the base before month and number", "2", "2024", "2", "700,01",
         QStringLiteral("A Soma das Parcelas do CIAP ultrapassa o Valor Base CIAP!"), nullptr},
        {"month used before the number", "2", "2024", "1", "100",
         QStringLiteral("A parcela 1 já possui o mesmo ano e mês!"), nullptr},
        {"number used", "2", "2024", "5", "100", QStringLiteral("A parcela 2 já existe!"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        detalhe->PageControl1->SetActivePage(detalhe->TabAquisicao);
        Script script;
        script.expect(MessageKind::Error, c.erro);
        script.modal(noDialogo([&](TF_BemDetalheCIAP& d) {
            // What the dialog proposes for the third instalment.
            EXPECT_EQ(d.edtParcela->Value(), 3);
            EXPECT_EQ(d.edtAno->text(), QStringLiteral("2024"));
            EXPECT_EQ(d.edtMes->Value(), 3);
            EXPECT_EQ(d.cxRGSituacao->ItemIndex(), 0);
            digita(d.edtParcela, QString::fromLatin1(c.numero));
            digita(d.edtAno, QString::fromLatin1(c.ano));
            digita(d.edtMes, QString::fromLatin1(c.mes));
            digita(d.edtValor, QString::fromLatin1(c.valor));
            d.B_Grava->Click();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(parcelas().State(), DataSetState::Insert);
            if (c.foco) {
                EXPECT_EQ(d.focusWidget() ? d.focusWidget()->objectName() : QString(), QLatin1String(c.foco));
            } else {
                EXPECT_EQ(detalhe->PageControl1->ActivePage() == detalhe->TabCiap,
                          c.erro.contains(QStringLiteral("ultrapassa")));
            }
            d.B_Sair->Click();
        }));
        detalhe->Ciap->B_AdicionaCIAP->Click();
        EXPECT_EQ(F_BemDetalheCIAP, nullptr);
        EXPECT_EQ(parcelas().State(), DataSetState::Browse);
        EXPECT_EQ(ledger(id), antes);
    }
    abandona();
}

// The years an instalment may take: from the year the credit began to a few years ahead.
TEST(CiapYears, ARangeAroundTodayRefusesTheRest) {
    const QDate hoje(2026, 12, 18);
    const struct {
        int ano;
        bool aceito;
    } casos[] = {{1995, false}, {1996, true}, {2026, true}, {2031, true}, {2032, false}, {20262022, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ano);
        const assets::TResultado r = assets::ValidaCamposParcelaCiap({QVariant(), 1, c.ano, 1, 10.0}, hoje);
        EXPECT_EQ(!r, c.aceito);
        if (r) {
            EXPECT_EQ(r->Mensagem, QStringLiteral("Ano inválido! Informe um ano entre 1996 e 2031."));
            EXPECT_EQ(r->Campo, QStringLiteral("ANO"));
        }
    }
}

TEST_F(Ciap, YearTakesOnlyDigits) {
    const double id = primeiro(QStringLiteral("B.ORIGEM = 'C'"));
    plano(id, QStringLiteral("1000"), QStringLiteral("4"), {});
    edita(id);
    Script script;
    script.modal(noDialogo([](TF_BemDetalheCIAP& d) {
        digita(d.edtAno, QStringLiteral("2a0-2,5"));
        EXPECT_EQ(d.edtAno->text(), QStringLiteral("2025"));
        QTest::keyClick(d.edtAno, Qt::Key_Backspace);
        EXPECT_EQ(d.edtAno->text(), QStringLiteral("202"));
        d.B_Sair->Click();
    }));
    detalhe->Ciap->B_AdicionaCIAP->Click();
    abandona();
}

TEST_F(Ciap, AddingFollowsTheCountAndProposesTheNextMonth) {
    const double id = primeiro(QStringLiteral("B.ORIGEM = 'C'"));
    // Full: the stored count equals the asset's number of instalments.
    plano(id, QStringLiteral("1000"), QStringLiteral("2"), {{1, 2024, 11, 500}, {2, 2024, 12, 500}});
    edita(id);
    {
        Script script;
        script.expect(MessageKind::Error,
                      QStringLiteral("Quantidade de parcelas inseridas já atingiu o total de 2 parcelas!"));
        teclaNaGrade(Qt::Key_Insert);
        EXPECT_EQ(parcelas().State(), DataSetState::Browse);
    }
    abandona();
    // Above the count (the plan cut short afterwards): another one may still be added, in the
    // month after December 2024. It is added with Ctrl+Insert while the button is disabled.
    plano(id, QStringLiteral("2000"), QStringLiteral("1"), {{1, 2024, 11, 500}, {2, 2024, 12, 500}});
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET VALOR_ORIGINAL_CIAP = 3000 WHERE ID_BEM = %1").arg(id));
    edita(id);
    detalhe->Ciap->B_AdicionaCIAP->setEnabled(false);
    {
        Script script;
        script.modal(noDialogo([&](TF_BemDetalheCIAP& d) {
            EXPECT_EQ(d.edtParcela->Value(), 3);
            EXPECT_EQ(d.edtAno->text(), QStringLiteral("2025"));
            EXPECT_EQ(d.edtMes->Value(), 1);
            EXPECT_TRUE(d.B_Novo->isVisible());
            digita(d.edtValor, QStringLiteral("250"));
            // Novo stores this one and proposes the next.
            d.B_Novo->Click();
            EXPECT_EQ(parcelas().State(), DataSetState::Insert);
            EXPECT_EQ(d.edtParcela->Value(), 4);
            EXPECT_EQ(d.edtMes->Value(), 2);
            digita(d.edtValor, QStringLiteral("100"));
            d.B_Grava->Click();
            EXPECT_FALSE(d.isVisible());
        }));
        teclaNaGrade(Qt::Key_Insert);
    }
    EXPECT_EQ(F_BemDetalheCIAP, nullptr);
    EXPECT_EQ(ledger(id),
              QStringLiteral("1:2024/11=500.00 2:2024/12=500.00 3:2025/1=250.00 4:2025/2=100.00"));
    EXPECT_EQ(parcelas().RecordCount(), 4);
    EXPECT_EQ(parcelas().FieldByName(QStringLiteral("SITUACAO"))->AsString(), QStringLiteral("Ativa"));
    // The asset was stored before its instalments and is being edited again.
    EXPECT_EQ(bem().State(), DataSetState::Edit);

    // Without a base nothing can be added.
    plano(id, QStringLiteral("0"), QStringLiteral("NULL"), {});
    edita(id);
    {
        Script script;
        script.expect(MessageKind::Error,
                      QStringLiteral("Valor Base CIAP não pode ser menor ou igual a Zero!"));
        detalhe->Ciap->B_AdicionaCIAP->Click();
    }
    abandona();
}

TEST_F(Ciap, GeneratingAPlanAndKeepingTheInvoiceCopyInStep) {
    const double id = primeiro(QStringLiteral("B.ORIGEM = 'N' AND B.SEQUENCIAL_ITEM_ENTRADA IS NOT NULL"));
    const QVariant item =
        sql(QStringLiteral("SELECT SEQUENCIAL_ITEM_ENTRADA FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id));
    plano(id, QStringLiteral("0"), QStringLiteral("NULL"), {});
    edita(id);
    // Invoice assets keep their CIAP values locked; the tab still generates from them.
    EXPECT_FALSE(detalhe->Ciap->PanelValorCiap->isEnabled());
    set("VALOR_BASE_CIAP", 4800.48);
    set("NUMERO_PARCELA_CIAP", 48);
    {
        Script script;
        script.expect(
            MessageKind::YesNo,
            QStringLiteral("Esta operação irá excluir as parcelas atuais e gerar novas parcelas! Deseja "
                           "continuar?"),
            MessageResult::No);
        detalhe->Ciap->bGerarParcelas->Click();
    }
    EXPECT_TRUE(parcelas().IsEmpty());
    {
        Script script;
        script.expect(MessageKind::YesNo, QString(), MessageResult::Yes);
        detalhe->Ciap->bGerarParcelas->Click();
    }
    EXPECT_EQ(bem().State(), DataSetState::Edit);
    EXPECT_EQ(
        sql(QStringLiteral("SELECT VALOR_BASE_CIAP FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id)).toDouble(),
        4800.48);
    EXPECT_EQ(parcelas().RecordCount(), 48);
    EXPECT_EQ(
        sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.CONTA_CORRENTE_CIAP WHERE ID_BEM = %1").arg(id))
            .toInt(),
        48);
    EXPECT_EQ(detalhe->Ciap->DBTVContaCorrenteCiap->footerText(0), QStringLiteral("4.800,480"));
    EXPECT_EQ(parcelas().FieldByName(QStringLiteral("VALOR"))->DisplayText(), QStringLiteral("100,010"));
    // The copy on the invoice item: one row per instalment, the credit split by the routine.
    const QString copia = espelho(item);
    EXPECT_EQ(copia.count(u'='), 48);
    EXPECT_TRUE(copia.startsWith(QStringLiteral("1=100.01 2=100.01"))) << copia.toStdString();
    EXPECT_NEAR(
        sql(QStringLiteral(
                "SELECT SUM(VALOR) FROM VELDO_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = %1")
                .arg(item.toDouble()))
            .toDouble(),
        4800.48, 1e-6);
    testui::screenshot(detalhe, QStringLiteral("ciap_plano_48"));

    // Changing instalment 2 with Ctrl+Enter: only its value, and the copy follows.
    ASSERT_TRUE(parcelas().Locate(QStringLiteral("NUMERO_PARCELA"), 2.0));
    {
        Script script;
        script.modal(noDialogo([](TF_BemDetalheCIAP& d) {
            EXPECT_FALSE(d.B_Novo->isVisible());
            EXPECT_FALSE(d.edtParcela->isEnabled());
            EXPECT_FALSE(d.edtAno->isEnabled());
            EXPECT_FALSE(d.edtMes->isEnabled());
            EXPECT_FALSE(d.cxRGSituacao->isEnabled());
            EXPECT_TRUE(d.edtValor->isEnabled());
            digita(d.edtValor, QStringLiteral("90"));
            testui::screenshot(&d, QStringLiteral("ciap_parcela"));
            d.B_Grava->Click();
        }));
        teclaNaGrade(Qt::Key_Return);
    }
    EXPECT_TRUE(espelho(item).startsWith(QStringLiteral("1=100.01 2=90.00 3=100.01")));
    // Deleting instalment 48 with Ctrl+Delete removes its copy.
    ASSERT_TRUE(parcelas().Locate(QStringLiteral("NUMERO_PARCELA"), 48.0));
    {
        Script script;
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja excluir registro?"), MessageResult::Yes);
        teclaNaGrade(Qt::Key_Delete);
    }
    EXPECT_EQ(parcelas().RecordCount(), 47);
    EXPECT_EQ(espelho(item).count(u'='), 47);
    EXPECT_FALSE(espelho(item).contains(QStringLiteral("48=")));
    // Adding it again, with what closes the plan, writes its copy once it is stored.
    {
        Script script;
        script.modal(noDialogo([](TF_BemDetalheCIAP& d) {
            EXPECT_EQ(d.edtParcela->Value(), 48);
            digita(d.edtValor, QStringLiteral("110,02"));
            d.B_Grava->Click();
        }));
        detalhe->Ciap->B_AdicionaCIAP->Click();
    }
    EXPECT_TRUE(espelho(item).endsWith(QStringLiteral("47=100.01 48=110.02"))) << espelho(item).toStdString();
    EXPECT_EQ(ledger(id).count(u'='), 48);
    // The plan holds again: Sair leaves.
    {
        Script script;
        bem().Cancel();
        detalhe->B_Sair->Click();
    }
    EXPECT_FALSE(detalhe->isVisible());
}

TEST_F(Ciap, PlansOfOtherAssetsLeaveNoInvoiceCopy) {
    const double id = primeiro(QStringLiteral("B.ORIGEM = 'C'"));
    plano(id, QStringLiteral("1200"), QStringLiteral("12"), {});
    const QVariant copias = sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_MAT.ITEM_ENTRADA_BEM_CIAP"));
    edita(id);
    EXPECT_TRUE(detalhe->Ciap->PanelValorCiap->isEnabled());
    {
        Script script;
        script.expect(MessageKind::YesNo, QString(), MessageResult::Yes);
        detalhe->Ciap->bGerarParcelas->Click();
    }
    EXPECT_EQ(parcelas().RecordCount(), 12);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_MAT.ITEM_ENTRADA_BEM_CIAP")), copias);
    abandona();
}

TEST_F(Ciap, AFailedGenerationLeavesTheAssetEditedAndTheLedgerReRead) {
    const double id = primeiro(QStringLiteral("B.ORIGEM = 'C'"));
    plano(id, QStringLiteral("1000"), QStringLiteral("2"), {{1, 2024, 1, 500}, {2, 2024, 2, 500}});
    edita(id);
    EXPECT_EQ(parcelas().RecordCount(), 2);
    // A count the routine refuses.
    set("NUMERO_PARCELA_CIAP", 0);
    exec(QStringLiteral("DELETE FROM VELDO_FIS.CONTA_CORRENTE_CIAP WHERE ID_BEM = %1 AND NUMERO_PARCELA = 2")
             .arg(id));
    {
        Script script;
        script.expect(MessageKind::YesNo, QString(), MessageResult::Yes);
        script.expect(MessageKind::Error);
        detalhe->Ciap->bGerarParcelas->Click();
        ASSERT_EQ(script.seen.size(), 2u);
        EXPECT_TRUE(script.seen[1].text.contains(QStringLiteral("gerar_parcela")))
            << script.seen[1].text.toStdString();
    }
    EXPECT_EQ(bem().State(), DataSetState::Edit);
    EXPECT_EQ(parcelas().RecordCount(), 1);
    // Without a base nothing is generated, nor asked.
    set("VALOR_BASE_CIAP", 0);
    {
        Script script;
        script.expect(MessageKind::Error,
                      QStringLiteral("Valor Base CIAP não pode ser menor ou igual a Zero!"));
        detalhe->Ciap->bGerarParcelas->Click();
    }
    abandona();
}

TEST_F(Ciap, CountBoxAndBaseDecideTheOriginalValue) {
    const double id = primeiro(QStringLiteral("B.ORIGEM = 'C'"));
    plano(id, QStringLiteral("0"), QStringLiteral("NULL"), {});
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET VALOR_ORIGINAL_CIAP = 0 WHERE ID_BEM = %1").arg(id));
    edita(id);
    auto& aba = *detalhe->Ciap;
    ASSERT_TRUE(aba.PanelValorCiap->isEnabled());
    EXPECT_EQ(platform::ui::Color(aba.DBEdit20), platform::ui::clWindow());
    // A base typed with no count: 48 instalments, and the full credit is the base.
    digita(aba.DBEdit20, QStringLiteral("5000"));
    QTest::keyClick(aba.DBEdit20, Qt::Key_Tab);
    EXPECT_TRUE(aba.DBComboBox1->hasFocus());
    EXPECT_EQ(valor("NUMERO_PARCELA_CIAP").toDouble(), 48);
    EXPECT_EQ(aba.DBComboBox1->currentText(), QStringLiteral("48"));
    EXPECT_EQ(valor("VALOR_ORIGINAL_CIAP").toDouble(), 5000);
    EXPECT_FALSE(aba.pnlValorOriginalCiap->isEnabled());
    // 36 chosen with the keys: the original value opens and no longer repeats the base.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(aba.DBComboBox1, Qt::Key_Up);
    EXPECT_EQ(valor("NUMERO_PARCELA_CIAP").toDouble(), 36);
    EXPECT_TRUE(aba.pnlValorOriginalCiap->isEnabled());
    EXPECT_EQ(platform::ui::Color(aba.dbeValorOriginalCiap), platform::ui::clWindow());
    EXPECT_EQ(valor("VALOR_ORIGINAL_CIAP").toDouble(), 0);
    // A base taken away takes the count with it.
    digita(aba.DBEdit20, QStringLiteral("0"));
    QTest::keyClick(aba.DBEdit20, Qt::Key_Tab);
    EXPECT_TRUE(valor("NUMERO_PARCELA_CIAP").isNull());
    abandona();
}

TEST_F(Ciap, PanelsFollowOriginAndLedgerFromOneAssetToTheNext) {
    const double nota = primeiro(QStringLiteral("B.ORIGEM = 'N'"));
    const double livre = primeiro(QStringLiteral("B.ORIGEM = 'C'"));
    const double comPlano = primeiro(QStringLiteral("B.ORIGEM = 'C' AND B.ID_BEM > %1").arg(livre));
    plano(livre, QStringLiteral("0"), QStringLiteral("NULL"), {});
    plano(comPlano, QStringLiteral("1000"), QStringLiteral("1"), {{1, 2024, 1, 1000}});
    struct Case {
        double id;
        bool painel;
    } cases[] = {{nota, false}, {livre, true}, {comPlano, false}, {nota, false}, {livre, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        edita(c.id);
        EXPECT_EQ(detalhe->Ciap->PanelValorCiap->isEnabled(), c.painel);
        EXPECT_EQ(platform::ui::Color(detalhe->Ciap->DBComboBox1),
                  c.painel ? platform::ui::clWindow() : platform::ui::clMenu());
    }
    abandona();
}

TEST_F(Ciap, ARefusedInstalmentReachesTheUpdateErrorDialogAndIsNotLost) {
    framework::installReconcileDialog();
    const auto restaura = qScopeGuard([] { ClientDataSet::SetDefaultReconcileHandler(nullptr); });
    const double id = primeiro(QStringLiteral("B.ORIGEM = 'C'"));
    const double outro = primeiro(QStringLiteral("B.ORIGEM = 'C' AND B.ID_BEM > %1").arg(id));
    plano(id, QStringLiteral("1000"), QStringLiteral("2"), {{1, 2024, 1, 500}});
    edita(id);
    QString erro;
    {
        Script script;
        script.modal(noDialogo([&](TF_BemDetalheCIAP& d) {
            digita(d.edtValor, QStringLiteral("500"));
            // Meanwhile another user's instalment takes the key this one was given.
            auto sessao = openAs(QStringLiteral("OUTRO"));
            testdb::exec(
                *sessao,
                QStringLiteral("INSERT INTO VELDO_FIS.CONTA_CORRENTE_CIAP"
                               " (ID_CONTA_CORRENTE_CIAP, ID_BEM, NUMERO_PARCELA, ANO, MES, VALOR, ATIVO)"
                               " VALUES (%1, %2, 1, 2024, 1, 1, 1)")
                    .arg(parcelas().FieldByName(QStringLiteral("ID_CONTA_CORRENTE_CIAP"))->AsFloat())
                    .arg(outro));
            d.B_Grava->Click();
            // Nothing lost: the dialog, the row being inserted and what was typed are all there.
            EXPECT_TRUE(d.isVisible());
            EXPECT_NE(parcelas().State(), DataSetState::Browse);
            EXPECT_EQ(parcelas().FieldByName(QStringLiteral("VALOR"))->AsFloat(), 500);
            EXPECT_EQ(d.edtValor->Value(), 500);
            EXPECT_EQ(ledger(id), QStringLiteral("1:2024/1=500.00"));
            // The other instalment gone, Grava sends it again.
            testdb::exec(
                *sessao,
                QStringLiteral("DELETE FROM VELDO_FIS.CONTA_CORRENTE_CIAP WHERE ID_BEM = %1").arg(outro));
            d.B_Grava->Click();
            EXPECT_FALSE(d.isVisible());
        }));
        script.modal([&](QWidget* w) {
            auto* f = dynamic_cast<framework::TReconcileErrorForm*>(w);
            EXPECT_NE(f, nullptr);
            if (f) {
                erro = f->ErrorMsg->toPlainText();
                f->CancelBtn->click();
            }
            return int(platform::ui::mrNone);
        });
        detalhe->Ciap->B_AdicionaCIAP->Click();
    }
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_EQ(ledger(id), QStringLiteral("1:2024/1=500.00 2:2024/2=500.00"));
    abandona();
}

TEST_F(Ciap, AValueTypedInTheGridIsStoredBeforeTheFormIsLeft) {
    const double id = primeiro(QStringLiteral("B.ORIGEM = 'C'"));
    plano(id, QStringLiteral("1000"), QStringLiteral("3"),
          {{1, 2024, 1, 333.33}, {2, 2024, 2, 333.33}, {3, 2024, 3, 333.33}});
    edita(id);
    auto* grade = detalhe->Ciap->DBTVContaCorrenteCiap;
    // Only the value column opens an editor.
    for (int coluna = 0; coluna < grade->columnCountAll(); ++coluna)
        EXPECT_EQ(grade->column(coluna).ReadOnly(), grade->column(coluna).FieldName() != u"VALOR");
    const QModelIndex celula = grade->model()->index(2, 3);
    grade->setCurrentIndex(celula);
    grade->edit(celula);
    auto* editor = qobject_cast<QLineEdit*>(grade->indexWidget(celula));
    if (!editor) editor = grade->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("333,34"));
    // Grava stores the typed value first, then the plan holds and the form goes.
    {
        Script script;
        detalhe->B_Grava->Click();
    }
    EXPECT_FALSE(detalhe->isVisible());
    EXPECT_EQ(ledger(id), QStringLiteral("1:2024/1=333.33 2:2024/2=333.33 3:2024/3=333.34"));
}

// A value changed in the dialog is stored or refused, also when the grid opened its own editor on
// the cell: the first click of a double click on the current cell opens one, and the grid could
// open one behind the dialog while it is up.
TEST_F(Ciap, TheDialogStoresOrRefusesTheValueWhateverTheGridOpened) {
    const double id = primeiro(QStringLiteral("B.ORIGEM = 'C'"));
    struct Case {
        const char* nome;
        const char* valor;
        QString erro;     // empty: stored
        const char* fica; // the ledger afterwards
    } cases[] = {
        {"a value that fits", "600", {}, "1:2024/1=400.00 2:2024/2=600.00"},
        {"a value above the base", "600,01",
         QStringLiteral("A Soma das Parcelas do CIAP ultrapassa o Valor Base CIAP!"),
         "1:2024/1=400.00 2:2024/2=500.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        plano(id, QStringLiteral("1000"), QStringLiteral("2"), {{1, 2024, 1, 400}, {2, 2024, 2, 500}});
        edita(id);
        auto* grade = detalhe->Ciap->DBTVContaCorrenteCiap;
        ASSERT_TRUE(parcelas().Locate(QStringLiteral("NUMERO_PARCELA"), 2.0));
        const QModelIndex celula = grade->model()->index(parcelas().RecNo() - 1, 3);
        grade->setCurrentIndex(celula);
        {
            Script script;
            if (!c.erro.isEmpty()) script.expect(MessageKind::Error, c.erro);
            script.modal(noDialogo([&](TF_BemDetalheCIAP& d) {
                // Behind the dialog, the grid's own editor on the value the dialog changes: none
                // is left open, and none opens.
                EXPECT_EQ(grade->indexWidget(celula), nullptr);
                grade->edit(celula);
                EXPECT_EQ(grade->indexWidget(celula), nullptr);
                digita(d.edtValor, QString::fromLatin1(c.valor));
                d.B_Grava->Click();
                EXPECT_EQ(d.isVisible(), !c.erro.isEmpty());
                if (d.isVisible()) {
                    EXPECT_EQ(parcelas().FieldByName(QStringLiteral("VALOR"))->AsFloat(), 600.01);
                    d.B_Sair->Click();
                }
            }));
            // The editor the first click of the double click opens on the current cell.
            grade->edit(celula);
            ASSERT_NE(grade->indexWidget(celula), nullptr);
            const QPoint ponto = grade->visualRect(celula).center();
            QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, ponto);
            QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, ponto);
        }
        EXPECT_EQ(F_BemDetalheCIAP, nullptr);
        EXPECT_EQ(ledger(id), QLatin1String(c.fica));
        // Whatever the grid had open is gone with the dialog: nothing left to write later.
        EXPECT_EQ(parcelas().State(), DataSetState::Browse);
        abandona();
    }
}

// A written-off asset's ledger stays as it is, whatever way in the user tries; the asset itself is
// not stored on the way.
TEST_F(Ciap, AWrittenOffAssetsLedgerIsOnlyShown) {
    const double id = primeiro(QStringLiteral("B.ORIGEM = 'C'"));
    plano(id, QStringLiteral("1000"), QStringLiteral("2"), {{1, 2024, 1, 500}, {2, 2024, 2, 500}});
    // An original value the count box would rewrite (count not 48, equal to the base).
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET VALOR_ORIGINAL_CIAP = 1000, DATA_BAIXA = '2025-01-31',"
                        " ID_TIPO_BAIXA_BEM = (SELECT MIN(ID_TIPO_BAIXA_BEM) FROM VELDO_FIS.TIPO_BAIXA_BEM)"
                        " WHERE ID_BEM = %1")
             .arg(id));
    const QString antes = ledger(id);
    const auto bemGuardado = [&] {
        return sql(QStringLiteral("SELECT VALOR_ORIGINAL_CIAP FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id))
            .toDouble();
    };
    edita(id);
    auto* grade = detalhe->Ciap->DBTVContaCorrenteCiap;
    EXPECT_EQ(valor("VALOR_ORIGINAL_CIAP").toDouble(), 1000);
    EXPECT_FALSE(grade->Editing());
    for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Delete, Qt::Key_Insert}) {
        SCOPED_TRACE(tecla);
        Script script; // no dialog, no question
        teclaNaGrade(tecla);
    }
    {
        Script script;
        const QRect linha = grade->visualRect(grade->model()->index(0, 3));
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, linha.center());
        QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, linha.center());
        EXPECT_EQ(grade->findChild<QLineEdit*>(), nullptr);
    }
    EXPECT_EQ(F_BemDetalheCIAP, nullptr);
    EXPECT_EQ(parcelas().State(), DataSetState::Browse);
    EXPECT_EQ(ledger(id), antes);
    EXPECT_EQ(bemGuardado(), 1000);
    EXPECT_EQ(valor("VALOR_ORIGINAL_CIAP").toDouble(), 1000);
    abandona();
}

} // namespace
