#include "database/StandIn.h"

#include "database/sqlite/RoleHash.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <sqlite3.h>

namespace database {

namespace {

using platform::db::Connection;
using platform::db::DatabaseError;
using platform::db::Query;

QString schemaOf(const QString& file) {
    QFile f(QStringLiteral(":/database/%1.sql").arg(file));
    if (!f.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Esquema %1 não encontrado na biblioteca").arg(file));
    return QString::fromUtf8(f.readAll());
}

std::unique_ptr<Connection> openFile(const QString& path) {
    auto c = std::make_unique<Connection>();
    c->DatabaseName = path;
    c->Params[QStringLiteral("OpenMode")] = QStringLiteral("Create");
    c->Open();
    return c;
}

struct Column {
    QString name;
    QString type;
    bool notNull = false;
    QString defaultValue; // as written in the schema, empty for none
};

// Columns of every table, as the engine reports them.
QHash<QString, QList<Column>> tablesOf(sqlite3* db) {
    QHash<QString, QList<Column>> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT m.name, p.name, p.type, p.\"notnull\", p.dflt_value FROM sqlite_schema m,"
                       " pragma_table_info(m.name) p WHERE m.type = 'table' ORDER BY m.name, p.cid",
                       -1, &st, nullptr);
    auto text = [&](int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
    };
    while (st && sqlite3_step(st) == SQLITE_ROW)
        out[text(0).toUpper()].append({text(1), text(2), sqlite3_column_int(st, 3) != 0, text(4)});
    sqlite3_finalize(st);
    return out;
}

void userStub(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_null(ctx);
}

// Tables created by an older schema get the columns added since. SQLite adds a column only
// with a constant default, so a column defaulting to an expression starts empty, and NOT NULL
// is kept only where a default fills the rows already there.
void addMissingColumns(Connection& target, const QString& schema) {
    sqlite3* reference = nullptr;
    sqlite3_open(":memory:", &reference);
    sqlite3_create_function_v2(reference, "USER", 0, SQLITE_UTF8, nullptr, userStub, nullptr, nullptr,
                               nullptr);
    char* err = nullptr;
    if (sqlite3_exec(reference, schema.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString message = QString::fromUtf8(err ? err : "erro");
        sqlite3_free(err);
        sqlite3_close(reference);
        throw DatabaseError(QStringLiteral("Esquema inválido: %1").arg(message));
    }
    const auto wanted = tablesOf(reference);
    sqlite3_close(reference);

    const auto existing = tablesOf(static_cast<sqlite3*>(target.driver().nativeHandle()));
    for (auto table = existing.cbegin(); table != existing.cend(); ++table) {
        const auto want = wanted.constFind(table.key());
        if (want == wanted.cend()) continue;
        for (const Column& c : *want) {
            const bool present = std::any_of(table->cbegin(), table->cend(), [&](const Column& have) {
                return have.name.compare(c.name, Qt::CaseInsensitive) == 0;
            });
            if (present) continue;
            QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                              .arg(platform::db::quotedIdentifier(table.key()),
                                   platform::db::quotedIdentifier(c.name), c.type);
            const bool constantDefault = !c.defaultValue.isEmpty() && !c.defaultValue.startsWith(u'(');
            if (constantDefault) sql += QStringLiteral(" DEFAULT ") + c.defaultValue;
            if (constantDefault && c.notNull) sql += QStringLiteral(" NOT NULL");
            target.driver().exec(sql);
        }
    }
}

// The PostgreSQL twin: one schema per owner in the database the connection text names, built
// by the files of database/postgresql in order, in one transaction. Every file may run again on
// a database that has its objects, so building an existing database brings it up to date.
const QStringList& postgresFiles() {
    static const QStringList files = [] {
        QStringList list{QStringLiteral("main")};
        list += owners();
        list += QStringLiteral("routines");
        return list;
    }();
    return files;
}

void createPostgresStandIn(const QString& connectionText, const QByteArray& salt, const QByteArray& hash) {
    Connection c;
    c.DatabaseName = connectionText;
    c.Open();
    // A rebuild meets every object already there; the server's notices say so and nothing more.
    c.driver().exec(QStringLiteral("SET client_min_messages = warning"));
    c.StartTransaction();
    try {
        for (const QString& file : postgresFiles()) {
            c.driver().exec(schemaOf(QStringLiteral("postgresql/") + file));
            // Each owner's file points the search path at its own schema for its unqualified names.
            c.driver().exec(QStringLiteral("SET search_path = oracle, pg_catalog, public"));
        }
        c.ExecSQL(
            QStringLiteral("INSERT INTO VELDO.PAPEL (NOME, SAL, HASH) VALUES ('VELDO_USER', :sal, :hash)"
                           " ON CONFLICT (NOME) DO UPDATE SET SAL = EXCLUDED.SAL, HASH = EXCLUDED.HASH"),
            {{QStringLiteral("sal"), salt}, {QStringLiteral("hash"), QString::fromLatin1(hash)}});
        c.Commit();
    } catch (...) {
        if (c.InTransaction()) c.Rollback();
        throw;
    }
}

void buildFile(const QString& path, const QString& schemaName) {
    const QString schema = schemaOf(schemaName);
    auto c = openFile(path);
    c->StartTransaction();
    try {
        addMissingColumns(*c, schema);
        c->driver().exec(schema);
        c->Commit();
    } catch (...) {
        c->Rollback();
        throw;
    }
}

const QRegularExpression& identifier() {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    return re;
}

} // namespace

const QStringList& owners() {
    static const QStringList list = {
        QStringLiteral("VELDO"),     QStringLiteral("VELDO_FIS"), QStringLiteral("VELDO_FRO"),
        QStringLiteral("VELDO_MAN"), QStringLiteral("VELDO_MAT"), QStringLiteral("VELDO_RH"),
        QStringLiteral("VELDO_VEN"), QStringLiteral("VELDO_GER"),
    };
    return list;
}

void createStandIn(const QString& folder, const QString& rolePassword) {
    if (rolePassword.isEmpty())
        throw DatabaseError(QStringLiteral("A senha do papel VELDO_USER não foi informada"));
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    if (Connection::engineFor(folder) == platform::db::Engine::PostgreSQL)
        return createPostgresStandIn(folder, salt, sqlite::roleHash(salt, rolePassword));

    if (!QDir().mkpath(folder))
        throw DatabaseError(
            QStringLiteral("Não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(folder)));
    const QDir dir(folder);
    for (const QString& owner : owners())
        buildFile(dir.filePath(owner + QStringLiteral(".sqlite")), owner);
    buildFile(dir.filePath(QStringLiteral("main.sqlite")), QStringLiteral("main"));

    auto c = openFile(dir.filePath(QStringLiteral("main.sqlite")));
    c->ExecSQL(
        QStringLiteral("INSERT OR REPLACE INTO PAPEL (NOME, SAL, HASH) VALUES ('VELDO_USER', :sal, :hash)"),
        {{QStringLiteral("sal"), salt},
         {QStringLiteral("hash"), QString::fromLatin1(sqlite::roleHash(salt, rolePassword))}});
}

bool holdsStandIn(const QString& database) {
    switch (Connection::engineFor(database)) {
    case platform::db::Engine::SQLite: {
        const QDir dir(database);
        if (!QFileInfo::exists(dir.filePath(QStringLiteral("main.sqlite")))) return false;
        return std::all_of(owners().cbegin(), owners().cend(), [&](const QString& owner) {
            return QFileInfo::exists(dir.filePath(owner + QStringLiteral(".sqlite")));
        });
    }
    case platform::db::Engine::PostgreSQL:
        try {
            Connection c;
            c.DatabaseName = database;
            c.Open();
            Query q(&c);
            q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM PG_CATALOG.PG_NAMESPACE WHERE NSPNAME IN ('%1')")
                         .arg(owners().join(QStringLiteral("', '")).toLower()));
            q.Open();
            return q.Fields(0)->AsInteger() == owners().size();
        } catch (const DatabaseError&) {
            return false;
        }
    default:
        return false;
    }
}

namespace {

bool holdsTables(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    const bool some = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                                      nullptr) == SQLITE_OK &&
                      sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table'", -1, &st,
                                         nullptr) == SQLITE_OK &&
                      sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return some;
}

} // namespace

QList<QPair<QString, QStringList>> checkStandInFiles(const QString& folder) {
    const QDir dir(folder);
    QList<QPair<QString, QStringList>> out;
    QStringList files{QStringLiteral("main")};
    files += owners();
    for (const QString& name : files) {
        const QString path = dir.filePath(name + QStringLiteral(".sqlite"));
        if (!QFileInfo(path).isFile()) {
            out.append({path, {QStringLiteral("arquivo ausente")}});
            continue;
        }
        QStringList found = platform::db::sqliteQuickCheck(path);
        // A file of no tables passes SQLite's check: an empty file is a sound empty database.
        if (found.isEmpty() && !holdsTables(path))
            found << QStringLiteral("arquivo vazio: não contém nenhuma tabela");
        out.append({path, found});
    }
    return out;
}

QString homeSchema(platform::db::Engine engine) {
    return engine == platform::db::Engine::PostgreSQL ? QStringLiteral("public") : QStringLiteral("main");
}

QStringList tablesOf(Connection& connection) {
    Query q(&connection);
    if (connection.engine() == platform::db::Engine::PostgreSQL) {
        q.SetSQL(QStringLiteral("SELECT UPPER(N.NSPNAME || '.' || C.RELNAME) FROM PG_CATALOG.PG_CLASS C"
                                "  JOIN PG_CATALOG.PG_NAMESPACE N ON N.OID = C.RELNAMESPACE"
                                " WHERE C.RELKIND IN ('r', 'p') AND N.NSPNAME IN ('%1')"
                                " ORDER BY 1")
                     .arg(owners().join(QStringLiteral("', '")).toLower()));
    } else {
        QStringList lists;
        for (const QString& owner : owners())
            lists << QStringLiteral("SELECT '%1.' || UPPER(NAME) FROM %1.SQLITE_SCHEMA"
                                    " WHERE TYPE = 'table' AND NAME NOT LIKE 'sqlite%'")
                         .arg(owner);
        q.SetSQL(lists.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 1"));
    }
    QStringList out;
    for (q.Open(); !q.Eof(); q.Next())
        out << q.Fields(0)->AsString();
    return out;
}

namespace {

// Rows the schema files write themselves, kept through a rewrite.
bool keptThroughRewrite(const QString& owner, const QString& table) {
    return (owner == u"VELDO_FIS" && table == u"CTE_TIPO") ||
           (owner == u"VELDO" && table == u"CONFIG_VELDO") || (owner == u"VELDO" && table == u"PAPEL");
}

} // namespace

Rewrite::Rewrite(Connection& connection) : c_(connection) {
    const bool postgres = c_.engine() == platform::db::Engine::PostgreSQL;
    if (!postgres) settle(true);
    try {
        c_.StartTransaction();
        open_ = true;
        QStringList tables;
        for (const QString& name : tablesOf(c_)) {
            const QString owner = name.section(u'.', 0, 0), table = name.section(u'.', 1);
            if (!keptThroughRewrite(owner, table))
                tables << owner + u'.' + platform::db::quotedIdentifier(table);
        }
        if (postgres) {
            // All at once, which no key between them can refuse; the names come from the catalogue.
            if (!tables.isEmpty())
                c_.driver().exec(QStringLiteral("TRUNCATE TABLE ") +
                                 tables.join(QStringLiteral(", ")).toLower());
            // Each foreign key is checked once, in one pass over the rows just before the commit,
            // instead of row by row as the rows arrive: several times faster on a large rewrite.
            QStringList drops;
            const auto keys = c_.driver().prepare(
                QStringLiteral("SELECT FORMAT('%I.%I', N.NSPNAME, C.RELNAME), FORMAT('%I', K.CONNAME),"
                               "       PG_CATALOG.PG_GET_CONSTRAINTDEF(K.OID)"
                               "  FROM PG_CATALOG.PG_CONSTRAINT K"
                               "  JOIN PG_CATALOG.PG_CLASS C ON C.OID = K.CONRELID"
                               "  JOIN PG_CATALOG.PG_NAMESPACE N ON N.OID = C.RELNAMESPACE"
                               " WHERE K.CONTYPE = 'f' AND N.NSPNAME IN ('%1') ORDER BY 1, 2")
                    .arg(owners().join(QStringLiteral("', '")).toLower()));
            const auto text = [&](int i) {
                const std::string_view v = keys->columnText(i);
                return QString::fromUtf8(v.data(), qsizetype(v.size()));
            };
            while (keys->step()) {
                drops << QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(text(0), text(1));
                keys_ << QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3").arg(text(0), text(1), text(2));
            }
            if (!drops.isEmpty()) c_.driver().exec(drops.join(QStringLiteral("; ")));
            c_.driver().exec(QStringLiteral("SELECT SETVAL(C.OID, 1, FALSE) FROM PG_CATALOG.PG_CLASS C"
                                            "  JOIN PG_CATALOG.PG_NAMESPACE N ON N.OID = C.RELNAMESPACE"
                                            " WHERE C.RELKIND = 'S' AND N.NSPNAME IN ('%1')")
                                 .arg(owners().join(QStringLiteral("', '")).toLower()));
        } else {
            // The rig trigger writes history on every removal: the links go first, the history after.
            c_.driver().exec(QStringLiteral("DELETE FROM VELDO_FRO.EQUIPAMENTO_VINCULADO"));
            for (const QString& table : tables)
                c_.driver().exec(QStringLiteral("DELETE FROM ") + table);
            c_.driver().exec(QStringLiteral("UPDATE main.SEQUENCIA SET VALOR = 0"));
        }
    } catch (...) {
        if (open_) c_.Rollback();
        open_ = false;
        if (!postgres) settle(false);
        throw;
    }
}

Rewrite::~Rewrite() {
    if (!open_) return;
    try {
        c_.Rollback();
        if (c_.engine() == platform::db::Engine::SQLite) settle(false);
    } catch (const DatabaseError&) {
        // Closing the connection undoes the rest.
    }
}

void Rewrite::commit() {
    if (!keys_.isEmpty()) c_.driver().exec(keys_.join(QStringLiteral("; ")));
    keys_.clear();
    c_.Commit();
    open_ = false;
    if (c_.engine() == platform::db::Engine::SQLite) settle(false);
}

// SQLite writes millions of rows far faster without syncing, with a large page cache, and without
// checking keys row by row; PRAGMA foreign_keys only takes effect outside a transaction.
void Rewrite::settle(bool writing) {
    QStringList schemas = owners();
    schemas.prepend(QStringLiteral("main"));
    for (const QString& s : schemas) {
        c_.driver().exec(QStringLiteral("PRAGMA %1.synchronous = %2").arg(s, writing ? u"OFF" : u"FULL"));
        c_.driver().exec(QStringLiteral("PRAGMA %1.cache_size = %2").arg(s, writing ? u"-65536" : u"-2000"));
    }
    c_.driver().exec(QStringLiteral("PRAGMA foreign_keys = %1").arg(writing ? u"OFF" : u"ON"));
}

void syncSequences(Connection& connection) {
    const bool postgres = connection.engine() == platform::db::Engine::PostgreSQL;
    QList<QPair<QString, QString>> sequences;
    {
        Query q(&connection);
        // PostgreSQL's sequences carry the columns they feed as their comment.
        q.SetSQL(postgres
                     ? QStringLiteral(
                           "SELECT UPPER(N.NSPNAME || '.' || C.RELNAME), OBJ_DESCRIPTION(C.OID, 'pg_class')"
                           "  FROM PG_CATALOG.PG_CLASS C"
                           "  JOIN PG_CATALOG.PG_NAMESPACE N ON N.OID = C.RELNAMESPACE"
                           " WHERE C.RELKIND = 'S' AND N.NSPNAME LIKE 'veldo%'"
                           "   AND OBJ_DESCRIPTION(C.OID, 'pg_class') IS NOT NULL")
                     : QStringLiteral("SELECT NOME, ALVO FROM main.SEQUENCIA WHERE ALVO IS NOT NULL"));
        for (q.Open(); !q.Eof(); q.Next())
            sequences.append({q.Fields(0)->AsString(), q.Fields(1)->AsString()});
    }
    for (const auto& [name, targets] : sequences) {
        for (const QString& target : targets.split(u',', Qt::SkipEmptyParts)) {
            const QStringList parts = target.trimmed().split(u'.');
            const bool plain = parts.size() == 3 &&
                               std::all_of(parts.cbegin(), parts.cend(),
                                           [](const QString& p) { return identifier().match(p).hasMatch(); });
            if (!plain)
                throw DatabaseError(QStringLiteral("Destino inválido da sequência %1: %2").arg(name, target));
            if (postgres) {
                const QStringList sequence = name.split(u'.');
                if (sequence.size() != 2 || !identifier().match(sequence[0]).hasMatch() ||
                    !identifier().match(sequence[1]).hasMatch())
                    throw DatabaseError(QStringLiteral("Nome inválido de sequência: %1").arg(name));
                // setval cannot go below the first value: an empty table leaves the sequence unused.
                connection.ExecSQL(
                    QStringLiteral(
                        "SELECT SETVAL(:nome, CAST(GREATEST(V.ALTO, 1) AS BIGINT), V.ALTO >= 1)"
                        "  FROM (SELECT GREATEST((SELECT CASE WHEN IS_CALLED THEN LAST_VALUE ELSE 0 END"
                        "                           FROM %4),"
                        "                        (SELECT COALESCE(MAX(%3), 0) FROM %1.%2)) ALTO) V")
                        .arg(parts[0], parts[1], parts[2], name),
                    {{QStringLiteral("nome"), name}});
                continue;
            }
            connection.ExecSQL(QStringLiteral("UPDATE main.SEQUENCIA SET VALOR = MAX(VALOR, "
                                              "(SELECT COALESCE(MAX(%3), 0) FROM %1.%2)) WHERE NOME = :nome")
                                   .arg(parts[0], parts[1], parts[2]),
                               {{QStringLiteral("nome"), name}});
        }
    }
}

} // namespace database
