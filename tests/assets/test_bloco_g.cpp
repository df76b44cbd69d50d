// The CIAP block of the EFD ICMS/IPI: a small company's month (an asset bought in it, one in
// mid-plan, one sold, one lost and one leaving at the end of its plan) written byte for byte as
// the files under bloco_g/ written by hand from the layout, every line's field count checked
// against the layout table, a month without movement, a code the layout cannot take and a folder
// that cannot be written (nothing written), the month as the command line gives it, and the
// block reached from the asset list's button.
#include "assets/BlocoG.h"
#include "assets/DialogoBlocoG.h"
#include "assets/U_Bem.h"
#include "support/RegisterFixture.h"
#include "support/StandInFixture.h"
#include "support/UiScript.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using platform::db::Query;

QByteArray le(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file under bloco_g/ as the block is delivered: kept there in UTF-8 with LF line ends, so
// that it reads as text; the block itself is Latin-1 with CR LF.
QByteArray esperado(const char* nome) {
    const QString texto = QString::fromUtf8(le(QStringLiteral(BLOCO_G_DIR "/") + QLatin1String(nome)));
    EXPECT_FALSE(texto.isEmpty()) << nome;
    QStringEncoder latin1(QStringConverter::Latin1);
    QByteArray bytes = latin1(texto);
    return bytes.replace("\n", "\r\n");
}

// Every line a known record with the layout's number of fields, and G990 counting block G.
void confereLeiaute(const QByteArray& arquivo) {
    ASSERT_TRUE(arquivo.endsWith("\r\n"));
    QStringDecoder latin1(QStringConverter::Latin1);
    const QStringList linhas = QString(latin1(arquivo.chopped(2))).split(QStringLiteral("\r\n"));
    int linhasG = 0;
    for (const QString& l : linhas) {
        SCOPED_TRACE(l.toStdString());
        ASSERT_TRUE(l.startsWith(u'|') && l.endsWith(u'|'));
        const QStringList campos = l.mid(1, l.size() - 2).split(u'|');
        EXPECT_EQ(int(campos.size()), assets::CamposRegistro(campos.front()));
        if (campos.front().startsWith(u'G')) ++linhasG;
        if (campos.front() == u"G990") {
            EXPECT_EQ(campos.at(1).toInt(), linhasG);
        }
    }
}

class BlocoG : public testdb::StandIn {
protected:
    QTemporaryDir saida;
    platform::db::Connection* conn = nullptr;

    void insere(const QString& tabela, const QList<std::pair<const char*, QVariant>>& valores) {
        QStringList colunas, marcas;
        for (const auto& [coluna, valor] : valores) {
            colunas << QLatin1String(coluna);
            marcas << u':' + QLatin1String(coluna);
        }
        Query q(conn);
        q.SetSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(tabela, colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))));
        for (const auto& [coluna, valor] : valores) {
            auto& p = q.ParamByName(QLatin1String(coluna));
            if (valor.typeId() == QMetaType::QDate)
                p.SetAsDateTime(QDateTime(valor.toDate(), QTime(9, 30)));
            else if (valor.typeId() == QMetaType::QString)
                p.SetAsString(valor.toString());
            else
                p.SetAsFloat(valor.toDouble());
        }
        q.ExecSQL();
    }
    void bem(int id, int codigo, const char* descricao, QDate aquisicao, int parcelas, double base,
             double original, double vidaUtil, int objetoCusto, const char* origem = "C") {
        QList<std::pair<const char*, QVariant>> v = {{"ID_BEM", id},
                                                     {"CODIGO_EMPRESA", 7},
                                                     {"CODIGO_BEM", codigo},
                                                     {"DESCRICAO", QString::fromUtf8(descricao)},
                                                     {"ID_CATEGORIA", 1},
                                                     {"ID_MODELO_BEM", 1},
                                                     {"DATA_AQUISICAO", aquisicao},
                                                     {"ORIGEM", QString::fromLatin1(origem)},
                                                     {"VALOR_BASE_CIAP", base},
                                                     {"NUMERO_PARCELA_CIAP", parcelas},
                                                     {"VALOR_ORIGINAL_CIAP", original},
                                                     {"VIDA_UTIL", vidaUtil}};
        if (objetoCusto) v.append({"CODIGO_OBJETO_CUSTO", objetoCusto});
        if (*origem == 'N') v.append({"SEQUENCIAL_ITEM_ENTRADA", 8001});
        insere(QStringLiteral("VELDO_FIS.BEM"), v);
    }
    int proximaParcela = 1;
    void parcela(int idBem, int numero, int ano, int mes, double valor, int ativo = 1) {
        insere(QStringLiteral("VELDO_FIS.CONTA_CORRENTE_CIAP"), {{"ID_CONTA_CORRENTE_CIAP", proximaParcela++},
                                                                 {"ID_BEM", idBem},
                                                                 {"NUMERO_PARCELA", numero},
                                                                 {"ANO", ano},
                                                                 {"MES", mes},
                                                                 {"VALOR", valor},
                                                                 {"ATIVO", ativo}});
    }
    void baixa(int idBem, QDate dia, int tipo) {
        Query q(conn);
        q.SetSQL(QStringLiteral("UPDATE VELDO_FIS.BEM SET DATA_BAIXA = :DIA, ID_TIPO_BAIXA_BEM = :TIPO"
                                " WHERE ID_BEM = :ID_BEM"));
        q.ParamByName(QStringLiteral("DIA")).SetAsDateTime(QDateTime(dia, QTime(0, 0)));
        q.ParamByName(QStringLiteral("TIPO")).SetAsFloat(tipo);
        q.ParamByName(QStringLiteral("ID_BEM")).SetAsFloat(idBem);
        q.ExecSQL();
    }
    void notaSaida(int seq, QDate dia, double total, double tributado, const char* situacao = "N",
                   int empresa = 7) {
        insere(QStringLiteral("VELDO_MAT.NOTA_SAIDA"), {{"SEQUENCIAL_NOTA_SAIDA", seq},
                                                        {"CODIGO_EMPRESA", empresa},
                                                        {"NOTA_SAIDA", 500 + seq},
                                                        {"DATA_EMISSAO", dia},
                                                        {"VALOR_TOTAL", total},
                                                        {"VALOR_TRIBUTADO", tributado},
                                                        {"SITUACAO", QString::fromLatin1(situacao)}});
    }

    void SetUp() override {
        StandIn::SetUp();
        conn = &connect();
        for (int e : {7, 8})
            insere(QStringLiteral("VELDO_FIS.EMPRESA"),
                   {{"CODIGO_EMPRESA", e}, {"RAZAO_SOCIAL", QStringLiteral("EMPRESA %1 LTDA").arg(e)}});
        insere(QStringLiteral("VELDO_FIS.CATEGORIA"),
               {{"ID_CATEGORIA", 1}, {"DESCRICAO", QStringLiteral("MÁQUINAS E EQUIPAMENTOS")}});
        insere(QStringLiteral("VELDO_FIS.MARCA_BEM"),
               {{"ID_MARCA_BEM", 1}, {"CODIGO_MARCA_BEM", 1}, {"DESCRICAO", QStringLiteral("GENÉRICA")}});
        insere(QStringLiteral("VELDO_FIS.MODELO_BEM"), {{"ID_MODELO_BEM", 1},
                                                        {"CODIGO_MODELO_BEM", 1},
                                                        {"ID_MARCA_BEM", 1},
                                                        {"DESCRICAO", QStringLiteral("PADRÃO")}});
        insere(QStringLiteral("VELDO_GER.OBJETO_CUSTO"),
               {{"CODIGO_OBJETO_CUSTO", 12}, {"DESCRICAO", QStringLiteral("LINHA DE ENVASE")}});
        insere(QStringLiteral("VELDO_FIS.TIPO_BAIXA_BEM"),
               {{"ID_TIPO_BAIXA_BEM", 1}, {"DESCRICAO", QStringLiteral("VENDA")}});
        insere(QStringLiteral("VELDO_FIS.TIPO_BAIXA_BEM"),
               {{"ID_TIPO_BAIXA_BEM", 2}, {"DESCRICAO", QStringLiteral("ROUBO / FURTO")}});
        insere(QStringLiteral("VELDO_MAT.FORNECEDOR"),
               {{"CODIGO_FORNECEDOR", 31}, {"RAZAO_SOCIAL", QStringLiteral("MÁQUINAS CENTRO-OESTE LTDA")}});
        insere(QStringLiteral("VELDO_MAT.MATERIAL"), {{"CODIGO_MATERIAL", 501},
                                                      {"NOME", QStringLiteral("ENVASADORA")},
                                                      {"UNIDADE", QStringLiteral("UN")}});
        insere(QStringLiteral("VELDO_MAT.NOTA_ENTRADA"),
               {{"SEQUENCIAL_NOTA_ENTRADA", 9001},
                {"CODIGO_EMPRESA", 7},
                {"NOTA_ENTRADA", 123456},
                {"SERIE", QStringLiteral("1")},
                {"DATA_ENTRADA", QDate(2025, 3, 10)},
                {"CODIGO_FORNECEDOR", 31},
                {"VALOR_TOTAL", 40000},
                {"MODELO", QStringLiteral("55")},
                {"CHAVE_ACESSO", QStringLiteral("52250312345678000195550010001234561000000012")}});
        insere(QStringLiteral("VELDO_MAT.ITEM_ENTRADA"), {{"SEQUENCIAL_ITEM_ENTRADA", 8001},
                                                          {"SEQUENCIAL_NOTA_ENTRADA", 9001},
                                                          {"CODIGO_MATERIAL", 501},
                                                          {"QUANTIDADE", 1},
                                                          {"VALOR_UNITARIO", 40000},
                                                          {"VALOR_TOTAL", 40000},
                                                          {"NUMERO_ITEM", 2}});
        insere(QStringLiteral("VELDO_MAT.ITEM_ENTRADA_BEM"),
               {{"ID_ITEM_ENTRADA_BEM", 1}, {"SEQUENCIAL_ITEM_ENTRADA", 8001}, {"ID_BEM", 1}});

        // Bought in March 2025 from the invoice above: its plan starts in the month.
        bem(1, 1001, "ENVASADORA AUTOMÁTICA", QDate(2025, 3, 10), 48, 4800, 4800, 10, 12, "N");
        parcela(1, 1, 2025, 3, 100);
        parcela(1, 2, 2025, 4, 100);
        // Mid-plan: 24 instalments left of a credit of 4800.
        bem(2, 1002, "EMPILHADEIRA ELÉTRICA", QDate(2023, 7, 15), 24, 2400, 4800, 7.5, 0);
        parcela(2, 20, 2025, 2, 100);
        parcela(2, 21, 2025, 3, 100);
        parcela(2, 22, 2025, 4, 100);
        // Sold in March: its March instalment no longer passes.
        bem(3, 1003, "COMPRESSOR DE AR", QDate(2024, 1, 20), 48, 4800, 4800, 5, 12);
        parcela(3, 14, 2025, 2, 100);
        parcela(3, 15, 2025, 3, 100);
        baixa(3, QDate(2025, 3, 18), 1);
        // Written off in March after its last instalment in February: the end of its plan.
        bem(4, 1004, "TORNO MECÂNICO", QDate(2021, 3, 5), 48, 4800, 4800, 0, 0);
        parcela(4, 47, 2025, 1, 100);
        parcela(4, 48, 2025, 2, 100);
        baixa(4, QDate(2025, 3, 25), 1);
        // Stolen on the month's last day.
        bem(5, 1005, "BALANÇA DE PRECISÃO", QDate(2024, 5, 2), 48, 4800, 4800, 10, 12);
        parcela(5, 11, 2025, 3, 100);
        baixa(5, QDate(2025, 3, 31), 2);
        // Not in the block: a cancelled instalment, an instalment left active after a write-off in
        // an earlier month, and an asset of another company.
        bem(6, 1006, "PRENSA HIDRÁULICA", QDate(2024, 6, 1), 48, 4800, 4800, 10, 12);
        parcela(6, 10, 2025, 3, 100, 0);
        bem(8, 1008, "ESTEIRA", QDate(2024, 6, 1), 48, 4800, 4800, 10, 12);
        parcela(8, 10, 2025, 3, 100);
        baixa(8, QDate(2025, 2, 27), 1);
        insere(QStringLiteral("VELDO_FIS.BEM"), {{"ID_BEM", 7},
                                                 {"CODIGO_EMPRESA", 8},
                                                 {"CODIGO_BEM", 1007},
                                                 {"DESCRICAO", QStringLiteral("GERADOR")},
                                                 {"ID_CATEGORIA", 1},
                                                 {"ID_MODELO_BEM", 1},
                                                 {"DATA_AQUISICAO", QDate(2024, 6, 1)},
                                                 {"VALOR_BASE_CIAP", 4800},
                                                 {"NUMERO_PARCELA_CIAP", 48}});
        parcela(7, 10, 2025, 3, 100);

        // March's outputs: 15000 of which 12500 taxed; a cancelled invoice, another company's and
        // April's do not count.
        notaSaida(1, QDate(2025, 3, 3), 10000, 7500);
        notaSaida(2, QDate(2025, 3, 31), 5000, 5000);
        notaSaida(3, QDate(2025, 3, 12), 3000, 3000, "C");
        notaSaida(4, QDate(2025, 3, 12), 9000, 9000, "N", 8);
        notaSaida(5, QDate(2025, 4, 1), 2000, 2000);
    }

    QString arquivo(const QString& nome) const { return saida.filePath(nome); }
};

