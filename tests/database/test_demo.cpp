// The demo data: the same seed gives the same database, a second fill replaces the first, the
// rows hang together the way the forms read them, and every table the module reads has rows.
#include "database/Demo.h"
#include "tests/database/StandInDb.h"

#include <QFile>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QSet>

using namespace testdb;

namespace {

constexpr int kAssets = 300;

sqlite3* handle(Connection& c) {
    return static_cast<sqlite3*>(c.driver().nativeHandle());
}

// Rows of a statement, each row's values joined with '|'.
QStringList rows(Connection& c, const char* sql) {
    QStringList out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(handle(c), sql, -1, &st, nullptr), SQLITE_OK)
        << sql << sqlite3_errmsg(handle(c));
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        QStringList values;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, i));
            values << QString::fromUtf8(QByteArray(bytes, sqlite3_column_bytes(st, i)).toBase64());
        }
        out << values.join(u'|');
    }
    sqlite3_finalize(st);
    return out;
}

qint64 count(Connection& c, const char* sql) {
    const QStringList r = rows(c, sql);
    return r.isEmpty() ? -1 : QByteArray::fromBase64(r.first().toUtf8()).toLongLong();
}

// Every table of every owner with its row count.
QMap<QString, qint64> tableSizes(Connection& c) {
    QMap<QString, qint64> out;
    for (const QString& owner : database::owners()) {
        const QByteArray list =
            QStringLiteral("SELECT name FROM %1.sqlite_schema WHERE type = 'table'").arg(owner).toUtf8();
        for (const QString& encoded : rows(c, list.constData())) {
            const QString table = QString::fromUtf8(QByteArray::fromBase64(encoded.toUtf8()));
            const QByteArray sql =
                QStringLiteral("SELECT COUNT(*) FROM %1.\"%2\"").arg(owner, table).toUtf8();
            out[owner + u'.' + table] = count(c, sql.constData());
        }
    }
    return out;
}

QByteArray digest(Connection& c) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const char* sql :
         {"SELECT * FROM VELDO_FIS.BEM ORDER BY ID_BEM", "SELECT * FROM VELDO_FRO.EQUIPAMENTO ORDER BY 1",
          "SELECT * FROM VELDO_FRO.PNEU_EQUIPAMENTO ORDER BY 1",
          "SELECT * FROM VELDO_FIS.CONTA_CORRENTE_CIAP ORDER BY 1",
          "SELECT * FROM VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO ORDER BY 1",
          "SELECT * FROM VELDO_MAN.OBJETO_INDUSTRIA ORDER BY 1",
          "SELECT * FROM VELDO_FRO.EQUIPAMENTO_HISTORICO ORDER BY 1", "SELECT * FROM main.SEQUENCIA"})
        h.addData(rows(c, sql).join(u'\n').toUtf8());
    return h.result().toHex();
}

database::DemoSummary fill(const QString& folder, quint32 seed, int assets = kAssets) {
    database::DemoOptions o;
    o.assets = assets;
    o.seed = seed;
    return database::fillDemo(folder, o);
}

