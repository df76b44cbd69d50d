// Times the asset register on a demo database whose 100,000 assets all belong to one company:
//  - Atualizar after another session's write (close, reopen with every row, locate the
//    remembered asset) against the same statement with the same values bound, run through the
//    sqlite3 C API touching every value:
//    "figure atualizar_ratio <median of the pairs' ratios> ratio";
//  - the list window created and shown with its rows: "figure register_show_ms <median> ms";
//  - one edited asset saved through the data set's rules (checks, apply, Atualizar):
//    "figure asset_save_ms <median> ms";
//  - the list's statement alone in the engine, every value read: "figure register_engine_ms".
// Progress goes to stderr.
//
//   bench_register [--rows N]   (N defaults to 100000)
#include "assets/U_Bem.h"
#include "bench/BenchUtil.h"
#include "bench/EngineScan.h"
#include "bench/StandInSession.h"
#include "database/Demo.h"
#include "database/StandIn.h"
#include "platform/db/Dialect.h"
#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"
#include "session/U_Global_Library.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace platform::db;
using bench::median;
using bench::timeMs;

namespace {

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_register: %s\n", s.c_str());
}

// The list's statement with the company and both situations bound.
double runDirect(Connection& c, const QString& sql, double company, size_t& rows) {
    return bench::timeOnEngine(
        c, sql,
        [company](sqlite3_stmt* st, const ParsedSql& p) {
            for (int i = 0; i < p.params.size(); ++i) {
                if (p.params[i] == u"CODIGO_EMPRESA")
                    sqlite3_bind_double(st, i + 1, company);
                else
                    sqlite3_bind_text(st, i + 1, "S", 1, SQLITE_STATIC);
            }
        },
        &rows);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const int rows = bench::parseRows(argc, argv);
        QTemporaryDir dir;
        Connection& c = bench::openStandInSession(dir.path(), [&] {
            database::DemoOptions options;
            options.assets = rows;
            database::fillDemo(dir.path(), options);
        });
        // One large company: every asset moves to company 1.
        c.driver().exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET CODIGO_EMPRESA = 1"));
        progress(std::to_string(rows) + " assets of company 1 in the stand-in");

        // The checks' messages (a refused candidate) and the aggregates question need no one.
        platform::ui::setMessageHandler([](platform::ui::MessageKind, const QString&, const QString&) {
            return platform::ui::MessageResult::No;
        });

        std::vector<double> shows;
        std::vector<double> ratios;
        std::vector<double> saves;
        std::vector<double> engines;
        for (int round = 0; round < 5; ++round) {
            double shown = 0;
            auto* form = new assets::TF_Bem();
            form->resize(1100, 700);
            shown = timeMs([&] {
                form->show();
                QApplication::processEvents();
            });
            shows.push_back(shown);
            form->CheckBox2->SetChecked(true); // every row, active and written off
            form->Main_CDS.SetRecNo(form->Main_CDS.RecordCount() / 2);
            const QVariant id = form->Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->Value();
            // Another session's write: this connection cannot tell what it changed, so Atualizar
            // reads every row again (its own changes alone are read back asset by asset).
            {
                sqlite3* other = nullptr;
                const QByteArray file =
                    QDir(dir.path()).filePath(QStringLiteral("VELDO_FIS.sqlite")).toUtf8();
                sqlite3_open(file.constData(), &other);
                // A value that differs: SQLite writes nothing for one that does not.
                const QByteArray sql = "UPDATE BEM SET DESCRICAO = 'outra sessão " +
                                       QByteArray::number(round) + "' WHERE ID_BEM = " + id.toByteArray();
                if (sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                    throw std::runtime_error(sqlite3_errmsg(other));
                sqlite3_close(other);
            }
            const double mine = timeMs([&] { form->Atualizar(); });
            if (form->Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->Value() != id)
                throw std::runtime_error("Atualizar lost the current asset");
            size_t direct = 0;
            const double engine = runDirect(c, assets::TF_Bem::AssetListSql(), 1, direct);
            if (int(direct) != form->Main_CDS.RecordCount()) throw std::runtime_error("row counts differ");
            ratios.push_back(mine / engine);
            engines.push_back(engine);

            // The first asset from here that its checks let through (in use, active supplier and
            // responsible): a refused save sends nothing and is not what is timed.
            double saveMs = -1;
            QVariant saved;
            for (int tries = 0; saveMs < 0 && tries < 200 && !form->Main_CDS.Eof(); ++tries) {
                saved = form->Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->Value();
                form->Main_CDS.Edit();
                form->Main_CDS.FieldByName(QStringLiteral("DESCRICAO"))
                    ->SetAsString(QStringLiteral("bem revisado %1").arg(round));
                try {
                    saveMs = timeMs([&] { form->Main_CDS.Post(); });
                } catch (const EAbort&) {
                    form->Main_CDS.Cancel();
                    form->Main_CDS.Next();
                }
            }
            if (saveMs < 0) throw std::runtime_error("no asset could be saved");
            saves.push_back(saveMs);
            if (form->Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->Value() != saved ||
                form->Main_CDS.ChangeCount() != 0)
                throw std::runtime_error("the saved asset was not stored and current");
            progress("round " + std::to_string(round) + ": shown in " + std::to_string(shown) + " ms (" +
                     std::to_string(form->Main_CDS.RecordCount()) + " rows), Atualizar " +
                     std::to_string(mine) + " ms, engine " + std::to_string(engine) + " ms, save " +
                     std::to_string(saves.back()) + " ms");
            delete form;
        }
        std::printf("figure atualizar_ratio %.2f ratio\n", median(ratios));
        std::printf("figure register_show_ms %.0f ms\n", median(shows));
        std::printf("figure asset_save_ms %.0f ms\n", median(saves));
        std::printf("figure register_engine_ms %.0f ms\n", median(engines));
        platform::ui::setMessageHandler(nullptr);
        delete session::Global_Library;
        session::Global_Library = nullptr;
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_register: %s\n", e.what());
        return 1;
    }
}
