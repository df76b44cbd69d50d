// Times the depreciation summary the asset list computes as an asset enters edit mode
// (TF_Bem::AtualizaDepreciacao), for an asset with 240 monthly ledger entries and 3 revaluations
// on a demo database of N assets, on SQLite and on PostgreSQL:
//   "figure depreciation_summary_ms <median> ms" and "figure pg_depreciation_summary_ms <median> ms".
// Both engines hold the same rows, made once on SQLite (bench::DemoSession). The PostgreSQL figure
// needs the server PATRIMONIO_PG names; without one it says it was skipped. Progress goes to stderr.
//
//   bench_depreciation [--rows N]   (N defaults to 100000)
#include "assets/U_Bem.h"
#include "bench/BenchUtil.h"
#include "bench/DemoSession.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"
#include "session/U_Global_Library.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform::db;
using bench::median;
using bench::timeMs;

namespace {

constexpr int kMeses = 240;
constexpr int kVezes = 31;

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_depreciation: %s\n", s.c_str());
}

void executa(Connection& c, const QString& sql, const std::vector<std::pair<QString, QVariant>>& params) {
    Query q(&c);
    q.SetSQL(sql);
    for (const auto& [nome, v] : params)
        q.ParamByName(nome).SetValue(v);
    q.ExecSQL();
}

QVariant valor(Connection& c, const QString& sql) {
    Query q(&c);
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? QVariant() : q.Fields(0)->Value();
}

// The asset's ledger replaced by 240 months from 2005 on, with three revaluations five years
// apart; the last two years depreciate the latest revaluation.
void preparaBem(Connection& c, double idBem) {
    c.StartTransaction();
    executa(c, QStringLiteral("DELETE FROM VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO WHERE ID_BEM = :ID"),
            {{QStringLiteral("ID"), idBem}});
    executa(c, QStringLiteral("DELETE FROM VELDO_FIS.BEM_REAVALIACAO WHERE ID_BEM = :ID"),
            {{QStringLiteral("ID"), idBem}});
    const double reav =
        valor(c, QStringLiteral("SELECT MAX(ID_BEM_REAVALIACAO) FROM VELDO_FIS.BEM_REAVALIACAO")).toDouble();
    for (int k = 1; k <= 3; ++k)
        executa(c,
                QStringLiteral("INSERT INTO VELDO_FIS.BEM_REAVALIACAO (ID_BEM_REAVALIACAO, ID_BEM, "
                               "DATA_REAVALIACAO, VALOR_REAVALIACAO, TEMPO_REMANESCENTE, TAXA_REMANESCENTE, "
                               "VALOR_DEPRECIACAO_REAVALIACAO) VALUES (:ID, :BEM, :DATA, 5000, 5, 20, 2000)"),
                {{QStringLiteral("ID"), reav + k},
                 {QStringLiteral("BEM"), idBem},
                 {QStringLiteral("DATA"), QDateTime(QDate(2005 + 5 * k, 1, 10), QTime(0, 0))}});
    const double lanc =
        valor(c, QStringLiteral(
                     "SELECT MAX(ID_CONTA_CORRENTE_DEPRECIACAO) FROM VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO"))
            .toDouble();
    for (int m = 0; m < kMeses; ++m)
        executa(
            c,
            QStringLiteral("INSERT INTO VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO (ID_CONTA_CORRENTE_DEPRECIACAO, "
                           "ID_BEM, ID_BEM_REAVALIACAO, DATA_REFERENCIA, VALOR, ID_HISTORICO_DEPRECIACAO) "
                           "VALUES (:ID, :BEM, :REAV, :DATA, 41.67, :HIST)"),
            {{QStringLiteral("ID"), lanc + m + 1},
             {QStringLiteral("BEM"), idBem},
             {QStringLiteral("REAV"), m >= kMeses - 24 ? QVariant(reav + 3) : QVariant()},
             {QStringLiteral("DATA"), QDateTime(QDate(2005, 1, 1).addMonths(m), QTime(0, 0))},
             {QStringLiteral("HIST"), double(m + 1)}});
    c.Commit();
}

// The active asset in the middle of the register, given the ledger of the case.
double escolheBem(Connection& c) {
    const double id =
        valor(c, QStringLiteral("SELECT MIN(ID_BEM) FROM VELDO_FIS.BEM WHERE DATA_BAIXA IS NULL "
                                "AND ID_BEM >= (SELECT MAX(ID_BEM) / 2 FROM VELDO_FIS.BEM)"))
            .toDouble();
    preparaBem(c, id);
    return id;
}

// The list shown on its company, the asset entered in edit mode, its summary timed kVezes times.
// Returns the median in ms.
double mede(double id, const std::string& motor) {
    // A message the list shows is noted and answered No.
    platform::ui::setMessageHandler([](platform::ui::MessageKind, const QString&, const QString& message) {
        progress("message: " + message.toStdString());
        return platform::ui::MessageResult::No;
    });
    auto lista = std::make_unique<assets::TF_Bem>();
    lista->show();
    QApplication::processEvents();
    if (!lista->Main_CDS.Locate(QStringLiteral("ID_BEM"), id))
        throw std::runtime_error("the asset is not listed");
    lista->Main_CDS.Edit();
    const double total = lista->Main_CDS.FieldByName(QStringLiteral("VALOR_TOTAL_DEPRECIACAO"))->AsFloat();
    if (total <= 0) throw std::runtime_error("the summary found no ledger");
    std::vector<double> vezes;
    for (int i = 0; i < kVezes; ++i)
        vezes.push_back(timeMs([&] { lista->AtualizaDepreciacao(); }));
    lista->Main_CDS.Cancel();
    platform::ui::setMessageHandler(nullptr);
    progress(motor + ": asset " + std::to_string(qint64(id)) + " of " +
             std::to_string(lista->Main_CDS.RecordCount()) + " listed, depreciated " + std::to_string(total) +
             ", fastest " + std::to_string(*std::min_element(vezes.begin(), vezes.end())) + " ms, median " +
             std::to_string(median(vezes)) + " ms");
    return median(vezes);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const int rows = bench::parseRows(argc, argv);
        double id = 0;
        const auto caso = [&id](Connection& sqlite) { id = escolheBem(sqlite); };
        {
            bench::DemoSession demo(rows, {}, caso);
            progress(std::to_string(rows) + " assets in the SQLite stand-in");
            std::printf("figure depreciation_summary_ms %.2f ms\n", mede(id, "SQLite"));
            std::fflush(stdout);
        }
        const QString server = bench::pgServerText();
        if (server.isEmpty()) {
            progress("PostgreSQL skipped: PATRIMONIO_PG names no server (bash scripts/pg-cluster start DIR)");
            return 0;
        }
        bench::DemoSession demo(rows, server, caso);
        progress(std::to_string(rows) + " assets in the PostgreSQL stand-in");
        std::printf("figure pg_depreciation_summary_ms %.2f ms\n", mede(id, "PostgreSQL"));
    } catch (const std::exception& e) {
        progress(e.what());
        return 1;
    }
    return 0;
}