// The positions each fleet diagram draws: axles S (left, right) or T (two each side), spares.
QSet<QString> drawnPositions(int diagram) {
    static const QMap<int, QPair<QString, int>> layouts = {
        {1, {"SS", 1}},    {2, {"SS", 2}},    {22, {"SS", 2}},   {3, {"ST", 2}},    {11, {"ST", 2}},
        {23, {"ST", 2}},   {4, {"STT", 2}},   {12, {"STT", 2}},  {24, {"STT", 2}},  {5, {"STS", 2}},
        {13, {"STS", 2}},  {26, {"STS", 2}},  {6, {"SST", 2}},   {25, {"SST", 2}},  {7, {"STTT", 2}},
        {8, {"SSTT", 2}},  {15, {"SSTT", 2}}, {27, {"SSTT", 2}}, {9, {"SSTS", 2}},  {14, {"SSTS", 2}},
        {29, {"SSTS", 2}}, {10, {"SSST", 2}}, {28, {"SSST", 2}}, {16, {"T", 2}},    {17, {"TT", 2}},
        {18, {"TTT", 2}},  {19, {"TT", 0}},   {20, {"TTT", 0}},  {21, {"TTTT", 0}},
    };
    if (diagram == 0) return {QStringLiteral("1U"), QStringLiteral("2U")};
    QSet<QString> out;
    const auto layout = layouts.value(diagram);
    for (int a = 0; a < layout.first.size(); ++a) {
        const QStringList sides =
            layout.first[a] == u'S' ? QStringList{"E", "D"} : QStringList{"EE", "EI", "DE", "DI"};
        for (const QString& s : sides)
            out << QString::number(a + 1) + s;
    }
    for (int k = 1; k <= layout.second; ++k)
        out << QStringLiteral("0ET%1").arg(k);
    return out;
}

} // namespace

TEST_F(StandInDb, DemoFillIsDeterministicAndReplacesItsRows) {
    const auto first = fill(dir.path(), 7686);
    EXPECT_EQ(first.assets, kAssets);
    EXPECT_GE(first.companies, 3);
    QByteArray sameSeed, otherSeed;
    QMap<QString, qint64> sizes;
    {
        auto c = open();
        sameSeed = digest(*c);
        sizes = tableSizes(*c);
    }
    fill(dir.path(), 1);
    {
        auto c = open();
        otherSeed = digest(*c);
        EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM VELDO_FIS.BEM"), kAssets);
    }
    EXPECT_NE(otherSeed, sameSeed);

    // Back to the first seed over the other seed's rows: nothing of them is left, nothing doubles.
    fill(dir.path(), 7686);
    auto c = open();
    EXPECT_EQ(digest(*c), sameSeed);
    EXPECT_EQ(tableSizes(*c), sizes);
}

