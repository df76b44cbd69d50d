#include "platform/db/QtSqlDriver.h"

#include "platform/db/SqliteDriver.h"
#include "platform/db/ValueRead.h"

#include <QAtomicInteger>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <cmath>
#include <vector>

namespace platform::db {

namespace {

// ODBC's SQL_LONGVARCHAR and SQL_WLONGVARCHAR: the unbounded text of a CLOB or a PostgreSQL text.
constexpr int kLongText = -1;
constexpr int kLongWideText = -10;
constexpr int kNumeric = 2;
constexpr int kDecimal = 3;

QString dateText(const QDateTime& d) {
    return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Upper case where the engine folded an unquoted name to lower case, as the other drivers name
// their columns.
QString oracleName(const QString& s) {
    return s == s.toLower() ? s.toUpper() : s;
}

// The engine's words as its own client shows them: without the driver manager's brackets, the
// severity a PostgreSQL driver puts before them and the line it adds after them.
QString engineText(const QSqlError& e) {
    QString text = e.databaseText().trimmed();
    if (text.isEmpty()) text = e.driverText().trimmed();
    static const QRegularExpression brackets(QStringLiteral("^(\\[[^\\]]*\\])+\\s*"));
    text.remove(brackets);
    static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|ERRO):\\s+"));
    text.remove(severity);
    static const QRegularExpression driverLine(QStringLiteral(";?\\s*\\n(Error while [^\\n]*)$"));
    text.remove(driverLine);
    // The detail on a line of its own, as the engine's own client puts it, without its label.
    static const QRegularExpression detail(QStringLiteral("\\n(DETAIL|DETALHE):\\s+"));
    text.replace(detail, QStringLiteral("\n"));
    // The SQLite ODBC driver puts the engine's code after its words.
    const QString code = QStringLiteral(" (%1)").arg(e.nativeErrorCode());
    if (!e.nativeErrorCode().isEmpty() && text.endsWith(code)) text.chop(code.size());
    return text.trimmed();
}

// A refusal of a known kind, told from the engine's own words (a generic driver carries no
// SQLSTATE reliably): Oracle's, PostgreSQL's and SQLite's, with the column where they name one.
DatabaseError classified(const DatabaseError& e, const QString& message) {
    struct Rule {
        ErrorKind kind;
        QRegularExpression pattern; // the column, where the engine names it, is its first capture
    };
    static const Rule rules[] = {
        {ErrorKind::TooLong, QRegularExpression(QStringLiteral("ORA-12899: [^\\n]*\\.\"([^\"]+)\" \\("))},
        {ErrorKind::TooLong, QRegularExpression(QStringLiteral("value too long for type()"))},
        {ErrorKind::NotNull, QRegularExpression(QStringLiteral("ORA-01400: [^\\n]*\\.\"([^\"]+)\"\\)"))},
        {ErrorKind::NotNull, QRegularExpression(QStringLiteral("null value in column \"([^\"]+)\""))},
        {ErrorKind::NotNull,
         QRegularExpression(QStringLiteral("NOT NULL constraint failed: (?:[^.\\s]+\\.)*([^.\\s]+)"))},
        {ErrorKind::ForeignKey, QRegularExpression(QStringLiteral("ORA-02291()"))},
        {ErrorKind::ForeignKey,
         QRegularExpression(QStringLiteral(
             "violates foreign key constraint[^\\n]*\\n[^\\n]*Key \\(\"?([^,)\"]+)[^\\n]*is not present"))},
        {ErrorKind::ForeignKey, QRegularExpression(QStringLiteral(
                                    "(?:violates foreign key constraint|FOREIGN KEY constraint failed)()"))},
        {ErrorKind::Unique,
         QRegularExpression(QStringLiteral("duplicate key value[^\\n]*\\n[^\\n]*Key \\(\"?([^,)\"]+)"))},
        {ErrorKind::Unique,
         QRegularExpression(QStringLiteral("UNIQUE constraint failed: (?:[^.\\s]+\\.)*([^.,\\s]+)"))},
        {ErrorKind::Unique, QRegularExpression(QStringLiteral("(?:ORA-00001|duplicate key value)()"))},
    };
    if (e.kind() != ErrorKind::Other) return e;
    for (const Rule& r : rules)
        if (const auto m = r.pattern.match(message); m.hasMatch()) return e.classified(r.kind, m.captured(1));
    return e;
}

// What a rule needs of a refusal (busy, missing object, the duplicated key), read from the engine's
// own wording, which is all that reaches a generic driver reliably.
DatabaseError errorOf(const QSqlError& e, const QString& context, const QString& password) {
    QString message = engineText(e);
    QString ctx = context;
    if (!password.isEmpty()) {
        message.replace(password, QStringLiteral("***"));
        ctx.replace(password, QStringLiteral("***"));
    }
    const int code = e.nativeErrorCode().toInt();
    static const QRegularExpression busy(
        QStringLiteral("ORA-00054|ORA-30006|could not obtain lock|lock timeout|database is locked"),
        QRegularExpression::CaseInsensitiveOption);
    if (busy.match(message).hasMatch()) return DatabaseError::busyDatabase(code);
    static const QRegularExpression missing(
        QStringLiteral(
            "ORA-00942|ORA-02289|(relation|schema|sequence) \"[^\"]*\" does not exist|no such table"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression duplicatePg(QStringLiteral("unique constraint \"([^\"]+)\""));
    static const QRegularExpression duplicateOra(
        QStringLiteral("ORA-00001: [^(]*\\((?:[^.)]+\\.)?([^)]+)\\)"));
    QString duplicate;
    if (const auto m = duplicateOra.match(message); m.hasMatch())
        duplicate = m.captured(1).toUpper();
    else if (const auto p = duplicatePg.match(message); p.hasMatch())
        duplicate = p.captured(1).toUpper();
    const DatabaseError error(message, code, ctx, duplicate,
                              missing.match(message).hasMatch() ? ErrorKind::MissingObject
                                                                : ErrorKind::Other);
    return classified(error, message);
}

FieldType typeOf(const QSqlField& f, int& size) {
    size = 0;
    switch (f.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
        return FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // As the other drivers type a wide integer: a double, like every wide number.
        return FieldType::Float;
    case QMetaType::Double:
    case QMetaType::Float:
        // The connection's rule: NUMBER(p) and NUMBER(p,0) with p up to 8 are integers. Drivers
        // say "no scale" as 0 or as -1.
        return (f.typeID() == kNumeric || f.typeID() == kDecimal) && f.precision() <= 0 && f.length() >= 1 &&
                       f.length() <= 8
                   ? FieldType::Integer
                   : FieldType::Float;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        // A long text of a table is a memo, as a CLOB is; one the statement computes stays a string.
        if ((f.typeID() == kLongText || f.typeID() == kLongWideText) && !f.tableName().isEmpty())
            return FieldType::Memo;
        size = f.length() > 0 ? f.length() : 0;
        return FieldType::String;
    }
}

} // namespace

struct QtSqlConnection::State {
    QString name; // of the QSqlDatabase connection
    QString password;
    QSqlDatabase db;
    const Trace* trace = nullptr;
    Engine engine = Engine::Oracle;

    void traced(const QString& sql) const {
        if (trace && *trace) (*trace)(sql);
    }
};

namespace {

class QtSqlStatement final : public Statement {
public:
    QtSqlStatement(std::shared_ptr<QtSqlConnection::State> state, const QString& engineSql)
        : state_(std::move(state)), sql_(engineSql), query_(state_->db) {
        // One statement at a time: a plug-in would run the rest of the text unseen.
        if (hasSecondStatement(engineSql))
            throw DatabaseError(QStringLiteral("Apenas um comando SQL por vez"), 0, engineSql);
        const PositionalSql positional = positionalPlaceholders(engineSql, Dialect(state_->engine));
        occurrences_ = positional.occurrences;
        values_.assign(size_t(positional.parameterCount), QVariant(QMetaType::fromType<QString>()));
        query_.setForwardOnly(true);
        query_.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        if (!query_.prepare(positional.text)) throw errorOf(query_.lastError(), sql_, state_->password);
    }

    int parameterCount() const override { return int(values_.size()); }
    void bindNull(int i) override { set(i, QVariant(QMetaType::fromType<QString>())); }
    // PostgreSQL types a value from where the statement uses it only when it comes as text (a
    // number bound as a double would call no NUMERIC routine), as the engine's own driver sends it.
    void bindDouble(int i, double v) override {
        if (state_->engine != Engine::PostgreSQL) return set(i, v);
        if (v == std::trunc(v) && std::fabs(v) < 9.2e18) return set(i, QString::number(qint64(v)));
        set(i, QString::number(v, 'g', 17));
    }
    void bindInt64(int i, qint64 v) override {
        set(i, state_->engine == Engine::PostgreSQL ? QVariant(QString::number(v)) : QVariant(v));
    }
    void bindText(int i, const QString& v) override { set(i, v); }
    void bindBlob(int i, const QByteArray& v) override { set(i, v); }
    // The stand-in on SQLite keeps dates as text, and compares them as text.
    void bindDateTime(int i, const QDateTime& v) override {
        set(i, state_->engine == Engine::SQLite ? QVariant(dateText(v)) : QVariant(v));
    }
    void clearBindings() override {
        std::fill(values_.begin(), values_.end(), QVariant(QMetaType::fromType<QString>()));
    }

    bool step() override {
        if (!executed_) {
            for (qsizetype k = 0; k < occurrences_.size(); ++k)
                query_.bindValue(int(k), values_[size_t(occurrences_[k] - 1)]);
            state_->traced(sql_);
            if (!query_.exec()) throw errorOf(query_.lastError(), sql_, state_->password);
            executed_ = true;
            select_ = query_.isSelect();
            affected_ = select_ ? 0 : query_.numRowsAffected();
            if (select_) describe();
        }
        if (!select_) return false;
        if (!query_.next()) {
            if (query_.lastError().isValid()) throw errorOf(query_.lastError(), sql_, state_->password);
            row_.clear();
            return false;
        }
        // Read in column order: an ODBC driver hands a row's values over one after another only.
        row_.resize(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i)
            row_[i] = query_.value(int(i));
        ++serial_;
        return true;
    }
    void reset() override {
        query_.finish();
        executed_ = select_ = false;
        row_.clear();
    }

    int columnCount() const override { return int(columns_.size()); }
    ColumnInfo column(int i) const override { return columns_[size_t(i)]; }
    Storage storage(int i) const override {
        const QVariant& v = value(i);
        if (!v.isValid() || v.isNull()) return Storage::Null;
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return Storage::Integer;
        case QMetaType::Double:
        case QMetaType::Float:
            return Storage::Float;
        case QMetaType::QByteArray:
            return Storage::Blob;
        default:
            return Storage::Text;
        }
    }
    double columnDouble(int i) const override { return value(i).toDouble(); }
    qint64 columnInt64(int i) const override {
        const QVariant& v = value(i);
        if (v.typeId() == QMetaType::Double) return qint64(v.toDouble());
        return v.toLongLong();
    }
    std::string_view columnText(int i) const override {
        Cached& c = cached(i);
        if (c.serial != serial_) {
            c.serial = serial_;
            const QVariant& v = value(i);
            switch (v.typeId()) {
            case QMetaType::QDateTime:
                c.bytes = dateText(v.toDateTime()).toUtf8();
                break;
            case QMetaType::QDate:
                c.bytes = dateText(QDateTime(v.toDate(), QTime(0, 0))).toUtf8();
                break;
            case QMetaType::QByteArray:
                c.bytes = v.toByteArray();
                break;
            case QMetaType::Double:
                c.bytes = QByteArray::number(v.toDouble(), 'g', 17);
                break;
            default:
                c.bytes = v.toString().toUtf8();
                break;
            }
        }
        return {c.bytes.constData(), size_t(c.bytes.size())};
    }
    std::string_view columnBlob(int i) const override { return columnText(i); }
    // Devirtualised: this class is final.
    void readRow(RecordBuilder& b, const ColumnRead* cols, int n) const override {
        valueread::readRowInto(*this, b, cols, n);
    }
    qint64 rowsAffected() const override { return affected_; }

private:
    struct Cached {
        quint64 serial = 0;
        QByteArray bytes;
    };

    void set(int i, QVariant v) {
        if (i < 1 || i > int(values_.size())) return;
        values_[size_t(i - 1)] = std::move(v);
    }
    const QVariant& value(int i) const {
        static const QVariant none;
        return size_t(i) < row_.size() ? row_[size_t(i)] : none;
    }
    Cached& cached(int i) const {
        if (cache_.size() != columns_.size()) cache_.assign(columns_.size(), {});
        return cache_[size_t(i)];
    }
    void describe() {
        const QSqlRecord r = query_.record();
        columns_.assign(size_t(r.count()), {});
        for (int i = 0; i < r.count(); ++i) {
            const QSqlField f = r.field(i);
            ColumnInfo& c = columns_[size_t(i)];
            c.name = oracleName(f.name());
            c.type = typeOf(f, c.size);
            c.precision = f.length() > 0 ? f.length() : 0;
            c.scale = f.precision() > 0 ? f.precision() : 0;
            c.table = oracleName(f.tableName());
            c.origin = c.name;
        }
        cache_.clear();
    }

    std::shared_ptr<QtSqlConnection::State> state_;
    QString sql_;
    QSqlQuery query_;
    QList<int> occurrences_;
    std::vector<QVariant> values_;
    std::vector<ColumnInfo> columns_;
    std::vector<QVariant> row_;
    mutable std::vector<Cached> cache_;
    quint64 serial_ = 0;
    qint64 affected_ = 0;
    bool executed_ = false;
    bool select_ = false;
};

class QtSqlBulkLoad final : public BulkLoad {
public:
    QtSqlBulkLoad(std::unique_ptr<Statement> insert, int columns)
        : insert_(std::move(insert)), columns_(columns) {}
    void addNull() override {
        next([&](int i) { insert_->bindNull(i); });
    }
    void addInt64(qint64 v) override {
        next([&](int i) { insert_->bindInt64(i, v); });
    }
    void addDouble(double v) override {
        next([&](int i) { insert_->bindDouble(i, v); });
    }
    void addText(std::string_view utf8) override {
        next([&](int i) { insert_->bindText(i, QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))); });
    }
    void addBlob(std::string_view bytes) override {
        next([&](int i) { insert_->bindBlob(i, QByteArray(bytes.data(), qsizetype(bytes.size()))); });
    }
    void endRow() override {
        const int given = given_;
        given_ = 0;
        if (given != columns_) {
            insert_->clearBindings();
            throw DatabaseError(
                QStringLiteral("A linha tem %1 valores; a carga tem %2 colunas").arg(given).arg(columns_));
        }
        insert_->step();
        insert_->reset();
    }

private:
    template <class Bind> void next(Bind bind) {
        ++given_;
        if (given_ <= columns_) bind(given_);
    }
    std::unique_ptr<Statement> insert_;
    int columns_;
    int given_ = 0;
};

QString installedDrivers() {
    return QSqlDatabase::drivers().join(QStringLiteral(", "));
}

} // namespace

