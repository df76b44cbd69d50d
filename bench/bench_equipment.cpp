// Times the equipment form on a demo database of N assets, on SQLite and, with PATRIMONIO_PG, on
// PostgreSQL (the same rows copied there):
//  - equipment_form_open_ms: from the click on the detail form's details button ("&Alterar") until
//    the equipment form is on screen with its nine lists and its hierarchy read, one equipment of
//    the demo per round, spread over the register;
//  - hierarchy_tree_ms: the hierarchy tree of an equipment built again, from the walk up to its root
//    to the last node in the tree, for a hierarchy of 5,000 equipment in 8 levels.
// Prints "figure <name> <median> ms", and "figure pg_<name> …" for PostgreSQL (skipped, saying so
// on stderr, without a server).
//
//   bench_equipment [--rows N]   (N defaults to 100000)
#include "assets/U_Bem.h"
#include "assets/U_BemDetalhe.h"
#include "bench/BenchUtil.h"
#include "bench/DemoSession.h"
#include "components/C_PesquisaGlobal7.h"
#include "equipment/U_BemEquipamento.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QTreeWidgetItemIterator>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform::db;

namespace {

constexpr int kRounds = 11;
constexpr int kNos = 5000;
// Equipment per level of the hierarchy, root first: 8 levels, 5,000 in all.
constexpr int kPorNivel[] = {1, 5, 20, 60, 200, 600, 1500, 2614};

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_equipment: %s\n", s.c_str());
}

// The hierarchy: 5,000 equipment of the demo, active, rewired into 8 levels, each node the child of
// one of the level above in turn. Equipment outside it that hung from one of them go to the top.
// Returns the assets in it; the first is a leaf, the equipment whose form is opened.
std::vector<double> montaHierarquia(Connection& c) {
    static_assert([] {
        int n = 0;
        for (int k : kPorNivel)
            n += k;
        return n;
    }() == kNos);
    std::vector<double> chaves, bens;
    {
        Query q(&c);
        q.SetSQL(QStringLiteral("SELECT SEQUENCIAL_OBJETO_INDUSTRIA, ID_BEM FROM VELDO_MAN.OBJETO_INDUSTRIA"
                                " WHERE SEQUENCIAL_MODELO IS NOT NULL AND ID_BEM IS NOT NULL"
                                " ORDER BY SEQUENCIAL_OBJETO_INDUSTRIA"));
        for (q.Open(); !q.Eof() && int(chaves.size()) < kNos; q.Next()) {
            chaves.push_back(q.Fields(0)->AsFloat());
            bens.push_back(q.Fields(1)->AsFloat());
        }
    }
    if (int(chaves.size()) < kNos)
        throw std::runtime_error("the demo has only " + std::to_string(chaves.size()) +
                                 " equipment; --rows must be larger");
    const QString ultima = QString::number(chaves.back(), 'f', 0);
    const QString primeira = QString::number(chaves.front(), 'f', 0);
    c.driver().exec(QStringLiteral("BEGIN"));
    c.driver().exec(
        QStringLiteral("UPDATE VELDO_MAN.OBJETO_INDUSTRIA SET SEQUENCIAL_OBJETO_PAI = NULL"
                       " WHERE SEQUENCIAL_OBJETO_PAI IN (SELECT SEQUENCIAL_OBJETO_INDUSTRIA"
                       "   FROM VELDO_MAN.OBJETO_INDUSTRIA WHERE SEQUENCIAL_MODELO IS NOT NULL"
                       "    AND ID_BEM IS NOT NULL AND SEQUENCIAL_OBJETO_INDUSTRIA BETWEEN %1 AND %2)"
                       " OR SEQUENCIAL_OBJETO_INDUSTRIA BETWEEN %1 AND %2")
            .arg(primeira, ultima));
    c.driver().exec(
        QStringLiteral(
            "UPDATE VELDO_FIS.BEM SET DATA_BAIXA = NULL WHERE ID_BEM IN (SELECT ID_BEM FROM"
            " VELDO_MAN.OBJETO_INDUSTRIA WHERE SEQUENCIAL_MODELO IS NOT NULL AND ID_BEM IS NOT NULL"
            " AND SEQUENCIAL_OBJETO_INDUSTRIA BETWEEN %1 AND %2)")
            .arg(primeira, ultima));
    size_t inicio = 0; // the first node of the level above
    size_t proximo = 1;
    for (size_t nivel = 1; nivel < std::size(kPorNivel); ++nivel) {
        const size_t acima = size_t(kPorNivel[nivel - 1]);
        for (int i = 0; i < kPorNivel[nivel]; ++i, ++proximo)
            c.driver().exec(QStringLiteral("UPDATE VELDO_MAN.OBJETO_INDUSTRIA SET SEQUENCIAL_OBJETO_PAI = %1"
                                           " WHERE SEQUENCIAL_OBJETO_INDUSTRIA = %2")
                                .arg(QString::number(chaves[inicio + size_t(i) % acima], 'f', 0),
                                     QString::number(chaves[proximo], 'f', 0)));
        inicio += acima;
    }
    c.driver().exec(QStringLiteral("COMMIT"));
    // The leaf first.
    std::swap(bens.front(), bens.back());
    return bens;
}

