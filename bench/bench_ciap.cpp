// Times generating a 48-instalment CIAP plan the way the CIAP tab of the asset detail form does
// it ("Gerar Parcelas": the asset saved through its rules, the database's routine, the ledger
// read again), one asset of a demo database per round with a new base each time:
// "figure ciap_plan_ms <median> ms" on SQLite, and "figure pg_ciap_plan_ms <median> ms" on the
// PostgreSQL server PATRIMONIO_PG names (skipped, saying so on stderr, without one).
//
//   bench_ciap [--rows N]   (N, the demo's assets, defaults to 1000)
#include "assets/U_BemDetalhe.h"
#include "bench/BenchUtil.h"
#include "bench/DemoSession.h"
#include "components/C_PesquisaGlobal7.h"
#include "database/Demo.h"
#include "database/StandIn.h"
#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"
#include "session/U_Global_Library.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform::db;
using bench::median;
using bench::timeMs;

namespace {

constexpr int kRounds = 11;

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_ciap: %s\n", s.c_str());
}

// The rounds on the session's database: each generates the plan of another asset in use.
double timePlans(Connection& c, const char* engine) {
    components::F_PesquisaGlobal7 = new components::TF_PesquisaGlobal7();
    assets::RegistraBemDetalhe();
    struct Release {
        ~Release() {
            assets::SetDetailFormFactory(nullptr);
            platform::ui::setMessageHandler(nullptr);
            delete components::F_PesquisaGlobal7;
            components::F_PesquisaGlobal7 = nullptr;
        }
    } release;
    // The confirmation is answered Yes; any other message means the round did not run as timed.
    QString refused;
    platform::ui::setMessageHandler([&](platform::ui::MessageKind k, const QString&, const QString& text) {
        if (k == platform::ui::MessageKind::YesNo) return platform::ui::MessageResult::Yes;
        refused = text;
        return platform::ui::MessageResult::Ok;
    });
    auto lista = std::make_unique<assets::TF_Bem>();
    assets::TF_BemDetalhe* detalhe = assets::F_BemDetalhe;
    if (!detalhe) throw std::runtime_error("no detail form");
    lista->show();

    // Assets in use bought in the module, without vehicle or equipment data to check on save.
    Query q(&c);
    q.SetSQL(QStringLiteral(
        "SELECT B.ID_BEM FROM VELDO_FIS.BEM B"
        " WHERE B.CODIGO_EMPRESA = 1 AND B.DATA_BAIXA IS NULL AND B.ORIGEM = 'C'"
        "   AND NOT EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM)"
        "   AND NOT EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA O WHERE O.ID_BEM = B.ID_BEM)"
        " ORDER BY B.ID_BEM"));
    q.Open();
    std::vector<double> ids;
    for (; !q.Eof(); q.Next())
        ids.push_back(q.Fields(0)->AsFloat());
    q.Close();

    std::vector<double> times;
    for (size_t i = 0; i < ids.size() && int(times.size()) < kRounds; ++i) {
        ClientDataSet& bem = lista->Main_CDS;
        if (!bem.Locate(QStringLiteral("ID_BEM"), ids[i])) continue;
        bem.Edit();
        detalhe->show();
        detalhe->FormShow();
        bem.FieldByName(QStringLiteral("VALOR_BASE_CIAP"))->SetAsFloat(4800 + 12.34 * double(times.size()));
        bem.FieldByName(QStringLiteral("NUMERO_PARCELA_CIAP"))->SetAsFloat(48);
        bem.FieldByName(QStringLiteral("VALOR_ORIGINAL_CIAP"))->SetAsFloat(0);
        refused.clear();
        const double ms = timeMs([&] { detalhe->Ciap->bGerarParcelas->Click(); });
        const int parcelas = detalhe->Ciap->CDS_Ciap.RecordCount();
        bem.Cancel();
        detalhe->hide();
        // An asset its save rules refuse (an inactive supplier, say) is not what is timed.
        if (!refused.isEmpty()) {
            progress("asset " + std::to_string(qint64(ids[i])) + " skipped: " + refused.toStdString());
            continue;
        }
        if (parcelas != 48)
            throw std::runtime_error("the plan has " + std::to_string(parcelas) + " instalments");
        times.push_back(ms);
        progress(std::string(engine) + " round " + std::to_string(times.size()) + ": " + std::to_string(ms) +
                 " ms");
    }
    if (int(times.size()) < kRounds) throw std::runtime_error("too few assets could be saved");
    return median(times);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        // Saving an asset reads its list again: a register of ordinary size, not the largest.
        const int rows = argc > 1 ? bench::parseRows(argc, argv, 100) : 1000;
        {
            bench::DemoSession demo(rows);
            progress(std::to_string(rows) + " assets in the SQLite stand-in");
            std::printf("figure ciap_plan_ms %.1f ms\n", timePlans(demo.connection(), "sqlite"));
            std::fflush(stdout);
        }
        const QString server = bench::pgServerText();
        if (server.isEmpty()) {
            progress("PostgreSQL skipped: PATRIMONIO_PG names no server (bash scripts/pg-cluster start DIR)");
            return 0;
        }
        bench::DemoSession demo(rows, server);
        progress(std::to_string(rows) + " assets in the PostgreSQL stand-in");
        std::printf("figure pg_ciap_plan_ms %.1f ms\n", timePlans(demo.connection(), "postgresql"));
    } catch (const std::exception& e) {
        progress(e.what());
        return 1;
    }
    return 0;
}
