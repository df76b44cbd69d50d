// The equipment form opened by the detail form's details button over the asset's equipment row:
// the row saved or dropped, the lists changed through their buttons, the read-only look of a
// written-off asset, the hierarchy tree (its shape, a cycle in stored data, switching with changes
// pending by mouse and keys, the caption and rules following the node shown, the edited equipment
// kept by the write-off filter, items moved by dropping them), the attachments written for viewing
// under a safe name and the opener's failures told, and pictures of every list page and dialog.
#include "components/C_PesquisaGlobal7.h"
#include "equipment/U_BemEquipamento.h"
#include "equipment/U_BemEquipamentoAnexo.h"
#include "equipment/U_BemEquipamentoLubrificante.h"
#include "equipment/U_BemEquipamentoPreventiva.h"
#include "session/ArquivoTemporario.h"
#include "support/RegisterFixture.h"
#include "support/UiScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <gtest/gtest.h>

namespace {

using equipment::F_BemEquipamento;
using equipment::TF_BemEquipamento;
using platform::db::ClientDataSet;
using platform::db::DataSetState;
using platform::ui::MessageKind;
using platform::ui::MessageResult;
using testui::Script;

// An equipment the detail form lets the user open: cost object, serial number and a model the
// maintenance module knows.
const char* kComEquipamento =
    "B.CODIGO_OBJETO_CUSTO IS NOT NULL AND B.NUMERO_SERIE IS NOT NULL AND B.DATA_AQUISICAO IS NOT NULL"
    " AND EXISTS (SELECT 1 FROM VELDO_MAN.MODELO M WHERE M.ID_MODELO_BEM = B.ID_MODELO_BEM)"
    " AND EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA O WHERE O.ID_BEM = B.ID_BEM"
    " AND O.SEQUENCIAL_MODELO IS NOT NULL)";

class EquipmentForm : public testdb::Register {
protected:
    void SetUp() override {
        testdb::Register::SetUp();
        equipment::RegistraBemEquipamento();
        TF_BemEquipamento::AbreArquivo() = [this](const QString& p, std::function<void(int)> resultado) {
            abertos << p;
            resultado(0);
        };
    }
    void TearDown() override {
        assets::SetEquipmentFormFactory(nullptr);
        testdb::Register::TearDown();
    }

    ClientDataSet& equipamento() { return detalhe->Tipos->CDS_Equipamento; }
    double primeiro(const QString& condicao = {}) {
        const QVariant id =
            sql(QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = 1"
                               " AND %1%2")
                    .arg(QLatin1String(kComEquipamento), condicao));
        EXPECT_FALSE(id.isNull());
        return id.toDouble();
    }
    double chave(double idBem) {
        return sql(QStringLiteral(
                       "SELECT SEQUENCIAL_OBJETO_INDUSTRIA FROM VELDO_MAN.OBJETO_INDUSTRIA WHERE ID_BEM = %1")
                       .arg(idBem))
            .toDouble();
    }
    QVariant tag(double idBem) {
        return sql(
            QStringLiteral("SELECT NUMERO_TAG FROM VELDO_MAN.OBJETO_INDUSTRIA WHERE ID_BEM = %1").arg(idBem));
    }
    void abre(double id, bool editar = true) {
        // The detail form warns about an inactive responsible whenever its edit loses the focus.
        exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET RESPONSAVEL = NULL WHERE ID_BEM = %1").arg(id));
        lista->Atualizar();
        ASSERT_TRUE(bem().Locate(QStringLiteral("ID_BEM"), id));
        if (editar) bem().Edit();
        detalhe->show();
        QApplication::setActiveWindow(detalhe);
        detalhe->FormShow();
        detalhe->rbEquipamento->click();
    }
    // Clicks the details button with the equipment form handed to the driver.
    void detalhes(Script& script, std::function<void(TF_BemEquipamento*)> driver, bool novo = false) {
        script.modal([driver = std::move(driver)](QWidget* w) {
            auto* f = dynamic_cast<TF_BemEquipamento*>(w);
            EXPECT_NE(f, nullptr);
            EXPECT_EQ(f, F_BemEquipamento);
            if (f) driver(f);
            return int(platform::ui::mrNone);
        });
        (novo ? detalhe->B_DetalhesInserir : detalhe->B_DetalhesAlterar)->Click();
        EXPECT_EQ(F_BemEquipamento, nullptr);
        EXPECT_EQ(equipamento().State(), DataSetState::Browse);
    }
    int linhas(const char* tabela, double equipamento) {
        return sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_MAN.%1 WHERE SEQUENCIAL_OBJETO_INDUSTRIA = %2")
                       .arg(QLatin1String(tabela))
                       .arg(equipamento))
            .toInt();
    }
    QStringList abertos;

    // Three equipment of active assets, chained root <- child <- grandchild, with short names: the
    // child, to be opened first, and the root of the company the list shows.
    struct Hierarquia {
        double raiz, filho, neto; // ID_BEM
        double kr, kf, kn;        // their equipment keys
    };
    Hierarquia hierarquia() {
        Hierarquia h{};
        h.filho = primeiro();
        h.raiz = primeiro(QStringLiteral(" AND B.ID_BEM <> %1").arg(h.filho));
        // The grandchild is never opened first: any equipment will do, of another company too.
        h.neto = sql(QStringLiteral(
                         "SELECT MIN(ID_BEM) FROM VELDO_MAN.OBJETO_INDUSTRIA WHERE SEQUENCIAL_MODELO IS "
                         "NOT NULL AND ID_BEM NOT IN (%1, %2)")
                         .arg(h.filho)
                         .arg(h.raiz))
                     .toDouble();
        h.kr = chave(h.raiz), h.kf = chave(h.filho), h.kn = chave(h.neto);
        exec(QStringLiteral(
                 "UPDATE VELDO_MAN.OBJETO_INDUSTRIA SET SEQUENCIAL_OBJETO_PAI = NULL WHERE "
                 "SEQUENCIAL_OBJETO_PAI IN (%1, %2, %3) OR SEQUENCIAL_OBJETO_INDUSTRIA IN (%1, %2, %3)")
                 .arg(h.kr)
                 .arg(h.kf)
                 .arg(h.kn));
        const std::tuple<double, double, const char*> nos[] = {
            {h.kr, 0, "Raiz"}, {h.kf, h.kr, "Filho"}, {h.kn, h.kf, "Neto"}};
        for (const auto& [k, pai, nome] : nos)
            exec(QStringLiteral(
                     "UPDATE VELDO_MAN.OBJETO_INDUSTRIA SET SEQUENCIAL_OBJETO_PAI = %1, DESCRICAO = '%2'"
                     " WHERE SEQUENCIAL_OBJETO_INDUSTRIA = %3")
                     .arg(pai == 0 ? QStringLiteral("NULL") : QString::number(pai, 'f', 0),
                          QLatin1String(nome))
                     .arg(k));
        for (double b : {h.raiz, h.filho, h.neto})
            exec(QStringLiteral(
                     "UPDATE VELDO_FIS.BEM SET DATA_BAIXA = NULL, RESPONSAVEL = NULL WHERE ID_BEM = %1")
                     .arg(b));
        return h;
    }
    QVariant pai(double chaveEquipamento) {
        return sql(QStringLiteral("SELECT SEQUENCIAL_OBJETO_PAI FROM VELDO_MAN.OBJETO_INDUSTRIA WHERE "
                                  "SEQUENCIAL_OBJETO_INDUSTRIA = %1")
                       .arg(chaveEquipamento));
    }
};

QTreeWidgetItem* no(TF_BemEquipamento* f, double chave) {
    for (QTreeWidgetItemIterator it(f->TreeView1); *it; ++it)
        if (f->opcao(*it)->vSequencialObjetoIndustria == chave) return *it;
    return nullptr;
}

// A point on the picture of a node, where a click or a drop lands on the item.
QPoint sobre(TF_BemEquipamento* f, double chave) {
    QTreeWidgetItem* n = no(f, chave);
    EXPECT_NE(n, nullptr);
    if (!n) return {};
    const QRect r = f->TreeView1->visualItemRect(n);
    return {r.left() + 6, r.center().y()};
}

void clica(TF_BemEquipamento* f, double chave) {
    QTest::mouseClick(f->TreeView1->viewport(), Qt::LeftButton, {}, sobre(f, chave));
}

