// Builds the stand-in database in a folder or a PostgreSQL database and fills it with the demo
// data: demo-data --data-dir DIR|CONNECTION [--assets N] [--seed S] [--user NAME]. A folder is
// built beside its place and takes its name only when complete.
// demo-data --data-dir DIR --check runs SQLite's quick check on every file of a folder instead,
// and exits with 1 when one is damaged, empty or missing, or the demo in it is not whole.
#include "database/Demo.h"
#include "database/StandIn.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cstdio>
#include <optional>

namespace {

void usage() {
    std::fprintf(
        stderr, "uso: demo-data --data-dir PASTA|CONEXÃO [--assets N] [--seed S] [--user NOME]\n"
                "     demo-data --data-dir PASTA --check\n"
                "  --data-dir   pasta do banco SQLite, ou texto de conexão PostgreSQL (host=... dbname=...)\n"
                "  --assets N   número de bens, 0 a 5000000 (padrão 400)\n"
                "  --seed S     semente, 0 a 4294967295 (padrão 7686)\n"
                "  --user NOME  usuário do banco dono da linha de funcionário da demonstração (padrão DEMO)\n"
                "  --check      verifica cada arquivo da pasta (quick_check do SQLite) e se a demonstração\n"
                "               está completa, sem alterar nada\n"
                "A senha do papel VELDO_USER vem de PATRIMONIO_ROLE_PASSWORD.\n");
}

// The role password: the setting when there is one, else a fresh one nobody needs to know
// for the demo itself. It is never printed.
QString rolePassword() {
    static const QRegularExpression valid(QStringLiteral("^[A-Z0-9]{29}$"));
    const QString fromEnv = qEnvironmentVariable("PATRIMONIO_ROLE_PASSWORD");
    if (!fromEnv.isEmpty()) {
        if (!valid.match(fromEnv).hasMatch())
            throw platform::db::DatabaseError(
                QStringLiteral("PATRIMONIO_ROLE_PASSWORD deve ter 29 letras maiúsculas ou dígitos"));
        std::printf("senha do papel VELDO_USER: da variável PATRIMONIO_ROLE_PASSWORD\n");
        return fromEnv;
    }
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    for (int k = 0; k < 29; ++k)
        out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(36)]);
    std::printf("senha do papel VELDO_USER: gerada ao acaso e não exibida "
                "(defina PATRIMONIO_ROLE_PASSWORD para usar a sua)\n");
    return out;
}

bool number(const QString& text, qint64 low, qint64 high, qint64& out) {
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < low || v > high) return false;
    out = v;
    return true;
}

// Whether the demo in the folder or database is whole: a fill killed halfway leaves sound files
// (or a sound schema) with nothing in them.
bool complete(const QString& database) {
    try {
        if (const std::optional<QString> why = database::incompleteDemo(database)) {
            std::fprintf(stderr, "erro: banco de demonstração incompleto: %s\n",
                         why->toLocal8Bit().constData());
            return false;
        }
        return true;
    } catch (const platform::db::DatabaseError& e) {
        std::fprintf(stderr, "erro: %s\n", e.message().toLocal8Bit().constData());
        return false;
    }
}

// Every file of the folder, sound or not, and the demo in them whole; the answer is the exit
// status. On PostgreSQL, only whether the demo is whole: the server checks its own files.
int check(const QString& dir) {
    if (platform::db::Connection::engineFor(dir) == platform::db::Engine::PostgreSQL)
        return complete(dir) ? 0 : 1;
    if (!QFileInfo(dir).isDir()) {
        std::fprintf(stderr, "erro: a pasta %s não existe\n",
                     QDir::toNativeSeparators(dir).toLocal8Bit().constData());
        return 1;
    }
    bool sound = true;
    for (const auto& [file, found] : database::checkStandInFiles(dir)) {
        const QByteArray name = QDir::toNativeSeparators(file).toLocal8Bit();
        if (found.isEmpty()) {
            std::printf("%s: ok\n", name.constData());
            continue;
        }
        sound = false;
        std::printf("%s: DANIFICADO\n", name.constData());
        for (const QString& line : found)
            std::printf("  %s\n", line.toLocal8Bit().constData());
    }
    if (!sound) {
        std::fprintf(stderr, "erro: há arquivos danificados, vazios ou ausentes na pasta\n");
        return 1;
    }
    return complete(dir) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString dir;
    bool checkOnly = false;
    database::DemoOptions options;
    const QStringList args = app.arguments();
    for (int k = 1; k < args.size(); ++k) {
        const QString& a = args[k];
        const bool hasValue = k + 1 < args.size();
        qint64 v = 0;
        if (a == u"--help" || a == u"-h") {
            usage();
            return 0;
        } else if (a == u"--check") {
            checkOnly = true;
        } else if (a == u"--data-dir" && hasValue) {
            dir = args[++k];
        } else if (a == u"--assets" && hasValue && number(args[k + 1], 0, 5'000'000, v)) {
            options.assets = int(v);
            ++k;
        } else if (a == u"--seed" && hasValue && number(args[k + 1], 0, 4294967295LL, v)) {
            options.seed = quint32(v);
            ++k;
        } else if (a == u"--user" && hasValue && !args[k + 1].trimmed().isEmpty() &&
                   args[k + 1].size() <= 30) {
            options.userName = args[++k];
        } else {
            std::fprintf(stderr, "argumento inválido: %s\n", a.toLocal8Bit().constData());
            usage();
            return 2;
        }
    }
    if (dir.isEmpty()) {
        usage();
        return 2;
    }
    // What is no server's connection text is a folder, also written as a relative path.
    if (platform::db::Connection::engineFor(dir) != platform::db::Engine::PostgreSQL)
        dir = QFileInfo(dir).absoluteFilePath();
    if (checkOnly) return check(dir);
    try {
        database::installRoutines();
        const database::DemoSummary s = database::buildDemo(dir, rolePassword(), options);
        const bool folder = platform::db::Connection::engineFor(dir) == platform::db::Engine::SQLite;
        std::printf(
            "%s: %s\nempresas: %d\nbens: %d\nveículos: %d\nequipamentos: %d\ntempo: %.2f s\n",
            folder ? "pasta" : "banco",
            (folder ? QDir::toNativeSeparators(QDir(dir).absolutePath()) : dir).toLocal8Bit().constData(),
            s.companies, s.assets, s.vehicles, s.equipment, s.seconds);

        // Rows per table, so that a demo with an empty list is easy to spot.
        platform::db::Connection c;
        c.DatabaseName = dir;
        c.Open();
        std::printf("linhas por tabela:\n");
        for (const QString& table : database::tablesOf(c)) {
            platform::db::Query q(&c);
            q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
            q.Open();
            std::printf("  %-45s %10lld\n", table.toUtf8().constData(),
                        static_cast<long long>(q.Fields(0)->AsFloat()));
        }
    } catch (const platform::db::DatabaseError& e) {
        std::fprintf(stderr, "erro: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