TEST_F(BlocoG, TheMonthIsWrittenAsTheLayoutSays) {
    struct Caso {
        const char* nome;
        QDate mes;
        const char* esperado;
    };
    const Caso casos[] = {
        {"an asset bought, one in mid-plan, three leaving", QDate(2025, 3, 17), "marco_2025.txt"},
        {"no CIAP movement", QDate(2025, 5, 1), "sem_movimento.txt"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The hand-written files hold the layout too.
        confereLeiaute(esperado(c.esperado));
        const QString nome = arquivo(QLatin1String(c.esperado));
        ASSERT_EQ(assets::GravaBlocoG(7, c.mes, nome), QString());
        const QByteArray escrito = le(nome);
        EXPECT_EQ(escrito, esperado(c.esperado)) << escrito.toStdString();
        confereLeiaute(escrito);
    }
}

TEST_F(BlocoG, WhatCannotBeWrittenLeavesNoFile) {
    // A folder that cannot hold the file (its parent is a file): no file, no temporary left.
    QFile obstaculo(arquivo(QStringLiteral("arquivo")));
    ASSERT_TRUE(obstaculo.open(QIODevice::WriteOnly));
    obstaculo.close();
    const QString semPasta = arquivo(QStringLiteral("arquivo/bloco.txt"));
    const QString recusa = assets::GravaBlocoG(7, QDate(2025, 3, 1), semPasta);
    EXPECT_TRUE(recusa.startsWith(QStringLiteral("Não foi possível gravar o arquivo ") + semPasta))
        << recusa.toStdString();
    EXPECT_EQ(QDir(saida.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("arquivo")});

    // A code wider than COD_IND_BEM: refused before anything is written, an older file kept.
    Query q(conn);
    q.SetSQL(QStringLiteral("UPDATE VELDO_FIS.BEM SET CODIGO_BEM = :CODIGO WHERE ID_BEM = 2"));
    q.ParamByName(QStringLiteral("CODIGO")).SetAsFloat(2e60);
    q.ExecSQL();
    const QString antigo = arquivo(QStringLiteral("antigo.txt"));
    QFile f(antigo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("anterior");
    f.close();
    const QString longo = assets::GravaBlocoG(7, QDate(2025, 3, 1), antigo);
    if (testdb::onPostgres()) {
        EXPECT_TRUE(longo.contains(QStringLiteral("tem 61 caracteres"))) << longo.toStdString();
        EXPECT_TRUE(longo.contains(QStringLiteral("COD_IND_BEM"))) << longo.toStdString();
    } else {
        // SQLite keeps a number that long only as an approximate one: there is no code to write.
        EXPECT_TRUE(longo.contains(QStringLiteral("só um valor aproximado"))) << longo.toStdString();
    }
    EXPECT_EQ(le(antigo), QByteArray("anterior"));
    // The other months are not held back by it.
    EXPECT_EQ(assets::GravaBlocoG(7, QDate(2025, 5, 1), arquivo(QStringLiteral("maio.txt"))), QString());
}

// A code past 2^53 goes into the file as stored, not as the number it reads as.
TEST_F(BlocoG, ALongCodeIsWrittenDigitForDigit) {
    testdb::exec(*conn,
                 QStringLiteral("UPDATE VELDO_FIS.BEM SET CODIGO_BEM = 9007199254740993 WHERE ID_BEM = 2"));
    const assets::TBlocoG bloco = assets::GeraBlocoG(7, QDate(2025, 3, 1));
    ASSERT_EQ(bloco.Recusa, QString());
    const QString arquivo = bloco.Linhas.join(u'\n');
    EXPECT_TRUE(arquivo.contains(u"|9007199254740993|")) << arquivo.toStdString();
    EXPECT_FALSE(arquivo.contains(u"|9007199254740992|"));
}

TEST(BlocoGMes, TheMonthAsTypedOnTheCommandLine) {
    const std::pair<const char*, QDate> casos[] = {
        {"03/2025", QDate(2025, 3, 1)},
        {"2025-03", QDate(2025, 3, 1)},
        {" 12/2026 ", QDate(2026, 12, 1)},
        {"13/2025", QDate()},
        {"2025-00", QDate()},
        {"3/2025", QDate()},
        {"2025/03", QDate()},
        {"março", QDate()},
        {"", QDate()},
    };
    for (const auto& [texto, mes] : casos)
        EXPECT_EQ(assets::LeMesBlocoG(QString::fromUtf8(texto)), mes) << texto;
}

class BlocoGFromTheList : public testdb::Register {};

TEST_F(BlocoGFromTheList, TheButtonAsksForCompanyAndMonthThenTheFile) {
    QTemporaryDir pasta;
    const QString destino = pasta.filePath(QStringLiteral("bloco.txt"));
    const double empresa = lista->EmpresaSelecionada();
    ASSERT_GT(empresa, 0);
    // The demo's last month with instalments of its own.
    const QDate mes(2026, 11, 1);
    QString sugerido;
    lista->SDBlocoG = [&](QWidget*, const QString& nome, const QString&) {
        sugerido = nome;
        return destino;
    };

    testui::Script script;
    script.modal([&](QWidget* w) {
        auto* d = dynamic_cast<assets::TF_BemBlocoG*>(w);
        EXPECT_NE(d, nullptr);
        if (!d) return int(platform::ui::mrCancel);
        // The list's company and the current month first.
        EXPECT_EQ(d->Empresa(), empresa);
        EXPECT_EQ(d->Mes(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
        d->deMes->setDate(QDate(2026, 11, 20));
        testui::screenshot(d, QStringLiteral("bloco_g_dialog"));
        QTest::keyClick(d->deMes, Qt::Key_Return); // Enter in the month does what Gerar does
        return int(platform::ui::mrNone);
    });
    script.expect(platform::ui::MessageKind::Information,
                  QStringLiteral("Bloco G de 11/2026 gravado em %1.").arg(QDir::toNativeSeparators(destino)));
    lista->B_BlocoG->Click();
    EXPECT_EQ(sugerido, QStringLiteral("BlocoG_%1_202611.txt").arg(empresa));
    const assets::TBlocoG bloco = assets::GeraBlocoG(empresa, mes);
    ASSERT_TRUE(bloco.Recusa.isEmpty());
    QStringEncoder latin1(QStringConverter::Latin1);
    EXPECT_EQ(le(destino),
              QByteArray(latin1(bloco.Linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))));

    // Cancelled: no file asked for.
    lista->SDBlocoG = [&](QWidget*, const QString&, const QString&) {
        ADD_FAILURE() << "file asked for after Cancela";
        return QString();
    };
    script.modal([](QWidget* w) {
        static_cast<assets::TF_BemBlocoG*>(w)->B_Cancela->Click();
        return int(platform::ui::mrNone);
    });
    lista->B_BlocoG->Click();
}

} // namespace