// The current item of the tree dragged and dropped at pos, as the drag ends.
void solta(TF_BemEquipamento* f, const QPoint& pos) {
    QTreeWidget* t = f->TreeView1;
    std::unique_ptr<QMimeData> dados(t->model()->mimeData({t->currentIndex()}));
    // Qt hands the move and the drop to the widget that took the drag as it entered.
    QDragEnterEvent entra(pos, Qt::MoveAction | Qt::CopyAction, dados.get(), Qt::LeftButton, {});
    QApplication::sendEvent(t->viewport(), &entra);
    QDragMoveEvent sobre(pos, Qt::MoveAction | Qt::CopyAction, dados.get(), Qt::LeftButton, {});
    QApplication::sendEvent(t->viewport(), &sobre);
    QDropEvent queda(QPointF(pos), Qt::MoveAction | Qt::CopyAction, dados.get(), Qt::LeftButton, {});
    QApplication::sendEvent(t->viewport(), &queda);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void digita(TF_BemEquipamento* f, platform::ui::TDBEdit* e, const QString& texto) {
    QApplication::setActiveWindow(f);
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    testui::typeText(e, texto);
    QTest::keyClick(e, Qt::Key_Tab);
}

TEST_F(EquipmentForm, TheDetailsButtonOpensTheFormAndTheRowComesBackSavedOrCancelled) {
    const double id = primeiro();
    const QVariant antes = tag(id);
    struct Case {
        const char* nome;
        bool grava;
        QVariant depois;
    };
    const Case cases[] = {{"left with Sair", false, antes}, {"saved", true, QStringLiteral("TAG-990")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        abre(id);
        {
            Script script;
            detalhes(script, [&](TF_BemEquipamento* f) {
                EXPECT_EQ(equipamento().State(), DataSetState::Edit);
                EXPECT_EQ(f->windowTitle(),
                          QStringLiteral("Equipamento: %1 - %2")
                              .arg(valor("CODIGO_BEM").toString(), valor("DESCRICAO").toString()));
                EXPECT_TRUE(f->B_Novo->isHidden());
                EXPECT_EQ(f->PageControl1->ActivePageIndex(), 0);
                // Every list is open on this equipment.
                for (auto& l : f->Listas)
                    EXPECT_TRUE(l->CDS.Active()) << l->Nome.toStdString();
                digita(f, f->DBEdit_Tag, QStringLiteral("TAG-990"));
                (c.grava ? f->B_Grava : f->B_Sair)->Click();
            });
        }
        EXPECT_EQ(tag(id), c.depois);
        EXPECT_EQ(equipamento().FieldByName(QStringLiteral("NUMERO_TAG"))->Value(), c.depois);
        bem().Cancel();
    }
}

// Each list through its buttons: a row added (its code turned into the stored key), changed and
// deleted, every step stored at once.
TEST_F(EquipmentForm, EachListAddsChangesAndDeletesThroughItsButtons) {
    const double id = primeiro();
    const double eq = chave(id);
    struct Case {
        TF_BemEquipamento::Lista lista;
        const char* tabela;
        const char* codigo;    // the column the user types into
        const char* consulta;  // two codes of it, first and last
        const char* guardado;  // the stored key column
        const char* tabelaCod; // where the key comes from
    };
    const Case cases[] = {
        {TF_BemEquipamento::Ferramenta, "FERRAMENTA_OBJETO", "CODIGO_FERRAMENTA", "VELDO_MAN.FERRAMENTA",
         "SEQUENCIAL_FERRAMENTA", "VELDO_MAN.FERRAMENTA"},
        {TF_BemEquipamento::Classificacao, "CLASSIFICACAO_EQUIPAMENTO", "CODIGO_TIPO_CLASSIFICACAO",
         "VELDO_MAN.TIPO_CLASSIFICACAO", "SEQUENCIAL_TIPO_CLASSIFICACAO", "VELDO_MAN.TIPO_CLASSIFICACAO"},
        {TF_BemEquipamento::Processo, "PROCESSO_OBJETO", "NUMERO_PARAMETRO_PROCESSO",
         "VELDO_MAN.PARAMETRO_PROCESSO", "SEQUENCIAL_PARAMETRO_PROCESSO", "VELDO_MAN.PARAMETRO_PROCESSO"},
        {TF_BemEquipamento::Componentes, "COMPONENTE_OBJETO_INDUSTRIA", "CODIGO_MATERIAL",
         "VELDO_MAT.MATERIAL", "CODIGO_MATERIAL", "VELDO_MAT.MATERIAL"},
    };
    abre(id);
    Script script;
    detalhes(script, [&](TF_BemEquipamento* f) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.tabela);
            auto& l = f->lista(c.lista);
            const int n = linhas(c.tabela, eq);
            const auto codigo = [&](const char* fn) {
                return sql(QStringLiteral("SELECT %1(%2) FROM %3")
                               .arg(QLatin1String(fn), QLatin1String(c.codigo), QLatin1String(c.consulta)));
            };
            const auto guardado = [&](const QVariant& cod) {
                return sql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                               .arg(QLatin1String(c.guardado), QLatin1String(c.tabelaCod),
                                    QLatin1String(c.codigo), cod.toString()));
            };
            // Added: the button starts a row, the code is typed, the next click stores it.
            l.Inclui->Click();
            ASSERT_EQ(l.CDS.State(), DataSetState::Insert);
            l.CDS.FieldByName(QLatin1String(c.codigo))->SetValue(codigo("MIN").toDouble());
            l.Inclui->Click();
            l.CDS.Cancel();
            EXPECT_EQ(linhas(c.tabela, eq), n + 1);
            EXPECT_EQ(
                sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_MAN.%1 WHERE SEQUENCIAL_OBJETO_INDUSTRIA = %2"
                                   " AND %3 = %4")
                        .arg(QLatin1String(c.tabela))
                        .arg(eq)
                        .arg(QLatin1String(c.guardado), guardado(codigo("MIN")).toString()))
                    .toInt(),
                1);
            // Changed in place, stored when the row is left.
            l.CDS.Last();
            l.CDS.Edit();
            l.CDS.FieldByName(QLatin1String(c.codigo))->SetValue(codigo("MAX").toDouble());
            l.Inclui->Click();
            l.CDS.Cancel();
            EXPECT_EQ(linhas(c.tabela, eq), n + 1);
            EXPECT_EQ(
                sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_MAN.%1 WHERE SEQUENCIAL_OBJETO_INDUSTRIA = %2"
                                   " AND %3 = %4")
                        .arg(QLatin1String(c.tabela))
                        .arg(eq)
                        .arg(QLatin1String(c.guardado), guardado(codigo("MAX")).toString()))
                    .toInt(),
                codigo("MIN") == codigo("MAX") ? 2 : 1);
            // Deleted after the question.
            l.CDS.Last();
            script.expect(MessageKind::YesNo, QStringLiteral("Deseja excluir registro?"), MessageResult::Yes);
            l.Exclui->Click();
            EXPECT_EQ(linhas(c.tabela, eq), n);
        }
        f->B_Sair->Click();
    });
    bem().Cancel();
}

// The searchable columns: the cell's ellipsis button, or F3 (also in an open editor, whose
// half-typed text the picked code replaces), opens the search on the column's table; the code
// picked goes into the row with its description, and a process row is stored at once.
TEST_F(EquipmentForm, SearchableColumnsTakeTheCodePickedByTheirButtonOrF3) {
    const double id = primeiro();
    const double eq = chave(id);
    using platform::ui::TTabSheet;
    enum Como { Botao, F3, F3NoEditor };
    struct Case {
        TF_BemEquipamento::Lista lista;
        TTabSheet* TF_BemEquipamento::*pagina;
        const char* tabela;
        const char* codigo;
        const char* origem; // the searched table and its description column
        const char* descricao;
        const char* exibe; // the list's column showing the description
        const char* chave; // the stored key, in both tables
        Como como;
    };
    const Case cases[] = {
        {TF_BemEquipamento::Ferramenta, &TF_BemEquipamento::TabFerramenta, "FERRAMENTA_OBJETO",
         "CODIGO_FERRAMENTA", "VELDO_MAN.FERRAMENTA", "DESCRICAO", "DESCRICAO", "SEQUENCIAL_FERRAMENTA",
         F3NoEditor},
        {TF_BemEquipamento::Classificacao, &TF_BemEquipamento::TabClassificacao, "CLASSIFICACAO_EQUIPAMENTO",
         "CODIGO_TIPO_CLASSIFICACAO", "VELDO_MAN.TIPO_CLASSIFICACAO", "DESCRICAO", "DESCRICAO",
         "SEQUENCIAL_TIPO_CLASSIFICACAO", Botao},
        {TF_BemEquipamento::Processo, &TF_BemEquipamento::TabProcesso, "PROCESSO_OBJETO",
         "NUMERO_PARAMETRO_PROCESSO", "VELDO_MAN.PARAMETRO_PROCESSO", "DESCRICAO", "DESCRICAO",
         "SEQUENCIAL_PARAMETRO_PROCESSO", Botao},
        {TF_BemEquipamento::Componentes, &TF_BemEquipamento::TabComponentes, "COMPONENTE_OBJETO_INDUSTRIA",
         "CODIGO_MATERIAL", "VELDO_MAT.MATERIAL", "NOME", "NOME", "CODIGO_MATERIAL", F3},
    };
    // Rows of the equipment holding the code picked.
    const auto guardados = [&](const Case& c) {
        return sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_MAN.%1 T JOIN %2 O ON O.%3 = T.%3 WHERE"
                                  " T.SEQUENCIAL_OBJETO_INDUSTRIA = %4 AND O.%5 = (SELECT MAX(%5) FROM %2)")
                       .arg(QLatin1String(c.tabela), QLatin1String(c.origem), QLatin1String(c.chave))
                       .arg(eq)
                       .arg(QLatin1String(c.codigo)))
            .toInt();
    };
    abre(id);
    Script script;
    detalhes(script, [&](TF_BemEquipamento* f) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.tabela);
            auto& l = f->lista(c.lista);
            platform::ui::GridView* g = l.Grid;
            const int antes = guardados(c);
            f->PageControl1->SetActivePage(f->*c.pagina);
            const int n = linhas(c.tabela, eq);
            const QVariant escolhido = sql(QStringLiteral("SELECT MAX(%1) FROM %2")
                                               .arg(QLatin1String(c.codigo), QLatin1String(c.origem)));
            const QVariant descricao = sql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                                               .arg(QLatin1String(c.descricao), QLatin1String(c.origem),
                                                    QLatin1String(c.codigo), escolhido.toString()));
            l.Inclui->Click();
            ASSERT_EQ(l.CDS.State(), DataSetState::Insert);
            int coluna = 0;
            while (g->column(coluna).FieldName() != QLatin1String(c.codigo))
                ++coluna;
            const QModelIndex celula = g->model()->index(g->gridModel().currentRow(), coluna);
            g->setCurrentIndex(celula);
            QStringList colunas;
            script.modal([&](QWidget* w) {
                auto* d = dynamic_cast<components::TF_PesquisaGlobal7*>(w);
                EXPECT_NE(d, nullptr);
                if (!d) return int(platform::ui::mrCancel);
                auto& ds = *d->CDS_Pesquisa;
                for (int i = 0; i < ds.FieldCount(); ++i)
                    colunas << ds.Fields(i)->DisplayLabel();
                EXPECT_TRUE(ds.Locate(ds.Fields(1)->FieldName(), escolhido));
                d->B_OK->Click();
                return int(platform::ui::mrNone);
            });
            if (c.como == Botao) {
                const QRect botao = g->columnButtonRect(celula);
                ASSERT_FALSE(botao.isNull());
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, botao.center());
            } else {
                QApplication::setActiveWindow(f);
                g->setFocus(Qt::OtherFocusReason);
                QWidget* alvo = g;
                if (c.como == F3) {
                    // Half a code typed, then F3: the pick replaces it.
                    g->edit(celula);
                    alvo = QApplication::focusWidget();
                    ASSERT_NE(alvo, g);
                    QTest::keyClicks(alvo, QStringLiteral("77"));
                    testui::screenshot(f, QStringLiteral("equipment_column_button"));
                }
                QTest::keyClick(alvo, Qt::Key_F3);
            }
            EXPECT_EQ(colunas.value(1), c.codigo == QLatin1String("NUMERO_PARAMETRO_PROCESSO")
                                            ? QStringLiteral("Número")
                                            : QStringLiteral("Código"));
            EXPECT_EQ(l.CDS.FieldByName(QLatin1String(c.codigo))->AsFloat(), escolhido.toDouble());
            EXPECT_EQ(l.CDS.FieldByName(QLatin1String(c.exibe))->Value().toString(), descricao.toString());
            if (c.lista == TF_BemEquipamento::Processo) {
                EXPECT_EQ(l.CDS.State(), DataSetState::Browse);
            } else {
                l.Inclui->Click();
                l.CDS.Cancel();
            }
            EXPECT_EQ(linhas(c.tabela, eq), n + 1);
            EXPECT_EQ(guardados(c), antes + 1);
        }
        f->B_Sair->Click();
    });
    bem().Cancel();
}

