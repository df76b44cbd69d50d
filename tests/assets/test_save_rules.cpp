// The rules of the asset data set over the demo database, through the list and its detail form:
// what a new asset starts with, each refused save (message, focus, row still being edited,
// nothing stored), a stored save with its derivations and the aggregated write-off question.
#include "assets/U_BemDetalhe.h"
#include "components/C_PesquisaGlobal7.h"
#include "database/Demo.h"
#include "framework/UReconcilie.h"
#include "platform/db/Errors.h"
#include "support/RegisterFixture.h"
#include "support/UiScript.h"

#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using assets::TF_Bem;
using assets::TF_BemDetalhe;
using platform::db::ClientDataSet;
using platform::db::DataSetState;
using platform::ui::MessageKind;
using platform::ui::MessageResult;
using testdb::StandIn;
using testui::Script;

const char* kSemTipo =
    "NOT EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM)"
    " AND NOT EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA O WHERE O.ID_BEM = B.ID_BEM)";
const char* kComPneus = "EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V"
                        " JOIN VELDO_FRO.PNEU_EQUIPAMENTO PE ON PE.CODIGO_EQUIPAMENTO = V.CODIGO_EQUIPAMENTO"
                        " JOIN VELDO_FRO.PNEU P ON P.CODIGO_PNEU = PE.CODIGO_PNEU"
                        " WHERE V.ID_BEM = B.ID_BEM AND P.PNEU_ATIVO = 1 AND P.DATA_SUCATEAMENTO IS NULL)";

class SaveRules : public testdb::Register {
protected:
    // The first asset of company 1 in use matching the condition on VELDO_FIS.BEM B.
    double primeiro(const char* condicao) {
        const QVariant id =
            sql(QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = 1"
                               " AND B.DATA_BAIXA IS NULL AND %1")
                    .arg(QLatin1String(condicao)));
        EXPECT_FALSE(id.isNull()) << condicao;
        return id.toDouble();
    }
    // The asset opened in the detail form as Alterar does, without the modal loop.
    void edita(double id) {
        lista->Atualizar();
        ASSERT_TRUE(bem().Locate(QStringLiteral("ID_BEM"), id));
        bem().Edit();
        detalhe->show();
        QApplication::setActiveWindow(detalhe);
    }
    // The stored row, to show that a refused save wrote nothing.
    QStringList linha(double id) {
        platform::db::Query q(conn);
        q.SetSQL(QStringLiteral("SELECT * FROM VELDO_FIS.BEM WHERE ID_BEM = :ID"));
        q.ParamByName(QStringLiteral("ID")).SetAsFloat(id);
        q.Open();
        QStringList out;
        for (int i = 0; i < q.FieldCount(); ++i)
            out << q.Fields(i)->AsString();
        return out;
    }
    QDateTime data(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }
};

TEST_F(SaveRules, ANewAssetStartsWithItsKeysTheCompanyAndZeroedValues) {
    const double proximoBem = sql(QStringLiteral("SELECT MAX(ID_BEM) FROM VELDO_FIS.BEM")).toDouble() + 1;
    const qint64 antes = sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM")).toLongLong();
    bem().Insert();
    EXPECT_GE(valor("ID_BEM").toDouble(), proximoBem);
    EXPECT_EQ(valor("CODIGO_EMPRESA").toDouble(), lista->EmpresaSelecionada());
    EXPECT_EQ(valor("RAZAO_SOCIAL_EMPRESA").toString(), lista->NomeEmpresaSelecionada());
    EXPECT_TRUE(valor("RAZAO_SOCIAL_EMPRESA").toString().startsWith(QStringLiteral(" 01 - ")));
    EXPECT_GT(valor("CODIGO_BEM").toDouble(), 0);
    for (const char* zero :
         {"VEICULO", "EQUIPAMENTO", "VALOR_AQUISICAO", "VALOR_MERCADO", "VALOR_BASE_DEPRECIACAO", "VIDA_UTIL",
          "TAXA_DEPRECIACAO", "VALOR_DEPRECIACAO_ACUMULADA", "DEPRECIADO", "VALOR_TOTAL_DEPRECIACAO"}) {
        EXPECT_EQ(valor(zero), QVariant(0.0)) << zero;
    }
    EXPECT_EQ(valor("ORIGEM").toString(), QStringLiteral("C"));
    EXPECT_EQ(valor("SITUACAO").toString(), QStringLiteral("ATIVOS"));
    // The code is consumed even when the new asset is abandoned.
    const double codigo = valor("CODIGO_BEM").toDouble();
    bem().Cancel();
    bem().Insert();
    EXPECT_GT(valor("CODIGO_BEM").toDouble(), codigo);
    bem().Cancel();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM")).toLongLong(), antes);
}

