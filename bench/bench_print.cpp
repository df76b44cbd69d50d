// Times the asset list's report on a demo database whose assets (30,000 by default) all belong
// to one company, listed active and written off: from the list's "Imprime" until the print
// preview holds every page, which it makes as it opens: "figure print_30k_s <median> s" (the
// name follows --rows). Progress goes to stderr.
//
//   bench_print [--rows N]   (N defaults to 30000)
#include "assets/U_Bem.h"
#include "bench/BenchUtil.h"
#include "bench/StandInSession.h"
#include "database/Demo.h"
#include "platform/ui/Messages.h"
#include "session/U_Global_Library.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <cstdio>

using namespace platform::db;
using bench::median;
using bench::timeMs;

namespace {

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_print: %s\n", s.c_str());
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const int rows = argc > 1 ? bench::parseRows(argc, argv) : 30000;
        QTemporaryDir dir;
        Connection& c = bench::openStandInSession(dir.path(), [&] {
            database::DemoOptions options;
            options.assets = rows;
            database::fillDemo(dir.path(), options);
        });
        c.driver().exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET CODIGO_EMPRESA = 1"));
        progress(std::to_string(rows) + " assets of company 1 in the stand-in");

        platform::ui::setMessageHandler([](platform::ui::MessageKind, const QString&, const QString&) {
            return platform::ui::MessageResult::No;
        });

        auto* form = new assets::TF_Bem();
        form->resize(1100, 700);
        form->show();
        QApplication::processEvents();
        form->CheckBox2->SetChecked(true); // every row, active and written off
        if (form->Main_CDS.RecordCount() != rows)
            throw std::runtime_error("the list holds " + std::to_string(form->Main_CDS.RecordCount()) +
                                     " rows");

        std::vector<double> seconds;
        for (int round = 0; round < 5; ++round) {
            const double ms = timeMs([&] { form->B_Print->Click(); });
            auto* preview = form->findChild<QPrintPreviewDialog*>();
            if (!preview) throw std::runtime_error("no print preview opened");
            const int pages = preview->findChild<QPrintPreviewWidget*>()->pageCount();
            // About fifty rows a page: fewer pages than that means rows were left out.
            if (pages < rows / 80) throw std::runtime_error("only " + std::to_string(pages) + " pages");
            if (!form->PrintGrid.HeaderLines.join(u'\n').contains(u"Situação: Ativos e Baixados"))
                throw std::runtime_error("the report does not say which situations it lists");
            seconds.push_back(ms / 1000);
            progress("round " + std::to_string(round) + ": " + std::to_string(pages) + " pages in " +
                     std::to_string(ms) + " ms");
            delete preview;
        }
        std::printf("figure print_%dk_s %.2f s\n", rows / 1000, median(seconds));
        delete form;
        platform::ui::setMessageHandler(nullptr);
        delete session::Global_Library;
        session::Global_Library = nullptr;
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_print: %s\n", e.what());
        return 1;
    }
}