// The type's characteristics come in, after the question, when the tag is left with the list still
// empty; its verification items through the list's button, only those the equipment lacks.
TEST_F(EquipmentForm, TheTypeBringsItsCharacteristicsAndTheMissingVerificationItems) {
    const double id = primeiro(QStringLiteral(
        " AND EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA O"
        " JOIN VELDO_MAN.CARACTERISTICA C ON C.SEQUENCIAL_TIPO = O.SEQUENCIAL_TIPO"
        " JOIN VELDO_MAN.VERIFICACAO V ON V.SEQUENCIAL_TIPO = O.SEQUENCIAL_TIPO WHERE O.ID_BEM = B.ID_BEM)"));
    const double eq = chave(id);
    const QString tipo =
        QStringLiteral(
            "(SELECT SEQUENCIAL_TIPO FROM VELDO_MAN.OBJETO_INDUSTRIA WHERE SEQUENCIAL_OBJETO_INDUSTRIA = %1)")
            .arg(eq);
    exec(QStringLiteral(
             "DELETE FROM VELDO_MAN.OBJETO_INDUSTRIA_CARACTERISTIC WHERE SEQUENCIAL_OBJETO_INDUSTRIA = %1")
             .arg(eq));
    exec(QStringLiteral("DELETE FROM VELDO_MAN.VERIFICACAO_OBJETO WHERE SEQUENCIAL_OBJETO_INDUSTRIA = %1")
             .arg(eq));
    const int caracteristicas =
        sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_MAN.CARACTERISTICA WHERE SEQUENCIAL_TIPO = ") + tipo)
            .toInt();
    const int itens =
        sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_MAN.VERIFICACAO WHERE SEQUENCIAL_TIPO = ") + tipo)
            .toInt();
    ASSERT_GT(caracteristicas, 0);
    ASSERT_GT(itens, 0);
    abre(id);
    Script script;
    detalhes(script, [&](TF_BemEquipamento* f) {
        script.expect(MessageKind::YesNo,
                      QStringLiteral("Deseja alterar realmente as Características desse Equipamento ?"),
                      MessageResult::Yes);
        f->DBEdit_Tag->OnExit(f->DBEdit_Tag);
        EXPECT_EQ(linhas("OBJETO_INDUSTRIA_CARACTERISTIC", eq), caracteristicas);
        EXPECT_EQ(f->lista(TF_BemEquipamento::Caracteristicas).CDS.RecordCount(), caracteristicas);
        // Asked again, it adds none twice.
        for (int vez = 0; vez < 2; ++vez) {
            script.expect(MessageKind::YesNo,
                          QStringLiteral("Deseja atualizar os itens de verificação desse equipamento ?"),
                          MessageResult::Yes);
            f->lista(TF_BemEquipamento::ItensVerificacao).Modifica->Click();
            EXPECT_EQ(linhas("VERIFICACAO_OBJETO", eq), itens) << vez;
        }
        f->B_Sair->Click();
    });
    bem().Cancel();
}

// Each coded recommendation checks its code as it is left: a known one shows its description, an
// unknown one says so, keeps the code for the user to correct and takes them back to it.
TEST_F(EquipmentForm, EachRecommendationCodeIsCheckedWhenLeft) {
    const struct {
        platform::ui::TDBEdit* TF_BemEquipamento::*edit;
        int descricao;
        const char* tabela;
        const char* coluna;
        const char* mensagem;
    } cases[] = {
        {&TF_BemEquipamento::DBEdit_Risco, 0, "RISCO_SERVICO_OS", "CODIGO_RISCO", "Risco Não Encontrado"},
        {&TF_BemEquipamento::DBEdit_Prioridade, 1, "PRIORIDADE_SERVICO_OS", "CODIGO_PRIORIDADE",
         "Prioridade Não Encontrada"},
        {&TF_BemEquipamento::DBEdit_Seguranca, 2, "SEGURANCA_OS", "CODIGO_SEGURANCA",
         "Código de Segurança Não Encontrado"},
        {&TF_BemEquipamento::DBEdit_Providencia, 3, "PROVIDENCIA_OS", "CODIGO_PROVIDENCIA",
         "Procedência Não Encontrada"},
        {&TF_BemEquipamento::DBEdit_Procedimento, 4, "PROCEDIMENTO_PADRAO", "CODIGO_PROCEDIMENTO_PADRAO",
         "POP Não Encontrado"},
    };
    abre(primeiro());
    Script script;
    detalhes(script, [&](TF_BemEquipamento* f) {
        for (const auto& c : cases) {
            platform::ui::TDBEdit* e = f->*c.edit;
            SCOPED_TRACE(e->objectName().toStdString());
            const QVariant existente = sql(QStringLiteral("SELECT MIN(%1) FROM VELDO_MAN.%2")
                                               .arg(QLatin1String(c.coluna), QLatin1String(c.tabela)));
            const QVariant descricao =
                sql(QStringLiteral("SELECT DESCRICAO FROM VELDO_MAN.%1 WHERE %2 = '%3'")
                        .arg(QLatin1String(c.tabela), QLatin1String(c.coluna), existente.toString()));
            ASSERT_FALSE(existente.isNull());
            QWidget* pagina = e;
            while (pagina && !dynamic_cast<platform::ui::TTabSheet*>(pagina))
                pagina = pagina->parentWidget();
            f->PageControl1->SetActivePage(dynamic_cast<platform::ui::TTabSheet*>(pagina));
            digita(f, e, existente.toString());
            EXPECT_EQ(f->DBText_Recomendacao[size_t(c.descricao)]->text(), descricao.toString());
            script.expect(MessageKind::Error, QString::fromUtf8(c.mensagem));
            digita(f, e, QStringLiteral("999999"));
            EXPECT_EQ(e->text(), QStringLiteral("999999"));
            EXPECT_EQ(f->DBText_Recomendacao[size_t(c.descricao)]->text(), QString::fromUtf8(c.mensagem));
            EXPECT_EQ(QApplication::focusWidget(), e);
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Delete);
        }
        f->B_Sair->Click();
    });
    bem().Cancel();
}

TEST_F(EquipmentForm, LubricantAndPreventiveDialogsStoreSoundRowsAndRefuseImpossibleOnes) {
    const double id = primeiro();
    const double eq = chave(id);
    const QVariant lubrificante =
        sql(QStringLiteral("SELECT MIN(CODIGO_LUBRIFICANTE) FROM VELDO_MAN.LUBRIFICANTE"));
    abre(id);
    Script script;
    detalhes(script, [&](TF_BemEquipamento* f) {
        struct Case {
            TF_BemEquipamento::Lista lista;
            const char* tabela;
            const char* campo; // a value the check refuses, then one it accepts
            double ruim, bom;
            QString recusa;
        };
        const Case cases[] = {
            {TF_BemEquipamento::Lubrificante, "LUBRIFICANTE_OBJETO", "QUANTIDADE", -1, 2,
             QStringLiteral("Quantidade não pode ser menor que zero!")},
            {TF_BemEquipamento::Preventiva, "PARAMETROS_PREVENTIVA", "PERIODO_MES", 13, 12,
             QStringLiteral("Período Mês deve estar entre 1 e 12!")},
            {TF_BemEquipamento::Preventiva, "PARAMETROS_PREVENTIVA", "PERIODO_MES", 0, 1,
             QStringLiteral("Período Mês deve estar entre 1 e 12!")},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.recusa.toStdString());
            auto& l = f->lista(c.lista);
            const int n = linhas(c.tabela, eq);
            script.modal([&](QWidget* w) {
                auto* d = dynamic_cast<framework::TCF_DetailGrid7*>(w);
                EXPECT_NE(d, nullptr);
                if (!d) return int(platform::ui::mrCancel);
                if (c.lista == TF_BemEquipamento::Lubrificante)
                    l.CDS.FieldByName(QStringLiteral("CODIGO_LUBRIFICANTE"))
                        ->SetValue(lubrificante.toDouble());
                else
                    EXPECT_EQ(l.CDS.FieldByName(QStringLiteral("TIPO"))->AsString(), QStringLiteral("P"));
                l.CDS.FieldByName(QLatin1String(c.campo))->SetValue(c.ruim);
                script.expect(MessageKind::Warning, c.recusa);
                d->B_Grava->Click();
                // Refused: still open on the row, nothing stored.
                EXPECT_EQ(l.CDS.State(), DataSetState::Insert);
                EXPECT_EQ(linhas(c.tabela, eq), n);
                l.CDS.FieldByName(QLatin1String(c.campo))->SetValue(c.bom);
                d->B_Grava->Click();
                return int(platform::ui::mrOk);
            });
            l.Inclui->Click();
            EXPECT_EQ(linhas(c.tabela, eq), n + 1);
        }
        f->B_Sair->Click();
    });
    bem().Cancel();
}