TEST_F(SaveRules, EachCheckStopsTheSaveWithItsMessageAndWritesNothing) {
    const double plano = primeiro(kSemTipo);
    const double veiculo = primeiro(kComPneus);
    const auto outroCodigo = [&] {
        return sql(QStringLiteral(
                       "SELECT MIN(CODIGO_BEM) FROM VELDO_FIS.BEM WHERE CODIGO_EMPRESA = 1 AND ID_BEM <> %1")
                       .arg(plano));
    };
    const auto pneus = [&] {
        QStringList codigos;
        platform::db::Query q(conn);
        q.SetSQL(
            QStringLiteral("SELECT P.CODIGO_PNEU FROM VELDO_FRO.PNEU P"
                           " JOIN VELDO_FRO.PNEU_EQUIPAMENTO PE ON PE.CODIGO_PNEU = P.CODIGO_PNEU"
                           " JOIN VELDO_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = PE.CODIGO_EQUIPAMENTO"
                           " JOIN VELDO_FRO.POSICAO PO ON PO.CODIGO_POSICAO = PE.CODIGO_POSICAO"
                           " WHERE E.ID_BEM = %1 AND P.PNEU_ATIVO = 1 AND P.DATA_SUCATEAMENTO IS NULL"
                           " ORDER BY PO.NR_EIXO, P.CODIGO_PNEU")
                .arg(veiculo));
        for (q.Open(); !q.Eof(); q.Next())
            codigos << q.Fields(0)->AsString();
        EXPECT_GE(codigos.size(), 2);
        return codigos.join(u',');
    };
    const auto inativa = [&](const QString& idEntidade) {
        exec(QStringLiteral("UPDATE VELDO_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = (%1)")
                 .arg(idEntidade));
    };
    struct Case {
        const char* nome;
        bool doVeiculo;
        std::function<void()> prepara;
        MessageKind tipo;
        QString texto;
        QWidget* foco = nullptr;
        std::function<void()> depois = {};
    };
    const Case cases[] = {
        {"company the user may not use", false,
         [&] {
             exec(QStringLiteral("INSERT INTO VELDO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL)"
                                 " VALUES (98, 'EMPRESA DE OUTROS')"));
             set("CODIGO_EMPRESA", 98);
         },
         MessageKind::Error, QStringLiteral("Empresa Não Encontrada"), detalhe->DBEdit14,
         [&] { exec(QStringLiteral("DELETE FROM VELDO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 98")); }},
        {"open work order", true,
         [&] {
             exec(QStringLiteral(
                      "INSERT INTO VELDO_FRO.ORDEM_SERVICO (SEQUENCIAL_ORDEM_SERVICO, CODIGO_EQUIPAMENTO,"
                      " DATA_ABERTURA) SELECT 990001, CODIGO_EQUIPAMENTO, '2026-01-05 00:00:00'"
                      " FROM VELDO_FRO.EQUIPAMENTO WHERE ID_BEM = %1")
                      .arg(veiculo));
             set("DATA_BAIXA", data("2026-11-30T00:00:00"));
         },
         MessageKind::Error,
         QStringLiteral(
             "Não foi possível realizar a baixa tendo em vista que existem Ordens de Serviço em aberto "
             "para o Bem."),
         detalhe->cxDBDateEdit2,
         [&] {
             exec(QStringLiteral(
                 "DELETE FROM VELDO_FRO.ORDEM_SERVICO WHERE SEQUENCIAL_ORDEM_SERVICO = 990001"));
         }},
        {"active mounted tyres", true, [&] { set("DATA_BAIXA", data("2026-11-30T00:00:00")); },
         MessageKind::Error,
         QStringLiteral(
             " Não foi possível baixar o Bem porque ele possui Pneus ativos(Códigos: %1) Por favor, "
             "realize a baixa dos pneus primeiro!")
             .arg(pneus()),
         detalhe->cxDBDateEdit2},
        {"no description", false, [&] { set("DESCRICAO", QString()); }, MessageKind::Error,
         QStringLiteral("Por favor informe a Descrição."), detalhe->DBEdit3},
        {"no category", false, [&] { set("ID_CATEGORIA", QVariant()); }, MessageKind::Error,
         QStringLiteral("Por favor informe a Categoria."), detalhe->DBEdit7},
        {"no brand", false, [&] { set("CODIGO_MARCA_BEM", QVariant()); }, MessageKind::Error,
         QStringLiteral("Por favor informe a Marca do Bem."), detalhe->DBEdit2},
        {"model of another brand", false,
         [&] {
             set("CODIGO_MODELO_BEM",
                 sql(QStringLiteral(
                         "SELECT MIN(CODIGO_MODELO_BEM) FROM VELDO_FIS.MODELO_BEM WHERE CODIGO_MODELO_BEM "
                         "NOT IN (SELECT CODIGO_MODELO_BEM FROM VELDO_FIS.MODELO_BEM WHERE ID_MARCA_BEM = "
                         "%1)")
                         .arg(valor("ID_MARCA_BEM").toDouble())));
         },
         MessageKind::Error, QStringLiteral("Por favor informe o Modelo do Bem."), detalhe->DBEdit4},
        {"no acquisition date", false, [&] { set("DATA_AQUISICAO", QVariant()); }, MessageKind::Error,
         QStringLiteral("Por favor informe a Data de Aquisição."), detalhe->cxDBDateEdit1},
        {"write-off on the acquisition day", false,
         [&] {
             set("DATA_AQUISICAO", data("2024-05-10T08:00:00"));
             set("DATA_BAIXA", data("2024-05-10T17:00:00"));
         },
         MessageKind::Error,
         QStringLiteral("Por favor verifique, a Data de Baixa deve ser posterior a Data de Aquisição."),
         detalhe->cxDBDateEdit2},
        {"CIAP without original value", false,
         [&] {
             set("NUMERO_PARCELA_CIAP", 36);
             set("VALOR_BASE_CIAP", 1000);
             set("VALOR_ORIGINAL_CIAP", 0);
         },
         MessageKind::Error, QStringLiteral("Por Favor Informe o Valor Original do CIAP!"),
         detalhe->Ciap->dbeValorOriginalCiap},
        {"CIAP original not above base", false,
         [&] {
             set("NUMERO_PARCELA_CIAP", 36);
             set("VALOR_BASE_CIAP", 1000);
             set("VALOR_ORIGINAL_CIAP", 1000);
         },
         MessageKind::Error,
         QStringLiteral(
             "O Valor Original do CIAP tem que ser maior que o Valor Base do Ciap, pois a Quantidade de "
             "Parcelas é menor que 48. Por Favor Verifique!"),
         detalhe->Ciap->dbeValorOriginalCiap,
         [&] { EXPECT_EQ(valor("VALOR_ORIGINAL_CIAP").toDouble(), 0.0); }},
        {"code of another asset of the company", false, [&] { set("CODIGO_BEM", outroCodigo()); },
         MessageKind::Information, QStringLiteral("ATENÇÃO: Código do bem já cadastrado!"), detalhe->DBEdit1},
        {"activation before acquisition", false,
         [&] {
             set("ID_CATEGORIA", 9); // may leave the activation empty, still not before the purchase
             set("DATA_AQUISICAO", data("2024-05-10T00:00:00"));
             set("DATA_ATIVACAO", data("2024-05-09T00:00:00"));
         },
         MessageKind::Warning,
         QStringLiteral("Atenção a Data da Aquisição não pode ser Maior que a Data da Ativação!"),
         detalhe->cxDBDateEdit3},
        {"empty activation, category requiring it", false,
         [&] {
             set("ID_CATEGORIA", 1);
             set("DATA_ATIVACAO", QVariant());
         },
         MessageKind::Warning,
         QStringLiteral("Atenção a Data da Aquisição não pode ser Maior que a Data da Ativação!"),
         detalhe->cxDBDateEdit3},
        {"vehicle without cost object", false,
         [&] {
             set("CODIGO_OBJETO_CUSTO", QVariant());
             detalhe->rbVeiculo->SetChecked(true);
         },
         MessageKind::Warning,
         QStringLiteral("É Necessário informar o Objeto de Custo, Verifique a Aba \"Localização\"!"),
         detalhe->DBEdit8},
        {"inactive supplier", false,
         [&] {
             const QVariant fornecedor = sql(QStringLiteral(
                 "SELECT MIN(CODIGO_FORNECEDOR) FROM VELDO_MAT.FORNECEDOR WHERE ID_ENTIDADE IS NOT NULL"));
             inativa(
                 QStringLiteral("SELECT ID_ENTIDADE FROM VELDO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = %1")
                     .arg(fornecedor.toDouble()));
             set("CODIGO_FORNECEDOR", fornecedor);
         },
         MessageKind::Error,
         QStringLiteral("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de "
                        "Entidades! "),
         detalhe->DBEdit6},
        {"inactive responsible", false,
         [&] {
             const QVariant nome = sql(
                 QStringLiteral("SELECT MIN(NOME) FROM VELDO_RH.FUNCIONARIO WHERE ID_ENTIDADE IS NOT NULL"));
             inativa(QStringLiteral("SELECT ID_ENTIDADE FROM VELDO_RH.FUNCIONARIO WHERE NOME = '%1'")
                         .arg(nome.toString()));
             set("RESPONSAVEL", nome);
         },
         MessageKind::Error,
         QStringLiteral("Atenção! Esse Responsável encontra-se inativado no Sistema. Verificar o Cadastro de "
                        "Entidades! "),
         detalhe->DBEdit17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        const double id = c.doVeiculo ? veiculo : plano;
        edita(id);
        // Where the form opens: the focus must move away from it to the field the message names.
        detalhe->DBEdit14->setFocus(Qt::OtherFocusReason);
        const QStringList antes = linha(id);
        c.prepara();
        {
            Script script;
            script.expect(c.tipo, c.texto);
            EXPECT_THROW(detalhe->SalvaBem(), platform::db::EAbort);
        }
        EXPECT_EQ(bem().State(), DataSetState::Edit);
        EXPECT_EQ(valor("ID_BEM").toDouble(), id);
        EXPECT_EQ(linha(id), antes);
        if (c.foco) {
            EXPECT_EQ(QApplication::focusWidget(), c.foco)
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                : "");
        }
        if (c.depois) c.depois();
        bem().Cancel();
        detalhe->rbVeiculo->SetChecked(false);
        detalhe->hide();
    }
}

