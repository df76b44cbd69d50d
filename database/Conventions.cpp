// How the stand-in names the package routines it emulates and checks its role, given to the
// dialects of the engines it runs on, and which files make a folder of it, given to the SQLite
// driver. A real Oracle installation needs none of this: there the
// packages and SET ROLE are the database's own.
#include "database/StandIn.h"

#include "platform/db/Dialect.h"
#include "platform/db/SqliteDriver.h"

namespace database {

namespace {

using platform::db::DatabaseConventions;
using platform::db::Engine;

// SQLite registers a function under any name, so the whole dotted name is one quoted identifier.
void sqliteRoutineName(QStringView name, int, QString& out) {
    out.append(platform::db::quotedIdentifier(name));
}

// PostgreSQL has no packages: owner.pkg.routine lives in schema owner as pkg__routine.
void postgresRoutineName(QStringView name, int parts, QString& out) {
    if (parts != 3) {
        out.append(name);
        return;
    }
    const qsizetype dot = name.lastIndexOf(u'.');
    out.append(name.left(dot)).append(u"__").append(name.mid(dot + 1));
}

// The role's password is checked against the stored salted hash by the stand-in's own routine.
QString sqliteRoleStatement(const QString& role) {
    return QStringLiteral("SELECT SET_ROLE('%1', :password)").arg(role);
}

QString postgresRoleStatement(const QString& role) {
    return QStringLiteral("SELECT VELDO.SET_ROLE('%1', :password)").arg(role);
}

constexpr DatabaseConventions sqliteConventions{sqliteRoutineName, sqliteRoleStatement};
constexpr DatabaseConventions postgresConventions{postgresRoutineName, postgresRoleStatement};

// A folder is the stand-in's only with every owner's file: the SQLite driver refuses any other
// before it creates or changes a thing in it.
const platform::db::SqliteConnection::FolderLayout& folderLayout() {
    static const platform::db::SqliteConnection::FolderLayout layout = [] {
        platform::db::SqliteConnection::FolderLayout l;
        for (const QString& owner : owners())
            l.files << owner + QStringLiteral(".sqlite");
        l.system = QStringLiteral("VELDO");
        // DUAL read from main.sqlite would hold that file for reading while NEXTVAL, in the same
        // statement, draws its value on a connection of its own to the very file: under the
        // rollback journal that draw could never commit. A view of the connection's own, over no
        // table, reads no file; main.DUAL stays for what names it so.
        l.setup = QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS DUAL (DUMMY) AS SELECT 'X'");
        return l;
    }();
    return layout;
}

} // namespace

void installDialectConventions() {
    platform::db::installConventions(Engine::SQLite, &sqliteConventions);
    platform::db::installConventions(Engine::PostgreSQL, &postgresConventions);
    platform::db::SqliteConnection::setFolderLayout(&folderLayout());
}

void uninstallDialectConventions() {
    platform::db::installConventions(Engine::SQLite, nullptr);
    platform::db::installConventions(Engine::PostgreSQL, nullptr);
    platform::db::SqliteConnection::setFolderLayout(nullptr);
}

} // namespace database