TEST_F(EquipmentForm, AWrittenOffAssetIsOnlyShownYetItsAttachmentsCanBeViewed) {
    const double id = primeiro();
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET DATA_BAIXA = DATA_AQUISICAO WHERE ID_BEM = %1").arg(id));
    exec(QStringLiteral(
             "INSERT INTO VELDO_MAN.ANEXO_EQUIPAMENTO (ID_ANEXO, SEQUENCIAL_OBJETO_INDUSTRIA, NOME_ARQUIVO,"
             " ARQUIVO) VALUES (990001, %1, 'manual.txt', NULL)")
             .arg(chave(id)));
    const QVariant antes = tag(id);
    abre(id, false);
    ASSERT_TRUE(detalhe->B_DetalhesAlterar->isEnabled());
    Script script;
    detalhes(script, [&](TF_BemEquipamento* f) {
        EXPECT_TRUE(f->DBEdit_Tag->isReadOnly());
        for (QWidget* w : {static_cast<QWidget*>(f->deTipo), static_cast<QWidget*>(f->DBEdit_Risco),
                           static_cast<QWidget*>(f->DBEdit_Procedimento)})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        for (auto& l : f->Listas) {
            for (auto* b : {l->Inclui, l->Modifica, l->Exclui})
                if (b) {
                    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
                }
            EXPECT_FALSE(l->Grid->Editing()) << l->Nome.toStdString();
        }
        EXPECT_FALSE(f->B_Grava->isEnabled());
        EXPECT_TRUE(f->B_Sair->isEnabled());
        EXPECT_TRUE(f->rgTipoBem->isEnabled());
        f->PageControl1->SetActivePage(f->TabAnexos);
        testui::screenshot(f, QStringLiteral("equipment_form_written_off"));
        ASSERT_TRUE(f->b_Visualizar->isEnabled());
        f->b_Visualizar->Click();
        ASSERT_EQ(abertos.size(), 1);
        EXPECT_EQ(QFileInfo(abertos[0]).fileName(), QStringLiteral("manual.txt"));
        f->B_Sair->Click();
    });
    EXPECT_EQ(tag(id), antes);
}

// The hierarchy of three levels, a cycle in stored data shown once and reported, and moving to
// another node with changes pending answered each way.
TEST_F(EquipmentForm, TheTreeShowsTheHierarchyAndSwitchingAsksAboutPendingChanges) {
    const double filho = primeiro();
    // Any two other equipment with a model will do as its parent and child.
    const auto outro = [&](double alem) {
        return sql(QStringLiteral(
                       "SELECT MIN(ID_BEM) FROM VELDO_MAN.OBJETO_INDUSTRIA WHERE SEQUENCIAL_MODELO IS NOT "
                       "NULL AND ID_BEM IS NOT NULL AND ID_BEM NOT IN (%1, %2)")
                       .arg(filho)
                       .arg(alem))
            .toDouble();
    };
    const double raiz = outro(filho);
    const double neto = outro(raiz);
    const double kr = chave(raiz), kf = chave(filho), kn = chave(neto);
    exec(
        QStringLiteral("UPDATE VELDO_MAN.OBJETO_INDUSTRIA SET SEQUENCIAL_OBJETO_PAI = NULL WHERE "
                       "SEQUENCIAL_OBJETO_PAI IN (%1, %2, %3) OR SEQUENCIAL_OBJETO_INDUSTRIA IN (%1, %2, %3)")
            .arg(kr)
            .arg(kf)
            .arg(kn));
    exec(QStringLiteral("UPDATE VELDO_MAN.OBJETO_INDUSTRIA SET SEQUENCIAL_OBJETO_PAI = %1 WHERE "
                        "SEQUENCIAL_OBJETO_INDUSTRIA = %2")
             .arg(kr)
             .arg(kf));
    exec(QStringLiteral("UPDATE VELDO_MAN.OBJETO_INDUSTRIA SET SEQUENCIAL_OBJETO_PAI = %1 WHERE "
                        "SEQUENCIAL_OBJETO_INDUSTRIA = %2")
             .arg(kf)
             .arg(kn));
    for (double b : {raiz, filho, neto})
        exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET DATA_BAIXA = NULL WHERE ID_BEM = %1").arg(b));
    const auto forma = [](QTreeWidget* t) {
        QStringList out;
        std::function<void(QTreeWidgetItem*, int)> anda = [&](QTreeWidgetItem* n, int nivel) {
            out << QString(nivel, u'-') + QString::number(n->data(0, Qt::UserRole).isValid());
            for (int i = 0; i < n->childCount(); ++i)
                anda(n->child(i), nivel + 1);
        };
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            anda(t->topLevelItem(i), 0);
        return out;
    };

    abre(filho);
    {
        Script script;
        detalhes(script, [&](TF_BemEquipamento* f) {
            EXPECT_EQ(forma(f->TreeView1),
                      (QStringList{QStringLiteral("1"), QStringLiteral("-1"), QStringLiteral("--1")}));
            ASSERT_NE(f->TreeView1->currentItem(), nullptr);
            EXPECT_EQ(f->opcao(f->TreeView1->currentItem())->vSequencialObjetoIndustria, kf);
            EXPECT_TRUE(f->Ciclos().isEmpty());
            // Each node shows the picture of its level, counted from the root's children.
            std::vector<double> niveis;
            for (QTreeWidgetItemIterator it(f->TreeView1); *it; ++it) {
                const auto* o = f->opcao(*it);
                ASSERT_TRUE(o && o->vTipo >= 1 && o->vTipo < 13);
                niveis.push_back(o->vTipo);
                EXPECT_FALSE((*it)->icon(0).isNull());
                EXPECT_EQ((*it)->icon(0).cacheKey(), f->ImageList1[size_t(o->vTipo)].cacheKey());
            }
            EXPECT_EQ(niveis, (std::vector<double>{1, 1, 2}));
            testui::screenshot(f, QStringLiteral("equipment_tree_three_levels"));

            struct Case {
                MessageResult resposta;
                double ficaEm;     // the equipment shown afterwards
                QVariant tagFilho; // what the database holds for the child afterwards
            };
            const QVariant tagAntes = tag(filho);
            const Case cases[] = {{MessageResult::Cancel, kf, tagAntes},
                                  {MessageResult::No, kn, tagAntes},
                                  {MessageResult::Yes, kn, QStringLiteral("T-SIM")}};
            QTreeWidgetItem* nFilho = f->TreeView1->currentItem();
            QTreeWidgetItem* nNeto = nFilho->child(0);
            for (const Case& c : cases) {
                SCOPED_TRACE(int(c.resposta));
                f->TreeView1->setCurrentItem(nFilho);
                ASSERT_EQ(
                    f->cdsEquipamento().FieldByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA"))->AsFloat(),
                    kf);
                f->cdsEquipamento()
                    .FieldByName(QStringLiteral("NUMERO_TAG"))
                    ->SetValue(c.resposta == MessageResult::Yes ? QStringLiteral("T-SIM")
                                                                : QStringLiteral("T-NAO"));
                script.expect(MessageKind::YesNoCancel, QStringLiteral("Dados Alterados! Deseja Gravar?"),
                              c.resposta);
                f->TreeView1->setCurrentItem(nNeto);
                EXPECT_EQ(f->opcao(f->TreeView1->currentItem())->vSequencialObjetoIndustria, c.ficaEm);
                EXPECT_EQ(
                    f->cdsEquipamento().FieldByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA"))->AsFloat(),
                    c.ficaEm);
                EXPECT_EQ(tag(filho), c.tagFilho);
                if (c.resposta == MessageResult::Cancel) {
                    f->cdsEquipamento().Cancel();
                    f->cdsEquipamento().Edit();
                }
            }
            f->B_Sair->Click();
        });
    }
    bem().Cancel();

    // The root made a descendant of its grandchild: every node once, the cycle reported.
    exec(QStringLiteral("UPDATE VELDO_MAN.OBJETO_INDUSTRIA SET SEQUENCIAL_OBJETO_PAI = %1 WHERE "
                        "SEQUENCIAL_OBJETO_INDUSTRIA = %2")
             .arg(kn)
             .arg(kr));
    abre(filho);
    {
        Script script;
        script.expect(MessageKind::Warning);
        detalhes(script, [&](TF_BemEquipamento* f) {
            EXPECT_EQ(f->TreeView1->topLevelItemCount(), 1);
            int nos = 0;
            for (QTreeWidgetItemIterator it(f->TreeView1); *it; ++it)
                ++nos;
            EXPECT_EQ(nos, 3);
            EXPECT_FALSE(f->Ciclos().isEmpty());
            f->B_Sair->Click();
        });
    }
    bem().Cancel();
}

