// Times the client data set against hand-written libpq code on a PostgreSQL table shaped like
// the asset register (PATRIMONIO_PG names the server; scripts/pg-cluster starts a private one):
//  - opening with every row fetched against single-row mode reading every value:
//    "figure pg_open_ratio";
//  - ApplyUpdates of edited rows (each in its savepoint) against the same UPDATE prepared once
//    and run by hand in one transaction: "figure pg_apply_ratio";
//  - the resident memory the open grows by, at its peak, against the size of the data itself:
//    "figure pg_memory_ratio";
//  - the same open through the generic driver (Qt's ODBC plug-in and the PostgreSQL ODBC driver)
//    against the same single-row libpq read: "figure odbc_open_ratio" (skipped, with a line on
//    stderr, where the plug-in or the ODBC driver is not installed).
// Without a server it says so on stderr and prints no figure. Progress goes to stderr.
//
//   bench_pg_datalayer [--rows N]   (N defaults to 100000)
#include "bench/ApplyWorkload.h"
#include "bench/BenchUtil.h"
#include "bench/PgScan.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QMap>
#include <QString>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <libpq-fe.h>
#include <malloc.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform::db;

namespace {

using bench::median;
using bench::timeMs;

constexpr int kPairs = 7;
// The generic path is slow enough that fewer turns give as steady a median.
constexpr int kOdbcPairs = 3;

// The server of a libpq key=value text, as the PostgreSQL ODBC driver is told it.
QString odbcText(const QString& server) {
    QMap<QString, QString> keys;
    for (const QString& pair : server.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq > 0) keys[pair.left(eq)] = pair.mid(eq + 1);
    }
    return QStringLiteral(
               "qtsql:QODBC:postgresql;Driver={PostgreSQL Unicode};Servername=%1;Port=%2;Database=%3;"
               "UID=%4;UseServerSidePrepare=0;Protocol=7.4-0")
        .arg(keys.value(QStringLiteral("host")), keys.value(QStringLiteral("port"), QStringLiteral("5432")),
             keys.value(QStringLiteral("dbname")), keys.value(QStringLiteral("user")));
}
constexpr int kApplyRows = 10000;

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_pg_datalayer: %s\n", s.c_str());
}

[[noreturn]] void die(const std::string& s) {
    throw std::runtime_error(s);
}

// --- the table ------------------------------------------------------------------------------

const char* const kColumns =
    "ID NUMERIC(10) PRIMARY KEY, COD_EMPRESA NUMERIC(4), COD_FILIAL NUMERIC(4), NUM_PLAQUETA NUMERIC(10),"
    " COD_CONTA NUMERIC(8), COD_CENTRO_CUSTO NUMERIC(6), VIDA_UTIL_MESES NUMERIC(4),"
    " TAXA_DEPRECIACAO NUMERIC(5,2), VALOR_AQUISICAO NUMERIC(12,2), VALOR_RESIDUAL NUMERIC(12,2),"
    " VALOR_DEPRECIADO NUMERIC(12,2), DT_AQUISICAO TIMESTAMP(0), DT_INICIO_DEPREC TIMESTAMP(0),"
    " DT_ULTIMA_DEPREC TIMESTAMP(0), DT_BAIXA TIMESTAMP(0), DT_ALTERACAO TIMESTAMP(0),"
    " DESCRICAO VARCHAR(60), MARCA VARCHAR(30), MODELO VARCHAR(30), NUM_SERIE VARCHAR(20),"
    " LOCALIZACAO VARCHAR(50), RESPONSAVEL VARCHAR(40), FORNECEDOR VARCHAR(60), SITUACAO VARCHAR(10),"
    " OBSERVACAO VARCHAR(60)";

const char* const kTextColumns[] = {"DESCRICAO",   "MARCA",      "MODELO",   "NUM_SERIE", "LOCALIZACAO",
                                    "RESPONSAVEL", "FORNECEDOR", "SITUACAO", "OBSERVACAO"};
const char* const kOtherColumns[] = {"ID",
                                     "COD_EMPRESA",
                                     "COD_FILIAL",
                                     "NUM_PLAQUETA",
                                     "COD_CONTA",
                                     "COD_CENTRO_CUSTO",
                                     "VIDA_UTIL_MESES",
                                     "TAXA_DEPRECIACAO",
                                     "VALOR_AQUISICAO",
                                     "VALOR_RESIDUAL",
                                     "VALOR_DEPRECIADO",
                                     "DT_AQUISICAO",
                                     "DT_INICIO_DEPREC",
                                     "DT_ULTIMA_DEPREC",
                                     "DT_BAIXA",
                                     "DT_ALTERACAO"};

