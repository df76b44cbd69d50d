#include "platform/db/Connection.h"

#include "platform/db/Errors.h"
#include "platform/db/PgDriver.h"
#include "platform/db/QtSqlDriver.h"
#include "platform/db/SqliteDriver.h"
#include "platform/db/StatementLog.h"

#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

namespace platform::db {

namespace {
QMap<Engine, DriverFactory>& registry() {
    static QMap<Engine, DriverFactory> r;
    return r;
}
constexpr int kCacheLimit = 64;
} // namespace

void registerDriver(Engine engine, DriverFactory factory) {
    registry().insert(engine, std::move(factory));
}

std::unique_ptr<DriverConnection> createDriver(Engine engine) {
    if (engine == Engine::SQLite) return std::make_unique<SqliteConnection>();
    if (engine == Engine::PostgreSQL) return std::make_unique<PgConnection>();
    const auto it = registry().constFind(engine);
    if (it != registry().constEnd()) return (*it)();
    // A plain net service name goes to the Qt plug-in made for Oracle's client, where the site
    // has built one; the refusal then names the plug-ins that are installed.
    return std::make_unique<QtSqlConnection>(
        QtSqlConnection::Target{QStringLiteral("QOCI"), Engine::Oracle, {}});
}

void bindValue(Statement& st, int index, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return st.bindNull(index);
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return st.bindDouble(index, v.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        return st.bindInt64(index, v.toLongLong());
    case QMetaType::Bool:
        return st.bindInt64(index, v.toBool() ? 1 : 0);
    case QMetaType::QDateTime:
        return st.bindDateTime(index, v.toDateTime());
    case QMetaType::QDate:
        return st.bindDateTime(index, QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QByteArray:
        return st.bindBlob(index, v.toByteArray());
    default:
        return st.bindText(index, v.toString());
    }
}

Connection::Connection() = default;

Connection::~Connection() {
    Close();
}

Engine Connection::engineFor(const QString& database) {
    if (const auto generic = QtSqlConnection::parse(database)) return generic->engine;
    const QString d = database.trimmed();
    if (d.startsWith(u"sqlite:", Qt::CaseInsensitive) || d == u":memory:" ||
        d.endsWith(u".sqlite", Qt::CaseInsensitive) || d.endsWith(u".db", Qt::CaseInsensitive) ||
        d.endsWith(u".sqlite3", Qt::CaseInsensitive))
        return Engine::SQLite;
    if (d.startsWith(u"postgresql://", Qt::CaseInsensitive) ||
        d.startsWith(u"postgres://", Qt::CaseInsensitive))
        return Engine::PostgreSQL;
    static const QRegularExpression keyValue(
        QStringLiteral("(^|\\s)(host|hostaddr|dbname|port|service)\\s*="),
        QRegularExpression::CaseInsensitiveOption);
    if (keyValue.match(d).hasMatch()) return Engine::PostgreSQL;
    // A folder holding the stand-in database, one file per owner.
    if (!d.isEmpty() && QFileInfo(d).isDir()) return Engine::SQLite;
    // A path is a folder meant for SQLite even where it does not exist, so that the user is told
    // so; a net service name is a plain word or host:port/service (written "//host/service" too).
    static const QRegularExpression path(QStringLiteral("^(/(?!/)|\\.{1,2}/|[A-Za-z]:[\\\\/])"));
    if (path.match(d).hasMatch()) return Engine::SQLite;
    return Engine::Oracle;
}

void Connection::Open() {
    if (Connected()) return;
    const auto generic = QtSqlConnection::parse(DatabaseName);
    const Engine e = generic ? generic->engine : engineFor(DatabaseName);
    std::unique_ptr<DriverConnection> driver;
    if (generic)
        driver = std::make_unique<QtSqlConnection>(*generic);
    else
        driver = createDriver(e);
    ConnectParams p{DatabaseName, UserName, Password, Params};
    driver->open(p);
    driver_ = std::move(driver);
    dialect_ = Dialect(e);
    inTransaction_ = false;
    if (AfterConnect) {
        try {
            AfterConnect(*this);
        } catch (...) {
            Close();
            throw;
        }
    }
}

void Connection::Close() {
    cache_.clear();
    if (driver_) {
        if (inTransaction_) {
            try {
                driver_->rollback();
            } catch (const DatabaseError&) {
                // Closing ends the transaction either way.
            }
        }
        driver_->close();
        driver_.reset();
    }
    inTransaction_ = false;
}

bool Connection::Connected() const {
    return driver_ && driver_->isOpen();
}

DriverConnection& Connection::driver() const {
    if (!driver_) throw DatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    return *driver_;
}

void Connection::StartTransaction(IsolationLevel level) {
    if (inTransaction_) throw DatabaseError(QStringLiteral("Já existe uma transação ativa nesta conexão"));
    // Nothing is written before the transaction starts: a start that met a lost session is
    // repeated in a new one.
    recovering(true, [&] { driver().begin(level); });
    inTransaction_ = true;
    lostTransaction_ = false;
}

void Connection::Commit() {
    if (!inTransaction_ && lostTransaction_)
        throw DatabaseError(
            QStringLiteral("A transação foi desfeita quando a conexão com o banco de dados foi "
                           "perdida; nada dela foi gravado"));
    if (!inTransaction_) throw DatabaseError(QStringLiteral("Não há transação ativa para confirmar"));
    try {
        driver().commit();
    } catch (const DatabaseError& e) {
        if (e.connectionLost()) throw recover(e, e.sent());
        throw;
    }
    inTransaction_ = false;
}

bool Connection::restore(QString* why) {
    if (!driver_ || restoring_) return false;
    restoring_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{restoring_};
    cache_.clear();
    if (inTransaction_) lostTransaction_ = true;
    inTransaction_ = false;
    try {
        if (!driver_->reconnect()) {
            if (why) *why = QStringLiteral("este banco de dados não permite reabrir a sessão");
            return false;
        }
        setUpPending_ = true;
        if (AfterConnect) AfterConnect(*this);
        setUpPending_ = false;
        return true;
    } catch (const DatabaseError& e) {
        if (why) *why = e.message();
        return false;
    }
}

DatabaseError Connection::recover(const DatabaseError& lost, bool unknownOutcome) {
    if (inTransaction_) lostTransaction_ = true;
    inTransaction_ = false;
    QString why;
    if (!restore(&why)) return DatabaseError(connectionNotRestored(lost, why), lost.code(), lost.context());
    return DatabaseError(connectionRestored(lost, unknownOutcome), lost.code(), lost.context());
}

void Connection::Rollback() {
    // The server undid it with the lost session: there is nothing left to undo.
    if (!inTransaction_ && lostTransaction_) {
        lostTransaction_ = false;
        return;
    }
    if (!inTransaction_) throw DatabaseError(QStringLiteral("Não há transação ativa para desfazer"));
    inTransaction_ = false;
    driver().rollback();
}

Connection::Prepared Connection::acquire(const QString& sql) {
    DriverConnection& d = driver();
    // A session lost while idle, or replaced by one whose set-up failed, is replaced before use:
    // no statement of the module may run without the session's set-up.
    if (setUpPending_ && !restoring_) {
        QString why;
        if (!restore(&why))
            throw DatabaseError(connectionNotRestored(DatabaseError::connectionLost(0, sql, false), why), 0,
                                sql);
    }
    const auto it = cache_.find(sql);
    if (it != cache_.end()) {
        Prepared p = std::move(it->second);
        cache_.erase(it);
        return p;
    }
    const ParsedSql parsed = parseParameters(dialect_.expand(sql), dialect_);
    Prepared p{d.prepare(parsed.text), parsed.params, sql};
    return p;
}

void Connection::recycle(Prepared&& p) {
    if (!p.statement || !driver_) return;
    p.statement->reset();
    p.statement->clearBindings();
    if (cache_.size() >= kCacheLimit) cache_.erase(cache_.begin());
    const QString key = p.key;
    cache_.insert_or_assign(key, std::move(p));
}

qint64 Connection::ExecSQL(const QString& sql, const QVariantMap& params) {
    return recovering(false, [&] { return execOnce(sql, params); });
}

qint64 Connection::execOnce(const QString& sql, const QVariantMap& params) {
    Prepared p = acquire(sql);
    for (int i = 0; i < p.params.size(); ++i) {
        auto it = params.constBegin();
        while (it != params.constEnd() && it.key().compare(p.params[i], Qt::CaseInsensitive) != 0)
            ++it;
        if (it == params.constEnd()) {
            const QString name = p.params[i];
            recycle(std::move(p));
            throw DatabaseError(QStringLiteral("Parâmetro '%1' sem valor").arg(name), 0, sql);
        }
        bindValue(*p.statement, i + 1, it.value());
    }
    try {
        while (p.statement->step()) {
        }
    } catch (...) {
        recycle(std::move(p));
        throw;
    }
    const qint64 n = p.statement->rowsAffected();
    recycle(std::move(p));
    return n;
}

void Connection::savepoint(const QString& name) {
    const QString sql = QStringLiteral("SAVEPOINT ") + name;
    if (recordingStatements()) recordStatement(sql, {std::source_location::current(), {}});
    driver().exec(sql);
}
void Connection::releaseSavepoint(const QString& name) {
    if (dialect_.settings().releasesSavepoints) driver().exec(QStringLiteral("RELEASE SAVEPOINT ") + name);
}
void Connection::rollbackToSavepoint(const QString& name) {
    const QString sql = QStringLiteral("ROLLBACK TO SAVEPOINT ") + name;
    if (recordingStatements()) recordStatement(sql, {std::source_location::current(), {}});
    driver().exec(sql);
}

} // namespace platform::db