TEST_F(SaveRules, AGoodSaveStoresTheRowWithItsDerivationsAndStaysOnIt) {
    const double id = primeiro(kSemTipo);
    edita(id);
    set("DESCRICAO", QStringLiteral("mesa de reunião oval"));
    set("ID_CATEGORIA", 9); // may leave the activation empty
    set("DATA_ATIVACAO", QVariant());
    set("DATA_INATIVACAO_CREDITO_PC", data("2024-03-15T00:00:00"));
    set("NUMERO_PARCELA_CIAP", 48);
    set("VALOR_BASE_CIAP", 1000);
    set("VALOR_ORIGINAL_CIAP", 0);
    set("VALOR_BASE_DEPRECIACAO", 0);
    {
        Script script;
        detalhe->SalvaBem();
    }
    EXPECT_EQ(bem().State(), DataSetState::Browse);
    EXPECT_EQ(bem().ChangeCount(), 0);
    EXPECT_EQ(valor("ID_BEM").toDouble(), id) << "Atualizar returns to the asset";
    EXPECT_EQ(valor("DESC_CATEGORIA"),
              sql(QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.CATEGORIA WHERE ID_CATEGORIA = 9")));
    const auto stored = [&](const char* column) {
        return sql(QStringLiteral("SELECT %1 FROM VELDO_FIS.BEM WHERE ID_BEM = %2")
                       .arg(QLatin1String(column))
                       .arg(id));
    };
    EXPECT_EQ(stored("DESCRICAO").toString(), QStringLiteral("MESA DE REUNIÃO OVAL"));
    EXPECT_EQ(stored("DATA_INATIVACAO_CREDITO_PC").toDateTime(), data("2024-03-01T00:00:00"));
    EXPECT_EQ(stored("VALOR_ORIGINAL_CIAP").toDouble(), 1000.0);
    EXPECT_TRUE(stored("DATA_ATIVACAO").isNull());
    EXPECT_EQ(stored("VALOR_BASE_DEPRECIACAO").toDouble(), stored("VALOR_AQUISICAO").toDouble());
}

// The supplier an asset took from its purchase invoice cannot be changed by the user: inactivated
// since, it does not stop the asset's other changes from being saved. A supplier the user can
// change is still refused.
TEST_F(SaveRules, AnInactiveSupplierTheUserCannotChangeDoesNotStopTheSave) {
    const char* inativo =
        "Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de "
        "Entidades! ";
    struct Caso {
        const char* origem;
        bool recusa;
    } casos[] = {{"N", false}, {"C", true}};
    const QVariant fornecedor = sql(QStringLiteral(
        "SELECT MIN(CODIGO_FORNECEDOR) FROM VELDO_MAT.FORNECEDOR WHERE ID_ENTIDADE IS NOT NULL"));
    exec(QStringLiteral("UPDATE VELDO_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = "
                        "(SELECT ID_ENTIDADE FROM VELDO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = %1)")
             .arg(fornecedor.toDouble()));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.origem);
        const double id = primeiro(QStringLiteral("B.ORIGEM = '%1' AND %2")
                                       .arg(QLatin1String(c.origem), QLatin1String(kSemTipo))
                                       .toUtf8());
        exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET CODIGO_FORNECEDOR = %1 WHERE ID_BEM = %2")
                 .arg(fornecedor.toDouble())
                 .arg(id));
        edita(id);
        set("DESCRICAO", QStringLiteral("DESCRIÇÃO NOVA %1").arg(QLatin1String(c.origem)));
        {
            Script script;
            if (c.recusa) script.expect(MessageKind::Error, QString::fromUtf8(inativo));
            try {
                detalhe->SalvaBem();
            } catch (const platform::db::EAbort&) {
            }
        }
        EXPECT_EQ(
            sql(QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id)).toString() ==
                QStringLiteral("DESCRIÇÃO NOVA %1").arg(QLatin1String(c.origem)),
            !c.recusa);
        if (bem().InEditMode()) bem().Cancel();
    }
}