std::optional<QtSqlConnection::Target> QtSqlConnection::parse(const QString& text) {
    const QString t = text.trimmed();
    static const QString prefix = QStringLiteral("qtsql:");
    if (!t.startsWith(prefix, Qt::CaseInsensitive)) return std::nullopt;
    const qsizetype semicolon = t.indexOf(u';');
    const QString head = t.mid(prefix.size(), semicolon < 0 ? -1 : semicolon - prefix.size()).trimmed();
    Target target;
    target.database = semicolon < 0 ? QString() : t.mid(semicolon + 1).trimmed();
    const qsizetype colon = head.indexOf(u':');
    target.qtDriver = (colon < 0 ? head : head.left(colon)).trimmed();
    const QString engine = colon < 0 ? QString() : head.mid(colon + 1).trimmed().toLower();
    if (engine.isEmpty() || engine == u"oracle")
        target.engine = Engine::Oracle;
    else if (engine == u"postgresql")
        target.engine = Engine::PostgreSQL;
    else if (engine == u"sqlite")
        target.engine = Engine::SQLite;
    else
        throw DatabaseError(QStringLiteral("Banco de dados desconhecido \"%1\" no nome do servidor; "
                                           "use oracle, postgresql ou sqlite")
                                .arg(engine));
    if (target.qtDriver.isEmpty())
        throw DatabaseError(
            QStringLiteral("O nome do servidor não diz qual driver Qt SQL usar (qtsql:QODBC;...)"));
    return target;
}

