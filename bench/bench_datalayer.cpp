// Times the client data set against hand-written sqlite3 code on a table shaped like the asset
// register: opening with every row fetched, applying edited rows, locating, filtering, and what
// the rows cost in memory. Prints one "figure <name> <value> <unit>" line per figure on stdout;
// progress goes to stderr.
//
//   bench_datalayer [--rows N]   (N defaults to 100000; smaller sizes suit callgrind)
#include "bench/ApplyWorkload.h"
#include "bench/BenchUtil.h"
#include "bench/EngineScan.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <malloc.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform::db;

namespace {

using bench::Clock;
using bench::median;
using bench::timeMs;

constexpr int kPairs = 7;
constexpr int kFilterRuns = 7;
constexpr int kLocateKeys = 200;
constexpr int kApplyRows = 10000;

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_datalayer: %s\n", s.c_str());
}

// Thrown rather than exiting, so the temporary folder is removed on the way out.
[[noreturn]] void die(const std::string& s) {
    throw std::runtime_error(s);
}

// splitmix64: the same rows on every machine and every standard library.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % uint64_t(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <size_t N> const char* pick(const std::array<const char*, N>& a) {
        return a[size_t(below(int(N)))];
    }

private:
    uint64_t s_;
};

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        die(std::string(sql) + ": " + msg);
    }
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        die(std::string(sql) + ": " + sqlite3_errmsg(db));
    return st;
}

void checkpoint(sqlite3* db) {
    // Each timed write then starts from an empty log and no checkpoint lands inside it. The driver
    // keeps its files in the rollback journal, where this finds no log and does nothing; it stays
    // for a file some other program left in WAL mode.
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
        die(std::string("checkpoint: ") + sqlite3_errmsg(db));
}

// --- the table ------------------------------------------------------------------------------

const char* const kColumns = "ID NUMBER PRIMARY KEY, COD_EMPRESA NUMBER(4), COD_FILIAL NUMBER(4), "
                             "NUM_PLAQUETA NUMBER(10), COD_CONTA NUMBER(8), COD_CENTRO_CUSTO NUMBER(6), "
                             "VIDA_UTIL_MESES NUMBER(4), TAXA_DEPRECIACAO NUMBER(5,2), "
                             "VALOR_AQUISICAO NUMBER(12,2), VALOR_RESIDUAL NUMBER(12,2), "
                             "VALOR_DEPRECIADO NUMBER(12,2), DT_AQUISICAO DATE, DT_INICIO_DEPREC DATE, "
                             "DT_ULTIMA_DEPREC DATE, DT_BAIXA DATE, DT_ALTERACAO DATE, "
                             "DESCRICAO VARCHAR2(60), MARCA VARCHAR2(30), MODELO VARCHAR2(30), "
                             "NUM_SERIE VARCHAR2(20), LOCALIZACAO VARCHAR2(50), RESPONSAVEL VARCHAR2(40), "
                             "FORNECEDOR VARCHAR2(60), SITUACAO VARCHAR2(10), OBSERVACAO VARCHAR2(60)";
constexpr int kColumnCount = 25;

const std::array kItems = {"Cadeira giratória",
                           "Mesa de reunião",
                           "Mesa de escritório",
                           "Armário de aço",
                           "Arquivo de aço",
                           "Estante",
                           "Notebook",
                           "Microcomputador",
                           "Monitor LED",
                           "Impressora laser",
                           "Ar-condicionado split",
                           "Bebedouro",
                           "Geladeira",
                           "Fogão industrial",
                           "Projetor multimídia",
                           "Longarina",
                           "Gaveteiro volante",
                           "Balcão de atendimento",
                           "Veículo utilitário",
                           "Roçadeira",
                           "Furadeira de impacto",
                           "Nobreak",
                           "Switch de rede",
                           "Telefone IP",
                           "Poltrona",
                           "Quadro branco",
                           "Mesa para computador",
                           "Câmera de segurança"};