TEST_F(StandInDb, DemoRowsHangTogether) {
    const auto s = fill(dir.path(), 7686);
    auto c = open();

    for (const QString& owner : database::owners()) {
        const QByteArray sql = QStringLiteral("PRAGMA %1.foreign_key_check").arg(owner).toUtf8();
        EXPECT_EQ(rows(*c, sql.constData()), QStringList()) << owner.toStdString();
    }

    // Every table has rows: a form showing an empty list must be the data's doing, not a gap
    // in the demo.
    for (auto [table, n] : tableSizes(*c).asKeyValueRange())
        EXPECT_GT(n, 0) << table.toStdString();

    // Vehicles are their asset under its code; equipment rows are assets with a model of the
    // maintenance module; both are readable through their forms' inner joins.
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM VELDO_FRO.EQUIPAMENTO WHERE ID_BEM IS NOT NULL"), s.vehicles);
    EXPECT_EQ(count(*c,
                    "SELECT COUNT(*) FROM VELDO_FRO.EQUIPAMENTO E JOIN VELDO_FIS.BEM B ON B.ID_BEM = E.ID_BEM"
                    " AND B.CODIGO_BEM = E.CODIGO_EQUIPAMENTO"
                    " JOIN VELDO_FRO.DENOMINACAO D ON D.CODIGO_DENOMINACAO = E.CODIGO_DENOMINACAO"
                    " JOIN VELDO_FRO.GRUPO G ON G.CODIGO_GRUPO = E.CODIGO_GRUPO"
                    " JOIN VELDO_FRO.TIPO_FROTA T ON T.CODIGO_TIPO = E.CODIGO_TIPO"
                    " JOIN VELDO_FRO.COR CO ON CO.CODIGO_COR = E.CODIGO_COR"
                    " JOIN VELDO_FRO.PROPRIETARIO P ON P.CODIGO_PROPRIETARIO = E.CODIGO_PROPRIETARIO"
                    " JOIN VELDO_FRO.MARCA MA ON MA.CODIGO_MARCA = E.CODIGO_MARCA AND MA.ID_MARCA_BEM = "
                    "B.ID_MARCA_BEM"
                    " JOIN VELDO_FRO.MODELO MO ON MO.CODIGO_MODELO = E.CODIGO_MODELO"
                    " AND MO.ID_MODELO_BEM = B.ID_MODELO_BEM"),
              s.vehicles);
    EXPECT_EQ(
        count(
            *c,
            "SELECT COUNT(*) FROM VELDO_MAN.OBJETO_INDUSTRIA OI JOIN VELDO_FIS.BEM B ON B.ID_BEM = OI.ID_BEM"
            " JOIN VELDO_MAN.MODELO M ON M.SEQUENCIAL_MODELO = OI.SEQUENCIAL_MODELO"
            " AND M.ID_MODELO_BEM = B.ID_MODELO_BEM AND OI.EMPRESA = B.CODIGO_EMPRESA"),
        s.equipment);
    EXPECT_GT(count(*c,
                    "SELECT COUNT(*) FROM VELDO_MAN.OBJETO_INDUSTRIA C JOIN VELDO_MAN.OBJETO_INDUSTRIA P"
                    " ON P.SEQUENCIAL_OBJETO_INDUSTRIA = C.SEQUENCIAL_OBJETO_PAI AND P.EMPRESA = C.EMPRESA"),
              0);
    EXPECT_GT(count(*c, "SELECT COUNT(*) FROM VELDO_FRO.EQUIPAMENTO E JOIN VELDO_MAN.OBJETO_INDUSTRIA OI"
                        " ON OI.ID_BEM = E.ID_BEM"),
              0);

    // Every mounted tyre sits on a position its vehicle's diagram draws.
    const QStringList mounted =
        rows(*c, "SELECT T.TIPO, P.SIGLA_POSICAO FROM VELDO_FRO.PNEU_EQUIPAMENTO PE"
                 " JOIN VELDO_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = PE.CODIGO_EQUIPAMENTO"
                 " JOIN VELDO_FRO.TIPO_FROTA T ON T.CODIGO_TIPO = E.CODIGO_TIPO"
                 " JOIN VELDO_FRO.POSICAO P ON P.CODIGO_POSICAO = PE.CODIGO_POSICAO");
    EXPECT_EQ(mounted.size(), count(*c, "SELECT COUNT(*) FROM VELDO_FRO.PNEU_EQUIPAMENTO"));
    for (const QString& row : mounted) {
        const QStringList v = row.split(u'|');
        const int diagram = QByteArray::fromBase64(v[0].toUtf8()).toInt();
        const QString sigla = QString::fromUtf8(QByteArray::fromBase64(v[1].toUtf8()));
        EXPECT_TRUE(drawnPositions(diagram).contains(sigla)) << diagram << " " << sigla.toStdString();
    }

    // A CIAP plan adds up to its base, and an invoice asset's copy mirrors it instalment by instalment.
    EXPECT_EQ(count(*c,
                    "SELECT COUNT(*) FROM VELDO_FIS.BEM B WHERE B.VALOR_BASE_CIAP > 0 AND"
                    " (SELECT COUNT(*) FROM VELDO_FIS.CONTA_CORRENTE_CIAP C WHERE C.ID_BEM = B.ID_BEM)"
                    "   <> B.NUMERO_PARCELA_CIAP OR"
                    " ABS((SELECT SUM(VALOR) FROM VELDO_FIS.CONTA_CORRENTE_CIAP C WHERE C.ID_BEM = B.ID_BEM)"
                    "   - B.VALOR_BASE_CIAP) > 0.005"),
              0);
    EXPECT_EQ(
        count(
            *c,
            "SELECT COUNT(*) FROM VELDO_FIS.CONTA_CORRENTE_CIAP C JOIN VELDO_FIS.BEM B ON B.ID_BEM = C.ID_BEM"
            " WHERE B.ORIGEM = 'N' AND NOT EXISTS (SELECT 1 FROM VELDO_MAT.ITEM_ENTRADA_BEM_CIAP I"
            "  WHERE I.SEQUENCIAL_ITEM_ENTRADA = B.SEQUENCIAL_ITEM_ENTRADA"
            "    AND I.NUMERO_PARCELA = C.NUMERO_PARCELA AND I.VALOR = C.VALOR)"),
        0);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM VELDO_FIS.BEM B WHERE B.ORIGEM = 'N' AND NOT EXISTS"
                        " (SELECT 1 FROM VELDO_MAT.ITEM_ENTRADA_BEM I WHERE I.ID_BEM = B.ID_BEM"
                        "   AND I.SEQUENCIAL_ITEM_ENTRADA = B.SEQUENCIAL_ITEM_ENTRADA)"),
              0);
    // Depreciation never runs past the base, nor before activation.
    EXPECT_EQ(
        count(*c,
              "SELECT COUNT(*) FROM VELDO_FIS.BEM B WHERE B.VALOR_DEPRECIACAO_ACUMULADA + (SELECT"
              " COALESCE(SUM(VALOR), 0) FROM VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO D WHERE D.ID_BEM = B.ID_BEM"
              " AND D.ID_BEM_REAVALIACAO IS NULL) > B.VALOR_BASE_DEPRECIACAO + 0.005"),
        0);
    EXPECT_EQ(
        count(*c,
              "SELECT COUNT(*) FROM VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO D JOIN VELDO_FIS.BEM B"
              " ON B.ID_BEM = D.ID_BEM WHERE D.DATA_REFERENCIA < B.DATA_ATIVACAO OR B.DATA_ATIVACAO IS NULL"),
        0);

    // New rows from the forms take keys past everything the demo wrote.
    for (const QString& row : rows(*c, "SELECT NOME, VALOR, ALVO FROM main.SEQUENCIA")) {
        const QStringList v = row.split(u'|');
        const QString name = QString::fromUtf8(QByteArray::fromBase64(v[0].toUtf8()));
        const double value = QByteArray::fromBase64(v[1].toUtf8()).toDouble();
        for (const QString& target : QString::fromUtf8(QByteArray::fromBase64(v[2].toUtf8())).split(u',')) {
            const QStringList p = target.split(u'.');
            const QByteArray sql =
                QStringLiteral("SELECT COALESCE(MAX(%3), 0) FROM %1.%2").arg(p[0], p[1], p[2]).toUtf8();
            const qint64 highest = count(*c, sql.constData());
            EXPECT_GT(highest, 0) << target.toStdString();
            EXPECT_GE(value, double(highest)) << name.toStdString();
        }
    }
}

