#include "host/DemoServer.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QVersionNumber>
#include <pwd.h>
#include <unistd.h>

namespace host {

namespace {

using platform::db::DatabaseError;

constexpr int kPort = 5432; // only names the socket file: the server listens on no TCP port

// A value in a libpq key=value text.
QString quoted(QString value) {
    value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

// A word of a shell command.
QString shellWord(QString value) {
    value.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + value + u'\'';
}

// The server programs of the installed PostgreSQL: those of the cluster's own version when the
// folder holds one (a newer server cannot open it), else the newest.
QString serverPrograms(const QString& dataDir) {
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) {
        return QVersionNumber::fromString(a) > QVersionNumber::fromString(b);
    });
    QFile pgVersion(QDir(dataDir).filePath(QStringLiteral("PG_VERSION")));
    if (pgVersion.open(QIODevice::ReadOnly))
        versions.prepend(QString::fromLatin1(pgVersion.readAll()).trimmed());
    for (const QString& v : versions) {
        const QString bin = root.filePath(v + QStringLiteral("/bin"));
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable())
            return bin;
    }
    throw DatabaseError(QStringLiteral("O servidor PostgreSQL não está instalado (nenhum initdb em "
                                       "/usr/lib/postgresql/*/bin): instale o pacote postgresql"));
}

QString lastLines(const QString& text, int n = 15) {
    QStringList lines = text.trimmed().split(u'\n');
    if (lines.size() > n) lines = lines.mid(lines.size() - n);
    return lines.join(u'\n');
}

} // namespace

DemoServer::DemoServer(QString folder)
    : folder_(QDir(folder).absolutePath()), bin_(serverPrograms(dataDir())) {
    if (geteuid() == 0) {
        if (!getpwnam("postgres"))
            throw DatabaseError(QStringLiteral("O usuário postgres do sistema não existe: instale o pacote "
                                               "postgresql (o servidor não roda como root)"));
        runUser_ = superuser_ = QStringLiteral("postgres");
    } else {
        const passwd* me = getpwuid(geteuid());
        superuser_ = me ? QString::fromLocal8Bit(me->pw_name) : QString();
    }
}

DemoServer::~DemoServer() {
    try {
        if (startedHere_) stop();
    } catch (const DatabaseError&) {
        // The server outlives the program; the stop command printed at the start still applies.
    }
}

QString DemoServer::dataDir() const {
    return QDir(folder_).filePath(QStringLiteral("data"));
}