const std::array kQualifiers = {"com braços",   "em MDF", "tampo de vidro", "4 portas",   "2 gavetas",
                                "preto",        "cinza",  "azul royal",     "de madeira", "reforçado",
                                "com rodízios", "220V",   "bivolt",         "12000 BTUs", "i5 8GB",
                                "27 polegadas", "usado",  "novo",           "em L",       "com chave"};
const std::array kBrands = {
    "Tramontina", "Positivo",   "Dell",    "Lenovo", "Cavaletti",      "Flexform", "Brastemp",   "Consul",
    "Electrolux", "Multilaser", "Samsung", "LG",     "Springer Midea", "Fiat",     "Volkswagen", "Pandin",
    "Marelli",    "Intelbras",  "HP",      "Epson",  "Stihl",          "Bosch",    "SMS",        "Giroflex"};
const std::array kPlaces = {"Almoxarifado Central",
                            "Secretaria de Finanças",
                            "Gabinete do Prefeito",
                            "Escola Municipal Monteiro Lobato",
                            "Unidade Básica de Saúde Vila Nova",
                            "Garagem Municipal",
                            "Biblioteca Pública",
                            "Departamento de Compras",
                            "Secretaria de Educação",
                            "Posto de Saúde Jardim América",
                            "Câmara de Vereadores",
                            "Centro de Convivência do Idoso"};
const std::array kRooms = {"Sala",   "Bloco A - Sala", "Bloco B - Sala",
                           "Galpão", "Térreo - Sala",  "2º andar - Sala"};
const std::array kFirstNames = {"João",   "Maria",    "José",  "Ana",   "Antônio",   "Francisca",
                                "Carlos", "Márcia",   "Paulo", "Luíza", "Sebastião", "Cláudia",
                                "Pedro",  "Fernanda", "Luiz",  "Sônia", "Marcos",    "Rita"};
const std::array kSurnames = {"Silva",     "Santos",     "Oliveira", "Souza",     "Rodrigues",
                              "Ferreira",  "Alves",      "Pereira",  "Lima",      "Gomes",
                              "Costa",     "Ribeiro",    "Martins",  "Carvalho",  "Araújo",
                              "Conceição", "Nascimento", "Barbosa",  "Magalhães", "Assunção"};
const std::array kCompanyKinds = {"Comercial",   "Distribuidora", "Papelaria",
                                  "Informática", "Móveis",        "Máquinas"};
const std::array kCompanySuffixes = {"Ltda", "ME", "EIRELI", "S.A.", "e Cia. Ltda"};
const std::array kStates = {"ATIVO", "EM USO", "CEDIDO", "EM REPARO", "OCIOSO", "BAIXADO"};
const std::array kNotes = {"Aguardando laudo técnico",       "Bem recebido em doação",
                           "Transferido da filial",          "Plaqueta danificada, substituir",
                           "Conferido no inventário anual",  "Em comodato com a associação de moradores",
                           "Garantia até o fim do contrato", "Depreciação suspensa por decisão da comissão"};

std::string clip(const QString& s, int chars) {
    return s.left(chars).toStdString();
}

std::string isoDate(const QDate& d, int secondsOfDay = 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                  secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60);
    return buf;
}

void bindText(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), int(s.size()), SQLITE_STATIC);
}

void bindMoney(sqlite3_stmt* st, int i, double v) {
    sqlite3_bind_double(st, i, std::round(v * 100) / 100);
}