// The detail form over the demo's asset list, ready to open the equipment form of an asset; the
// modal driver hears the form once it is on screen.
class Bancada {
public:
    explicit Bancada(std::function<void(equipment::TF_BemEquipamento*)> naTela) : naTela_(std::move(naTela)) {
        components::F_PesquisaGlobal7 = new components::TF_PesquisaGlobal7();
        assets::RegistraBemDetalhe();
        equipment::RegistraBemEquipamento();
        platform::ui::setMessageHandler(
            [this](platform::ui::MessageKind, const QString&, const QString& text) {
                recusa = text;
                return platform::ui::MessageResult::Ok;
            });
        platform::ui::setModalDriver([this](QWidget* w) {
            w->show();
            mostrado = Clock::now();
            auto* f = dynamic_cast<equipment::TF_BemEquipamento*>(w);
            aberto = f && f == equipment::F_BemEquipamento;
            if (aberto && naTela_) naTela_(f);
            w->hide();
            return int(platform::ui::mrCancel);
        });
        lista = std::make_unique<assets::TF_Bem>();
        detalhe = assets::F_BemDetalhe;
        if (!detalhe) throw std::runtime_error("no detail form");
        lista->show();
    }
    ~Bancada() {
        lista.reset();
        assets::SetDetailFormFactory(nullptr);
        assets::SetEquipmentFormFactory(nullptr);
        platform::ui::setMessageHandler(nullptr);
        platform::ui::setModalDriver(nullptr);
        delete components::F_PesquisaGlobal7;
        components::F_PesquisaGlobal7 = nullptr;
    }
    Bancada(const Bancada&) = delete;
    Bancada& operator=(const Bancada&) = delete;

    // Opens the equipment form of the asset: its time in ms, or a negative number when the detail
    // form does not offer it.
    double abre(double idBem) {
        if (!lista->Main_CDS.Locate(QStringLiteral("ID_BEM"), idBem)) return -1;
        detalhe->show();
        detalhe->FormShow();
        detalhe->rbEquipamento->click();
        if (detalhe->B_DetalhesAlterar->isHidden() || !detalhe->B_DetalhesAlterar->isEnabled()) return -1;
        recusa.clear();
        aberto = false;
        const Clock::time_point inicio = Clock::now();
        detalhe->B_DetalhesAlterar->Click();
        detalhe->hide();
        if (!recusa.isEmpty()) {
            progress("asset " + std::to_string(qint64(idBem)) + " skipped: " + recusa.toStdString());
            return -1;
        }
        if (!aberto) throw std::runtime_error("the equipment form did not open");
        return std::chrono::duration<double, std::milli>(mostrado - inicio).count();
    }

private:
    using Clock = std::chrono::steady_clock;
    std::function<void(equipment::TF_BemEquipamento*)> naTela_;
    std::unique_ptr<assets::TF_Bem> lista;
    assets::TF_BemDetalhe* detalhe = nullptr;
    QString recusa;
    Clock::time_point mostrado;
    bool aberto = false;
};

