// The pre-update hook tells a row's key before and after it changes; Debian's library has it.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "platform/db/SqliteDriver.h"

#include "platform/db/Dialect.h"
#include "platform/db/Errors.h"
#include "platform/db/ValueRead.h"
#include "platform/db/Waiting.h"
#include "platform/db/WallClock.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <mutex>
#include <sqlite3.h>
#include <unordered_map>
#include <unordered_set>

namespace platform::db {

namespace {

QStringList columnsOf(const QString& list) {
    QStringList out;
    for (const QString& c : list.split(u','))
        out << c.trimmed().remove(u'"').toUpper();
    return out;
}

// SQLite names the columns of the unique key it refused ("UNIQUE constraint failed: BEM.A, BEM.B"),
// never the key. Its name is that of the unique index on those columns, in whichever attached file
// holds the table; a key declared inside CREATE TABLE has an index named by SQLite, so the
// declaration itself is read for the constraint's name.
QString duplicateKeyOf(sqlite3* db, const QString& message) {
    const qsizetype colon = message.indexOf(u':');
    if (colon < 0) return {};
    QString table;
    QStringList wanted;
    for (const QString& part : message.mid(colon + 1).split(u',')) {
        const QString t = part.trimmed().section(u'.', 0, 0), c = part.trimmed().section(u'.', 1);
        if (c.isEmpty() || (!table.isEmpty() && t != table)) return {};
        table = t;
        wanted << c.toUpper();
    }
    const auto rows = [db](const char* sql, const QStringList& args) {
        QList<QStringList> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return out;
        std::vector<QByteArray> held;
        for (const QString& a : args)
            held.push_back(a.toUtf8());
        for (size_t i = 0; i < held.size(); ++i)
            sqlite3_bind_text(st, int(i + 1), held[i].constData(), int(held[i].size()), SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList r;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            out << r;
        }
        sqlite3_finalize(st);
        return out;
    };
    static const QRegularExpression declared(
        QStringLiteral("CONSTRAINT\\s+\"?(\\w+)\"?\\s+(?:UNIQUE|PRIMARY\\s+KEY)\\s*\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QStringList& schema : rows("SELECT name FROM pragma_database_list", {})) {
        for (const QStringList& index :
             rows("SELECT name FROM pragma_index_list(?1, ?2) WHERE \"unique\" = 1", {table, schema[0]})) {
            QStringList columns;
            for (const QStringList& c :
                 rows("SELECT name FROM pragma_index_info(?1, ?2) ORDER BY seqno", {index[0], schema[0]}))
                columns << c[0].toUpper();
            if (columns != wanted) continue;
            if (!index[0].startsWith(u"sqlite_autoindex_")) return index[0].toUpper();
            const QByteArray sql = (QStringLiteral("SELECT sql FROM ") + quotedIdentifier(schema[0]) +
                                    QStringLiteral(".sqlite_schema WHERE type = 'table' AND name = ?1"
                                                   " COLLATE NOCASE"))
                                       .toUtf8();
            for (const QStringList& create : rows(sql.constData(), {table})) {
                for (auto it = declared.globalMatch(create[0]); it.hasNext();) {
                    const auto m = it.next();
                    if (columnsOf(m.captured(2)) == wanted) return m.captured(1).toUpper();
                }
            }
        }
    }
    return {};
}

int quickCheck(const QString& file, int limit, QStringList& found);

// SQLite reports a damaged file without saying which of the attached ones it is. Each is checked
// on a connection of its own, where the others' damage cannot get in the way; only on this
// error, so the time the checks take is spent when nothing else can go on anyway.
QString damagedFileOf(sqlite3* db) {
    for (int i = 0; const char* name = sqlite3_db_name(db, i); ++i) {
        const char* file = sqlite3_db_filename(db, name);
        if (!file || !*file) continue;
        const QString path = QString::fromUtf8(file);
        QStringList found;
        const int rc = quickCheck(path, 1, found) & 0xff;
        // A file another connection holds locked is not known to be damaged.
        if (!found.isEmpty() && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) return path;
    }
    return {};
}

// Sessions that met a damaged file: their saves check the files they wrote before committing, so
// that a page no statement read cannot let a save pass into a damaged file.
std::mutex damageMutex;
std::unordered_set<const sqlite3*> damagedSessions;

void noteDamage(const sqlite3* db) {
    const std::lock_guard lock(damageMutex);
    damagedSessions.insert(db);
}
bool sawDamage(const sqlite3* db) {
    const std::lock_guard lock(damageMutex);
    return damagedSessions.count(db) != 0;
}
void forgetDamage(const sqlite3* db) {
    const std::lock_guard lock(damageMutex);
    damagedSessions.erase(db);
}

std::unordered_map<const sqlite3*, int> busyTimeouts; // guarded by damageMutex

// The attached files that cannot be written, as the user knows them.
QString readOnlyFilesOf(sqlite3* db) {
    QStringList out;
    for (int i = 0; const char* name = sqlite3_db_name(db, i); ++i) {
        const char* file = sqlite3_db_filename(db, name);
        if (file && *file && sqlite3_db_readonly(db, name) == 1)
            out << QDir::toNativeSeparators(QString::fromUtf8(file));
    }
    return out.join(QStringLiteral(", "));
}

DatabaseError errorOf(sqlite3* db, QString message, int code, const QString& context) {
    // Every kind of busy: the wait ran out, or what this session read is no longer the latest.
    if ((code & 0xff) == SQLITE_BUSY) return DatabaseError::busyDatabase(code);
    // What the files cannot take is said as such; SQLite's words and the statement stay as detail.
    const QString detail = message + (context.isEmpty() ? QString() : u'\n' + context);
    if (db && ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB)) {
        noteDamage(db);
        const QString file = damagedFileOf(db);
        return DatabaseError(file.isEmpty()
                                 ? QStringLiteral("O banco de dados está danificado: %1").arg(message)
                                 : QStringLiteral("O arquivo %1 do banco de dados está danificado: %2")
                                       .arg(QDir::toNativeSeparators(file), message),
                             code, detail, {}, ErrorKind::Storage);
    }
    if ((code & 0xff) == SQLITE_FULL)
        return DatabaseError(QStringLiteral("Não há espaço em disco para gravar no banco de dados; nada foi "
                                            "gravado"),
                             code, detail, {}, ErrorKind::Storage);
    if ((code & 0xff) == SQLITE_READONLY) {
        const QString files = db ? readOnlyFilesOf(db) : QString();
        return DatabaseError(
            files.isEmpty() ? QStringLiteral("O banco de dados não pode ser alterado (somente leitura); nada "
                                             "foi gravado")
                            : QStringLiteral("O banco de dados não pode ser alterado: o arquivo %1 é somente "
                                             "leitura; nada foi gravado")
                                  .arg(files),
            code, detail, {}, ErrorKind::Storage);
    }
    if ((code & 0xff) == SQLITE_IOERR)
        return DatabaseError(
            QStringLiteral("Erro de leitura ou gravação nos arquivos do banco de dados; nada foi "
                           "gravado"),
            code, detail, {}, ErrorKind::Storage);
    const bool duplicate = code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
    // SQLite gives a missing table no code of its own; routines registered on the connection
    // report an object they were named and could not find with SQLITE_NOTFOUND.
    const bool missing =
        (code & 0xff) == SQLITE_NOTFOUND || (code == SQLITE_ERROR && message.startsWith(u"no such table: "));
    const DatabaseError e(message, code, context, duplicate ? duplicateKeyOf(db, message) : QString(),
                          missing ? ErrorKind::MissingObject : ErrorKind::Other);
    // "NOT NULL constraint failed: T.COL", "UNIQUE constraint failed: T.A, T.B": the first column.
    static const QRegularExpression named(QStringLiteral("constraint failed: (?:[^.,\\s]+\\.)*([^.,\\s]+)"));
    const QString column = named.match(message).captured(1);
    switch (code) {
    case SQLITE_CONSTRAINT_NOTNULL:
        return e.classified(ErrorKind::NotNull, column);
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return e.classified(ErrorKind::Unique, column);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return e.classified(ErrorKind::ForeignKey, {});
    case SQLITE_TOOBIG:
        return e.classified(ErrorKind::TooLong, {});
    default:
        return e;
    }
}

[[noreturn]] void fail(sqlite3* db, const QString& context = {}) {
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_ERROR;
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("SQLite error");
    throw errorOf(db, msg, code, context);
}

// Type of a column from its declared type, following the connection's mapping: NUMBER(p) and
// NUMBER(p,0) with p up to 8 are integers, every other number a double.
void typeFromDeclaration(ColumnInfo& c) {
    static const QRegularExpression args(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(-?\\d+)\\s*)?\\)"));
    const QString t = c.declaredType.toUpper();
    if (t.isEmpty()) return;
    const auto m = args.match(t);
    if (m.hasMatch()) {
        c.precision = m.captured(1).toInt();
        c.scale = m.captured(2).toInt();
    }
    if (t.contains(u"CLOB") || t.contains(u"LONG") || t == u"TEXT") {
        c.type = FieldType::Memo;
    } else if (t.contains(u"CHAR")) {
        c.type = FieldType::String;
        c.size = c.precision;
        c.precision = 0;
    } else if (t.startsWith(u"DATE") || t.startsWith(u"TIMESTAMP") || t.startsWith(u"DATETIME")) {
        c.type = FieldType::DateTime;
    } else if (t.contains(u"BLOB") || t.contains(u"RAW") || t.contains(u"BINARY")) {
        c.type = FieldType::Blob;
    } else if (t.startsWith(u"NUMBER") || t.startsWith(u"NUMERIC") || t.startsWith(u"DECIMAL") ||
               t.contains(u"INT") || t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB")) {
        const bool exactSmall = m.hasMatch() && c.scale == 0 && c.precision >= 1 && c.precision <= 8;
        c.type = exactSmall ? FieldType::Integer : FieldType::Float;
    } else {
        c.type = FieldType::String;
    }
}

Storage storageOf(int sqliteType) {
    switch (sqliteType) {
    case SQLITE_INTEGER:
        return Storage::Integer;
    case SQLITE_FLOAT:
        return Storage::Float;
    case SQLITE_TEXT:
        return Storage::Text;
    case SQLITE_BLOB:
        return Storage::Blob;
    default:
        return Storage::Null;
    }
}

// A column of the current row fetched from the statement once: its type, text and length are then
// read from the value itself. The statement's own calls look the column up again for each of
// them, which a whole-row read pays on every value. The value is only read on the connection's
// own thread (connections are opened without a mutex), the condition SQLite sets for this.
struct SqliteValue {
    sqlite3_value* v;
    Storage storage() const { return storageOf(sqlite3_value_type(v)); }
    qint64 int64() const { return sqlite3_value_int64(v); }
    double dbl() const { return sqlite3_value_double(v); }
    std::string_view text() const { return textOrNull().value_or(std::string_view()); }
    // SQLite gives no text for Null only (or when out of memory, which its next call reports).
    std::optional<std::string_view> textOrNull() const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        if (!p) return std::nullopt;
        return std::string_view(p, size_t(sqlite3_value_bytes(v)));
    }
    std::string_view blob() const {
        const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
        return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
    }
};