TEST_F(StandInDb, DemoShowsEachVisibilityAndWriteOffCase) {
    fill(dir.path(), 7686);
    auto c = open(QStringLiteral("demo"));

    // The demo user sees every kind of asset and may use some companies but not all; every
    // company has its asset parameters, so each one the user picks lists all its assets.
    EXPECT_EQ(
        count(*c, "SELECT VISUALIZA_BENS_PATRIMONIAIS + VISUALIZA_BENS_VEICULOS + VISUALIZA_BENS_EQUIPAMENTOS"
                  " FROM VELDO_RH.FUNCIONARIO WHERE USERNAME = USER()"),
        3);
    EXPECT_GT(
        count(*c,
              "SELECT COUNT(*) FROM VELDO_FIS.EMPRESA WHERE \"VELDO.PERMISSAO_EMPRESA\"(CODIGO_EMPRESA) = 0"),
        0);
    const char* listed = "SELECT COUNT(*) FROM VELDO_FIS.BEM B"
                         " JOIN VELDO_FIS.PARAMETRO_PATRIMONIO P ON P.CODIGO_EMPRESA = B.CODIGO_EMPRESA"
                         " WHERE B.CODIGO_EMPRESA = %1";
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM VELDO_FIS.EMPRESA E WHERE NOT EXISTS (SELECT 1"
                        " FROM VELDO_FIS.PARAMETRO_PATRIMONIO P WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA)"),
              0);
    int permitted = 0;
    for (const QString& encoded : rows(*c, "SELECT CODIGO_EMPRESA FROM VELDO_FIS.EMPRESA"
                                           " WHERE \"VELDO.PERMISSAO_EMPRESA\"(CODIGO_EMPRESA) = 1")) {
        const QByteArray company = QByteArray::fromBase64(encoded.toUtf8());
        const qint64 owned =
            count(*c, ("SELECT COUNT(*) FROM VELDO_FIS.BEM WHERE CODIGO_EMPRESA = " + company).constData());
        EXPECT_GT(owned, 0) << company.constData();
        const qint64 shown =
            count(*c, QString::fromLatin1(listed).arg(QString::fromLatin1(company)).toUtf8().constData());
        EXPECT_EQ(shown, owned) << company.constData();
        ++permitted;
    }
    EXPECT_GE(permitted, 3);

    // About 15 % written off, in all three ways: by hand (the only ones that can be cancelled),
    // by a sale or transfer invoice, and by a return to the supplier.
    const qint64 off = count(*c, "SELECT COUNT(*) FROM VELDO_FIS.BEM WHERE DATA_BAIXA IS NOT NULL");
    EXPECT_GT(off, kAssets * 8 / 100);
    EXPECT_LT(off, kAssets * 25 / 100);
    const qint64 byInvoice = count(
        *c, "SELECT COUNT(*) FROM VELDO_FIS.BEM B WHERE B.DATA_BAIXA IS NOT NULL AND EXISTS (SELECT 1"
            " FROM VELDO_MAT.ITEM_NOTA_SERVICO I JOIN VELDO_MAT.NOTA_SAIDA N"
            " ON N.SEQUENCIAL_NOTA_SAIDA = I.SEQUENCIAL_NOTA_SAIDA JOIN VELDO_VEN.CATEGORIA_PEDIDO CP"
            " ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = N.SEQUENCIAL_CATEGORIA_PEDIDO WHERE I.ID_BEM = B.ID_BEM"
            " AND CP.CONTROLE_PATRIMONIAL = 1 AND CP.OPERACAO_CONTROLE_PATRIMONIAL IN ('B', 'T'))");
    const qint64 byReturn =
        count(*c, "SELECT COUNT(*) FROM VELDO_FIS.BEM B JOIN VELDO_MAT.ITEM_NOTA_DEVOLUCAO D"
                  " ON D.ID_ITEM_NOTA_DEVOLUCAO = B.ID_ITEM_NOTA_DEVOLUCAO AND D.SEQUENCIAL_ITEM_ENTRADA ="
                  " B.SEQUENCIAL_ITEM_ENTRADA WHERE B.DATA_BAIXA IS NOT NULL");
    EXPECT_GT(byInvoice, 0);
    EXPECT_GT(byReturn, 0);
    EXPECT_GT(off - byInvoice - byReturn, 0);
    // Vehicles and equipment in their proportions, some assets being both.
    const qint64 vehicles = count(*c, "SELECT COUNT(*) FROM VELDO_FRO.EQUIPAMENTO WHERE ID_BEM IS NOT NULL");
    const qint64 equipment = count(*c, "SELECT COUNT(*) FROM VELDO_MAN.OBJETO_INDUSTRIA");
    EXPECT_GT(vehicles, kAssets * 8 / 100);
    EXPECT_LT(vehicles, kAssets * 25 / 100);
    EXPECT_GT(equipment, kAssets * 4 / 100);
    EXPECT_LT(equipment, kAssets * 18 / 100);
}