void generate(sqlite3* db, int rows) {
    exec(db, (std::string("CREATE TABLE T (") + kColumns + ")").c_str());
    exec(db, (std::string("CREATE TABLE A (") + kColumns + ")").c_str());
    std::string insert = "INSERT INTO T VALUES (";
    for (int i = 1; i <= kColumnCount; ++i)
        insert += (i > 1 ? ", ?" : "?") + std::to_string(i);
    insert += ")";
    sqlite3_stmt* st = prepare(db, insert.c_str());
    Rng rng(20240611);
    const QDate first(1995, 1, 1);
    exec(db, "BEGIN");
    for (int id = 1; id <= rows; ++id) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        std::vector<std::string> texts;
        texts.reserve(16);
        auto text = [&](int col, std::string s) {
            texts.push_back(std::move(s));
            bindText(st, col, texts.back());
        };
        sqlite3_bind_int64(st, 1, id);
        sqlite3_bind_int64(st, 2, 1 + rng.below(3));
        sqlite3_bind_int64(st, 3, 1 + rng.below(40));
        sqlite3_bind_int64(st, 4, 100000 + id * 7 + rng.below(7));
        sqlite3_bind_int64(st, 5, 12310000 + rng.below(900) * 10);
        if (!rng.chance(8)) sqlite3_bind_int64(st, 6, 1000 + rng.below(300));
        const int life = std::array{60, 120, 240, 300, 600}[size_t(rng.below(5))];
        sqlite3_bind_int64(st, 7, life);
        sqlite3_bind_double(st, 8, std::round(1200.0 / life * 100) / 100);
        const double cost = std::pow(10.0, 2 + rng.below(4000) / 1000.0);
        bindMoney(st, 9, cost);
        bindMoney(st, 10, cost * (rng.below(20) / 100.0));
        if (!rng.chance(5)) bindMoney(st, 11, cost * rng.below(1000) / 1000.0);

        const QDate bought = first.addDays(rng.below(30 * 365));
        text(12, isoDate(bought));
        text(13, isoDate(bought.addDays(rng.below(60))));
        if (!rng.chance(10)) {
            const QDate last(2024, 1 + rng.below(12), 1);
            text(14, isoDate(last.addDays(last.daysInMonth() - 1)));
        }
        if (rng.chance(10)) text(15, isoDate(bought.addDays(365 + rng.below(3650))));
        text(16, isoDate(QDate(2024, 1, 1).addDays(rng.below(365)), 8 * 3600 + rng.below(10 * 3600)));

        QString desc = QString::fromUtf8(rng.pick(kItems));
        for (int k = rng.below(3); k > 0; --k)
            desc += u' ' + QString::fromUtf8(rng.pick(kQualifiers));
        text(17, clip(desc, 60));
        text(18, rng.pick(kBrands));
        if (!rng.chance(15)) {
            char model[24];
            std::snprintf(model, sizeof model, "%c%c-%d%s", 'A' + rng.below(26), 'A' + rng.below(26),
                          100 + rng.below(9900), rng.chance(30) ? " Plus" : "");
            text(19, model);
        }
        if (!rng.chance(25)) {
            std::string serial;
            const int len = 8 + rng.below(9);
            for (int k = 0; k < len; ++k)
                serial += "0123456789ABCDEFGHJKLMNPRSTUVWXZ"[rng.below(32)];
            text(20, serial);
        }
        text(21, clip(QString::fromUtf8(rng.pick(kPlaces)) + QStringLiteral(" - ") +
                          QString::fromUtf8(rng.pick(kRooms)) + u' ' + QString::number(1 + rng.below(320)),
                      50));
        if (!rng.chance(5)) {
            QString who = QString::fromUtf8(rng.pick(kFirstNames));
            for (int k = 1 + rng.below(2); k > 0; --k)
                who += u' ' + QString::fromUtf8(rng.pick(kSurnames));
            text(22, clip(who, 40));
        }
        text(23,
             clip(QString::fromUtf8(rng.pick(kCompanyKinds)) + u' ' + QString::fromUtf8(rng.pick(kSurnames)) +
                      (rng.chance(40) ? QStringLiteral(" & ") + QString::fromUtf8(rng.pick(kSurnames))
                                      : QString()) +
                      u' ' + QString::fromUtf8(rng.pick(kCompanySuffixes)),
                  60));
        text(24, rng.pick(kStates));
        if (rng.chance(30)) text(25, rng.pick(kNotes));
        if (sqlite3_step(st) != SQLITE_DONE) die(std::string("insert: ") + sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    exec(db, ("INSERT INTO A SELECT * FROM T WHERE ID <= " + std::to_string(kApplyRows)).c_str());
    exec(db, "COMMIT");
    exec(db, "ANALYZE");
    checkpoint(db);
}

// --- measurements ---------------------------------------------------------------------------

// What a hand-written reader does: prepare, read every value with read, finalize.
void scanWithCApi(sqlite3* db, const char* sql, size_t (*read)(sqlite3_stmt*) = bench::readEveryValue) {
    sqlite3_stmt* st = prepare(db, sql);
    read(st);
    sqlite3_finalize(st);
}

// Bytes of the values themselves: 8 per number or date, the UTF-8 length of each text.
double dataBytes(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = prepare(db, sql);
    const int n = sqlite3_column_count(st);
    std::vector<bool> isText(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const char* d = sqlite3_column_decltype(st, i);
        isText[size_t(i)] = d && std::strstr(d, "CHAR");
    }
    double bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            if (sqlite3_column_type(st, i) == SQLITE_NULL) continue;
            bytes += isText[size_t(i)] ? sqlite3_column_bytes(st, i) : 8;
        }
    }
    sqlite3_finalize(st);
    return bytes;
}