// The same rows on every run: every choice is a hash of the row number and the choice's own
// number, with about the share of NULLs, lengths and accents of the SQLite benchmark's table.
const char* const kFill = R"SQL(
CREATE FUNCTION H(G INTEGER, K INTEGER) RETURNS INTEGER LANGUAGE SQL IMMUTABLE
    AS 'SELECT hashint8(G::bigint * 64 + K) & 2147483647';
CREATE FUNCTION PICK(A TEXT[], G INTEGER, K INTEGER) RETURNS TEXT LANGUAGE SQL IMMUTABLE
    AS 'SELECT A[1 + H(G, K) % array_length(A, 1)]';
WITH R AS (
    SELECT G, (ARRAY[60, 120, 240, 300, 600])[1 + H(G, 1) % 5] AS LIFE,
           ROUND(POWER(10, 2 + H(G, 2) % 4000 / 1000.0)::NUMERIC, 2) AS COST,
           TIMESTAMP '1995-01-01' + (H(G, 3) % (30 * 365)) * INTERVAL '1 day' AS BOUGHT
      FROM generate_series(1, %ROWS%) G)
INSERT INTO T
SELECT G, 1 + H(G, 4) % 3, 1 + H(G, 5) % 40, 100000 + G * 7 + H(G, 6) % 7, 12310000 + (H(G, 7) % 900) * 10,
       CASE WHEN H(G, 8) % 100 < 8 THEN NULL ELSE 1000 + H(G, 9) % 300 END,
       LIFE, ROUND(1200.0 / LIFE, 2), COST, ROUND(COST * (H(G, 10) % 20) / 100, 2),
       CASE WHEN H(G, 11) % 100 < 5 THEN NULL ELSE ROUND(COST * (H(G, 12) % 1000) / 1000, 2) END,
       BOUGHT, BOUGHT + (H(G, 13) % 60) * INTERVAL '1 day',
       CASE WHEN H(G, 14) % 100 < 10 THEN NULL
            ELSE DATE '2024-01-01' + (H(G, 15) % 12) * INTERVAL '1 month' + INTERVAL '1 month - 1 day' END,
       CASE WHEN H(G, 16) % 100 < 10 THEN BOUGHT + (365 + H(G, 17) % 3650) * INTERVAL '1 day' END,
       TIMESTAMP '2024-01-01 08:00:00' + (H(G, 18) % 365) * INTERVAL '1 day'
           + (H(G, 19) % 36000) * INTERVAL '1 second',
       LEFT(PICK('{"Cadeira giratória","Mesa de reunião","Mesa de escritório","Armário de aço","Arquivo de aço",
                   "Estante","Notebook","Microcomputador","Monitor LED","Impressora laser","Ar-condicionado split",
                   "Bebedouro","Geladeira","Fogão industrial","Projetor multimídia","Longarina","Gaveteiro volante",
                   "Balcão de atendimento","Veículo utilitário","Roçadeira","Furadeira de impacto","Nobreak",
                   "Switch de rede","Telefone IP","Poltrona","Quadro branco","Mesa para computador",
                   "Câmera de segurança"}', G, 20)
            || CASE WHEN H(G, 21) % 3 > 0 THEN ' ' || PICK('{"com braços","em MDF","tampo de vidro","4 portas",
                   "2 gavetas","preto","cinza","azul royal","de madeira","reforçado","com rodízios","220V","bivolt",
                   "12000 BTUs","i5 8GB","27 polegadas","usado","novo","em L","com chave"}', G, 22) ELSE '' END
            || CASE WHEN H(G, 21) % 3 > 1 THEN ' ' || PICK('{"preto","cinza","usado","novo","bivolt","reforçado"}',
                   G, 23) ELSE '' END, 60),
       PICK('{"Tramontina","Positivo","Dell","Lenovo","Cavaletti","Flexform","Brastemp","Consul","Electrolux",
              "Multilaser","Samsung","LG","Springer Midea","Fiat","Volkswagen","Pandin","Marelli","Intelbras",
              "HP","Epson","Stihl","Bosch","SMS","Giroflex"}', G, 24),
       CASE WHEN H(G, 25) % 100 >= 15 THEN CHR(65 + H(G, 26) % 26) || CHR(65 + H(G, 27) % 26) || '-'
            || (100 + H(G, 28) % 9900) || CASE WHEN H(G, 29) % 100 < 30 THEN ' Plus' ELSE '' END END,
       CASE WHEN H(G, 30) % 100 >= 25 THEN UPPER(LEFT(MD5(G::TEXT), 8 + H(G, 31) % 9)) END,
       LEFT(PICK('{"Almoxarifado Central","Secretaria de Finanças","Gabinete do Prefeito",
                   "Escola Municipal Monteiro Lobato","Unidade Básica de Saúde Vila Nova","Garagem Municipal",
                   "Biblioteca Pública","Departamento de Compras","Secretaria de Educação",
                   "Posto de Saúde Jardim América","Câmara de Vereadores","Centro de Convivência do Idoso"}', G, 32)
            || ' - ' || PICK('{"Sala","Bloco A - Sala","Bloco B - Sala","Galpão","Térreo - Sala","2º andar - Sala"}',
                             G, 33) || ' ' || (1 + H(G, 34) % 320), 50),
       CASE WHEN H(G, 35) % 100 >= 5 THEN LEFT(PICK('{"João","Maria","José","Ana","Antônio","Francisca","Carlos",
                   "Márcia","Paulo","Luíza","Sebastião","Cláudia","Pedro","Fernanda","Luiz","Sônia","Marcos","Rita"}',
                   G, 36) || ' ' || PICK('{"Silva","Santos","Oliveira","Souza","Rodrigues","Ferreira","Alves",
                   "Pereira","Lima","Gomes","Costa","Ribeiro","Martins","Carvalho","Araújo","Conceição","Nascimento",
                   "Barbosa","Magalhães","Assunção"}', G, 37)
                   || CASE WHEN H(G, 38) % 2 = 0 THEN ' ' || PICK('{"Silva","Santos","Oliveira","Souza","Lima",
                   "Gomes","Costa","Araújo","Conceição","Magalhães"}', G, 39) ELSE '' END, 40) END,
       LEFT(PICK('{"Comercial","Distribuidora","Papelaria","Informática","Móveis","Máquinas"}', G, 40) || ' '
            || PICK('{"Silva","Santos","Oliveira","Souza","Rodrigues","Ferreira","Alves","Pereira","Lima","Gomes",
                      "Costa","Ribeiro","Martins","Carvalho","Araújo"}', G, 41)
            || CASE WHEN H(G, 42) % 100 < 40 THEN ' & ' || PICK('{"Barbosa","Magalhães","Assunção","Nascimento",
                      "Conceição"}', G, 43) ELSE '' END
            || ' ' || PICK('{"Ltda","ME","EIRELI","S.A.","e Cia. Ltda"}', G, 44), 60),
       PICK('{"ATIVO","EM USO","CEDIDO","EM REPARO","OCIOSO","BAIXADO"}', G, 45),
       CASE WHEN H(G, 46) % 100 < 30 THEN PICK('{"Aguardando laudo técnico","Bem recebido em doação",
                   "Transferido da filial","Plaqueta danificada, substituir","Conferido no inventário anual",
                   "Em comodato com a associação de moradores","Garantia até o fim do contrato",
                   "Depreciação suspensa por decisão da comissão"}', G, 47) END
  FROM R
)SQL";