// The values an INSERT or UPDATE wrote, by column, as SQL literals of SQLite's own writing.
QHash<QString, QString> writtenValues(const QString& sql) {
    // Splits a list at its top-level commas, quotes and parentheses respected.
    const auto split = [](const QString& list) {
        QStringList out;
        QString cur;
        bool quoted = false;
        int depth = 0;
        for (const QChar ch : list) {
            if (ch == u'\'') quoted = !quoted;
            if (!quoted && ch == u'(') ++depth;
            if (!quoted && ch == u')') --depth;
            if (!quoted && depth == 0 && ch == u',') {
                out << cur.trimmed();
                cur.clear();
            } else {
                cur += ch;
            }
        }
        out << cur.trimmed();
        return out;
    };
    const auto bare = [](QString name) { return name.remove(u'"').trimmed().toUpper(); };
    static const QRegularExpression insert(
        QStringLiteral("^\\s*INSERT\\s+INTO\\s+\\S+\\s*\\((.*?)\\)\\s*VALUES\\s*\\((.*)\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression update(QStringLiteral("^\\s*UPDATE\\s+\\S+\\s+SET\\s+(.*?)\\s+WHERE\\s"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    QHash<QString, QString> out;
    if (const auto m = insert.match(sql); m.hasMatch()) {
        const QStringList cols = split(m.captured(1)), vals = split(m.captured(2));
        for (qsizetype i = 0; i < cols.size() && i < vals.size(); ++i)
            out.insert(bare(cols[i]), vals[i]);
    } else if (const auto u = update.match(sql); u.hasMatch()) {
        for (const QString& set : split(u.captured(1)))
            out.insert(bare(set.section(u'=', 0, 0)), set.section(u'=', 1).trimmed());
    }
    return out;
}

// The first column of the statement's table whose written value has no row in the table its
// foreign key points to; empty when none can be told.
QString missingParentColumn(sqlite3* db, sqlite3_stmt* st) {
    char* expanded = sqlite3_expanded_sql(st);
    if (!expanded) return {};
    const QString sql = QString::fromUtf8(expanded);
    sqlite3_free(expanded);
    static const QRegularExpression target(
        QStringLiteral("^\\s*(?:INSERT\\s+INTO|UPDATE)\\s+(?:\"?(\\w+)\"?\\.)?\"?(\\w+)\"?"),
        QRegularExpression::CaseInsensitiveOption);
    const auto t = target.match(sql);
    if (!t.hasMatch()) return {};
    const QString schema = t.captured(1).isEmpty() ? QStringLiteral("main") : t.captured(1);
    const QHash<QString, QString> values = writtenValues(sql);
    const auto rows = [db](const QString& query, const std::function<void(sqlite3_stmt*)>& each) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &q, nullptr) == SQLITE_OK)
            while (sqlite3_step(q) == SQLITE_ROW)
                each(q);
        sqlite3_finalize(q);
    };
    const auto text = [](sqlite3_stmt* q, int i) {
        const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(q, i));
        return v ? QString::fromUtf8(v) : QString();
    };
    struct Key {
        QString from, parent, to;
    };
    std::vector<Key> keys;
    rows(QStringLiteral("PRAGMA \"%1\".foreign_key_list(\"%2\")").arg(schema, t.captured(2)),
         [&](sqlite3_stmt* q) {
             if (sqlite3_column_int(q, 1) == 0)
                 keys.push_back({text(q, 3).toUpper(), text(q, 2), text(q, 4)});
         });
    for (const Key& k : keys) {
        const QString v = values.value(k.from);
        if (v.isEmpty() || v.compare(u"NULL", Qt::CaseInsensitive) == 0 || k.to.isEmpty()) continue;
        bool found = false;
        // The value is a literal SQLite itself wrote from the bound value.
        rows(QStringLiteral("SELECT 1 FROM \"%1\".\"%2\" WHERE \"%3\" = %4 LIMIT 1")
                 .arg(schema, k.parent, k.to, v),
             [&](sqlite3_stmt*) { found = true; });
        if (!found) return k.from;
    }
    return {};
}