// What decides whether a start of the demo reuses the folder or builds it again.
TEST_F(StandInDb, DemoRecordsWhatItWasBuiltWith) {
    EXPECT_FALSE(database::builtDemo(dir.path())) << "a stand-in never filled holds no demo";
    EXPECT_FALSE(database::demoMatches(dir.path()));
    EXPECT_FALSE(database::builtDemo(dir.filePath(QStringLiteral("nowhere"))));

    fill(dir.path(), 42, 120);
    const auto built = database::builtDemo(dir.path());
    ASSERT_TRUE(built);
    EXPECT_EQ(built->assets, 120);
    EXPECT_EQ(built->seed, 42u);
    EXPECT_EQ(built->userName, QStringLiteral("DEMO"));

    struct Case {
        const char* what;
        int assets;
        quint32 seed;
        const char* user;
        bool matches;
    } cases[] = {
        {"as built", 120, 42, "DEMO", true},       {"user written as typed", 120, 42, " demo ", true},
        {"other size", 121, 42, "DEMO", false},    {"other seed", 120, 7686, "DEMO", false},
        {"other user", 120, 42, "GERENTE", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        database::DemoOptions o;
        o.assets = k.assets;
        o.seed = k.seed;
        o.userName = QString::fromUtf8(k.user);
        EXPECT_EQ(database::demoMatches(dir.path(), o), k.matches);
    }

    // A fill that fails half-way leaves the record of the last complete one: the rows are
    // rolled back with it.
    {
        auto c = open();
        c->ExecSQL(QStringLiteral("CREATE TRIGGER VELDO_FRO.FALHA BEFORE INSERT ON EQUIPAMENTO BEGIN"
                                  " SELECT RAISE(ABORT, 'falha no meio'); END"));
    }
    EXPECT_THROW(fill(dir.path(), 1, 120), platform::db::DatabaseError);
    ASSERT_TRUE(database::builtDemo(dir.path()));
    EXPECT_EQ(database::builtDemo(dir.path())->seed, 42u);

    // A file of the database gone: there is no demo to reuse, whatever the record says.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("VELDO_FIS.sqlite"))));
    EXPECT_FALSE(database::builtDemo(dir.path()));
}

// A fill that never finished (killed, or failed half-way, its rows undone) on a stand-in no fill
// had finished before leaves empty tables: the demo says it is incomplete, and the module's
// session is refused with that reason instead of opening on nothing. A fill that ends mends it.
TEST_F(StandInDb, AFillThatNeverFinishedIsRefusedAsIncomplete) {
    const auto enableRole = [&] {
        auto c = open();
        const auto role = c->dialect().enableRole(QStringLiteral("VELDO_USER"), kPassword);
        c->ExecSQL(role.sql, role.params);
    };
    EXPECT_TRUE(database::incompleteDemo(dir.path())) << "a stand-in never filled is no demo";
    EXPECT_NO_THROW(enableRole()) << "nor is it refused: the wider system's database has no demo record";

    open()->ExecSQL(QStringLiteral("CREATE TRIGGER VELDO_FRO.FALHA BEFORE INSERT ON EQUIPAMENTO BEGIN"
                                   " SELECT RAISE(ABORT, 'falha no meio'); END"));
    EXPECT_THROW(fill(dir.path(), 1, 120), platform::db::DatabaseError);
    const auto why = database::incompleteDemo(dir.path());
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->contains(u"não terminou")) << why->toStdString();
    try {
        enableRole();
        ADD_FAILURE() << "a session opened on the half-built demo";
    } catch (const platform::db::DatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(u"O banco de dados está incompleto")) << e.message().toStdString();
    }

    open()->ExecSQL(QStringLiteral("DROP TRIGGER VELDO_FRO.FALHA"));
    fill(dir.path(), 1, 120);
    EXPECT_EQ(database::incompleteDemo(dir.path()), std::nullopt);
    EXPECT_NO_THROW(enableRole());
}