QtSqlConnection::QtSqlConnection(Target target) : target_(std::move(target)) {}

QtSqlConnection::~QtSqlConnection() {
    close();
}

void QtSqlConnection::open(const ConnectParams& p) {
    close();
    if (!QSqlDatabase::isDriverAvailable(target_.qtDriver)) {
        const QString installed =
            installedDrivers().isEmpty() ? QStringLiteral("nenhum") : installedDrivers();
        throw DatabaseError((target_.engine == Engine::Oracle
                                 ? QStringLiteral("Não há driver Oracle disponível nesta instalação: ")
                                 : QString()) +
                            QStringLiteral("o driver Qt SQL %1 não está instalado (instalados: %2)")
                                .arg(target_.qtDriver, installed));
    }
    static QAtomicInteger<quint64> serial;
    auto state = std::make_shared<State>();
    state->name = QStringLiteral("patrimonio-qtsql-%1").arg(serial.fetchAndAddRelaxed(1) + 1);
    state->password = p.password;
    state->engine = target_.engine;
    state->trace = &trace_;
    state->db = QSqlDatabase::addDatabase(target_.qtDriver, state->name);
    state->db.setDatabaseName(target_.database.isEmpty() ? p.database : target_.database);
    // PostgreSQL folds unquoted names: a login written in upper case, as the ERP writes every
    // login, is the lower-case role.
    const bool folds = target_.engine == Engine::PostgreSQL && p.userName == p.userName.toUpper();
    if (!p.userName.isEmpty()) state->db.setUserName(folds ? p.userName.toLower() : p.userName);
    if (!p.password.isEmpty()) state->db.setPassword(p.password);
    // SQLite behind the plug-in gets the stand-in's routines and owner files as ours does: the
    // plug-in opens its connection in this process, with this process's SQLite library.
    std::optional<SqliteAdoption> adoption;
    if (target_.engine == Engine::SQLite) adoption.emplace(p.userName);
    const bool opened = state->db.open();
    if (!opened || (adoption && adoption->adopted() == 0)) {
        DatabaseError e = errorOf(state->db.lastError(), {}, p.password);
        if (adoption && !adoption->error().isEmpty())
            e = DatabaseError(adoption->error());
        else if (opened)
            e = DatabaseError(
                QStringLiteral("O driver Qt SQL %1 não abriu o SQLite deste programa: as rotinas "
                               "do banco de dados não puderam ser registradas")
                    .arg(target_.qtDriver));
        state->db.close();
        state->db = QSqlDatabase();
        QSqlDatabase::removeDatabase(state->name);
        throw e;
    }
    adoption.reset();
    state_ = std::move(state);
}

