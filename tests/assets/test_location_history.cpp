// The location history of an asset, from real changes saved through the detail form: only
// location changes, oldest first, the fields by the names the user knows, long values cut.
#include "assets/U_BemDetalheHistoricoLocalizacao.h"
#include "support/RegisterFixture.h"
#include "support/UiScript.h"

#include <gtest/gtest.h>

namespace {

using testui::Script;

class LocationHistory : public testdb::Register {
protected:
    // What the history form lists when the button opens it.
    QStringList historico(const char* foto = nullptr) {
        QStringList linhas;
        Script script;
        script.modal([&](QWidget* w) {
            auto* f = dynamic_cast<assets::TF_BemDetalheHistoricoLocalizacao*>(w);
            EXPECT_NE(f, nullptr);
            if (!f) return int(platform::ui::mrCancel);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Histórico Localização do Bem"));
            platform::db::ClientDataSet& h = f->CDS_Historico;
            for (h.First(); !h.Eof(); h.Next())
                linhas << QStringLiteral("%1|%2|%3|%4")
                              .arg(h.FieldByName(QStringLiteral("NOME_CAMPO"))->AsString(),
                                   h.FieldByName(QStringLiteral("USUARIO"))->AsString(),
                                   h.FieldByName(QStringLiteral("VALOR_ANTERIOR"))->AsString(),
                                   h.FieldByName(QStringLiteral("VALOR_NOVO"))->AsString());
            if (foto) testui::screenshot(f, QString::fromLatin1(foto));
            f->B_Sair->Click();
            return int(platform::ui::mrNone);
        });
        detalhe->b_HistoricoLocalizacao->Click();
        EXPECT_EQ(assets::F_BemDetalheHistoricoLocalizacao, nullptr) << "the form is freed after it closes";
        return linhas;
    }
};

TEST_F(LocationHistory, ChangesSavedInTheFormAreListedOldestFirstWithTheirNamesAndCut) {
    const double id =
        testdb::scalar(*conn, QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B"
                                             " WHERE B.CODIGO_EMPRESA = 1 AND B.DATA_BAIXA IS NULL"
                                             " AND NOT EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V"
                                             " WHERE V.ID_BEM = B.ID_BEM)"))
            .toDouble();
    ASSERT_GT(id, 0);
    exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET RESPONSAVEL = 'FULANO', OBSERVACAO_LOCAL = NULL"
                        " WHERE ID_BEM = %1")
             .arg(id));
    exec(QStringLiteral("DELETE FROM VELDO_FIS.HISTORICO_BEM WHERE ID_BEM = %1").arg(id));
    // Another kind of history of the same asset is not a location change.
    exec(QStringLiteral(
             "INSERT INTO VELDO_FIS.HISTORICO_BEM (ID_HISTORICO_BEM, ID_BEM, USUARIO, TIPO, NOME_CAMPO,"
             " VALOR_ANTERIOR, VALOR_ATUAL) VALUES (999001, %1, 'OUTRO', 1, 'DESCRICAO', 'A', 'B')")
             .arg(id));

    const QString longa = QString(300, u'x');
    {
        Script script;
        edita(id);
        set("OBSERVACAO_LOCAL", longa);
        set("RESPONSAVEL", QStringLiteral("BELTRANO"));
        detalhe->B_Grava->Click();
    }
    // The next change a day later, so that the order by date is not left to the clock.
    exec(QStringLiteral(
             "UPDATE VELDO_FIS.HISTORICO_BEM SET DATA = '2020-01-01 10:00:00' WHERE ID_BEM = %1 AND TIPO = 3")
             .arg(id));
    {
        Script script;
        edita(id);
        set("RESPONSAVEL", QStringLiteral("CICLANO"));
        detalhe->B_Grava->Click();
    }

    edita(id);
    const QStringList linhas = historico("location_history");
    ASSERT_EQ(linhas.size(), 3) << linhas.join(u'\n').toStdString();
    const QString usuario =
        testdb::scalar(*conn, QStringLiteral("SELECT MAX(USUARIO) FROM VELDO_FIS.HISTORICO_BEM"
                                             " WHERE ID_BEM = %1 AND TIPO = 3")
                                  .arg(id))
            .toString();
    EXPECT_FALSE(usuario.isEmpty());
    EXPECT_EQ(linhas[0], QStringLiteral("Observações|%1||%2").arg(usuario, QString(255, u'x')));
    EXPECT_EQ(linhas[1], QStringLiteral("Responsável|%1|FULANO|BELTRANO").arg(usuario));
    EXPECT_EQ(linhas[2], QStringLiteral("Responsável|%1|BELTRANO|CICLANO").arg(usuario));
    lista->Main_CDS.Cancel();

    // A written-off asset's history opens all the same.
    const double baixado =
        testdb::scalar(*conn, QStringLiteral("SELECT MIN(ID_BEM) FROM VELDO_FIS.BEM"
                                             " WHERE CODIGO_EMPRESA = 1 AND DATA_BAIXA IS NOT NULL"))
            .toDouble();
    ASSERT_GT(baixado, 0);
    edita(baixado);
    EXPECT_TRUE(detalhe->b_HistoricoLocalizacao->isEnabled());
    historico();
    lista->Main_CDS.Cancel();
}

} // namespace