class SqliteStatement final : public Statement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
    ~SqliteStatement() override { sqlite3_finalize(st_); }

    int parameterCount() const override { return sqlite3_bind_parameter_count(st_); }
    void bindNull(int i) override { check(sqlite3_bind_null(st_, i)); }
    void bindDouble(int i, double v) override { check(sqlite3_bind_double(st_, i, v)); }
    void bindInt64(int i, qint64 v) override { check(sqlite3_bind_int64(st_, i, v)); }
    void bindText(int i, const QString& v) override {
        const QByteArray u = v.toUtf8();
        check(sqlite3_bind_text(st_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT));
    }
    void bindBlob(int i, const QByteArray& v) override {
        check(sqlite3_bind_blob(st_, i, v.constData(), int(v.size()), SQLITE_TRANSIENT));
    }
    void bindDateTime(int i, const QDateTime& v) override {
        if (!v.isValid()) return bindNull(i);
        const QByteArray iso = wallMsToIso(toWallMs(v));
        check(sqlite3_bind_text(st_, i, iso.constData(), int(iso.size()), SQLITE_TRANSIENT));
    }
    void clearBindings() override { sqlite3_clear_bindings(st_); }

    bool step() override {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) {
            changes_ = sqlite3_changes64(db_);
            return false;
        }
        // SQLite does not say which code had no row to point at: the statement's own values do.
        const QString missing = sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_FOREIGNKEY
                                    ? missingParentColumn(db_, st_)
                                    : QString();
        sqlite3_reset(st_);
        try {
            fail(db_, QString::fromUtf8(sqlite3_sql(st_)));
        } catch (const DatabaseError& e) {
            if (missing.isEmpty()) throw;
            throw e.classified(ErrorKind::ForeignKey, missing);
        }
    }
    void reset() override { sqlite3_reset(st_); }

    int columnCount() const override { return sqlite3_column_count(st_); }
    ColumnInfo column(int i) const override {
        ColumnInfo c;
        c.name = QString::fromUtf8(sqlite3_column_name(st_, i));
        if (const char* d = sqlite3_column_decltype(st_, i)) c.declaredType = QString::fromUtf8(d);
#ifdef SQLITE_ENABLE_COLUMN_METADATA
        if (const char* t = sqlite3_column_table_name(st_, i)) c.table = QString::fromUtf8(t);
        if (const char* o = sqlite3_column_origin_name(st_, i)) c.origin = QString::fromUtf8(o);
#endif
        typeFromDeclaration(c);
        return c;
    }
    Storage storage(int i) const override {
        return storageOf(sqlite3_column_type(st_, i));
    }
    double columnDouble(int i) const override {
        return sqlite3_column_double(st_, i);
    }
    qint64 columnInt64(int i) const override {
        return sqlite3_column_int64(st_, i);
    }
    std::string_view columnText(int i) const override {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
        return p ? std::string_view(p, size_t(sqlite3_column_bytes(st_, i))) : std::string_view();
    }
    std::string_view columnBlob(int i) const override {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st_, i));
        return p ? std::string_view(p, size_t(sqlite3_column_bytes(st_, i))) : std::string_view();
    }
    void readRow(RecordBuilder& b, const ColumnRead* cols, int n) const override {
        valueread::readRowWith([this](int i) { return SqliteValue{sqlite3_column_value(st_, i)}; }, b, cols,
                               n);
    }
    qint64 rowsAffected() const override {
        return changes_;
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail(db_);
    }
    sqlite3* db_;
    sqlite3_stmt* st_;
    qint64 changes_ = 0;
};

