#include "support/Engines.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <map>
#include <memory>

using namespace platform::db;

namespace testdb {

namespace {

struct Server {
    std::unique_ptr<Connection> admin;
    QStringList perTest;                  // dropped at the end of each test
    std::map<QString, QString> templates; // name -> database, dropped at exit
    int counter = 0;

    Connection& connection() {
        if (!admin) {
            admin = std::make_unique<Connection>();
            admin->DatabaseName = pgServerText();
            admin->Open();
            admin->driver().exec(QStringLiteral("SET client_min_messages = warning"));
        }
        return *admin;
    }
    QString newName() {
        return QStringLiteral("pt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    }
    ~Server() {
        if (!admin || !admin->Connected()) return;
        for (const auto& t : templates)
            admin->driver().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(t.second));
    }
};

Server& server() {
    static Server s;
    return s;
}

QString nativeTextFor(const QString& database) {
    return pgServerText() + QStringLiteral(" dbname=") + database;
}

// The same database reached through the generic driver: Qt's ODBC plug-in and the PostgreSQL
// ODBC driver, given the server's host, port and login from its libpq text. The driver writes the
// values into the statement itself (safely quoted): prepared on the server, a parameter whose
// type the statement does not fix (":p IS NULL") is refused. Nor does it roll anything back by
// itself when a statement fails ("-0"): the data layer's savepoints undo the refused row alone.
QString textFor(const QString& database) {
    if (!throughQtSql()) return nativeTextFor(database);
    QMap<QString, QString> keys;
    for (const QString& pair : pgServerText().split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq > 0) keys[pair.left(eq)] = pair.mid(eq + 1);
    }
    return QStringLiteral("qtsql:QODBC:postgresql;Driver={PostgreSQL Unicode};Servername=%1;Port=%2;"
                          "Database=%3;UID=%4;UseServerSidePrepare=0;Protocol=7.4-0")
        .arg(keys.value(QStringLiteral("host")), keys.value(QStringLiteral("port"), QStringLiteral("5432")),
             database, keys.value(QStringLiteral("user")));
}

} // namespace

Engine engineUnderTest() {
    static const Engine e = qEnvironmentVariable("PATRIMONIO_TEST_ENGINE").toLower().endsWith(u"postgresql")
                                ? Engine::PostgreSQL
                                : Engine::SQLite;
    return e;
}

bool throughQtSql() {
    static const bool odbc = qEnvironmentVariable("PATRIMONIO_TEST_ENGINE").toLower().startsWith(u"odbc-");
    return odbc;
}

QString sqliteText(const QString& path, int busyTimeoutMs) {
    if (!throughQtSql() || onPostgres()) return path;
    const QFileInfo info(path);
    const QString file = info.isDir() ? QDir(path).filePath(QStringLiteral("main.sqlite")) : path;
    return QStringLiteral("qtsql:QODBC:sqlite;Driver=SQLite3;Database=%1;Timeout=%2")
        .arg(file)
        .arg(busyTimeoutMs);
}

QString screenshotDir() {
    static const QString dir = [] {
        QString d = QStringLiteral(PATRIMONIO_SCREENSHOTS);
        if (onPostgres()) d += QStringLiteral("/postgresql");
        if (throughQtSql()) d += QStringLiteral("/odbc");
        // A run recording its statements goes beside the ordinary run of the same program.
        if (!qEnvironmentVariableIsEmpty("PATRIMONIO_STATEMENT_LOG")) d += QStringLiteral("/statements");
        QDir().mkpath(d);
        return d;
    }();
    return dir;
}

bool engineAvailable() {
    if (!onPostgres() || !pgServerText().isEmpty()) return true;
    std::fprintf(stderr, "PATRIMONIO_PG not set: no PostgreSQL server to run these tests on; skipped\n");
    return false;
}

QString pgServerText() {
    return qEnvironmentVariable("PATRIMONIO_PG");
}

QString newPgDatabase(const QString& templateName) {
    Server& s = server();
    const QString name = s.newName();
    s.connection().driver().exec(
        templateName.isEmpty()
            ? QStringLiteral("CREATE DATABASE %1").arg(name)
            : QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(name, templateName));
    s.perTest << name;
    // A copy takes the template's objects but not the settings the database was given (the
    // stand-in's search path among them).
    if (!templateName.isEmpty()) {
        Query q(&s.connection());
        q.SetSQL(QStringLiteral("SELECT UNNEST(S.SETCONFIG) FROM PG_DB_ROLE_SETTING S"
                                " JOIN PG_DATABASE D ON D.OID = S.SETDATABASE"
                                " WHERE D.DATNAME = :name AND S.SETROLE = 0"));
        q.ParamByName(QStringLiteral("name")).SetAsString(templateName);
        QStringList settings;
        for (q.Open(); !q.Eof(); q.Next())
            settings << q.Fields(0)->AsString();
        q.Close();
        for (const QString& setting : std::as_const(settings)) {
            const qsizetype eq = setting.indexOf(u'=');
            s.connection().driver().exec(QStringLiteral("ALTER DATABASE %1 SET %2 = %3")
                                             .arg(name, setting.left(eq), setting.mid(eq + 1)));
        }
    }
    return textFor(name);
}

QString pgTemplate(const QString& name, const std::function<void(const QString&)>& builder) {
    Server& s = server();
    auto it = s.templates.find(name);
    if (it != s.templates.end()) return it->second;
    const QString database = s.newName() + QStringLiteral("_") + name;
    s.connection().driver().exec(QStringLiteral("CREATE DATABASE %1").arg(database));
    s.templates[name] = database;
    // Built over the engine's own driver: what is under test is reading and writing, not the
    // speed of a generic path at filling a template.
    builder(nativeTextFor(database));
    return database;
}

void ensurePgLogin(const QString& user) {
    const QString role = user == user.toUpper() ? user.toLower() : user;
    // Another program of the same run may create it at the same moment.
    server().connection().driver().exec(
        QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1')"
                       " THEN CREATE ROLE \"%1\" LOGIN; END IF;"
                       " EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$")
            .arg(role));
}

void dropTestDatabases() {
    Server& s = server();
    for (const QString& name : std::as_const(s.perTest))
        s.connection().driver().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    s.perTest.clear();
}

} // namespace testdb