double timeOpening(Connection& c, const std::set<double>& hierarquia, const char* engine) {
    Bancada bancada({});
    // Equipment the detail form lets the user open, spread over the register; those of the large
    // hierarchy have a figure of their own.
    Query q(&c);
    q.SetSQL(QStringLiteral(
        "SELECT B.ID_BEM FROM VELDO_FIS.BEM B JOIN VELDO_MAN.OBJETO_INDUSTRIA O ON O.ID_BEM = B.ID_BEM"
        " WHERE B.CODIGO_EMPRESA = 1 AND B.DATA_BAIXA IS NULL AND B.DATA_AQUISICAO IS NOT NULL"
        "   AND B.CODIGO_OBJETO_CUSTO IS NOT NULL AND B.NUMERO_SERIE IS NOT NULL AND O.SEQUENCIAL_MODELO IS "
        "NOT NULL"
        "   AND EXISTS (SELECT 1 FROM VELDO_MAN.MODELO M WHERE M.ID_MODELO_BEM = B.ID_MODELO_BEM)"
        " ORDER BY B.ID_BEM"));
    std::vector<double> ids;
    for (q.Open(); !q.Eof(); q.Next())
        if (!hierarquia.count(q.Fields(0)->AsFloat())) ids.push_back(q.Fields(0)->AsFloat());
    q.Close();
    if (ids.empty()) throw std::runtime_error("the demo has no equipment to open");
    const size_t step = std::max<size_t>(1, ids.size() / (kRounds * 2));
    std::vector<double> times;
    for (size_t i = 0; i < ids.size() && int(times.size()) < kRounds; i += step) {
        const double ms = bancada.abre(ids[i]);
        if (ms < 0) continue;
        times.push_back(ms);
        progress(std::string(engine) + " open " + std::to_string(times.size()) + ": " + std::to_string(ms) +
                 " ms");
    }
    if (int(times.size()) < kRounds) throw std::runtime_error("too few equipment could be opened");
    return bench::median(times);
}

double timeTree(double folha, const char* engine) {
    std::vector<double> times;
    int nos = 0;
    Bancada bancada([&](equipment::TF_BemEquipamento* f) {
        for (int round = 0; round < kRounds; ++round) {
            times.push_back(bench::timeMs([&] { f->MontaArvore(); }));
            progress(std::string(engine) + " tree " + std::to_string(times.size()) + ": " +
                     std::to_string(times.back()) + " ms");
        }
        nos = 0;
        for (QTreeWidgetItemIterator it(f->TreeView1); *it; ++it)
            ++nos;
    });
    if (bancada.abre(folha) < 0) throw std::runtime_error("the hierarchy's leaf could not be opened");
    if (nos != kNos) throw std::runtime_error("the tree shows " + std::to_string(nos) + " equipment");
    return bench::median(times);
}

void mede(Connection& c, const std::vector<double>& hierarquia, const char* engine, const char* prefixo) {
    const std::set<double> membros(hierarquia.begin(), hierarquia.end());
    std::printf("figure %sequipment_form_open_ms %.1f ms\n", prefixo, timeOpening(c, membros, engine));
    std::fflush(stdout);
    std::printf("figure %shierarchy_tree_ms %.1f ms\n", prefixo, timeTree(hierarquia.front(), engine));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const int rows = bench::parseRows(argc, argv, 20000);
        std::vector<double> hierarquia;
        const auto prepara = [&](Connection& c) { hierarquia = montaHierarquia(c); };
        {
            progress("demo of " + std::to_string(rows) + " assets on SQLite");
            bench::DemoSession demo(rows, {}, prepara);
            mede(demo.connection(), hierarquia, "sqlite", "");
        }
        const QString server = bench::pgServerText();
        if (server.isEmpty()) {
            progress("PostgreSQL skipped: PATRIMONIO_PG names no server (bash scripts/pg-cluster start DIR)");
            return 0;
        }
        progress("the same on PostgreSQL");
        bench::DemoSession demo(rows, server, prepara);
        mede(demo.connection(), hierarquia, "postgresql", "pg_");
    } catch (const std::exception& e) {
        progress(e.what());
        return 1;
    }
    return 0;
}