// A prepared INSERT run once a row: inside the caller's transaction, SQLite writes a row about
// as fast as it can be handed over.
class SqliteBulkLoad final : public BulkLoad {
public:
    SqliteBulkLoad(sqlite3* db, sqlite3_stmt* st, QString table, int columns)
        : db_(db), st_(st), table_(std::move(table)), columns_(columns) {}
    ~SqliteBulkLoad() override { sqlite3_finalize(st_); }

    void addNull() override { check(sqlite3_bind_null(st_, next())); }
    void addInt64(qint64 v) override { check(sqlite3_bind_int64(st_, next(), v)); }
    void addDouble(double v) override { check(sqlite3_bind_double(st_, next(), v)); }
    void addText(std::string_view v) override {
        check(sqlite3_bind_text(st_, next(), v.data(), int(v.size()), SQLITE_TRANSIENT));
    }
    void addBlob(std::string_view v) override {
        check(sqlite3_bind_blob(st_, next(), v.data(), int(v.size()), SQLITE_TRANSIENT));
    }
    void endRow() override {
        const int given = n_;
        n_ = 0;
        if (given != columns_) {
            sqlite3_clear_bindings(st_);
            throw DatabaseError(QStringLiteral("Carga em %1: %2 valores numa linha de %3 colunas")
                                    .arg(table_)
                                    .arg(given)
                                    .arg(columns_));
        }
        const int rc = sqlite3_step(st_);
        sqlite3_reset(st_);
        if (rc != SQLITE_DONE) fail(db_, QString::fromUtf8(sqlite3_sql(st_)));
    }

private:
    // Values past the last column are counted, not bound: endRow() reports the row.
    int next() { return ++n_ <= columns_ ? n_ : 0; }
    void check(int rc) {
        if (rc == SQLITE_OK || n_ > columns_) return;
        n_ = 0;
        sqlite3_clear_bindings(st_);
        fail(db_);
    }
    sqlite3* db_;
    sqlite3_stmt* st_;
    QString table_;
    int columns_;
    int n_ = 0;
};

// A database text that names one file rather than a folder of them.
bool namesAFile(const QString& path) {
    for (const char* suffix : {".sqlite", ".sqlite3", ".db"})
        if (path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) return true;
    return false;
}

std::atomic<const SqliteConnection::FolderLayout*> layout_{nullptr};

SqliteSetUp& setUpOfConnections() {
    static SqliteSetUp s;
    return s;
}

void userFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    const auto* name = static_cast<const QByteArray*>(sqlite3_user_data(ctx));
    sqlite3_result_text(ctx, name->constData(), int(name->size()), SQLITE_TRANSIENT);
}

} // namespace

struct Adoption {
    QByteArray userName;
    int adopted = 0;
    QString error;
};

namespace {

thread_local Adoption* adoptionOfThread = nullptr;

void destroyUserName(void* p) {
    delete static_cast<QByteArray*>(p);
}

void runOn(sqlite3* db, const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) == SQLITE_OK) return;
    const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
    sqlite3_free(err);
    throw DatabaseError(msg, sqlite3_extended_errcode(db), sql);
}

// What SqliteConnection::open does once its file is open, for a connection another library opened.
void adopt(sqlite3* db, const Adoption& a) {
    runOn(db, QStringLiteral("PRAGMA foreign_keys = ON"));
    runOn(db, QStringLiteral("PRAGMA case_sensitive_like = ON"));
    auto* user = new QByteArray(a.userName);
    if (sqlite3_create_function_v2(db, "USER", 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC, user, userFunction,
                                   nullptr, nullptr, destroyUserName) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
    if (const SqliteSetUp& setUp = setUpOfConnections()) setUp(db);
    const char* file = sqlite3_db_filename(db, "main");
    const QFileInfo main(QString::fromUtf8(file ? file : ""));
    if (main.fileName() != u"main.sqlite") return;
    const auto files = main.dir().entryInfoList({QStringLiteral("*.sqlite")}, QDir::Files, QDir::Name);
    static const QRegularExpression ident(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
    for (const QFileInfo& f : files) {
        const QString owner = f.completeBaseName().toUpper();
        if (f.fileName() == u"main.sqlite" || !ident.match(owner).hasMatch()) continue;
        QString path = f.absoluteFilePath();
        runOn(db, QStringLiteral("ATTACH DATABASE '%1' AS %2")
                      .arg(path.replace(u'\'', QStringLiteral("''")), owner));
    }
    if (const SqliteConnection::FolderLayout* layout = layout_.load(); layout && !layout->setup.isEmpty())
        runOn(db, layout->setup);
}

// SQLite calls it on every connection opened in the process while it is registered; only those
// opened on the thread of an adoption are touched.
int adoptionEntry(sqlite3* db, char** error, const void*) {
    Adoption* a = adoptionOfThread;
    if (!a) return SQLITE_OK;
    try {
        adopt(db, *a);
        ++a->adopted;
        return SQLITE_OK;
    } catch (const DatabaseError& e) {
        a->error = e.message();
    } catch (const std::exception& e) {
        a->error = QString::fromUtf8(e.what());
    }
    // Nothing may be thrown through SQLite's C code: the open fails with the words instead.
    if (error) *error = sqlite3_mprintf("%s", a->error.toUtf8().constData());
    return SQLITE_ERROR;
}

// Registered while any thread adopts: one thread's end must not take the entry away from another's
// open under way.
std::mutex adoptionsMutex;
int adoptions = 0;

} // namespace

SqliteAdoption::SqliteAdoption(const QString& userName)
    : adoption_(new Adoption{userName.toUpper().toUtf8(), 0, {}}) {
    adoptionOfThread = adoption_.get();
    const std::lock_guard lock(adoptionsMutex);
    if (adoptions++ == 0) sqlite3_auto_extension(reinterpret_cast<void (*)()>(adoptionEntry));
}

SqliteAdoption::~SqliteAdoption() {
    adoptionOfThread = nullptr;
    const std::lock_guard lock(adoptionsMutex);
    if (--adoptions == 0) sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(adoptionEntry));
}