double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

using bench::editRows;
using bench::noteText;
using bench::openAll;
using bench::residualValue;

double applyWithCApi(sqlite3* db, int rows, int generation) {
    const QByteArray note = noteText(generation).toUtf8();
    return timeMs([&] {
        sqlite3_stmt* one = prepare(db, "UPDATE A SET VALOR_RESIDUAL = ?1 WHERE ID = ?2");
        sqlite3_stmt* two = prepare(db, "UPDATE A SET VALOR_RESIDUAL = ?1, OBSERVACAO = ?2 WHERE ID = ?3");
        exec(db, "BEGIN");
        for (int id = 1; id <= rows; ++id) {
            sqlite3_stmt* st = id % 2 == 0 ? two : one;
            sqlite3_bind_double(st, 1, residualValue(id, generation));
            if (st == two) sqlite3_bind_text(st, 2, note.constData(), int(note.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, st == two ? 3 : 2, id);
            if (sqlite3_step(st) != SQLITE_DONE || sqlite3_changes(db) != 1) die("update by hand failed");
            sqlite3_reset(st);
        }
        exec(db, "COMMIT");
        sqlite3_finalize(one);
        sqlite3_finalize(two);
    });
}

void checkApplied(sqlite3* db, int id, int generation) {
    sqlite3_stmt* st = prepare(db, "SELECT VALOR_RESIDUAL, OBSERVACAO FROM A WHERE ID = ?1");
    sqlite3_bind_int64(st, 1, id);
    if (sqlite3_step(st) != SQLITE_ROW) die("row missing after apply");
    const bool numberOk = sqlite3_column_double(st, 0) == residualValue(id, generation);
    const char* note = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const bool noteOk = id % 2 != 0 || (note && noteText(generation) == QString::fromUtf8(note));
    sqlite3_finalize(st);
    if (!numberOk || !noteOk) die("apply did not write the expected values");
}

void run(int rows) {
    QTemporaryDir dir;
    if (!dir.isValid()) die("no temporary folder");
    Connection conn;
    conn.DatabaseName = dir.filePath(QStringLiteral("bench.sqlite"));
    conn.Params[QStringLiteral("OpenMode")] = QStringLiteral("Create");
    conn.Open();
    auto* db = static_cast<sqlite3*>(conn.driver().nativeHandle());

    progress("generating " + std::to_string(rows) + " rows");
    generate(db, rows);

    const char* selectAll = "SELECT * FROM T";
    Query query(&conn);
    query.SetSQL(QString::fromLatin1(selectAll));
    Provider provider(&query);
    ClientDataSet cds;
    cds.SetProvider(&provider);

    // Memory first, while the heap holds little else. The scan before fills SQLite's page cache,
    // so the growth measured is the data set's own.
    progress("memory");
    const double data = dataBytes(db, selectAll);
    scanWithCApi(db, selectAll);
    malloc_trim(0);
    const double before = residentBytes();
    openAll(cds);
    const double memoryRatio = (residentBytes() - before) / data;
    if (cds.RecordCount() != rows) die("data set holds the wrong number of rows");

    progress("locate");
    Rng rng(7);
    std::vector<double> locateUs;
    Field* idField = cds.FieldByName(QStringLiteral("ID"));
    for (int i = 0; i < kLocateKeys; ++i) {
        const int key = 1 + rng.below(rows);
        bool found = false;
        locateUs.push_back(1000 *
                           timeMs([&] { found = cds.Locate(QStringLiteral("ID"), QVariant(double(key))); }));
        if (!found || idField->AsFloat() != key) die("locate missed key " + std::to_string(key));
    }

    progress("filter");
    Filter filter;
    filter.conditions.push_back(
        {QStringLiteral("DESCRICAO"), FilterCondition::Contains, QStringLiteral("MESA"), true});
    std::vector<double> filterMs;
    int filtered = 0;
    for (int i = 0; i < kFilterRuns; ++i) {
        filterMs.push_back(timeMs([&] {
            cds.SetFilter(filter);
            cds.SetFiltered(true);
        }));
        filtered = cds.RecordCount();
        cds.SetFiltered(false);
    }
    if (filtered <= 0 || filtered >= rows) die("filter kept " + std::to_string(filtered) + " rows");
    cds.Close();

    // The data set against a hand-written reader of each kind, in pairs.
    auto openRatioAgainst = [&](const std::string& what, size_t (*read)(sqlite3_stmt*)) {
        progress(what);
        return bench::pairedRatios(
            kPairs, what,
            [&] {
                const double ms = timeMs([&] { openAll(cds); });
                if (cds.RecordCount() != rows) die("data set holds the wrong number of rows");
                cds.Close();
                return ms;
            },
            [&] { return timeMs([&] { scanWithCApi(db, selectAll, read); }); }, progress);
    };
    const std::vector<double> openRatio = openRatioAgainst("open", bench::readEveryValue);
    // Against the C API at its fastest, reported beside the figure above.
    const std::vector<double> openOnceRatio = openRatioAgainst("open once", bench::readEveryValueOnce);

    progress("apply");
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
            checkpoint(db);
            int refused = -1;
            const double ms = timeMs([&] { refused = applySet.ApplyUpdates(-1); });
            if (refused != 0 || applySet.ChangeCount() != 0) die("apply refused rows");
            applySet.Close();
            checkApplied(db, 1, g);
            checkApplied(db, kApplyRows, g);
            return ms;
        },
        [&] {
            const int g = ++generation;
            checkpoint(db);
            const double ms = applyWithCApi(db, kApplyRows, g);
            checkApplied(db, 1, g);
            checkApplied(db, kApplyRows, g);
            return ms;
        },
        progress);

    std::printf("figure cds_open_ratio %.3f ratio\n", median(openRatio));
    std::printf("figure cds_open_once_ratio %.3f ratio\n", median(openOnceRatio));
    std::printf("figure apply_ratio %.3f ratio\n", median(applyRatio));
    std::printf("figure locate_us %.1f us\n", median(locateUs));
    std::printf("figure filter_ms %.2f ms\n", median(filterMs));
    std::printf("figure memory_ratio %.3f ratio\n", memoryRatio);
    std::fflush(stdout);
    progress("filter kept " + std::to_string(filtered) + " rows; data " + std::to_string(int(data / 1024)) +
             " KiB");
}

} // namespace

int main(int argc, char** argv) {
    try {
        run(bench::parseRows(argc, argv, kApplyRows));
    } catch (const std::exception& e) {
        // DatabaseError's what() is the UTF-8 message as well.
        progress(e.what());
        return 1;
    }
    return 0;
}