void QtSqlConnection::close() {
    if (!state_) return;
    const QString name = state_->name;
    state_->db.close();
    state_->db = QSqlDatabase();
    state_->trace = nullptr;
    state_.reset();
    QSqlDatabase::removeDatabase(name);
}

bool QtSqlConnection::isOpen() const {
    return state_ && state_->db.isOpen();
}

std::unique_ptr<Statement> QtSqlConnection::prepare(const QString& engineSql) {
    if (!state_) throw DatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    return std::make_unique<QtSqlStatement>(state_, engineSql);
}

void QtSqlConnection::exec(const QString& engineSql) {
    if (!state_) throw DatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    state_->traced(engineSql);
    QSqlQuery q(state_->db);
    if (!q.exec(engineSql)) throw errorOf(q.lastError(), engineSql, state_->password);
}

void QtSqlConnection::begin(IsolationLevel level) {
    if (!state_) throw DatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    if (!state_->db.transaction()) throw errorOf(state_->db.lastError(), {}, state_->password);
    if (target_.engine == Engine::SQLite || level == IsolationLevel::ReadCommitted) return;
    // Oracle has no repeatable read: its serializable level is the one that gives it.
    exec(level == IsolationLevel::RepeatableRead && target_.engine == Engine::PostgreSQL
             ? QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ")
             : QStringLiteral("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"));
}

void QtSqlConnection::commit() {
    if (!state_) throw DatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    state_->traced(QStringLiteral("COMMIT"));
    if (!state_->db.commit()) throw errorOf(state_->db.lastError(), {}, state_->password);
}

void QtSqlConnection::rollback() {
    if (!state_) return;
    state_->traced(QStringLiteral("ROLLBACK"));
    if (!state_->db.rollback()) throw errorOf(state_->db.lastError(), {}, state_->password);
}

std::unique_ptr<BulkLoad> QtSqlConnection::bulkLoad(const QString& table, const QStringList& columns) {
    const Dialect dialect(target_.engine);
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << dialect.placeholder(int(i) + 1, QStringLiteral("P%1").arg(i + 1));
    return std::make_unique<QtSqlBulkLoad>(
        prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))),
        int(columns.size()));
}

void* QtSqlConnection::nativeHandle() const {
    if (!state_) return nullptr;
    return state_->db.driver()->handle().value<void*>();
}

} // namespace platform::db