int SqliteAdoption::adopted() const {
    return adoption_->adopted;
}

const QString& SqliteAdoption::error() const {
    return adoption_->error;
}

void setSqliteSetUp(SqliteSetUp setUp) {
    setUpOfConnections() = std::move(setUp);
}

// --- what this connection changed ----------------------------------------------------------

namespace {

// SCHEMA.TABLE in upper case, as the journal names tables.
QByteArray tableKey(const char* schema, const char* table) {
    QByteArray k(schema ? schema : "main");
    k += '.';
    k += table;
    return k.toUpper();
}

// The same name for a table named as a statement names it: SCHEMA.TABLE, or TABLE of main.
QByteArray tableKey(const QString& table) {
    const qsizetype dot = table.indexOf(u'.');
    const QByteArray schema = dot < 0 ? QByteArrayLiteral("main") : table.left(dot).toUtf8();
    return tableKey(schema.constData(), table.mid(dot + 1).toUtf8().constData());
}

QVariant keyValue(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_NULL:
        return {};
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                 sqlite3_value_bytes(v));
    }
}

} // namespace

// Every row this connection writes passes SQLite's pre-update hook, which counts it against its
// table and, for a watched table, keeps the row's key. A commit by another connection, in this
// process or another, moves the schema's data version instead.
class SqliteJournal final : public ChangeJournal {
public:
    explicit SqliteJournal(sqlite3* db) : db_(db), id_(++journals_) {
        sqlite3_preupdate_hook(db_, &SqliteJournal::hook, this);
    }
    ~SqliteJournal() override { sqlite3_preupdate_hook(db_, nullptr, nullptr); }

    std::optional<std::vector<QString>> tablesRead(const QString& engineSql) override {
        struct Seen {
            QSet<QByteArray> tables;
            QSet<QByteArray> functions;
        } seen;
        const auto authorize = [](void* user, int action, const char* a, const char* b, const char* schema,
                                  const char*) {
            auto* s = static_cast<Seen*>(user);
            if (action == SQLITE_READ && a) s->tables.insert(tableKey(schema, a));
            if (action == SQLITE_FUNCTION && b) s->functions.insert(QByteArray(b).toLower());
            return SQLITE_OK;
        };
        const QByteArray u = engineSql.toUtf8();
        sqlite3_stmt* st = nullptr;
        sqlite3_set_authorizer(db_, authorize, &seen);
        const int rc = sqlite3_prepare_v2(db_, u.constData(), int(u.size()), &st, nullptr);
        sqlite3_set_authorizer(db_, nullptr, nullptr);
        const bool reads = rc == SQLITE_OK && st && sqlite3_stmt_readonly(st);
        sqlite3_finalize(st);
        if (!reads) return std::nullopt;
        // A routine that may read tables by itself (on a connection of its own, say) could hold
        // what this connection changed behind the rows' backs: only routines whose result depends
        // on their arguments alone are let through.
        if (!seen.functions.isEmpty()) {
            sqlite3_stmt* q = nullptr;
            sqlite3_prepare_v2(db_,
                               "SELECT count(*), count(CASE WHEN flags & 2048 = 0 THEN 1 END) "
                               "FROM pragma_function_list WHERE name = ?1",
                               -1, &q, nullptr);
            bool pure = q != nullptr;
            for (auto f = seen.functions.cbegin(); pure && f != seen.functions.cend(); ++f) {
                sqlite3_bind_text(q, 1, f->constData(), int(f->size()), SQLITE_STATIC);
                pure = sqlite3_step(q) == SQLITE_ROW && sqlite3_column_int(q, 0) > 0 &&
                       sqlite3_column_int(q, 1) == 0;
                sqlite3_reset(q);
            }
            sqlite3_finalize(q);
            if (!pure) return std::nullopt;
        }
        std::vector<QString> out;
        for (const QByteArray& t : seen.tables)
            out.push_back(QString::fromUtf8(t));
        std::sort(out.begin(), out.end());
        return out;
    }