// A picture of each list page and of each dialog, over the equipment with the fullest lists: every
// grid shows its rows and every dialog the row it was opened on.
TEST_F(EquipmentForm, PicturesOfEachListPageAndEachDialog) {
    const char* tabelas[] = {
        "OBJETO_INDUSTRIA_CARACTERISTIC", "VERIFICACAO_OBJETO", "COMPONENTE_OBJETO_INDUSTRIA",
        "PARAMETROS_PREVENTIVA",          "FERRAMENTA_OBJETO",  "LUBRIFICANTE_OBJETO",
        "CLASSIFICACAO_EQUIPAMENTO",      "PROCESSO_OBJETO",    "ANEXO_EQUIPAMENTO"};
    QStringList cheias;
    for (const char* t : tabelas)
        cheias << QStringLiteral(
                      "CASE WHEN EXISTS (SELECT 1 FROM VELDO_MAN.%1 X WHERE X.SEQUENCIAL_OBJETO_INDUSTRIA"
                      " = O.SEQUENCIAL_OBJETO_INDUSTRIA) THEN 1 ELSE 0 END")
                      .arg(QLatin1String(t));
    const double id =
        sql(QStringLiteral(
                "SELECT B.ID_BEM FROM VELDO_FIS.BEM B JOIN VELDO_MAN.OBJETO_INDUSTRIA O ON O.ID_BEM ="
                " B.ID_BEM WHERE B.CODIGO_EMPRESA = 1 AND %1 ORDER BY %2 DESC, B.ID_BEM")
                .arg(QLatin1String(kComEquipamento), cheias.join(QStringLiteral(" + "))))
            .toDouble();
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET DATA_BAIXA = NULL WHERE ID_BEM = %1").arg(id));
    // Tools and attachments the small demo may lack for it.
    const double eq = chave(id);
    if (linhas("FERRAMENTA_OBJETO", eq) == 0)
        exec(QStringLiteral(
                 "INSERT INTO VELDO_MAN.FERRAMENTA_OBJETO (SEQUENCIAL_FERRAMENTA_OBJETO,"
                 " SEQUENCIAL_OBJETO_INDUSTRIA, SEQUENCIAL_FERRAMENTA) SELECT 990000 + SEQUENCIAL_FERRAMENTA,"
                 " %1, SEQUENCIAL_FERRAMENTA FROM VELDO_MAN.FERRAMENTA WHERE SEQUENCIAL_FERRAMENTA <= 3")
                 .arg(eq));
    if (linhas("ANEXO_EQUIPAMENTO", eq) == 0)
        exec(QStringLiteral(
                 "INSERT INTO VELDO_MAN.ANEXO_EQUIPAMENTO (ID_ANEXO, SEQUENCIAL_OBJETO_INDUSTRIA, "
                 "USUARIO_CRIACAO,"
                 " NOME_ARQUIVO, OBSERVACAO, ARQUIVO) VALUES (990001, %1, 'DEMO', 'manual de operação.pdf',"
                 " 'Manual do fabricante', NULL), (990002, %1, 'DEMO', 'laudo NR-12.txt', NULL, NULL)")
                 .arg(eq));
    abre(id);
    Script script;
    detalhes(script, [&](TF_BemEquipamento* f) {
        for (auto& l : f->Listas) {
            SCOPED_TRACE(l->Nome.toStdString());
            QWidget* w = l->Grid;
            while (w && !dynamic_cast<platform::ui::TTabSheet*>(w))
                w = w->parentWidget();
            ASSERT_NE(w, nullptr);
            f->PageControl1->SetActivePage(static_cast<platform::ui::TTabSheet*>(w));
            EXPECT_GT(l->CDS.RecordCount(), 0);
            testui::screenshot(f, QStringLiteral("equipment_page_") + l->Nome.toLower());
        }
        const std::pair<TF_BemEquipamento::Lista, const char*> dialogos[] = {
            {TF_BemEquipamento::Lubrificante, "equipment_lubricant_dialog"},
            {TF_BemEquipamento::Preventiva, "equipment_preventive_dialog"},
            {TF_BemEquipamento::Anexos, "equipment_attachment_dialog"}};
        for (const auto& [qual, nome] : dialogos) {
            SCOPED_TRACE(nome);
            auto& l = f->lista(qual);
            l.CDS.First();
            bool aberto = false;
            script.modal([&](QWidget* w) {
                aberto = true;
                EXPECT_NE(dynamic_cast<framework::TCF_DetailGrid7*>(w), nullptr);
                testui::screenshot(w, QLatin1String(nome));
                return int(platform::ui::mrCancel);
            });
            l.Modifica->Click();
            EXPECT_TRUE(aberto);
            if (l.CDS.State() != DataSetState::Browse) l.CDS.Cancel();
        }
        f->B_Sair->Click();
    });
    bem().Cancel();
}

