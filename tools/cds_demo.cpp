// Walks the data path once on a real SQLite file: opens a client data set on a generated
// table, edits, inserts and deletes rows, applies, and prints each statement the engine ran.
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace platform::db;

namespace {

void say(const QString& s) {
    std::printf("%s\n", s.toUtf8().constData());
}

int traceStatement(unsigned, void*, void* p, void*) {
    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p));
    if (sql && (std::strncmp(sql, "INSERT", 6) == 0 || std::strncmp(sql, "UPDATE", 6) == 0 ||
                std::strncmp(sql, "DELETE", 6) == 0))
        std::printf("  sql> %s\n", sql);
    sqlite3_free(sql);
    return 0;
}

void showRow(ClientDataSet& cds) {
    QStringList cells;
    for (int i = 0; i < cds.FieldCount(); ++i)
        cells << cds.Fields(i)->FieldName() + u'=' + cds.Fields(i)->DisplayText();
    say(QStringLiteral("  ") + cells.join(QStringLiteral("  ")));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QTemporaryDir tmp;
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.filePath(QStringLiteral("demo.sqlite"));
    try {
        Connection conn;
        conn.DatabaseName = path;
        conn.UserName = QStringLiteral("demo");
        conn.Params[QStringLiteral("OpenMode")] = QStringLiteral("Create");
        conn.Open();
        say(QStringLiteral("Banco: %1").arg(QDir::toNativeSeparators(path)));
        conn.driver().exec(QStringLiteral("DROP TABLE IF EXISTS BEM"));
        conn.driver().exec(
            QStringLiteral("CREATE TABLE BEM (ID_BEM NUMBER PRIMARY KEY, DESCRICAO VARCHAR2(60) NOT NULL,"
                           " VALOR_AQUISICAO NUMBER(15,2), DATA_AQUISICAO DATE)"));
        const char* names[] = {"TRATOR AGRÍCOLA", "CAMINHÃO BAÚ", "EMPILHADEIRA", "COMPRESSOR DE AR",
                               "GERADOR DIESEL"};
        conn.StartTransaction();
        for (int i = 1; i <= 20; ++i)
            conn.ExecSQL(
                QStringLiteral("INSERT INTO BEM VALUES (:id, :d, :v, :dt)"),
                {{QStringLiteral("id"), i},
                 {QStringLiteral("d"), QStringLiteral("%1 %2").arg(QString::fromUtf8(names[i % 5])).arg(i)},
                 {QStringLiteral("v"), 1000.0 * i + 0.5},
                 {QStringLiteral("dt"), QDateTime(QDate(2020, 1 + i % 12, 1 + i), QTime(0, 0))}});
        conn.Commit();

        Query q(&conn, QStringLiteral("Main_QRY"));
        q.SetSQL(QStringLiteral(
            "SELECT ID_BEM, DESCRICAO, VALOR_AQUISICAO, DATA_AQUISICAO FROM BEM ORDER BY ID_BEM"));
        q.AfterOpen = [](DataSet& ds) { SetFlagKey(ds, {QStringLiteral("ID_BEM")}); };
        Provider dsp(&q, QStringLiteral("Main_DSP"));
        ClientDataSet cds(QStringLiteral("Main_CDS"));
        cds.SetProvider(&dsp);
        cds.AfterOpen = [](DataSet& ds) {
            ds.FieldByName(QStringLiteral("VALOR_AQUISICAO"))
                ->SetDisplayFormat(QStringLiteral("##,###,##0.00"));
        };
        cds.OnReconcileError = [](ClientDataSet&, const DatabaseError& e, UpdateKind) {
            say(QStringLiteral("  recusado: %1").arg(e.message()));
            return ReconcileAction::Skip;
        };
        cds.Open();
        say(QStringLiteral("Aberto: %1 registros; primeiro:").arg(cds.RecordCount()));
        showRow(cds);

        cds.Locate(QStringLiteral("ID_BEM"), 7.0);
        cds.Edit();
        cds.FieldByName(QStringLiteral("VALOR_AQUISICAO"))
            ->SetAsFloat(cds.FieldByName(QStringLiteral("VALOR_AQUISICAO"))->AsFloat() * 1.1);
        cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("EMPILHADEIRA ELÉTRICA   "));
        cds.Post();
        cds.Append();
        cds.FieldByName(QStringLiteral("ID_BEM"))->SetAsFloat(21);
        cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("ROÇADEIRA"));
        cds.FieldByName(QStringLiteral("DATA_AQUISICAO"))->SetAsString(QStringLiteral("15/12/2026"));
        cds.Post();
        cds.Locate(QStringLiteral("ID_BEM"), 3.0);
        cds.Delete();
        cds.Append();
        cds.FieldByName(QStringLiteral("ID_BEM"))->SetAsFloat(22); // no description: the table refuses it
        cds.Post();
        say(QStringLiteral("Alterações pendentes: %1").arg(cds.ChangeCount()));

        sqlite3_trace_v2(static_cast<sqlite3*>(conn.driver().nativeHandle()), SQLITE_TRACE_STMT,
                         traceStatement, nullptr);
        const int refused = cds.ApplyUpdates(-1);
        sqlite3_trace_v2(static_cast<sqlite3*>(conn.driver().nativeHandle()), 0, nullptr, nullptr);
        say(QStringLiteral("Aplicado: %1 recusado(s), %2 pendente(s)").arg(refused).arg(cds.ChangeCount()));
        cds.Locate(QStringLiteral("ID_BEM"), 7.0);
        showRow(cds);
        cds.CancelUpdates();
        cds.Close();
        cds.Open();
        say(QStringLiteral("Reaberto: %1 registros").arg(cds.RecordCount()));
        return 0;
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "erro: %s\n", e.message().toUtf8().constData());
        return 1;
    }
}