    void watch(const QString& table, const QString& keyColumn) override {
        const QByteArray key = tableKey(table);
        const QByteArray schema = key.left(key.indexOf('.')), name = key.mid(key.indexOf('.') + 1);
        const int id = idOf(key);
        if (keys_[size_t(id)].column >= 0 || keys_[size_t(id)].rowid) return;
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db_,
                           "SELECT cid, pk, upper(type), (SELECT count(*) FROM pragma_table_info(?2, ?1) "
                           "WHERE pk > 0) FROM pragma_table_info(?2, ?1) WHERE upper(name) = upper(?3)",
                           -1, &q, nullptr);
        const QByteArray column = keyColumn.toUtf8();
        sqlite3_bind_text(q, 1, schema.constData(), int(schema.size()), SQLITE_STATIC);
        sqlite3_bind_text(q, 2, name.constData(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(q, 3, column.constData(), int(column.size()), SQLITE_STATIC);
        if (q && sqlite3_step(q) == SQLITE_ROW) {
            Watched& w = keys_[size_t(id)];
            // An INTEGER PRIMARY KEY is the rowid itself, which the hook hands over directly.
            w.rowid = sqlite3_column_int(q, 1) == 1 && sqlite3_column_int(q, 3) == 1 &&
                      qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(q, 2)), "INTEGER") == 0;
            w.column = w.rowid ? -1 : sqlite3_column_int(q, 0);
            w.since = seq_;
        }
        sqlite3_finalize(q);
    }

    Mark mark(const std::vector<QString>& tables) override {
        Mark m;
        m.journal = id_;
        m.seq = seq_;
        QStringList schemas;
        for (const QString& t : tables) {
            const QString schema = t.section(u'.', 0, 0);
            if (schema != u"TEMP" && !schemas.contains(schema)) schemas << schema;
        }
        for (const QString& s : schemas)
            m.versions.emplace_back(s, dataVersion(s));
        return m;
    }

    std::optional<std::vector<QVariant>> changedKeys(const Mark& m, const std::vector<QString>& tables,
                                                     const QString& keyTable, size_t limit) override {
        if (m.journal != id_ || m.seq < floor_) return std::nullopt;
        for (const auto& [schema, version] : m.versions)
            if (dataVersion(schema) != version) return std::nullopt;
        const QByteArray key = tableKey(keyTable);
        for (const QString& t : tables) {
            const auto it = ids_.constFind(t.toUtf8());
            if (it == ids_.cend() || lastChange_[size_t(*it)] <= m.seq) continue;
            if (t.toUtf8() != key) return std::nullopt;
            const Watched& w = keys_[size_t(*it)];
            if ((w.column < 0 && !w.rowid) || m.seq < w.since) return std::nullopt;
        }
        std::vector<QVariant> out;
        const auto it = ids_.constFind(key);
        if (it == ids_.cend()) return out;
        for (const KeyChange& c : changes_) {
            if (c.seq <= m.seq || c.table != *it || std::count(out.begin(), out.end(), c.key)) continue;
            if (out.size() == limit) return std::nullopt;
            out.push_back(c.key);
        }
        return out;
    }

private:
    struct Watched {
        int column = -1;    // the key's column in the table
        bool rowid = false; // the key is the rowid
        quint64 since = 0;  // changes after this one have their keys kept
    };
    struct KeyChange {
        quint64 seq;
        int table;
        QVariant key;
    };
    // Keys kept before the journal starts again: marks older than that then re-read all.
    static constexpr size_t kMaxChanges = 4096;

    int idOf(const QByteArray& key) {
        const auto it = ids_.constFind(key);
        if (it != ids_.cend()) return *it;
        const int id = int(lastChange_.size());
        ids_.insert(key, id);
        lastChange_.push_back(0);
        keys_.push_back({});
        return id;
    }

    qint64 dataVersion(const QString& schema) {
        const QByteArray sql = "PRAGMA \"" + schema.toUtf8() + "\".data_version";
        sqlite3_stmt* q = nullptr;
        qint64 v = -1;
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW)
            v = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
        return v;
    }

    static void hook(void* self, sqlite3* db, int op, const char* schema, const char* table,
                     sqlite3_int64 oldRowid, sqlite3_int64 newRowid) {
        auto& j = *static_cast<SqliteJournal*>(self);
        // Rows of one table tend to change in runs: its name is compared, not looked up again.
        if (qstrcmp(schema, j.lastSchema_.constData()) != 0 ||
            qstrcmp(table, j.lastTable_.constData()) != 0) {
            j.lastSchema_ = schema;
            j.lastTable_ = table;
            j.lastId_ = j.idOf(tableKey(schema, table));
        }
        const int id = j.lastId_;
        const quint64 seq = ++j.seq_;
        j.lastChange_[size_t(id)] = seq;
        const Watched& w = j.keys_[size_t(id)];
        if (w.column < 0 && !w.rowid) return;
        if (j.changes_.size() >= kMaxChanges) {
            j.changes_.clear();
            j.floor_ = seq;
        }
        sqlite3_value* v = nullptr;
        if (op != SQLITE_INSERT) {
            if (w.rowid)
                j.changes_.push_back({seq, id, double(oldRowid)});
            else if (sqlite3_preupdate_old(db, w.column, &v) == SQLITE_OK)
                j.changes_.push_back({seq, id, keyValue(v)});
        }
        if (op != SQLITE_DELETE) {
            if (w.rowid)
                j.changes_.push_back({seq, id, double(newRowid)});
            else if (sqlite3_preupdate_new(db, w.column, &v) == SQLITE_OK)
                j.changes_.push_back({seq, id, keyValue(v)});
        }
    }

    static inline std::atomic<quint64> journals_ = 0;
    sqlite3* db_;
    const quint64 id_;
    quint64 seq_ = 0;
    quint64 floor_ = 0;
    QByteArray lastSchema_, lastTable_;
    int lastId_ = -1;
    QHash<QByteArray, int> ids_;
    std::vector<quint64> lastChange_; // by table: the last change's number
    std::vector<Watched> keys_;       // by table
    std::vector<KeyChange> changes_;
};

SqliteConnection::SqliteConnection() = default;

SqliteConnection::~SqliteConnection() {
    close();
}

void SqliteConnection::setFolderLayout(const FolderLayout* layout) {
    layout_.store(layout);
}