TEST_F(SaveRules, ANewAssetWhoseCodeAnotherCompanyUsesGetsAFreshOneSilently) {
    const double modelo = primeiro(kSemTipo);
    const QVariant alheio =
        sql(QStringLiteral("SELECT MIN(CODIGO_BEM) FROM VELDO_FIS.BEM WHERE CODIGO_EMPRESA <> 1"
                           " AND CODIGO_BEM NOT IN (SELECT CODIGO_BEM FROM VELDO_FIS.BEM"
                           " WHERE CODIGO_EMPRESA = 1)"));
    ASSERT_FALSE(alheio.isNull());
    lista->Atualizar();
    ASSERT_TRUE(bem().Locate(QStringLiteral("ID_BEM"), modelo));
    const QVariant marca = valor("CODIGO_MARCA_BEM"), modeloBem = valor("CODIGO_MODELO_BEM");
    const QVariant categoria = valor("ID_CATEGORIA");
    bem().Insert();
    const double id = valor("ID_BEM").toDouble();
    set("CODIGO_BEM", alheio);
    set("DESCRICAO", QStringLiteral("Estante nova"));
    set("ID_CATEGORIA", categoria);
    set("CODIGO_MARCA_BEM", marca);
    set("CODIGO_MODELO_BEM", modeloBem);
    set("DATA_AQUISICAO", data("2025-02-01T00:00:00"));
    set("DATA_ATIVACAO", data("2025-02-03T00:00:00"));
    set("VALOR_AQUISICAO", 750);
    {
        Script script;
        bem().Post();
    }
    EXPECT_EQ(valor("ID_BEM").toDouble(), id);
    const QVariant codigo =
        sql(QStringLiteral("SELECT CODIGO_BEM FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id));
    EXPECT_FALSE(codigo.isNull());
    EXPECT_NE(codigo.toDouble(), alheio.toDouble());
    EXPECT_EQ(sql(QStringLiteral("SELECT ORIGEM || '/' || DESCRICAO || '/' || VALOR_BASE_DEPRECIACAO"
                                 " FROM VELDO_FIS.BEM WHERE ID_BEM = %1")
                      .arg(id))
                  .toString(),
              QStringLiteral("C/ESTANTE NOVA/750"));
}

TEST_F(SaveRules, WritingOffAnAssetOffersToWriteOffItsAggregates) {
    const QVariant tipo = sql(QStringLiteral("SELECT MIN(ID_TIPO_BAIXA_BEM) FROM VELDO_FIS.TIPO_BAIXA_BEM"));
    double anterior = 0;
    for (const MessageResult resposta : {MessageResult::Yes, MessageResult::No}) {
        SCOPED_TRACE(resposta == MessageResult::Yes ? "yes" : "no");
        const double id = primeiro(
            qPrintable(QStringLiteral("B.ID_BEM > %1 AND %2").arg(anterior).arg(QLatin1String(kSemTipo))));
        anterior = id;
        const double agregado =
            sql(QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.DATA_BAIXA IS "
                               "NULL AND B.ID_BEM <> %1 AND %2 AND B.ID_BEM NOT IN"
                               " (SELECT ID_AGREGADO FROM VELDO_FIS.BEM_AGREGADO)")
                    .arg(id)
                    .arg(QLatin1String(kSemTipo)))
                .toDouble();
        exec(QStringLiteral(
                 "INSERT INTO VELDO_FIS.BEM_AGREGADO (ID_BEM_AGREGADO, ID_BEM, ID_AGREGADO)"
                 " SELECT COALESCE(MAX(ID_BEM_AGREGADO), 0) + 1, %1, %2 FROM VELDO_FIS.BEM_AGREGADO")
                 .arg(id)
                 .arg(agregado));
        edita(id);
        set("DATA_BAIXA", data("2026-11-30T00:00:00"));
        set("ID_TIPO_BAIXA_BEM", tipo);
        set("OBSERVACAO_BAIXA", QStringLiteral("Vendido"));
        {
            Script script;
            script.expect(MessageKind::YesNo, QStringLiteral("Deseja efetuar a baixa dos bens agregados? "),
                          resposta);
            detalhe->SalvaBem();
        }
        EXPECT_EQ(sql(QStringLiteral("SELECT DATA_BAIXA FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id))
                      .toDateTime(),
                  data("2026-11-30T00:00:00"));
        const QVariant baixaAgregado = sql(
            QStringLiteral("SELECT DATA_BAIXA || '/' || ID_TIPO_BAIXA_BEM || '/' || OBSERVACAO_BAIXA FROM "
                           "VELDO_FIS.BEM WHERE ID_BEM = %1")
                .arg(agregado));
        if (resposta == MessageResult::Yes) {
            EXPECT_EQ(baixaAgregado.toString(),
                      QStringLiteral("2026-11-30 00:00:00/%1/Vendido").arg(tipo.toString()));
        } else {
            EXPECT_TRUE(baixaAgregado.isNull());
        }
        // Saving it again is no write-off any more: no question.
        bem().Edit();
        Script script;
        detalhe->SalvaBem();
        detalhe->hide();
    }
}

TEST_F(SaveRules, GravaSairNovoAndClosingTheDetailForm) {
    const double id = primeiro(kSemTipo);
    const auto guardada = [&] {
        return sql(QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id))
            .toString();
    };
    const QString original = guardada();

    // Sair closes and drops what was typed.
    edita(id);
    set("DESCRICAO", QStringLiteral("DESCARTADO"));
    {
        Script script;
        detalhe->B_Sair->Click();
    }
    EXPECT_FALSE(detalhe->isVisible());
    EXPECT_EQ(bem().State(), DataSetState::Browse);
    EXPECT_EQ(valor("DESCRICAO").toString(), original);
    EXPECT_EQ(guardada(), original);

    // A refused save keeps the form open on the asset; Grava stores and closes.
    edita(id);
    set("DESCRICAO", QVariant());
    {
        Script script;
        script.expect(MessageKind::Error, QStringLiteral("Por favor informe a Descrição."));
        detalhe->B_Grava->Click();
    }
    EXPECT_TRUE(detalhe->isVisible());
    EXPECT_EQ(bem().State(), DataSetState::Edit);
    set("DESCRICAO", QStringLiteral("gravado pelo botão"));
    {
        Script script;
        detalhe->B_Grava->Click();
    }
    EXPECT_FALSE(detalhe->isVisible());
    EXPECT_EQ(guardada(), QStringLiteral("GRAVADO PELO BOTÃO"));

    // Novo stores the asset and starts the next one from the first tab.
    edita(id);
    set("DESCRICAO", QStringLiteral("antes do novo"));
    detalhe->PageControl1->SetActivePage(detalhe->TabSheet3);
    {
        Script script;
        detalhe->B_Novo->Click();
    }
    EXPECT_EQ(guardada(), QStringLiteral("ANTES DO NOVO"));
    EXPECT_EQ(bem().State(), DataSetState::Insert);
    const double novo = valor("ID_BEM").toDouble();
    EXPECT_GT(novo, id);
    EXPECT_EQ(detalhe->V_id_bem, novo);
    EXPECT_EQ(detalhe->PageControl1->ActivePage(), detalhe->TabAquisicao);
    EXPECT_TRUE(detalhe->isVisible());
    {
        Script script;
        detalhe->B_Sair->Click();
    }
    EXPECT_TRUE(sql(QStringLiteral("SELECT ID_BEM FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(novo)).isNull());

    // While the CIAP plan does not add up nothing leaves the asset, the close box included.
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET VALOR_BASE_CIAP = 1000, NUMERO_PARCELA_CIAP = 3,"
                        " VALOR_ORIGINAL_CIAP = 2000 WHERE ID_BEM = %1")
             .arg(id));
    exec(QStringLiteral("DELETE FROM VELDO_FIS.CONTA_CORRENTE_CIAP WHERE ID_BEM = %1").arg(id));
    for (int parcela = 1; parcela <= 3; ++parcela)
        exec(QStringLiteral("INSERT INTO VELDO_FIS.CONTA_CORRENTE_CIAP"
                            " (ID_CONTA_CORRENTE_CIAP, ID_BEM, NUMERO_PARCELA, ANO, MES, VALOR, ATIVO)"
                            " VALUES (%1, %2, %3, 2024, %3, 333.33, 1)")
                 .arg(900000 + parcela)
                 .arg(id)
                 .arg(parcela));
    edita(id);
    set("DESCRICAO", QStringLiteral("PRESO"));
    const QString naoConfere =
        QStringLiteral("A Soma das Parcelas do CIAP não confere com o Valor Base CIAP!");
    for (platform::ui::TSpeedButton* b : {detalhe->B_Novo, detalhe->B_Grava, detalhe->B_Sair}) {
        SCOPED_TRACE(b->objectName().toStdString());
        detalhe->PageControl1->SetActivePage(detalhe->TabAquisicao);
        Script script;
        script.expect(MessageKind::Error, naoConfere);
        b->Click();
        EXPECT_TRUE(detalhe->isVisible());
        EXPECT_EQ(detalhe->PageControl1->ActivePage(), detalhe->TabCiap);
        EXPECT_EQ(bem().State(), DataSetState::Edit);
        EXPECT_EQ(valor("ID_BEM").toDouble(), id);
    }
    {
        Script script;
        script.expect(MessageKind::Error, naoConfere);
        EXPECT_FALSE(detalhe->close());
    }
    exec(QStringLiteral(
        "UPDATE VELDO_FIS.CONTA_CORRENTE_CIAP SET VALOR = 333.34 WHERE ID_CONTA_CORRENTE_CIAP = 900003"));
    {
        Script script;
        detalhe->B_Sair->Click();
    }
    EXPECT_EQ(guardada(), QStringLiteral("ANTES DO NOVO"));
}

TEST_F(SaveRules, TheCloseBoxSavesOrDropsAsTheUserSaysAndNothingIsSavedLater) {
    const double id = primeiro(kSemTipo);
    const double outro =
        sql(QStringLiteral("SELECT MIN(ID_BEM) FROM VELDO_FIS.BEM WHERE CODIGO_EMPRESA = 1 AND DATA_BAIXA IS "
                           "NULL AND ID_BEM > %1")
                .arg(id))
            .toDouble();
    const auto guardada = [&](double bemId) {
        return sql(QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(bemId))
            .toString();
    };
    const QString original = guardada(id);
    const QString outroOriginal = guardada(outro);
    struct Case {
        const char* nome;
        const char* digitado; // null: nothing typed
        std::optional<MessageResult> resposta;
        bool fica;
        const char* guardado; // null: what it was
    } cases[] = {
        {"nothing changed: closes without a question", nullptr, std::nullopt, false, nullptr},
        {"Sim saves as Grava", "FECHADO COM SIM", MessageResult::Yes, false, "FECHADO COM SIM"},
        {"Não drops as Sair", "ABANDONADO", MessageResult::No, false, nullptr},
        {"Cancelar keeps the form open", "AINDA NA TELA", MessageResult::Cancel, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        const QString antes = guardada(id);
        edita(id);
        if (c.digitado) {
            // Typed and not left: the close box must still see it.
            detalhe->DBEdit3->setFocus(Qt::OtherFocusReason);
            detalhe->DBEdit3->selectAll();
            testui::typeText(detalhe->DBEdit3, QString::fromLatin1(c.digitado));
        }
        {
            Script script;
            if (c.resposta)
                script.expect(MessageKind::YesNoCancel, QStringLiteral("Deseja gravar os dados alterados ?"),
                              *c.resposta);
            EXPECT_EQ(detalhe->close(), !c.fica);
        }
        EXPECT_EQ(detalhe->isVisible(), c.fica);
        EXPECT_EQ(guardada(id), c.guardado ? QString::fromLatin1(c.guardado) : antes);
        if (c.fica) {
            EXPECT_EQ(bem().State(), DataSetState::Edit);
            EXPECT_EQ(detalhe->DBEdit3->text(), QString::fromLatin1(c.digitado));
            Script script;
            detalhe->B_Sair->Click();
        }
        EXPECT_EQ(bem().State(), DataSetState::Browse);
        // What the user walked away from must not ride along with the next asset's save.
        edita(outro);
        {
            Script script;
            detalhe->B_Grava->Click();
        }
        EXPECT_EQ(guardada(id), c.guardado ? QString::fromLatin1(c.guardado) : antes);
        EXPECT_EQ(guardada(outro), outroOriginal);
    }
    EXPECT_NE(original, QStringLiteral("ABANDONADO"));
}

// A close refused through the window's close box leaves the detail form modal until a close it
// accepts; then the list, not the hidden form, is what takes the user's clicks and keys. Run
// through the form's own modal loop, as Alterar opens it.
TEST_F(SaveRules, AfterACloseBoxRefusalAndAClosedFormTheListTakesInputAgain) {
    const double id = primeiro(kSemTipo);
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET VALOR_BASE_CIAP = 1000, NUMERO_PARCELA_CIAP = 3,"
                        " VALOR_ORIGINAL_CIAP = 2000 WHERE ID_BEM = %1")
             .arg(id));
    exec(QStringLiteral("DELETE FROM VELDO_FIS.CONTA_CORRENTE_CIAP WHERE ID_BEM = %1").arg(id));
    for (int parcela = 1; parcela <= 3; ++parcela)
        exec(QStringLiteral("INSERT INTO VELDO_FIS.CONTA_CORRENTE_CIAP"
                            " (ID_CONTA_CORRENTE_CIAP, ID_BEM, NUMERO_PARCELA, ANO, MES, VALOR, ATIVO)"
                            " VALUES (%1, %2, %3, 2024, %3, 333.33, 1)")
                 .arg(900000 + parcela)
                 .arg(id)
                 .arg(parcela));
    lista->Atualizar();
    ASSERT_TRUE(bem().Locate(QStringLiteral("ID_BEM"), id));
    QApplication::setActiveWindow(lista.get());
    lista->cxGrid1->setFocus(Qt::OtherFocusReason);

    Script script;
    platform::ui::setModalDriver(nullptr);
    script.expect(MessageKind::Error,
                  QStringLiteral("A Soma das Parcelas do CIAP não confere com o Valor Base CIAP!"));
    bool refused = false, closed = false;
    // What the user does while the form is shown, posted into its modal loop.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            EXPECT_EQ(QApplication::activeModalWidget(), detalhe);
            ASSERT_NE(detalhe->windowHandle(), nullptr);
            refused = !detalhe->windowHandle()->close(); // the close box
            EXPECT_TRUE(detalhe->isVisible());
            exec(QStringLiteral("UPDATE VELDO_FIS.CONTA_CORRENTE_CIAP SET VALOR = 333.34"
                                " WHERE ID_CONTA_CORRENTE_CIAP = 900003"));
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    EXPECT_EQ(QApplication::activeModalWidget(), detalhe) << "still modal after the refusal";
                    closed = detalhe->windowHandle()->close();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    lista->B_Altera->Click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(detalhe->isVisible());
    EXPECT_EQ(bem().State(), DataSetState::Browse);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A key reaches the list through its window, as the user's keyboard does.
    QApplication::setActiveWindow(lista.get());
    lista->cxGrid1->setFocus(Qt::OtherFocusReason);
    const int linha = bem().RecNo();
    ASSERT_LT(linha, bem().RecordCount());
    QTest::keyClick(lista->windowHandle(), Qt::Key_Down);
    EXPECT_EQ(bem().RecNo(), linha + 1);
}

TEST_F(SaveRules, LeavingSupplierOrResponsibleOnlyWarnsOfAnInactiveEntity) {
    const double id = primeiro(kSemTipo);
    const QVariant fornecedor =
        sql(QStringLiteral("SELECT MIN(CODIGO_FORNECEDOR) FROM VELDO_MAT.FORNECEDOR"));
    const QVariant responsavel = sql(QStringLiteral("SELECT MIN(NOME) FROM VELDO_RH.FUNCIONARIO"));
    exec(QStringLiteral("UPDATE VELDO_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE IN ("
                        "SELECT ID_ENTIDADE FROM VELDO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = %1"
                        " UNION SELECT ID_ENTIDADE FROM VELDO_RH.FUNCIONARIO WHERE NOME = '%2')")
             .arg(fornecedor.toString(), responsavel.toString()));
    const QString avisoFornecedor = QStringLiteral(
        "Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
    const QString avisoResponsavel = QStringLiteral(
        "Atenção! Esse Responsável encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
    struct Case {
        const char* campo;
        QVariant valor;
        QString aviso;         // empty: none
        bool conhecido = true; // false: the search button's check keeps the focus in the edit
    };
    const Case cases[] = {
        {"CODIGO_FORNECEDOR", fornecedor, avisoFornecedor},
        {"CODIGO_FORNECEDOR", 0, QStringLiteral("Fornecedor Não Encontrado"), false},
        {"RESPONSAVEL", responsavel, avisoResponsavel},
        {"RESPONSAVEL", QStringLiteral("NINGUÉM COM ESSE NOME"), QString()},
    };
    edita(id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valor.toString().toStdString());
        set(c.campo, c.valor);
        QWidget* edit = QLatin1String(c.campo) == QLatin1String("RESPONSAVEL")
                            ? static_cast<QWidget*>(detalhe->DBEdit17)
                            : static_cast<QWidget*>(detalhe->DBEdit6);
        detalhe->PageControl1->setCurrentWidget(edit->parentWidget());
        edit->setFocus(Qt::TabFocusReason);
        {
            Script script;
            if (!c.aviso.isEmpty()) script.expect(MessageKind::Error, c.aviso);
            detalhe->DBEdit1->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(QApplication::focusWidget(),
                      c.conhecido ? static_cast<QWidget*>(detalhe->DBEdit1) : edit)
                << "a known code lets the focus leave, inactive or not";
        }
        if (!c.conhecido) {
            // The user corrects the code before going on.
            set(c.campo, fornecedor);
            Script script;
            script.expect(MessageKind::Error, avisoFornecedor);
            detalhe->DBEdit1->setFocus(Qt::TabFocusReason);
        }
    }
    // The save is what refuses them.
    set("CODIGO_FORNECEDOR", fornecedor);
    {
        Script script;
        script.expect(MessageKind::Error, avisoFornecedor);
        detalhe->B_Grava->Click();
    }
    EXPECT_EQ(bem().State(), DataSetState::Edit);
    EXPECT_TRUE(detalhe->isVisible());
    Script script;
    detalhe->B_Sair->Click();
}

TEST_F(SaveRules, TwoUsersSavingOneAssetReachTheUpdateErrorDialog) {
    framework::installReconcileDialog();
    const auto restore = qScopeGuard([] { ClientDataSet::SetDefaultReconcileHandler(nullptr); });
    const double id = primeiro(kSemTipo);
    const QString guardada = QStringLiteral("SELECT DESCRICAO || '/' || NUMERO_SERIE FROM VELDO_FIS.BEM "
                                            "WHERE ID_BEM = %1")
                                 .arg(id);
    edita(id);
    set("DESCRICAO", QStringLiteral("MINHA DESCRIÇÃO"));

    // Meanwhile another user stores a description and a serial number.
    {
        auto outro = openAs(QStringLiteral("OUTRO"));
        testdb::exec(*outro, QStringLiteral("UPDATE VELDO_FIS.BEM SET DESCRICAO = 'A DO OUTRO', "
                                            "NUMERO_SERIE = 'S-OUTRO' WHERE ID_BEM = %1")
                                 .arg(id));
    }
    const auto dialogo = [](platform::db::ReconcileAction acao, QStringList* conflitos) {
        return [acao, conflitos](QWidget* w) {
            auto& f = *static_cast<framework::TReconcileErrorForm*>(w);
            f.DisplayFieldValues();
            if (conflitos) {
                for (int r = 0; r < f.UpdateData->rowCount(); ++r)
                    *conflitos << f.UpdateData->item(r, 0)->text() + u'=' + f.UpdateData->item(r, 2)->text();
            }
            f.ActionGroup->button(int(acao))->click();
            f.OKBtn->click();
            return int(platform::ui::mrNone);
        };
    };
    // Skipping leaves nothing lost: theirs stored, mine still on the form being edited.
    QStringList conflitos;
    {
        Script script;
        script.modal(dialogo(platform::db::ReconcileAction::Skip, &conflitos));
        detalhe->B_Grava->Click();
    }
    // Named as the form captions them.
    EXPECT_EQ(conflitos,
              (QStringList{QStringLiteral("Descrição=A DO OUTRO"), QStringLiteral("Número Série=S-OUTRO")}));
    EXPECT_TRUE(detalhe->isVisible());
    EXPECT_EQ(bem().State(), DataSetState::Edit);
    EXPECT_EQ(valor("DESCRICAO").toString(), QStringLiteral("MINHA DESCRIÇÃO"));
    EXPECT_EQ(sql(guardada).toString(), QStringLiteral("A DO OUTRO/S-OUTRO"));

    // Grava again, joining mine with theirs: my description, their serial number.
    {
        Script script;
        script.modal(dialogo(platform::db::ReconcileAction::Merge, nullptr));
        detalhe->B_Grava->Click();
    }
    EXPECT_EQ(sql(guardada).toString(), QStringLiteral("MINHA DESCRIÇÃO/S-OUTRO"));
    EXPECT_EQ(bem().ChangeCount(), 0);
    if (detalhe->isVisible()) {
        Script script;
        detalhe->B_Grava->Click();
    }
    EXPECT_FALSE(detalhe->isVisible());
}

} // namespace
