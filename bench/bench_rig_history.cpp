// Times the rig history of a vehicle over five years with 2,000 recorded coupling changes, half of
// them recorded against the other vehicle of the coupling, read again by the "Conjunto" page as it
// does when its history page is shown or a period date is left.
// "figure rig_history_ms <median> ms" on SQLite, and "figure pg_rig_history_ms <median> ms" when
// PATRIMONIO_PG names a PostgreSQL server (the same rows copied there).
//
//   bench_rig_history [--rows N]   (N defaults to 1000)
#include "bench/BenchUtil.h"
#include "bench/DemoSession.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Query.h"
#include "vehicles/AbaConjunto.h"

#include <QApplication>
#include <cstdio>

namespace {

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_rig_history: %s\n", s.c_str());
}

constexpr int kMudancas = 2000;
constexpr int kDias = 5 * 365;

double scalar(platform::db::Connection& c, const QString& sql) {
    platform::db::Query q(&c);
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0)->AsFloat();
}

// The first demo vehicle's history replaced by 2,000 coupling changes spread over five years up to
// today, each with a driver and a bonus category, against a handful of trailers.
double recordHistory(platform::db::Connection& c) {
    const double veiculo =
        scalar(c, QStringLiteral("SELECT MIN(CODIGO_EQUIPAMENTO) FROM VELDO_FRO.EQUIPAMENTO"));
    const double base = scalar(
        c, QStringLiteral(
               "SELECT COALESCE(MAX(ID_EQUIPAMENTO_HISTORICO), 0) FROM VELDO_FRO.EQUIPAMENTO_HISTORICO"));
    const double motorista = scalar(c, QStringLiteral("SELECT MIN(ID_ENTIDADE) FROM VELDO_RH.FUNCIONARIO"));
    const double categoria =
        scalar(c, QStringLiteral("SELECT MIN(ID_CATEGORIA_META) FROM VELDO_FIS.CATEGORIA_META"));
    QStringList outros;
    {
        platform::db::Query q(&c);
        q.SetSQL(
            QStringLiteral("SELECT CODIGO_EQUIPAMENTO FROM VELDO_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO <> "
                           ":V ORDER BY 1"));
        q.ParamByName(QStringLiteral("V")).SetAsFloat(veiculo);
        for (q.Open(); !q.Eof() && outros.size() < 20; q.Next())
            outros << q.Fields(0)->AsString();
    }
    const QDate hoje = QDate::currentDate();
    c.driver().exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < kMudancas; ++i) {
        const QString eu = QString::number(veiculo, 'f', 0);
        const QString outro = outros[i % outros.size()];
        const bool meu = i % 2 == 0;
        const QDateTime quando(hoje.addDays(-(kDias * i) / kMudancas), QTime(8 + i % 10, i % 60));
        c.driver().exec(
            QStringLiteral("INSERT INTO VELDO_FRO.EQUIPAMENTO_HISTORICO (ID_EQUIPAMENTO_HISTORICO,"
                           " CODIGO_EQUIPAMENTO, CODIGO_EQUIPAMENTO_CONJUNTO, DATA, USUARIO,"
                           " ID_ENTIDADE_MOTORISTA, ID_CATEGORIA_META, ORIGEM, OBSERVACAO, OPERACAO)"
                           " VALUES (%1, %2, %3, '%4', 'DEMO', %5, %6, 'CONJUNTO', 'TROCA', '%7')")
                .arg(qint64(base) + i + 1)
                .arg(meu ? eu : outro, meu ? outro : eu,
                     quando.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                .arg(motorista)
                .arg(categoria)
                .arg(QLatin1String(i % 3 ? "I" : "E")));
    }
    c.driver().exec(QStringLiteral("COMMIT"));
    return veiculo;
}

double measure(double veiculo) {
    platform::db::ClientDataSet linha;
    platform::db::DataSource fonte(&linha);
    vehicles::TAbaConjunto pagina(
        fonte, [] { return 0.0; }, nullptr);
    const QDate hoje = QDate::currentDate();
    pagina.Abre(veiculo, hoje);
    pagina.edtPeriodoInicial->SetDate(hoje.addDays(-kDias));
    std::vector<double> times;
    for (int round = 0; round < 15; ++round) {
        times.push_back(bench::timeMs([&] { pagina.ReabreHistorico(); }));
        if (pagina.CDS_HistoricoConjunto.RecordCount() < kMudancas)
            throw std::runtime_error("only " + std::to_string(pagina.CDS_HistoricoConjunto.RecordCount()) +
                                     " history rows read");
    }
    return bench::median(times);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::bothEnginesMain(argc, argv, "rig_history_ms", progress, recordHistory, measure);
}