void SqliteConnection::open(const ConnectParams& p) {
    close();
    QString path = p.database;
    if (path.startsWith(u"sqlite:", Qt::CaseInsensitive)) path = path.mid(7);
    const bool create =
        p.params.value(QStringLiteral("OpenMode")).compare(u"Create", Qt::CaseInsensitive) == 0;
    const bool memory = path == u":memory:";
    const QFileInfo info(path);
    const bool folder = info.isDir() || (create && path.endsWith(u'/'));
    if (!create && !memory && !info.exists() && !namesAFile(path))
        throw DatabaseError(QStringLiteral("A pasta %1 não existe").arg(QDir::toNativeSeparators(path)));
    if (folder && create) QDir().mkpath(path);
    // Nothing is created or changed in a folder before it is known to be one of ours: a wrong
    // server name must not leave files behind, nor switch another program's files to another mode.
    if (folder && !create) requireDatabaseFolder(path);
    const QString mainFile = folder ? QDir(path).filePath(QStringLiteral("main.sqlite")) : path;

    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create || memory) flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(mainFile.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw DatabaseError(msg + QStringLiteral(": ") + mainFile, rc);
    }
    db_ = db;
    if (trace_) setTrace(Trace(trace_));
    userName_ = p.userName;
    userNameUtf8_ = p.userName.toUpper().toUtf8();
    try {
        sqlite3_extended_result_codes(db_, 1);
        bool given = false;
        busyTimeoutMs_ = p.params.value(QStringLiteral("BusyTimeout")).toInt(&given);
        if (!given) busyTimeoutMs_ = kDefaultBusyTimeoutMs;
        sqlite3_busy_handler(db_, &SqliteConnection::waitWhileBusy, this);
        {
            const std::lock_guard lock(damageMutex);
            busyTimeouts[db_] = busyTimeoutMs_;
        }
        exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        // LIKE compares case as Oracle's does; searches that ignore case say so with UPPER.
        exec(QStringLiteral("PRAGMA case_sensitive_like = ON"));
        sqlite3_create_function_v2(db_, "USER", 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &userNameUtf8_,
                                   userFunction, nullptr, nullptr, nullptr);
        if (const SqliteSetUp& setUp = setUpOfConnections()) setUp(db_);
        if (folder) {
            const auto files =
                QDir(path).entryInfoList({QStringLiteral("*.sqlite")}, QDir::Files, QDir::Name);
            for (const QFileInfo& f : files) {
                if (f.fileName() == u"main.sqlite") continue;
                // Owner names come from our own file names; still, keep them plain identifiers.
                const QString owner = f.completeBaseName().toUpper();
                static const QRegularExpression ident(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
                if (!ident.match(owner).hasMatch()) continue;
                auto st = prepare(QStringLiteral("ATTACH DATABASE ?1 AS ") + owner);
                st->bindText(1, f.absoluteFilePath());
                st->step();
            }
            if (const FolderLayout* layout = layout_.load(); layout && !layout->setup.isEmpty())
                exec(layout->setup);
        }
        if (!memory) useRollbackJournals();
    } catch (...) {
        close();
        throw;
    }
}

int sqliteBusyTimeout(sqlite3* db) {
    {
        const std::lock_guard lock(damageMutex);
        if (const auto it = busyTimeouts.find(db); it != busyTimeouts.end()) return it->second;
    }
    sqlite3_stmt* st = nullptr;
    int ms = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA busy_timeout", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        ms = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return ms;
}

// SQLite's own wait sleeps the thread through: the windows would stop painting for as long as
// another user holds the file. Short sleeps with the paint events run between them instead.
int SqliteConnection::waitWhileBusy(void* self, int attempt) {
    // SQLite's own steps, counted as it counts them: the sleeps asked for, so that a loaded
    // machine does not shorten the wait.
    static constexpr int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int steps = int(sizeof delays / sizeof delays[0]);
    auto* c = static_cast<SqliteConnection*>(self);
    if (attempt == 0) c->busyWaitedMs_ = 0;
    const int left = c->busyTimeoutMs_ - c->busyWaitedMs_;
    if (left <= 0) return 0;
    if (c->busyWaitedMs_ >= kPaintAfterMs) keepPainting();
    const int delay = std::min(left, delays[std::min(attempt, steps - 1)]);
    sqlite3_sleep(delay);
    c->busyWaitedMs_ += delay;
    return 1;
}

void SqliteConnection::requireDatabaseFolder(const QString& path) {
    const FolderLayout* layout = layout_.load();
    QStringList wanted{QStringLiteral("main.sqlite")};
    if (layout) wanted += layout->files;
    const QDir dir(path);
    const bool complete = std::all_of(wanted.cbegin(), wanted.cend(),
                                      [&](const QString& f) { return QFileInfo(dir.filePath(f)).isFile(); });
    if (complete) return;
    const QString shown = QDir::toNativeSeparators(path);
    throw DatabaseError(
        layout && !layout->system.isEmpty()
            ? QStringLiteral("A pasta %1 não é uma pasta de banco de dados do %2").arg(shown, layout->system)
            : QStringLiteral("A pasta %1 não é uma pasta de banco de dados").arg(shown));
}

// DELETE, SQLite's own default: the journal exists only while a transaction writes, so an idle
// folder holds the database files alone. Leaving WAL needs the file to itself; a program that
// still holds it open in WAL mode keeps it there, and the open fails rather than go on with a
// file that would commit on its own.
void SqliteConnection::useRollbackJournals() {
    for (int i = 0; const char* name = sqlite3_db_name(db_, i); ++i) {
        const char* file = sqlite3_db_filename(db_, name);
        if (!file || !*file) continue;
        const QString schema = QString::fromUtf8(name).replace(u'"', QStringLiteral("\"\""));
        const QString shown = QDir::toNativeSeparators(QString::fromUtf8(file));
        QString mode;
        try {
            auto st = prepare(QStringLiteral("PRAGMA \"%1\".journal_mode = DELETE").arg(schema));
            if (st->step()) {
                const std::string_view v = st->columnText(0);
                mode = QString::fromUtf8(v.data(), qsizetype(v.size()));
            }
        } catch (const DatabaseError& e) {
            if (e.message().contains(shown)) throw;
            throw DatabaseError(QStringLiteral("%1: %2").arg(shown, e.message()), e.code(), e.context());
        }
        if (mode.compare(u"delete", Qt::CaseInsensitive) != 0)
            throw DatabaseError(QStringLiteral("O arquivo %1 está aberto em modo WAL por outro programa; "
                                               "feche-o e tente de novo")
                                    .arg(shown));
    }
}

