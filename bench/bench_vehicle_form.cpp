// Times opening the vehicle form of an asset from the details button of the asset detail form
// ("&Alterar"), on a demo database of N assets: from the click until the form is on screen with
// its rules run, one vehicle of the demo per round. "figure vehicle_form_open_ms <median> ms" on
// SQLite, and "figure pg_vehicle_form_open_ms <median> ms" on the PostgreSQL server PATRIMONIO_PG
// names (skipped, saying so on stderr, without one).
//
//   bench_vehicle_form [--rows N]   (N defaults to 100000)
#include "assets/U_BemDetalhe.h"
#include "bench/BenchUtil.h"
#include "bench/DemoSession.h"
#include "components/C_PesquisaGlobal7.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "vehicles/U_BemVeiculo.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform::db;

namespace {

constexpr int kRounds = 11;

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_vehicle_form: %s\n", s.c_str());
}

double timeOpening(Connection& c, const char* engine) {
    components::F_PesquisaGlobal7 = new components::TF_PesquisaGlobal7();
    assets::RegistraBemDetalhe();
    vehicles::RegistraBemVeiculo();
    struct Release {
        ~Release() {
            assets::SetDetailFormFactory(nullptr);
            assets::SetVehicleFormFactory(nullptr);
            platform::ui::setMessageHandler(nullptr);
            platform::ui::setModalDriver(nullptr);
            delete components::F_PesquisaGlobal7;
            components::F_PesquisaGlobal7 = nullptr;
        }
    } release;
    // A message means the round did not open the form as timed.
    QString refused;
    platform::ui::setMessageHandler([&](platform::ui::MessageKind, const QString&, const QString& text) {
        refused = text;
        return platform::ui::MessageResult::Ok;
    });
    using Clock = std::chrono::steady_clock;
    Clock::time_point shown;
    bool opened = false;
    // The form on screen, its show handler run: the moment the user can work on it. Closed at once.
    platform::ui::setModalDriver([&](QWidget* w) {
        w->show();
        shown = Clock::now();
        opened = vehicles::F_BemVeiculo == w;
        w->hide();
        return int(platform::ui::mrCancel);
    });
    auto lista = std::make_unique<assets::TF_Bem>();
    assets::TF_BemDetalhe* detalhe = assets::F_BemDetalhe;
    if (!detalhe) throw std::runtime_error("no detail form");
    lista->show();

    // Vehicles the detail form reads whose brand and model the fleet module shows, spread over
    // the register.
    Query q(&c);
    q.SetSQL(QStringLiteral(
        "SELECT B.ID_BEM FROM VELDO_FIS.BEM B JOIN VELDO_FRO.EQUIPAMENTO V ON V.ID_BEM = B.ID_BEM"
        " WHERE B.CODIGO_EMPRESA = 1 AND B.DATA_BAIXA IS NULL AND B.DATA_AQUISICAO IS NOT NULL"
        "   AND EXISTS (SELECT 1 FROM VELDO_FRO.MARCA M WHERE M.ID_MARCA_BEM = B.ID_MARCA_BEM)"
        "   AND EXISTS (SELECT 1 FROM VELDO_FRO.MODELO M WHERE M.ID_MODELO_BEM = B.ID_MODELO_BEM)"
        " ORDER BY B.ID_BEM"));
    q.Open();
    std::vector<double> ids;
    for (; !q.Eof(); q.Next())
        ids.push_back(q.Fields(0)->AsFloat());
    q.Close();
    if (ids.empty()) throw std::runtime_error("the demo has no vehicle to open");
    const size_t step = std::max<size_t>(1, ids.size() / (kRounds * 2));

    std::vector<double> times;
    for (size_t i = 0; i < ids.size() && int(times.size()) < kRounds; i += step) {
        ClientDataSet& bem = lista->Main_CDS;
        if (!bem.Locate(QStringLiteral("ID_BEM"), ids[i])) continue;
        detalhe->show();
        detalhe->FormShow();
        detalhe->rbVeiculo->click();
        if (detalhe->B_DetalhesAlterar->isHidden()) continue; // a vehicle lacking a joined code
        refused.clear();
        opened = false;
        const Clock::time_point start = Clock::now();
        detalhe->B_DetalhesAlterar->Click();
        detalhe->hide();
        if (!refused.isEmpty()) {
            progress("asset " + std::to_string(qint64(ids[i])) + " skipped: " + refused.toStdString());
            continue;
        }
        if (!opened) throw std::runtime_error("the vehicle form did not open");
        const double ms = std::chrono::duration<double, std::milli>(shown - start).count();
        times.push_back(ms);
        progress(std::string(engine) + " round " + std::to_string(times.size()) + ": " + std::to_string(ms) +
                 " ms");
    }
    if (int(times.size()) < kRounds) throw std::runtime_error("too few vehicles could be opened");
    return bench::median(times);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const int rows = argc > 1 ? bench::parseRows(argc, argv, 100) : 100000;
        {
            progress("demo of " + std::to_string(rows) + " assets on SQLite");
            bench::DemoSession demo(rows);
            std::printf("figure vehicle_form_open_ms %.1f ms\n", timeOpening(demo.connection(), "sqlite"));
            std::fflush(stdout);
        }
        const QString server = bench::pgServerText();
        if (server.isEmpty()) {
            progress("PostgreSQL skipped: PATRIMONIO_PG names no server (bash scripts/pg-cluster start DIR)");
            return 0;
        }
        progress("the same on PostgreSQL");
        bench::DemoSession demo(rows, server);
        std::printf("figure pg_vehicle_form_open_ms %.1f ms\n", timeOpening(demo.connection(), "postgresql"));
    } catch (const std::exception& e) {
        progress(e.what());
        return 1;
    }
    return 0;
}