void generate(PGconn* c, int rows) {
    bench::pgExec(c, std::string("CREATE TABLE T (") + kColumns + ")");
    bench::pgExec(c, std::string("CREATE TABLE A (") + kColumns + ")");
    std::string fill = kFill;
    fill.replace(fill.find("%ROWS%"), 6, std::to_string(rows));
    bench::pgExec(c, fill);
    bench::pgExec(c, "INSERT INTO A SELECT * FROM T WHERE ID <= " + std::to_string(kApplyRows));
    bench::pgExec(c, "VACUUM ANALYZE T");
    bench::pgExec(c, "VACUUM ANALYZE A");
}

// Bytes of the values themselves: 8 per number or date, the UTF-8 length of each text.
double dataBytes(PGconn* c) {
    std::string sql = "SELECT SUM(0";
    for (const char* col : kOtherColumns)
        sql += std::string(" + CASE WHEN ") + col + " IS NULL THEN 0 ELSE 8 END";
    for (const char* col : kTextColumns)
        sql += std::string(" + COALESCE(OCTET_LENGTH(") + col + "), 0)";
    sql += ") FROM T";
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const std::string msg = bench::pgError(c, r);
        PQclear(r);
        die("data size: " + msg);
    }
    const double bytes = std::atof(PQgetvalue(r, 0, 0));
    PQclear(r);
    return bytes;
}

double statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0) return std::atof(line.c_str() + n);
    return 0;
}

// Lets the peak resident size start again from what is resident now; false where the kernel
// does not allow it, and then only the size after the open can be read.
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

using bench::editRows;
using bench::noteText;
using bench::openAll;
using bench::residualValue;

std::string text(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

void expectOneRow(PGconn* c, PGresult* r) {
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK && std::strcmp(PQcmdTuples(r), "1") == 0;
    const std::string msg = ok ? std::string() : bench::pgError(c, r);
    PQclear(r);
    if (!ok) die("update by hand failed: " + msg);
}

double applyByHand(PGconn* c, int rows, int generation) {
    const std::string note = noteText(generation).toStdString();
    return timeMs([&] {
        bench::pgExec(c, "BEGIN");
        for (int id = 1; id <= rows; ++id) {
            const std::string value = text(residualValue(id, generation)), key = std::to_string(id);
            if (id % 2 == 0) {
                const char* params[] = {value.c_str(), note.c_str(), key.c_str()};
                expectOneRow(c, PQexecPrepared(c, "bench_update_two", 3, params, nullptr, nullptr, 0));
            } else {
                const char* params[] = {value.c_str(), key.c_str()};
                expectOneRow(c, PQexecPrepared(c, "bench_update_one", 2, params, nullptr, nullptr, 0));
            }
        }
        bench::pgExec(c, "COMMIT");
    });
}

void checkApplied(PGconn* c, int id, int generation) {
    const std::string sql = "SELECT VALOR_RESIDUAL, OBSERVACAO FROM A WHERE ID = " + std::to_string(id);
    PGresult* r = PQexec(c, sql.c_str());
    const bool found = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    const bool numberOk = found && std::strtod(PQgetvalue(r, 0, 0), nullptr) == residualValue(id, generation);
    const bool noteOk =
        found && (id % 2 != 0 ||
                  (!PQgetisnull(r, 0, 1) && QString::fromUtf8(PQgetvalue(r, 0, 1)) == noteText(generation)));
    PQclear(r);
    if (!numberOk || !noteOk) die("apply did not write the expected values");
}

// A schema of the run's own, dropped however the run ends.
struct Schema {
    PGconn* c;
    std::string name;
    ~Schema() {
        PGresult* r = PQexec(c, ("DROP SCHEMA IF EXISTS " + name + " CASCADE").c_str());
        PQclear(r);
    }
};

void run(const QString& server, int rows) {
    Connection conn;
    conn.DatabaseName = server;
    conn.Open();
    auto* pg = static_cast<PGconn*>(conn.driver().nativeHandle());
    Schema schema{pg, "bench_pg_" + std::to_string(QCoreApplication::applicationPid())};
    bench::pgExec(pg, "DROP SCHEMA IF EXISTS " + schema.name + " CASCADE");
    bench::pgExec(pg, "CREATE SCHEMA " + schema.name + "; SET search_path = " + schema.name);

    progress("generating " + std::to_string(rows) + " rows");
    generate(pg, rows);

    const char* selectAll = "SELECT * FROM T";
    bench::pgPrepare(pg, "bench_scan", selectAll);
    Query query(&conn);
    query.SetSQL(QString::fromLatin1(selectAll));
    Provider provider(&query);
    ClientDataSet cds;
    cds.SetProvider(&provider);

    // Memory first, while the heap holds little else; the scan before warms the server's cache
    // and prepares the statement, so what grows is the data set's own and what streams through.
    progress("memory");
    const double data = dataBytes(pg);
    bench::pgReadEveryValue(pg, "bench_scan");
    openAll(cds);
    cds.Close();
    malloc_trim(0);
    const double before = statusKb("VmRSS:") * 1024;
    const bool peak = resetPeak();
    openAll(cds);
    const double after = statusKb(peak ? "VmHWM:" : "VmRSS:") * 1024;
    const double memoryRatio = (after - before) / data;
    if (cds.RecordCount() != rows) die("data set holds the wrong number of rows");
    cds.Close();
    progress(std::string("memory measured at the ") + (peak ? "peak" : "end") + " of the open");

    progress("open");
    const std::vector<double> openRatio = bench::pairedRatios(
        kPairs, "open",
        [&] {
            const double ms = timeMs([&] { openAll(cds); });
            if (cds.RecordCount() != rows) die("data set holds the wrong number of rows");
            cds.Close();
            return ms;
        },
        [&] {
            size_t n = 0;
            const double ms = timeMs([&] { n = bench::pgReadEveryValue(pg, "bench_scan"); });
            if (int(n) != rows) die("the scan read the wrong number of rows");
            return ms;
        },
        progress);

    progress("apply");
    bench::pgPrepare(pg, "bench_update_one", "UPDATE A SET VALOR_RESIDUAL = $1 WHERE ID = $2");
    bench::pgPrepare(pg, "bench_update_two",
                     "UPDATE A SET VALOR_RESIDUAL = $1, OBSERVACAO = $2 WHERE ID = $3");
    Query applyQuery(&conn);
    applyQuery.SetSQL(QStringLiteral("SELECT * FROM A"));
    Provider applyProvider(&applyQuery);
    // The same key-only UPDATE as the statement prepared by hand: no other session writes here.
    applyProvider.RefuseOverwrites = false;
    ClientDataSet applySet;
    applySet.SetProvider(&applyProvider);
    int generation = 0;
    const std::vector<double> applyRatio = bench::pairedRatios(
        kPairs, "apply",
        [&] {
            const int g = ++generation;
            openAll(applySet);
            editRows(applySet, g);
            if (applySet.ChangeCount() != kApplyRows) die("not every row was edited");
            // Each side starts from a table without the dead rows the side before left.
            bench::pgExec(pg, "VACUUM A");
            int refused = -1;
            const double ms = timeMs([&] { refused = applySet.ApplyUpdates(-1); });
            if (refused != 0 || applySet.ChangeCount() != 0) die("apply refused rows");
            applySet.Close();
            checkApplied(pg, 1, g);
            checkApplied(pg, kApplyRows, g);
            return ms;
        },
        [&] {
            const int g = ++generation;
            bench::pgExec(pg, "VACUUM A");
            const double ms = applyByHand(pg, kApplyRows, g);
            checkApplied(pg, 1, g);
            checkApplied(pg, kApplyRows, g);
            return ms;
        },
        progress);

    std::vector<double> odbcRatio;
    try {
        Connection odbc;
        odbc.DatabaseName = odbcText(server);
        odbc.Open();
        odbc.driver().exec(QString::fromStdString("SET search_path = " + schema.name));
        Query odbcQuery(&odbc);
        odbcQuery.SetSQL(QString::fromLatin1(selectAll));
        Provider odbcProvider(&odbcQuery);
        ClientDataSet odbcSet;
        odbcSet.SetProvider(&odbcProvider);
        progress("open through ODBC");
        odbcRatio = bench::pairedRatios(
            kOdbcPairs, "odbc open",
            [&] {
                const double ms = timeMs([&] { openAll(odbcSet); });
                if (odbcSet.RecordCount() != rows) die("the ODBC data set holds the wrong number of rows");
                odbcSet.Close();
                return ms;
            },
            [&] {
                size_t n = 0;
                const double ms = timeMs([&] { n = bench::pgReadEveryValue(pg, "bench_scan"); });
                if (int(n) != rows) die("the scan read the wrong number of rows");
                return ms;
            },
            progress);
    } catch (const DatabaseError& e) {
        progress("no ODBC figure: " + e.message().toStdString());
    }

    std::printf("figure pg_open_ratio %.3f ratio\n", median(openRatio));
    if (!odbcRatio.empty()) std::printf("figure odbc_open_ratio %.3f ratio\n", median(odbcRatio));
    std::printf("figure pg_apply_ratio %.3f ratio\n", median(applyRatio));
    std::printf("figure pg_memory_ratio %.3f ratio\n", memoryRatio);
    std::fflush(stdout);
    progress("data " + std::to_string(int(data / 1024)) + " KiB");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::pgBenchMain(argc, argv, kApplyRows, progress, run);
}