ChangeJournal* SqliteConnection::changeJournal() {
    if (!db_) return nullptr;
    if (!journal_) journal_ = std::make_unique<SqliteJournal>(db_);
    return journal_.get();
}

void SqliteConnection::close() {
    journal_.reset();
    if (db_) {
        forgetDamage(db_);
        {
            const std::lock_guard lock(damageMutex);
            busyTimeouts.erase(db_);
        }
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

std::unique_ptr<Statement> SqliteConnection::prepare(const QString& engineSql) {
    if (!db_) throw DatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    const QByteArray u = engineSql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db_, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail) !=
        SQLITE_OK)
        fail(db_, engineSql);
    if (!st) throw DatabaseError(QStringLiteral("Comando SQL vazio"), SQLITE_MISUSE, engineSql);
    // One statement at a time: text after it would otherwise be dropped without a word.
    if (tail && *tail) {
        sqlite3_stmt* next = nullptr;
        const char* rest = nullptr;
        const int rc = sqlite3_prepare_v2(db_, tail, -1, &next, &rest);
        const bool more = rc != SQLITE_OK || next != nullptr;
        sqlite3_finalize(next);
        if (more) {
            sqlite3_finalize(st);
            throw DatabaseError(QStringLiteral("Apenas um comando SQL por vez"), SQLITE_MISUSE, engineSql);
        }
    }
    return std::make_unique<SqliteStatement>(db_, st);
}

void SqliteConnection::setTrace(Trace trace) {
    trace_ = std::move(trace);
    if (!db_) return;
    if (!trace_) {
        sqlite3_trace_v2(db_, 0, nullptr, nullptr);
        return;
    }
    sqlite3_trace_v2(
        db_, SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* p, void*) {
            auto* self = static_cast<SqliteConnection*>(ctx);
            if (self->trace_) self->trace_(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(p))));
            return 0;
        },
        this);
}

void SqliteConnection::exec(const QString& engineSql) {
    if (!db_) throw DatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    char* err = nullptr;
    if (sqlite3_exec(db_, engineSql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db_));
        const int code = sqlite3_extended_errcode(db_);
        sqlite3_free(err);
        throw errorOf(db_, msg, code, engineSql);
    }
}

std::unique_ptr<BulkLoad> SqliteConnection::bulkLoad(const QString& table, const QStringList& columns) {
    QStringList marks;
    for (int i = 1; i <= columns.size(); ++i)
        marks << QStringLiteral("?%1").arg(i);
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), marks.join(u','));
    if (!db_) throw DatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
        SQLITE_OK)
        fail(db_, sql);
    return std::make_unique<SqliteBulkLoad>(db_, st, table, int(columns.size()));
}

// SQLite transactions are serialisable; read-committed asks for nothing stronger than that.
// Transactions here are opened to write. One that began by reading could not write afterwards
// once another process had written meanwhile: SQLite refuses that at once, without waiting, and
// the apply would fail with "database is locked". Taking the write lock first waits for the other
// writer instead, and what the transaction reads is then the latest.
void SqliteConnection::begin(IsolationLevel) {
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}
void SqliteConnection::commit() {
    if (!db_) throw DatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    // SQLite undoes a transaction by itself after some failures (a full disk among them): its
    // COMMIT would only say that there is none.
    if (sqlite3_get_autocommit(db_))
        throw DatabaseError(
            QStringLiteral("A transação foi desfeita pelo banco de dados antes de ser confirmada; "
                           "nada foi gravado"),
            SQLITE_ERROR, {}, {}, ErrorKind::Storage);
    if (sawDamage(db_)) {
        for (int i = 0; const char* name = sqlite3_db_name(db_, i); ++i) {
            const char* file = sqlite3_db_filename(db_, name);
            if (!file || !*file || sqlite3_txn_state(db_, name) != SQLITE_TXN_WRITE) continue;
            QStringList found;
            const int rc = quickCheck(QString::fromUtf8(file), 1, found) & 0xff;
            if (found.isEmpty() || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) continue;
            exec(QStringLiteral("ROLLBACK"));
            throw DatabaseError(
                QStringLiteral("O arquivo %1 do banco de dados está danificado; a gravação foi "
                               "desfeita e nada foi gravado")
                    .arg(QDir::toNativeSeparators(QString::fromUtf8(file))),
                SQLITE_CORRUPT, found.join(u'\n'), {}, ErrorKind::Storage);
        }
    }
    exec(QStringLiteral("COMMIT"));
}
void SqliteConnection::rollback() {
    if (db_ && !sqlite3_get_autocommit(db_)) exec(QStringLiteral("ROLLBACK"));
}

namespace {

// The quick check's findings; the result is SQLite's last answer, SQLITE_DONE when the check ran
// to its end.
int quickCheck(const QString& file, int limit, QStringList& found) {
    sqlite3* db = nullptr;
    // Without create: a file that is not there is reported, not made.
    int rc =
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* st = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        const QByteArray sql = "PRAGMA quick_check(" + QByteArray::number(std::max(limit, 1)) + ')';
        rc = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    }
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(st);
        if (rc != SQLITE_ROW) break;
        const auto* line = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (qstrcmp(line, "ok") != 0) found << QString::fromUtf8(line);
    }
    if (rc != SQLITE_DONE)
        found << (db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rc;
}

} // namespace

QStringList sqliteQuickCheck(const QString& file, int limit) {
    QStringList found;
    quickCheck(file, limit, found);
    return found;
}

} // namespace platform::db