DemoServer::Ran DemoServer::run(const QString& program, const QStringList& args) const {
    QProcess p;
    // The server's user may not enter the caller's folder; every path given is absolute.
    p.setWorkingDirectory(QStringLiteral("/"));
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (runUser_.isEmpty())
        p.start(program, args);
    else
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), runUser_, QStringLiteral("--"), program} + args);
    if (!p.waitForStarted() || !p.waitForFinished(180'000)) {
        p.kill();
        p.waitForFinished();
        throw DatabaseError(QStringLiteral("Não foi possível executar %1: %2").arg(program, p.errorString()));
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

void DemoServer::start() {
    // The socket's path must fit in a socket address (107 bytes) with its file name.
    const QString socket = QDir(folder_).filePath(QStringLiteral(".s.PGSQL.%1").arg(kPort));
    if (QFile::encodeName(socket).size() > 107)
        throw DatabaseError(QStringLiteral("A pasta %1 é longa demais para o soquete do servidor PostgreSQL: "
                                           "escolha uma pasta mais curta com --data-dir")
                                .arg(folder_));
    if (!QDir().mkpath(folder_))
        throw DatabaseError(QStringLiteral("Não foi possível criar a pasta %1").arg(folder_));
    if (!runUser_.isEmpty()) {
        const passwd* pw = getpwnam(runUser_.toLocal8Bit().constData());
        if (!pw || ::chown(QFile::encodeName(folder_).constData(), pw->pw_uid, pw->pw_gid) != 0 ||
            run(QStringLiteral("test"), {QStringLiteral("-w"), folder_}).exitCode != 0)
            throw DatabaseError(
                QStringLiteral("O usuário %1, com que o servidor PostgreSQL roda, não alcança a pasta "
                               "%2 (uma pasta acima dela está fechada para ele): escolha com "
                               "--data-dir uma pasta como /var/tmp/patrimonio-demo")
                    .arg(runUser_, folder_));
    }

    if (!QFileInfo::exists(QDir(dataDir()).filePath(QStringLiteral("PG_VERSION")))) {
        // Without syncing the new cluster's files, which takes most of initdb's time: a crash of
        // the machine in the next seconds costs a demo built again, nothing more.
        const Ran init = run(bin_ + QStringLiteral("/initdb"),
                             {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), superuser_,
                              QStringLiteral("--auth=trust"), QStringLiteral("--encoding=UTF8"),
                              QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")});
        if (init.exitCode != 0)
            throw DatabaseError(QStringLiteral("initdb falhou:\n%1").arg(lastLines(init.output)));
        QString folderText = folder_;
        folderText.replace(u'\'', QStringLiteral("''"));
        const QString settings = QStringLiteral("\n# patrimonio-host: the demo's private server\n"
                                                "listen_addresses = ''\n"
                                                "unix_socket_directories = '%1'\n"
                                                "unix_socket_permissions = 0700\n"
                                                "port = %2\n"
                                                "max_connections = 20\n"
                                                // The demo's fill rewrites tables it empties in the same
                                                // transaction: with minimal WAL those rows skip the log.
                                                "wal_level = minimal\n"
                                                "max_wal_senders = 0\n")
                                     .arg(folderText)
                                     .arg(kPort);
        QFile conf(QDir(dataDir()).filePath(QStringLiteral("postgresql.conf")));
        if (!conf.open(QIODevice::Append) || conf.write(settings.toUtf8()) < 0)
            throw DatabaseError(QStringLiteral("Não foi possível configurar %1").arg(conf.fileName()));
        created_ = true;
    }

    if (running()) return;
    const QString log = QDir(folder_).filePath(QStringLiteral("server.log"));
    const Ran started = run(bin_ + QStringLiteral("/pg_ctl"),
                            {QStringLiteral("-D"), dataDir(), QStringLiteral("-l"), log, QStringLiteral("-w"),
                             QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")});
    if (started.exitCode != 0) {
        QFile f(log);
        const QString tail =
            f.open(QIODevice::ReadOnly) ? lastLines(QString::fromLocal8Bit(f.readAll())) : QString();
        throw DatabaseError(QStringLiteral("O servidor PostgreSQL não iniciou:\n%1\n%2")
                                .arg(lastLines(started.output), tail));
    }
    startedHere_ = true;
}

bool DemoServer::running() const {
    return run(bin_ + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), dataDir(), QStringLiteral("status")})
               .exitCode == 0;
}

void DemoServer::stop() {
    const Ran stopped = run(bin_ + QStringLiteral("/pg_ctl"),
                            {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"), QStringLiteral("fast"),
                             QStringLiteral("-w"), QStringLiteral("stop")});
    startedHere_ = false;
    if (stopped.exitCode != 0)
        throw DatabaseError(
            QStringLiteral("O servidor PostgreSQL não parou:\n%1").arg(lastLines(stopped.output)));
}

void DemoServer::prepare(const QString& database, const QString& login) const {
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    const QString role = login.toLower();
    if (!plain.match(database).hasMatch() || !plain.match(role).hasMatch())
        throw DatabaseError(QStringLiteral("Nome inválido de banco ou usuário: %1, %2").arg(database, login));
    platform::db::Connection c;
    c.DatabaseName = connectionText(QStringLiteral("postgres"), true);
    c.Open();
    const auto count = [&](const QString& sql) {
        platform::db::Query q(&c);
        q.SetSQL(sql);
        q.Open();
        return q.Fields(0)->AsInteger();
    };
    if (count(QStringLiteral("SELECT COUNT(*) FROM PG_DATABASE WHERE DATNAME = '%1'").arg(database)) == 0)
        c.driver().exec(QStringLiteral("CREATE DATABASE %1").arg(database));
    if (count(QStringLiteral("SELECT COUNT(*) FROM PG_ROLES WHERE ROLNAME = '%1'").arg(role)) == 0)
        c.driver().exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
}

QString DemoServer::connectionText(const QString& database, bool admin) const {
    QString text = QStringLiteral("host=%1 port=%2 dbname=%3").arg(quoted(folder_)).arg(kPort).arg(database);
    if (admin) text += QStringLiteral(" user=") + quoted(superuser_);
    return text;
}

QString DemoServer::stopCommand() const {
    const QString pgCtl =
        bin_ + QStringLiteral("/pg_ctl -D ") + shellWord(dataDir()) + QStringLiteral(" stop");
    return runUser_.isEmpty() ? pgCtl : QStringLiteral("runuser -u %1 -- %2").arg(runUser_, pgCtl);
}

} // namespace host