TEST_F(EquipmentForm, AttachmentsAreStoredAndWrittenForViewingOnlyInsideTheirFolder) {
    // Names that would leave the folder, or are no file name at all.
    struct Nome {
        QString guardado, escrito;
    };
    const Nome nomes[] = {
        {QStringLiteral("../../etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("C:\\x\\y.pdf"), QStringLiteral("y.pdf")},
        {QStringLiteral("C:y.pdf"), QStringLiteral("y.pdf")},
        {QStringLiteral(".."), QStringLiteral("anexo")},
        {QString(), QStringLiteral("anexo")},
        {QStringLiteral("a\nb\x01.txt"), QStringLiteral("ab.txt")},
        {QStringLiteral("relatório: final?.pdf"), QStringLiteral("relatório_ final_.pdf")},
    };
    for (const Nome& n : nomes) {
        SCOPED_TRACE(n.guardado.toStdString());
        EXPECT_EQ(session::NomeSeguroArquivo(n.guardado), n.escrito);
        const QString p = session::EscreveArquivoTemporario(n.guardado, QByteArrayLiteral("x"));
        EXPECT_EQ(QFileInfo(p).absolutePath(), QFileInfo(session::PastaTemporaria()).absoluteFilePath());
    }

    QTemporaryDir pasta;
    const auto arquivo = [&](const QString& nome, qint64 tamanho, const QByteArray& conteudo = {}) {
        QFile f(pasta.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        if (!conteudo.isEmpty())
            f.write(conteudo);
        else
            f.resize(tamanho); // sparse: no disk is spent on the large one
        return f.fileName();
    };
    const QString bom = arquivo(QStringLiteral("laudo.txt"), 0, QByteArrayLiteral("laudo técnico"));
    const QString outro = arquivo(QStringLiteral("foto.jpg"), 0, QByteArrayLiteral("\xff\xd8jpeg"));
    const QString vazio = arquivo(QStringLiteral("vazio.txt"), 0);
    const QString grande = arquivo(QStringLiteral("grande.bin"), 100LL * 1024 * 1024);

    const double id = primeiro();
    const double eq = chave(id);
    abre(id);
    Script script;
    detalhes(script, [&](TF_BemEquipamento* f) {
        auto& anexos = f->lista(TF_BemEquipamento::Anexos);
        const int n = linhas("ANEXO_EQUIPAMENTO", eq);
        QStringList escolhas{vazio, grande, QString(), bom};
        f->F_Anexo->OPArquivo = [&](QWidget*) { return escolhas.takeFirst(); };
        script.modal([&](QWidget*) {
            script.expect(MessageKind::Warning,
                          QStringLiteral("O arquivo \"vazio.txt\" está vazio e não foi anexado."));
            f->F_Anexo->b_CarregarArquivo->Click();
            script.expect(
                MessageKind::Warning,
                QStringLiteral("O arquivo \"grande.bin\" tem 100,0 MB; um anexo pode ter no máximo 50 MB."));
            f->F_Anexo->b_CarregarArquivo->Click();
            f->F_Anexo->b_CarregarArquivo->Click(); // cancelled
            script.expect(MessageKind::Warning, QStringLiteral("Escolha o arquivo a anexar."));
            f->F_Anexo->B_Grava->Click();
            EXPECT_EQ(linhas("ANEXO_EQUIPAMENTO", eq), n);
            f->F_Anexo->b_CarregarArquivo->Click();
            EXPECT_EQ(f->F_Anexo->lblNomeArquivo->text(), QStringLiteral("laudo.txt"));
            f->F_Anexo->Memo_Observacao->SetText(QStringLiteral("primeira"));
            f->F_Anexo->B_Grava->Click();
            return int(platform::ui::mrOk);
        });
        anexos.Inclui->Click();
        EXPECT_EQ(linhas("ANEXO_EQUIPAMENTO", eq), n + 1);
        EXPECT_EQ(anexos.CDS.FieldByName(QStringLiteral("NOME_ARQUIVO"))->AsString(),
                  QStringLiteral("laudo.txt"));
        EXPECT_EQ(anexos.CDS.FieldByName(QStringLiteral("OBSERVACAO"))->AsString(),
                  QStringLiteral("primeira"));

        // Only the observation changed: the file stays as it was.
        script.modal([&](QWidget*) {
            EXPECT_EQ(f->F_Anexo->Memo_Observacao->Text(), QStringLiteral("primeira"));
            f->F_Anexo->Memo_Observacao->SetText(QStringLiteral("segunda"));
            f->F_Anexo->B_Grava->Click();
            return int(platform::ui::mrOk);
        });
        anexos.Modifica->Click();
        EXPECT_EQ(anexos.CDS.FieldByName(QStringLiteral("OBSERVACAO"))->AsString(),
                  QStringLiteral("segunda"));
        EXPECT_EQ(anexos.CDS.FieldByName(QStringLiteral("ARQUIVO"))->AsBytes(), QByteArray("laudo técnico"));

        // Viewed twice: the copy is written, then replaced.
        for (int i = 0; i < 2; ++i) {
            f->b_Visualizar->Click();
            ASSERT_EQ(abertos.size(), i + 1);
            QFile copia(abertos.last());
            ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
            EXPECT_EQ(copia.readAll(), QByteArray("laudo técnico"));
        }

        // Another file for the same attachment.
        f->F_Anexo->OPArquivo = [&](QWidget*) { return outro; };
        script.modal([&](QWidget*) {
            f->F_Anexo->b_CarregarArquivo->Click();
            f->F_Anexo->B_Grava->Click();
            return int(platform::ui::mrOk);
        });
        anexos.Modifica->Click();
        EXPECT_EQ(linhas("ANEXO_EQUIPAMENTO", eq), n + 1);
        EXPECT_EQ(anexos.CDS.FieldByName(QStringLiteral("NOME_ARQUIVO"))->AsString(),
                  QStringLiteral("foto.jpg"));
        EXPECT_EQ(anexos.CDS.FieldByName(QStringLiteral("ARQUIVO"))->AsBytes(), QByteArray("\xff\xd8jpeg"));
        f->PageControl1->SetActivePage(f->TabAnexos);
        testui::screenshot(f, QStringLiteral("equipment_form_attachments"));
        f->B_Sair->Click();
    });
    bem().Cancel();
}

} // namespace

// An item dragged in the tree and dropped: on another item it goes under it, on empty space to
// the top of the hierarchy, each after the question and in one stored change; what may not move
// is refused with its reason, and a drop right of an item's text is no drop at all.
TEST_F(EquipmentForm, AnItemDroppedOnTheTreeMovesAfterTheChecksAndTheQuestion) {
    const Hierarquia h = hierarquia();
    abre(h.filho);
    Script script;
    detalhes(script, [&](TF_BemEquipamento* f) {
        QTreeWidget* t = f->TreeView1;
        const auto forma = [&] {
            QStringList out;
            for (QTreeWidgetItemIterator it(t); *it; ++it) {
                int nivel = 0;
                for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                    ++nivel;
                out << QString(nivel, u'-') + (*it)->text(0) + QString::number(f->opcao(*it)->vTipo);
            }
            return out.join(u' ');
        };
        const auto tipoBem = [&] {
            return f->cdsEquipamento().FieldByName(QStringLiteral("TIPO_BEM"))->AsString();
        };
        ASSERT_EQ(forma(), QStringLiteral("Raiz1 -Filho1 --Neto2"));

        // Right of the text: not taken, nothing asked.
        const QRect r = t->visualItemRect(no(f, h.kr));
        const QPoint direita(t->viewport()->width() - 3, r.center().y());
        EXPECT_EQ(f->AlvoQueda(direita, nullptr), equipment::TAlvoQueda::Fora);
        EXPECT_FALSE(f->TreeView1DragOver(direita));
        solta(f, direita);
        const QPoint vazio(10, t->viewport()->height() - 4);
        EXPECT_EQ(f->AlvoQueda(vazio, nullptr), equipment::TAlvoQueda::Vazio);
        EXPECT_TRUE(f->TreeView1DragOver(vazio));

        // The child under its own grandchild: refused.
        script.expect(MessageKind::Warning,
                      QStringLiteral("Um item não pode ser movido para um de seus SubConjuntos"));
        solta(f, sobre(f, h.kn));
        // Answered no: nothing moves.
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja mover este item?"), MessageResult::No);
        solta(f, vazio);
        EXPECT_EQ(pai(h.kf).toDouble(), h.kr);
        EXPECT_EQ(forma(), QStringLiteral("Raiz1 -Filho1 --Neto2"));

        // To the top: stored without a parent, an equipment now, still the one shown and edited.
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja mover este item?"), MessageResult::Yes);
        solta(f, vazio);
        EXPECT_EQ(script.seen.back().title, QStringLiteral("Confirmação"));
        EXPECT_TRUE(pai(h.kf).isNull());
        EXPECT_EQ(forma(), QStringLiteral("Raiz1 Filho1 -Neto1"));
        EXPECT_EQ(t->currentItem(), no(f, h.kf));
        EXPECT_EQ(f->cdsEquipamento().State(), DataSetState::Edit);
        EXPECT_EQ(tipoBem(), QStringLiteral("E"));

        // An equipment with sub-assemblies stays where it is.
        script.expect(MessageKind::Error,
                      QStringLiteral("Operação não permitida. Este Equipamento possui SubConjunto!"));
        solta(f, sobre(f, h.kr));
        EXPECT_EQ(script.seen.back().title, QStringLiteral("Erro"));
        EXPECT_TRUE(pai(h.kf).isNull());

        // The grandchild under the root, by a drop on its text.
        clica(f, h.kn);
        ASSERT_EQ(t->currentItem(), no(f, h.kn));
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja mover este item?"), MessageResult::Yes);
        solta(f, sobre(f, h.kr));
        EXPECT_EQ(pai(h.kn).toDouble(), h.kr);
        EXPECT_EQ(forma(), QStringLiteral("Raiz1 -Neto1 Filho1"));
        EXPECT_EQ(tipoBem(), QStringLiteral("S"));
        EXPECT_EQ(f->cdsEquipamento().FieldByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA"))->AsFloat(),
                  h.kn);

        f->B_Sair->Click();
    });
    bem().Cancel();

    // Onto a written-off item an active one is refused, a sub-assembly and an equipment each with
    // its own words.
    exec(
        QStringLiteral("UPDATE VELDO_FIS.BEM SET DATA_BAIXA = DATA_AQUISICAO WHERE ID_BEM = %1").arg(h.neto));
    exec(QStringLiteral("UPDATE VELDO_MAN.OBJETO_INDUSTRIA SET SEQUENCIAL_OBJETO_PAI = %1 WHERE "
                        "SEQUENCIAL_OBJETO_INDUSTRIA = %2")
             .arg(h.kf)
             .arg(h.kn));
    exec(QStringLiteral("UPDATE VELDO_MAN.OBJETO_INDUSTRIA SET SEQUENCIAL_OBJETO_PAI = %1 WHERE "
                        "SEQUENCIAL_OBJETO_INDUSTRIA = %2")
             .arg(h.kr)
             .arg(h.kf));
    abre(h.filho);
    detalhes(script, [&](TF_BemEquipamento* f) {
        script.expect(MessageKind::Warning,
                      QStringLiteral("SubConjuntos Ativos não podem ser movidos para um Item Desativado"));
        solta(f, sobre(f, h.kn));
        EXPECT_EQ(script.seen.back().title, QStringLiteral("Atenção"));
        clica(f, h.kr);
        script.expect(MessageKind::Warning,
                      QStringLiteral("Equipamentos Ativos não podem ser movidos para um Item Desativado"));
        solta(f, sobre(f, h.kn));
        EXPECT_EQ(pai(h.kn).toDouble(), h.kf);
        EXPECT_EQ(pai(h.kf).toDouble(), h.kr);
        EXPECT_TRUE(pai(h.kr).isNull());
        f->B_Sair->Click();
    });
    bem().Cancel();
}

// Moving through the tree with the mouse: the caption, the read-only look of a written-off asset,
// the list's row and the rules a save runs are always those of the equipment shown; a "Cancelar"
// leaves everything, the highlight included, where it was.
TEST_F(EquipmentForm, CaptionModeListRowAndRulesFollowTheEquipmentShown) {
    const Hierarquia h = hierarquia();
    // The root written off, and its responsible inactive: a save under its rules is refused.
    const QVariant responsavel = sql(QStringLiteral("SELECT MIN(NOME) FROM VELDO_RH.FUNCIONARIO"));
    exec(QStringLiteral(
             "UPDATE VELDO_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE IN (SELECT ID_ENTIDADE FROM "
             "VELDO_RH.FUNCIONARIO WHERE NOME = '%1')")
             .arg(responsavel.toString()));
    exec(QStringLiteral(
             "UPDATE VELDO_FIS.BEM SET RESPONSAVEL = '%1', DATA_BAIXA = DATA_AQUISICAO WHERE ID_BEM = %2")
             .arg(responsavel.toString())
             .arg(h.raiz));
    abre(h.filho);
    Script script;
    detalhes(script, [&](TF_BemEquipamento* f) {
        // The grandchild's asset is not in the list (another company): it is only shown.
        const auto mostra = [&](double idBem, double chave, bool editavel, double linhaDaLista) {
            SCOPED_TRACE(idBem);
            EXPECT_EQ(f->cdsEquipamento().FieldByName(QStringLiteral("ID_BEM"))->AsFloat(), idBem);
            EXPECT_EQ(valor("ID_BEM").toDouble(), linhaDaLista);
            const QString legenda =
                sql(QStringLiteral(
                        "SELECT CODIGO_BEM || ' - ' || DESCRICAO FROM VELDO_FIS.BEM WHERE ID_BEM = %1")
                        .arg(idBem))
                    .toString();
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Equipamento: ") + legenda);
            EXPECT_EQ(f->B_Grava->isEnabled(), editavel);
            EXPECT_EQ(f->DBEdit_Tag->isReadOnly(), !editavel);
            EXPECT_EQ(f->TreeView1->currentItem(), no(f, chave));
            EXPECT_EQ(f->TreeView1->selectedItems(), QList<QTreeWidgetItem*>{no(f, chave)});
        };
        mostra(h.filho, h.kf, true, h.filho);
        clica(f, h.kr);
        mostra(h.raiz, h.kr, false, h.raiz);
        clica(f, h.kf);
        mostra(h.filho, h.kf, true, h.filho);
        clica(f, h.kn);
        mostra(h.neto, h.kn, false, h.filho);
        clica(f, h.kr);
        mostra(h.raiz, h.kr, false, h.raiz);
        clica(f, h.kf);
        mostra(h.filho, h.kf, true, h.filho);
        // The asset row changed under the form (a control of the detail form writing its text
        // back): the next node still brings its own asset, caption and look.
        set("COMPLEMENTO", QStringLiteral("escrito pelo formulário"));
        clica(f, h.kr);
        mostra(h.raiz, h.kr, false, h.raiz);
        set("COMPLEMENTO", QStringLiteral("escrito pelo formulário"));
        clica(f, h.kf);
        mostra(h.filho, h.kf, true, h.filho);

        // A save runs the child's own rules (the root's inactive responsible is not its business).
        digita(f, f->DBEdit_Tag, QStringLiteral("T-13"));
        f->GravaEquipamento();
        EXPECT_EQ(tag(h.filho).toString(), QStringLiteral("T-13"));
        f->cdsEquipamento().Edit();

        // Changes pending and "Cancelar": still the child, its change still there.
        digita(f, f->DBEdit_Tag, QStringLiteral("T-14"));
        script.expect(MessageKind::YesNoCancel, QStringLiteral("Dados Alterados! Deseja Gravar?"),
                      MessageResult::Cancel);
        clica(f, h.kr);
        mostra(h.filho, h.kf, true, h.filho);
        EXPECT_EQ(f->cdsEquipamento().FieldByName(QStringLiteral("NUMERO_TAG"))->AsString(),
                  QStringLiteral("T-14"));
        // The same by the keyboard.
        script.expect(MessageKind::YesNoCancel, QStringLiteral("Dados Alterados! Deseja Gravar?"),
                      MessageResult::Cancel);
        QApplication::setActiveWindow(f);
        f->TreeView1->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(f->TreeView1, Qt::Key_Up);
        mostra(h.filho, h.kf, true, h.filho);
        // "Sim": saved, then the root shown, read-only.
        script.expect(MessageKind::YesNoCancel, QStringLiteral("Dados Alterados! Deseja Gravar?"),
                      MessageResult::Yes);
        clica(f, h.kr);
        EXPECT_EQ(tag(h.filho).toString(), QStringLiteral("T-14"));
        mostra(h.raiz, h.kr, false, h.raiz);
        f->B_Sair->Click();
    });
    bem().Cancel();
}

// With only "Ativos" ticked, an active sub-assembly under a written-off equipment still finds
// itself in the tree, under the parent it has; written-off branches elsewhere stay out.
TEST_F(EquipmentForm, TheEquipmentEditedIsAlwaysInItsTree) {
    const Hierarquia h = hierarquia();
    const double outro = sql(QStringLiteral("SELECT MIN(ID_BEM) FROM VELDO_MAN.OBJETO_INDUSTRIA WHERE "
                                            "SEQUENCIAL_MODELO IS NOT NULL AND ID_BEM NOT IN (%1, %2, %3)")
                                 .arg(h.raiz)
                                 .arg(h.filho)
                                 .arg(h.neto))
                             .toDouble();
    const double ko = chave(outro);
    exec(QStringLiteral(
             "UPDATE VELDO_MAN.OBJETO_INDUSTRIA SET SEQUENCIAL_OBJETO_PAI = %1, DESCRICAO = 'Outro' WHERE "
             "SEQUENCIAL_OBJETO_INDUSTRIA = %2")
             .arg(h.kr)
             .arg(ko));
    exec(QStringLiteral("UPDATE VELDO_MAN.OBJETO_INDUSTRIA SET SEQUENCIAL_OBJETO_PAI = NULL WHERE "
                        "SEQUENCIAL_OBJETO_PAI = %1")
             .arg(ko));
    for (double b : {h.raiz, outro})
        exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET DATA_BAIXA = DATA_AQUISICAO WHERE ID_BEM = %1").arg(b));
    lista->CheckBox2->SetChecked(false);
    ASSERT_TRUE(lista->CheckBox1->Checked());
    abre(h.filho);
    Script script;
    detalhes(script, [&](TF_BemEquipamento* f) {
        QStringList nos;
        for (QTreeWidgetItemIterator it(f->TreeView1); *it; ++it)
            nos << (*it)->text(0);
        EXPECT_EQ(nos,
                  (QStringList{QStringLiteral("Raiz"), QStringLiteral("Filho"), QStringLiteral("Neto")}));
        EXPECT_EQ(f->TreeView1->currentItem(), no(f, h.kf));
        EXPECT_EQ(f->opcao(no(f, h.kr))->vAtivo, 0);
        f->B_Sair->Click();
    });
    bem().Cancel();
}

// Viewing an attachment the desktop could not open says why, as far as its opener tells.
TEST_F(EquipmentForm, AFailedViewingSaysWhyAsFarAsTheOpenerTells) {
    const double id = primeiro();
    exec(QStringLiteral(
             "INSERT INTO VELDO_MAN.ANEXO_EQUIPAMENTO (ID_ANEXO, SEQUENCIAL_OBJETO_INDUSTRIA, NOME_ARQUIVO,"
             " ARQUIVO) VALUES (990001, %1, 'manual.txt', NULL)")
             .arg(chave(id)));
    const QString copia =
        QDir::toNativeSeparators(session::PastaTemporaria() + QStringLiteral("/manual.txt"));
    const struct {
        int status;
        QString mensagem; // null: none
    } cases[] = {
        {0, QString()},
        {1, QStringLiteral("Nenhuma aplicação associada com a determinada extensão de arquivo.")},
        {2, QStringLiteral("O arquivo \"") + copia + QStringLiteral("\" não foi encontrado.")},
        {3, QStringLiteral("Nenhuma aplicação associada com a determinada extensão de arquivo.")},
        {4, QStringLiteral("A associação do nome de arquivo está incompleta ou inválida.")},
        {-1, QStringLiteral("Nenhuma aplicação associada com a determinada extensão de arquivo.")},
    };
    abre(id);
    Script script;
    detalhes(script, [&](TF_BemEquipamento* f) {
        f->PageControl1->SetActivePage(f->TabAnexos);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.status);
            TF_BemEquipamento::AbreArquivo() = [&](const QString&, std::function<void(int)> resultado) {
                resultado(c.status);
            };
            if (!c.mensagem.isNull()) script.expect(MessageKind::Error, c.mensagem);
            f->b_Visualizar->Click();
        }

        // The desktop's own opener, here one whose application fails on the file.
        QTemporaryDir bin;
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\n[ -f \"$1\" ] && exit 4\nexit 2\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
        TF_BemEquipamento::AbreArquivo() = TF_BemEquipamento::AbreNoDesktop;
        f->b_Visualizar->Click();
        const auto processos = QCoreApplication::instance()->findChildren<QProcess*>();
        ASSERT_EQ(processos.size(), 1);
        script.expect(MessageKind::Error,
                      QStringLiteral("A associação do nome de arquivo está incompleta ou inválida."));
        EXPECT_TRUE(processos[0]->waitForFinished(10000));
        qputenv("PATH", path);
        f->B_Sair->Click();
    });
    bem().Cancel();
}

// The paths of the lists and dialogs the other tests leave aside: a characteristic's value changed
// and deleted; a lubricant typed by its codes (each code checked as it is left, the point turned
// into its key), changed and deleted; a preventive row changed and deleted; the type and the five
// recommendations typed and saved with the equipment.
TEST_F(EquipmentForm, ListRowsChangeAndGoAndCodedFieldsAreCheckedAndStored) {
    const double id = primeiro(QStringLiteral(
        " AND EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA O JOIN "
        "VELDO_MAN.OBJETO_INDUSTRIA_CARACTERISTIC C"
        " ON C.SEQUENCIAL_OBJETO_INDUSTRIA = O.SEQUENCIAL_OBJETO_INDUSTRIA WHERE O.ID_BEM = B.ID_BEM)"));
    const double eq = chave(id);
    const auto minimo = [&](const char* coluna, const char* tabela) {
        return sql(
            QStringLiteral("SELECT MIN(%1) FROM %2").arg(QLatin1String(coluna), QLatin1String(tabela)));
    };
    const QVariant lubrificante = minimo("CODIGO_LUBRIFICANTE", "VELDO_MAN.LUBRIFICANTE");
    const QVariant ponto = minimo("CODIGO_PONTO_LUBRIFICACAO", "VELDO_MAN.PONTO_LUBRIFICACAO");
    abre(id);
    Script script;
    detalhes(script, [&](TF_BemEquipamento* f) {
        // A characteristic's value, then the characteristic gone.
        auto& car = f->lista(TF_BemEquipamento::Caracteristicas);
        ASSERT_GT(car.CDS.RecordCount(), 0);
        const int caracteristicas = linhas("OBJETO_INDUSTRIA_CARACTERISTIC", eq);
        car.CDS.First();
        const double chaveCar = car.CDS.FieldByName(QStringLiteral("SEQUENCIAL_OBJETO_CARACT"))->AsFloat();
        car.CDS.Edit();
        car.CDS.FieldByName(QStringLiteral("VALOR"))->SetAsString(QStringLiteral("220"));
        car.CDS.Post();
        EXPECT_EQ(sql(QStringLiteral("SELECT VALOR FROM VELDO_MAN.OBJETO_INDUSTRIA_CARACTERISTIC WHERE "
                                     "SEQUENCIAL_OBJETO_CARACT = %1")
                          .arg(chaveCar))
                      .toString(),
                  QStringLiteral("220"));
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja excluir registro?"), MessageResult::Yes);
        car.Exclui->Click();
        EXPECT_EQ(linhas("OBJETO_INDUSTRIA_CARACTERISTIC", eq), caracteristicas - 1);

        // A lubricant: codes typed and left, the point stored by its key; changed; deleted.
        auto& lub = f->lista(TF_BemEquipamento::Lubrificante);
        const int lubrificantes = linhas("LUBRIFICANTE_OBJETO", eq);
        script.modal([&](QWidget* w) {
            auto* d = dynamic_cast<equipment::TF_BemEquipamentoLubrificante*>(w);
            EXPECT_NE(d, nullptr);
            if (!d) return int(platform::ui::mrCancel);
            QApplication::setActiveWindow(d);
            for (auto [e, texto] : {std::pair{d->DBEdit_Lubrificante, lubrificante.toString()},
                                    std::pair{d->DBEdit_Ponto, ponto.toString()}}) {
                e->setFocus(Qt::OtherFocusReason);
                testui::typeText(e, texto);
                QTest::keyClick(e, Qt::Key_Tab);
            }
            EXPECT_FALSE(d->DBText_Ponto->text().isEmpty());
            d->B_Grava->Click();
            return int(platform::ui::mrOk);
        });
        lub.Inclui->Click();
        EXPECT_EQ(linhas("LUBRIFICANTE_OBJETO", eq), lubrificantes + 1);
        const QString ultimo = QString::number(
            lub.CDS.FieldByName(QStringLiteral("SEQUENCIAL_LUBRIFICANTE_OBJETO"))->AsFloat(), 'f', 0);
        EXPECT_EQ(
            sql(QStringLiteral("SELECT P.CODIGO_PONTO_LUBRIFICACAO FROM VELDO_MAN.LUBRIFICANTE_OBJETO L JOIN "
                               "VELDO_MAN.PONTO_LUBRIFICACAO P ON P.SEQUENCIAL_PONTO_LUBRIFICACAO = "
                               "L.SEQUENCIAL_PONTO_LUBRIFICACAO WHERE L.SEQUENCIAL_LUBRIFICANTE_OBJETO = ") +
                ultimo)
                .toString(),
            ponto.toString());
        ASSERT_TRUE(lub.CDS.Locate(QStringLiteral("SEQUENCIAL_LUBRIFICANTE_OBJETO"), ultimo.toDouble()));
        script.modal([&](QWidget* w) {
            auto* d = dynamic_cast<equipment::TF_BemEquipamentoLubrificante*>(w);
            if (!d) return int(platform::ui::mrCancel);
            QApplication::setActiveWindow(d);
            d->DBEdit_Quantidade->setFocus(Qt::OtherFocusReason);
            d->DBEdit_Quantidade->selectAll();
            testui::typeText(d->DBEdit_Quantidade, QStringLiteral("7"));
            QTest::keyClick(d->DBEdit_Quantidade, Qt::Key_Tab);
            d->B_Grava->Click();
            return int(platform::ui::mrOk);
        });
        lub.Modifica->Click();
        EXPECT_EQ(sql(QStringLiteral("SELECT QUANTIDADE FROM VELDO_MAN.LUBRIFICANTE_OBJETO WHERE "
                                     "SEQUENCIAL_LUBRIFICANTE_OBJETO = ") +
                      ultimo)
                      .toDouble(),
                  7);
        ASSERT_TRUE(lub.CDS.Locate(QStringLiteral("SEQUENCIAL_LUBRIFICANTE_OBJETO"), ultimo.toDouble()));
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja excluir registro?"), MessageResult::Yes);
        lub.Exclui->Click();
        EXPECT_EQ(linhas("LUBRIFICANTE_OBJETO", eq), lubrificantes);

        // A preventive row changed, then deleted.
        auto& prev = f->lista(TF_BemEquipamento::Preventiva);
        const int preventivas = linhas("PARAMETROS_PREVENTIVA", eq);
        script.modal([&](QWidget* w) {
            auto* d = dynamic_cast<framework::TCF_DetailGrid7*>(w);
            if (!d) return int(platform::ui::mrCancel);
            d->B_Grava->Click();
            return int(platform::ui::mrOk);
        });
        prev.Inclui->Click();
        const double preventiva = prev.CDS.FieldByName(QStringLiteral("ID_PARAMETROS_PREVENTIVA"))->AsFloat();
        script.modal([&](QWidget* w) {
            auto* d = dynamic_cast<equipment::TF_BemEquipamentoPreventiva*>(w);
            if (!d) return int(platform::ui::mrCancel);
            QApplication::setActiveWindow(d);
            d->DBEdit_PeriodoMes->setFocus(Qt::OtherFocusReason);
            d->DBEdit_PeriodoMes->selectAll();
            testui::typeText(d->DBEdit_PeriodoMes, QStringLiteral("6"));
            QTest::keyClick(d->DBEdit_PeriodoMes, Qt::Key_Tab);
            d->B_Grava->Click();
            return int(platform::ui::mrOk);
        });
        prev.Modifica->Click();
        EXPECT_EQ(sql(QStringLiteral("SELECT PERIODO_MES FROM VELDO_MAN.PARAMETROS_PREVENTIVA WHERE "
                                     "ID_PARAMETROS_PREVENTIVA = %1")
                          .arg(preventiva))
                      .toDouble(),
                  6);
        ASSERT_TRUE(prev.CDS.Locate(QStringLiteral("ID_PARAMETROS_PREVENTIVA"), preventiva));
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja excluir registro?"), MessageResult::Yes);
        prev.Exclui->Click();
        EXPECT_EQ(linhas("PARAMETROS_PREVENTIVA", eq), preventivas);

        // The type and every recommendation typed, then saved: each stored by its key.
        const struct {
            platform::ui::TDBEdit* TF_BemEquipamento::*edit;
            const char* tabela;
            const char* codigo;
            const char* chave;
        } codigos[] = {
            {&TF_BemEquipamento::deTipo, "TIPO", "CODIGO_TIPO", "SEQUENCIAL_TIPO"},
            {&TF_BemEquipamento::DBEdit_Risco, "RISCO_SERVICO_OS", "CODIGO_RISCO", "SEQUENCIAL_RISCO"},
            {&TF_BemEquipamento::DBEdit_Prioridade, "PRIORIDADE_SERVICO_OS", "CODIGO_PRIORIDADE",
             "SEQUENCIAL_PRIORIDADE"},
            {&TF_BemEquipamento::DBEdit_Seguranca, "SEGURANCA_OS", "CODIGO_SEGURANCA",
             "SEQUENCIAL_SEGURANCA"},
            {&TF_BemEquipamento::DBEdit_Providencia, "PROVIDENCIA_OS", "CODIGO_PROVIDENCIA",
             "SEQUENCIAL_PROVIDENCIA"},
            {&TF_BemEquipamento::DBEdit_Procedimento, "PROCEDIMENTO_PADRAO", "CODIGO_PROCEDIMENTO_PADRAO",
             "SEQUENCIAL_PROCEDIMENTO_PADRAO"},
        };
        for (const auto& c : codigos) {
            platform::ui::TDBEdit* e = f->*c.edit;
            QWidget* pagina = e;
            while (pagina && !dynamic_cast<platform::ui::TTabSheet*>(pagina))
                pagina = pagina->parentWidget();
            f->PageControl1->SetActivePage(dynamic_cast<platform::ui::TTabSheet*>(pagina));
            // The characteristics are there: changing the type asks nothing.
            digita(f, e,
                   sql(QStringLiteral("SELECT MAX(%1) FROM VELDO_MAN.%2")
                           .arg(QLatin1String(c.codigo), QLatin1String(c.tabela)))
                       .toString());
        }
        f->B_Grava->Click();
        for (const auto& c : codigos)
            EXPECT_EQ(sql(QStringLiteral(
                              "SELECT T.%1 FROM VELDO_MAN.OBJETO_INDUSTRIA O JOIN VELDO_MAN.%2 T ON T.%3 = "
                              "O.%3 WHERE O.SEQUENCIAL_OBJETO_INDUSTRIA = %4")
                              .arg(QLatin1String(c.codigo), QLatin1String(c.tabela), QLatin1String(c.chave))
                              .arg(eq)),
                      sql(QStringLiteral("SELECT MAX(%1) FROM VELDO_MAN.%2")
                              .arg(QLatin1String(c.codigo), QLatin1String(c.tabela))))
                << c.codigo;
    });
    bem().Cancel();
}

// A new equipment: a tool added first stores the equipment, then the tool; a component half
// typed when the window is closed is stored; and an equipment left its own parent by other
// programs is made a root as the form opens.
TEST_F(EquipmentForm, ANewEquipmentIsStoredBeforeItsFirstRowAndAHalfTypedRowOnClose) {
    // An asset of the company without equipment, given the brand and model of one the maintenance
    // module knows and what the details button asks for.
    const double modelo = primeiro();
    const QVariant sem = sql(QStringLiteral(
        "SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = 1 AND B.DATA_BAIXA IS NULL"
        " AND NOT EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA O WHERE O.ID_BEM = B.ID_BEM)"));
    ASSERT_FALSE(sem.isNull());
    const double id = sem.toDouble();
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET (ID_MARCA_BEM, ID_MODELO_BEM, NUMERO_SERIE, DATA_AQUISICAO,"
                        " CODIGO_OBJETO_CUSTO) = (SELECT M.ID_MARCA_BEM, M.ID_MODELO_BEM, M.NUMERO_SERIE,"
                        " M.DATA_AQUISICAO, M.CODIGO_OBJETO_CUSTO FROM VELDO_FIS.BEM M WHERE M.ID_BEM = %1)"
                        " WHERE ID_BEM = %2")
             .arg(modelo)
             .arg(id));
    const double proprio = chave(modelo);
    exec(QStringLiteral(
             "UPDATE VELDO_MAN.OBJETO_INDUSTRIA SET SEQUENCIAL_OBJETO_PAI = SEQUENCIAL_OBJETO_INDUSTRIA"
             " WHERE SEQUENCIAL_OBJETO_INDUSTRIA = %1")
             .arg(proprio));
    const QVariant ferramenta =
        sql(QStringLiteral("SELECT MIN(CODIGO_FERRAMENTA) FROM VELDO_MAN.FERRAMENTA"));
    const QVariant material = sql(QStringLiteral("SELECT MIN(CODIGO_MATERIAL) FROM VELDO_MAT.MATERIAL"));
    abre(id);
    Script script;
    detalhes(
        script,
        [&](TF_BemEquipamento* f) {
            EXPECT_TRUE(f->vInserindoEquipamento);
            EXPECT_EQ(f->TreeView1->topLevelItemCount(), 0);
            EXPECT_TRUE(pai(proprio).isNull());
            EXPECT_FALSE(
                sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_MAN.OBJETO_INDUSTRIA WHERE ID_BEM = %1")
                        .arg(id))
                    .toInt());
            auto& fer = f->lista(TF_BemEquipamento::Ferramenta);
            fer.Inclui->Click();
            fer.CDS.FieldByName(QStringLiteral("CODIGO_FERRAMENTA"))->SetValue(ferramenta.toDouble());
            fer.Inclui->Click();
            fer.CDS.Cancel();
            const double eq = chave(id);
            EXPECT_GT(eq, 0);
            EXPECT_EQ(linhas("FERRAMENTA_OBJETO", eq), 1);
            EXPECT_FALSE(f->vInserindoEquipamento);

            auto& comp = f->lista(TF_BemEquipamento::Componentes);
            comp.Inclui->Click();
            comp.CDS.FieldByName(QStringLiteral("CODIGO_MATERIAL"))->SetValue(material.toDouble());
            f->close();
            EXPECT_EQ(linhas("COMPONENTE_OBJETO_INDUSTRIA", eq), 1);
        },
        true);
    bem().Cancel();
}
