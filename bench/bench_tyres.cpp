// Times drawing the axle diagram of a vehicle on a demo database of N assets: its mounted tyres
// read again and the page laid out and painted, as the tyre page does when the fleet type changes.
// The vehicle carries tyres on 22 positions, 16 of them drawn by the largest layout (fleet type
// 7: single front axle, three twin axles, two spares) and 6 the layout does not draw.
// "figure tyre_diagram_ms <median> ms" on SQLite, and "figure pg_tyre_diagram_ms <median> ms"
// when PATRIMONIO_PG names a PostgreSQL server (the same rows copied there).
//
//   bench_tyres [--rows N]   (N defaults to 100000)
#include "bench/BenchUtil.h"
#include "bench/DemoSession.h"
#include "platform/db/Query.h"
#include "vehicles/AbaPneus.h"

#include <QApplication>
#include <QPixmap>
#include <cstdio>

namespace {

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_tyres: %s\n", s.c_str());
}

constexpr int kTipoFrota = 7;
constexpr int kDesenhadas = 16;

double scalar(platform::db::Connection& c, const QString& sql) {
    platform::db::Query q(&c);
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0)->AsFloat();
}

// The first demo vehicle's tyres replaced by new ones on 22 positions.
double mountTyres(platform::db::Connection& c) {
    const double veiculo =
        scalar(c, QStringLiteral("SELECT MIN(CODIGO_EQUIPAMENTO) FROM VELDO_FRO.EQUIPAMENTO"));
    const double base = scalar(c, QStringLiteral("SELECT COALESCE(MAX(CODIGO_PNEU), 0) FROM VELDO_FRO.PNEU"));
    QStringList siglas = {QStringLiteral("1E"), QStringLiteral("1D")};
    for (int eixo = 2; eixo <= 4; ++eixo)
        for (const char* lado : {"EE", "EI", "DE", "DI"})
            siglas << QString::number(eixo) + QString::fromLatin1(lado);
    siglas << QStringLiteral("0ET1") << QStringLiteral("0ET2") << QStringLiteral("1U") << QStringLiteral("2U")
           << QStringLiteral("1EE") << QStringLiteral("1EI") << QStringLiteral("1DE")
           << QStringLiteral("1DI");
    c.driver().exec(QStringLiteral("BEGIN"));
    c.driver().exec(
        QStringLiteral("DELETE FROM VELDO_FRO.PNEU_EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = %1").arg(veiculo));
    for (int i = 0; i < siglas.size(); ++i) {
        const qint64 pneu = qint64(base) + i + 1;
        c.driver().exec(
            QStringLiteral("INSERT INTO VELDO_FRO.PNEU (CODIGO_PNEU, CODIGO_MARCA_PNEU, CODIGO_MEDIDA,"
                           " CODIGO_TIPO_PNEU, CODIGO_LOCALIZACAO, NR_VIDA_ATUAL)"
                           " VALUES (%1, 1, 1, 1, 1, 1)")
                .arg(pneu));
        for (int vida = 0; vida <= 1; ++vida)
            c.driver().exec(
                QStringLiteral("INSERT INTO VELDO_FRO.PNEUS_VIDAS (CODIGO_PNEU, NR_VIDA, KMHS_ACUMULADO)"
                               " VALUES (%1, %2, %3)")
                    .arg(pneu)
                    .arg(vida)
                    .arg(40000 + i * 100));
        c.driver().exec(
            QStringLiteral("INSERT INTO VELDO_FRO.PNEU_EQUIPAMENTO (CODIGO_PNEU, CODIGO_EQUIPAMENTO,"
                           " CODIGO_POSICAO) SELECT %1, %2, CODIGO_POSICAO FROM VELDO_FRO.POSICAO"
                           " WHERE SIGLA_POSICAO = '%3'")
                .arg(pneu)
                .arg(veiculo)
                .arg(siglas[i]));
    }
    c.driver().exec(QStringLiteral("COMMIT"));
    return veiculo;
}

double measure(double veiculo) {
    vehicles::TAbaPneus pagina;
    pagina.show();
    pagina.AbrePneus(veiculo);
    pagina.SetTipoFrota(kTipoFrota);
    std::vector<double> times;
    for (int round = 0; round < 15; ++round) {
        times.push_back(bench::timeMs([&] {
            pagina.MontaPneus();
            const QPixmap desenho = pagina.grab();
            if (desenho.isNull()) throw std::runtime_error("nothing painted");
        }));
        int montados = 0;
        for (const auto& item : pagina.listaCodPneus)
            montados += item.Controle->text() != QStringLiteral("Vazio");
        if (montados != kDesenhadas)
            throw std::runtime_error("only " + std::to_string(montados) + " tyres drawn");
    }
    return bench::median(times);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::bothEnginesMain(argc, argv, "tyre_diagram_ms", progress, mountTyres, measure);
}
