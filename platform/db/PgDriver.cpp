#include "platform/db/PgDriver.h"

#include "platform/db/Errors.h"
#include "platform/db/ValueRead.h"
#include "platform/db/Waiting.h"
#include "platform/db/WallClock.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <libpq-fe.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace platform::db {

namespace {

// Oids of the built-in types read here; the server fixes them for every release.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
              kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTimestamp = 1114,
              kTimestampTz = 1184, kNumeric = 1700;

// How a column's text form is read.
enum class Kind : char { Int, Float, Bool, Text, TextTz, Bytes };

struct Column {
    ColumnInfo info;
    Kind kind = Kind::Text;
};

struct Described {
    std::vector<Oid> paramTypes;
    std::vector<Column> columns;
};

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

struct TableInfo {
    QString name;
    QHash<int, std::pair<QString, QString>> columns; // attnum -> name, declared type
};

// Oracle keeps unquoted names in upper case, PostgreSQL in lower case: a name with no upper-case
// letter is what an unquoted name became, and reads as Oracle would name it.
QString oracleName(const char* name) {
    const QString s = QString::fromUtf8(name);
    return s == s.toLower() ? s.toUpper() : s;
}

Column typed(Oid type, int mod) {
    Column c;
    ColumnInfo& i = c.info;
    switch (type) {
    case kBool:
        i.type = FieldType::Integer;
        c.kind = Kind::Bool;
        break;
    case kInt2:
    case kInt4:
    case kOid:
        i.type = FieldType::Integer;
        c.kind = Kind::Int;
        break;
    case kInt8:
        // As the SQLite driver types its INTEGER columns: a double, like every wide number.
        i.type = FieldType::Float;
        c.kind = Kind::Int;
        break;
    case kFloat4:
    case kFloat8:
        i.type = FieldType::Float;
        c.kind = Kind::Float;
        break;
    case kNumeric: {
        if (mod >= 4) {
            const int m = mod - 4;
            i.precision = (m >> 16) & 0xffff;
            i.scale = ((m & 0x7ff) ^ 1024) - 1024; // an 11-bit signed scale
        }
        // The connection's rule: NUMBER(p) and NUMBER(p,0) with p up to 8 are integers.
        const bool exactSmall = i.scale == 0 && i.precision >= 1 && i.precision <= 8;
        i.type = exactSmall ? FieldType::Integer : FieldType::Float;
        c.kind = exactSmall ? Kind::Int : Kind::Float;
        break;
    }
    case kDate:
    case kTimestamp:
        i.type = FieldType::DateTime;
        break;
    case kTimestampTz:
        i.type = FieldType::DateTime;
        c.kind = Kind::TextTz;
        break;
    case kBpchar:
    case kVarchar:
        i.type = FieldType::String;
        i.size = mod >= 4 ? mod - 4 : 0;
        break;
    case kBytea:
        i.type = FieldType::Blob;
        c.kind = Kind::Bytes;
        break;
    default:
        i.type = FieldType::String;
        break;
    }
    return c;
}

// A server that stops answering is given up this long after a statement's own limit would have
// ended it: the server's cancel arrives well before then.
constexpr int kSilenceMs = 15000;

// Passwords written into the connection text itself, as they stand there: libpq quotes back
// text it cannot read, a whole URI at times.
QStringList passwordsIn(const QString& text) {
    static const QRegularExpression uri(QStringLiteral("^\\s*postgres(?:ql)?://[^:/@]*:([^/@]+)@"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression keyValue(
        QStringLiteral("(?:^|[\\s?&])password\\s*=\\s*('[^']*'?|[^\\s&]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    if (const auto m = uri.match(text); m.hasMatch()) out << m.captured(1);
    for (auto it = keyValue.globalMatch(text); it.hasNext();) {
        QString v = it.next().captured(1);
        if (v.startsWith(u'\'')) v = v.mid(1);
        if (v.endsWith(u'\'')) v.chop(1);
        out << v;
    }
    for (qsizetype i = 0, n = out.size(); i < n; ++i)
        out << QString::fromUtf8(QByteArray::fromPercentEncoding(out[i].toUtf8()));
    out.removeAll(QString());
    out.removeDuplicates();
    return out;
}

} // namespace

// Where a password stands in a text (the value of a password parameter, the password of a URI's
// user part) it is replaced; elsewhere its letters are left alone, so that a short password
// neither garbles a message nor shows where it was taken out.
QString scrubPasswords(const QString& text, const QString& connectionText, const QStringList& secrets) {
    static const QRegularExpression uri(QStringLiteral("(postgres(?:ql)?://[^:/@\\s\"]*:)([^/@\\s\"]+)(@)"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression keyValue(
        QStringLiteral("((?:^|[\\s?&\"'])password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|[^\\s&\"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Where the passwords stand in a text: the spans of their values.
    const auto spans = [](const QString& t) {
        std::vector<std::pair<qsizetype, qsizetype>> out;
        for (const QRegularExpression* re : {&uri, &keyValue})
            for (auto it = re->globalMatch(t); it.hasNext();) {
                const auto m = it.next();
                out.emplace_back(m.capturedStart(2), m.capturedEnd(2));
            }
        return out;
    };
    const auto mask = [](const QString& t, std::vector<bool> hidden) {
        QString out;
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (!hidden[size_t(i)])
                out += t[i];
            else if (i == 0 || !hidden[size_t(i - 1)])
                out += QStringLiteral("****");
        }
        return out;
    };
    std::vector<bool> hidden(size_t(text.size()), false);
    for (const auto& [from, to] : spans(text))
        std::fill(hidden.begin() + from, hidden.begin() + to, true);
    // libpq quotes back the piece of the connection text it cannot read: a password inside such
    // a piece is hidden where it stood in the connection text.
    const auto standing = spans(connectionText);
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    for (auto it = quoted.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString piece = m.captured(1);
        // Only a piece found once in the connection text tells where it came from.
        const qsizetype at = connectionText.indexOf(piece);
        if (at < 0 || connectionText.indexOf(piece, at + 1) >= 0) continue;
        for (const auto& [from, to] : standing)
            for (qsizetype k = std::max(at, from); k < std::min(at + piece.size(), to); ++k)
                hidden[size_t(m.capturedStart(1) + k - at)] = true;
    }
    // A password written on its own in a URI that libpq could not split is still its value.
    for (const QString& secret : secrets)
        if (!secret.isEmpty() && connectionText.contains(QStringLiteral(":") + secret + QStringLiteral("@")))
            for (qsizetype at = text.indexOf(u':' + secret + u'@'); at >= 0;
                 at = text.indexOf(u':' + secret + u'@', at + 1))
                std::fill(hidden.begin() + at + 1, hidden.begin() + at + 1 + secret.size(), true);
    return mask(text, std::move(hidden));
}

namespace {

QByteArray number(qint64 v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QByteArray(buf, r.ptr - buf);
}

// A parameter's value as it is sent: text, or bytes for bytea.
struct Bound {
    QByteArray value;
    bool null = true;
    bool binary = false;
};

// Sends a prepared statement with its values without waiting for the answer.
bool sendPrepared(PGconn* c, const QByteArray& name, const std::vector<Bound>& params) {
    const size_t n = params.size();
    std::vector<const char*> values(n);
    std::vector<int> lengths(n), formats(n);
    for (size_t k = 0; k < n; ++k) {
        if (params[k].null) continue;
        // Text values are read up to their terminating zero, which QByteArray always keeps.
        values[k] = params[k].value.constData();
        lengths[k] = int(params[k].value.size());
        formats[k] = params[k].binary ? 1 : 0;
    }
    return PQsendQueryPrepared(c, name.constData(), int(n), values.data(), lengths.data(), formats.data(), 0);
}

class PgStatement;
class PgRowBatch;

// The rows of one bulk load not yet sent, in COPY's text form.
struct PgCopy {
    QByteArray statement; // COPY ... FROM STDIN
    QString table;
    Oid oid = InvalidOid;
    std::vector<Oid> parents; // tables its foreign keys point to
    int columns = 0;
    std::string rows;
    bool held = false; // listed among the session's copies
};

// Rows held back past this many bytes go to the server at once: enough for COPY to pay off,
// little against the memory a large fill has.
constexpr size_t kHeldLimit = size_t(32) << 20;

} // namespace

struct PgSession {
    PGconn* conn = nullptr;
    ConnectParams params;             // of the open, for a new session after a loss
    QStringList secrets;              // never shown in a message
    PgStatement* streaming = nullptr; // whose result is still arriving
    PgRowBatch* batch = nullptr;      // whose rows are in the pipeline
    bool rowStatements = false;       // a batch's savepoint statements are prepared
    quint64 statements = 0;           // numbers the names of prepared statements
    std::vector<QByteArray> unused;   // prepared statements to deallocate
    QHash<Oid, TableInfo> tables;
    DriverConnection::Trace trace;
    std::vector<std::shared_ptr<PgCopy>> copies; // with rows held back, in the order first held
    size_t heldBytes = 0;
    int busyTimeoutMs = kDefaultBusyTimeoutMs;
    int statementTimeoutMs = kDefaultStatementTimeoutMs;
    bool gaveUp = false;    // the server stayed silent past every bound, and the session was cut
    quint64 generation = 0; // counts the sessions opened; statements prepared in an older one
                            // are prepared again before they run

    ~PgSession() {
        if (conn) PQfinish(conn);
    }

    PGconn* live() const {
        if (!conn) throw DatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta"));
        if (PQstatus(conn) == CONNECTION_BAD)
            throw DatabaseError::connectionLost(sqlStateCode("08003"), {}, false);
        return conn;
    }

    // Waits for what the server sends without stopping the windows. A server silent for longer
    // than a statement may run (stopped, or the network gone) is given up: the session is cut,
    // and whoever waits reads a lost connection.
    void await() noexcept {
        PGconn* c = conn;
        if (!c) return;
        QElapsedTimer since;
        since.start();
        const qint64 limit = statementTimeoutMs > 0 ? qint64(statementTimeoutMs) + kSilenceMs : -1;
        while (PQisBusy(c) && PQstatus(c) != CONNECTION_BAD) {
            pollfd p{PQsocket(c), POLLIN, 0};
            if (p.fd < 0) return;
            const int ready = ::poll(&p, 1, 50);
            if (ready != 0 && !PQconsumeInput(c)) return;
            if (since.elapsed() >= kPaintAfterMs) keepPainting();
            if (limit >= 0 && since.elapsed() > limit) {
                gaveUp = true;
                ::shutdown(p.fd, SHUT_RDWR);
                PQconsumeInput(c);
                return;
            }
        }
    }
    PGresult* result() {
        await();
        return PQgetResult(conn);
    }
    // The answer to what was sent, as PQexec gives it: the first error, else the last result.
    Result collect() {
        Result kept;
        while (PGresult* r = result()) {
            const ExecStatusType st = PQresultStatus(r);
            if (kept && PQresultStatus(kept.get()) == PGRES_FATAL_ERROR)
                PQclear(r);
            else
                kept.reset(r);
            if (st == PGRES_COPY_IN || st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH ||
                PQstatus(conn) == CONNECTION_BAD)
                break;
        }
        return kept;
    }
    Result exec(const char* sql) {
        if (!PQsendQuery(live(), sql)) return Result();
        return collect();
    }
    Result execParams(const char* sql, int n, const char* const* values) {
        if (!PQsendQueryParams(live(), sql, n, nullptr, values, nullptr, nullptr, 0)) return Result();
        return collect();
    }

    QString scrub(const QString& text) const { return scrubPasswords(text, params.database, secrets); }

    DatabaseError error(const PGresult* r, const QString& context) const {
        QString message;
        int code = 0;
        QString duplicateKey;
        if (const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr) {
            message = QString::fromUtf8(primary);
            if (const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL))
                message += u'\n' + QString::fromUtf8(detail);
            if (const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE)) code = sqlStateCode(state);
            if (code == sqlStateCode("23505"))
                if (const char* name = PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME))
                    duplicateKey = QString::fromUtf8(name).toUpper();
        } else {
            if (r) message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            if (message.isEmpty() && conn) message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            if (message.isEmpty()) message = QStringLiteral("Erro do PostgreSQL sem mensagem");
            if (conn && PQstatus(conn) == CONNECTION_BAD) code = sqlStateCode("08006");
        }
        // A lock not granted in time (lock_timeout, NOWAIT) is another user's doing, as on SQLite.
        if (code == sqlStateCode("55P03")) return DatabaseError::busyDatabase(code);
        if (gaveUp) {
            DatabaseError e =
                DatabaseError::statementTimeout(sqlStateCode("57014"), statementTimeoutMs, scrub(context));
            return DatabaseError(e.message(), e.code(), e.context(), {}, ErrorKind::ConnectionLost);
        }
        if (code == sqlStateCode("57014"))
            return DatabaseError::statementTimeout(code, statementTimeoutMs, scrub(context));
        // The server ended the session (restarted, backend ended) or the line to it is gone: libpq's
        // words say nothing a user can act on.
        if ((conn && PQstatus(conn) == CONNECTION_BAD) || sqlStateText(code).startsWith(u"08") ||
            code == sqlStateCode("57P01") || code == sqlStateCode("57P02") || code == sqlStateCode("57P03"))
            return DatabaseError::connectionLost(code, scrub(context));
        // A relation (a sequence too) or the schema of a qualified name that is not there.
        const bool missing = code == sqlStateCode("42P01") || code == sqlStateCode("3F000");
        const DatabaseError e(scrub(message), code, scrub(context), duplicateKey,
                              missing ? ErrorKind::MissingObject : ErrorKind::Other);
        return classify(e, r);
    }

    // A refusal of a known kind, with the column it names: the column of a NOT NULL, the first
    // column of the key a detail shows ("Key (COL)=(...)").
    static DatabaseError classify(const DatabaseError& e, const PGresult* r) {
        const auto field = [r](int which) {
            const char* v = r ? PQresultErrorField(r, which) : nullptr;
            return v ? QString::fromUtf8(v) : QString();
        };
        const auto keyColumn = [&] {
            static const QRegularExpression key(QStringLiteral("^Key \\(\"?([^,)\"]+)"));
            return key.match(field(PG_DIAG_MESSAGE_DETAIL)).captured(1);
        };
        const int code = e.code();
        if (code == sqlStateCode("22001"))
            return e.classified(ErrorKind::TooLong, field(PG_DIAG_COLUMN_NAME));
        if (code == sqlStateCode("23502"))
            return e.classified(ErrorKind::NotNull, field(PG_DIAG_COLUMN_NAME));
        if (code == sqlStateCode("23505")) return e.classified(ErrorKind::Unique, keyColumn());
        if (code == sqlStateCode("23503")) {
            // A row others point at is not one of its own columns' fault.
            const bool referenced = field(PG_DIAG_MESSAGE_DETAIL).contains(u"still referenced");
            return e.classified(ErrorKind::ForeignKey, referenced ? QString() : keyColumn());
        }
        return e;
    }

    // Runs text without parameters; throws on failure.
    Result run(const QByteArray& sql) {
        live();
        idle();
        if (trace) trace(QString::fromUtf8(sql));
        Result r = exec(sql.constData());
        const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY)
            throw error(r.get(), QString::fromUtf8(sql));
        return r;
    }

    void idle();
    // A new session with the parameters of the open, in place of the one lost; statements
    // prepared before are prepared again when they next run. Throws when the server cannot be
    // reached.
    void connect();
    Described prepare(const QByteArray& name, const QString& sql);
    void release(const QByteArray& name, quint64 preparedIn);
    void describeCopy(PgCopy& copy);
    void hold(const std::shared_ptr<PgCopy>& copy, std::string_view row);
    void dropCopies() {
        for (const auto& c : copies) {
            c->rows.clear();
            c->held = false;
        }
        copies.clear();
        heldBytes = 0;
    }

private:
    Described describe(const QByteArray& name, const QString& sql, const std::function<void()>& recover);
    void lookUpTables(const std::vector<Oid>& oids);
    void sendCopies();
    void sendCopy(const PgCopy& copy);
};

namespace {

// Ends a COPY a statement started, so that the results after it can be read: this interface
// has no way to carry COPY data.
PGresult* nextResult(PgSession& s) {
    PGresult* r = s.result();
    while (r) {
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_COPY_IN) {
            PQputCopyEnd(s.conn, "COPY FROM STDIN is not supported by this connection");
        } else if (st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH) {
            char* buf = nullptr;
            while (PQgetCopyData(s.conn, &buf, 0) > 0)
                PQfreemem(buf);
        } else {
            break;
        }
        PQclear(r);
        r = s.result();
    }
    return r;
}

class PgStatement final : public Statement {
public:
    PgStatement(std::shared_ptr<PgSession> s, QByteArray name, QString sql, Described d)
        : s_(std::move(s)), name_(std::move(name)), sql_(std::move(sql)), types_(std::move(d.paramTypes)),
          columns_(std::move(d.columns)), params_(types_.size()), generation_(s_->generation) {}
    ~PgStatement() override {
        reset();
        s_->release(name_, generation_);
    }

    int parameterCount() const override { return int(types_.size()); }
    void bindNull(int i) override { slot(i) = Bound(); }
    void bindInt64(int i, qint64 v) override { setText(i, number(v)); }
    void bindDouble(int i, double v) override {
        const Oid t = types_[size_t(index(i))];
        if (std::isnan(v)) return setText(i, "NaN");
        if (std::isinf(v)) return setText(i, v > 0 ? "Infinity" : "-Infinity");
        // Integer columns take a whole number written as one; numbers here are doubles.
        if ((t == kInt2 || t == kInt4 || t == kInt8) && v == std::trunc(v) && std::fabs(v) < 9.2e18)
            return setText(i, number(qint64(v)));
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        setText(i, QByteArray(buf, r.ptr - buf));
    }
    void bindText(int i, const QString& v) override { setBytes(i, v.toUtf8()); }
    void bindBlob(int i, const QByteArray& v) override { setBytes(i, v); }
    void bindDateTime(int i, const QDateTime& v) override {
        if (!v.isValid()) return bindNull(i);
        setText(i, wallMsToIso(toWallMs(v)));
    }
    void clearBindings() override { std::fill(params_.begin(), params_.end(), Bound()); }

    bool step() override {
        if (phase_ == Phase::Done) return false;
        dropRow();
        if (phase_ == Phase::Ready) send();
        for (;;) {
            if (!readAhead_.empty()) {
                held_ = std::move(readAhead_.front());
                readAhead_.pop_front();
                unpack();
                return delivered();
            }
            Result r(next());
            if (!r) {
                finish();
                return false;
            }
            switch (PQresultStatus(r.get())) {
            case PGRES_SINGLE_TUPLE:
                row_ = r.release();
                cells_.resize(size_t(PQnfields(row_)));
                for (int i = 0; i < int(cells_.size()); ++i)
                    cells_[size_t(i)] = PQgetisnull(row_, 0, i)
                                            ? Cell{nullptr, -1}
                                            : Cell{PQgetvalue(row_, 0, i), PQgetlength(row_, 0, i)};
                return delivered();
            case PGRES_TUPLES_OK:
            case PGRES_COMMAND_OK:
                affected_ = std::atoll(PQcmdTuples(r.get()));
                break;
            case PGRES_EMPTY_QUERY:
                break;
            default: {
                const DatabaseError e = s_->error(r.get(), sql_);
                r.reset();
                finish();
                if (!mayPrepareAgain(e)) throw e;
                retried_ = true;
                prepareAgain();
                send();
            }
            }
        }
    }

    void reset() override {
        dropRow();
        discard();
        phase_ = Phase::Ready;
        delivered_ = retried_ = false;
    }

    int columnCount() const override { return int(columns_.size()); }
    ColumnInfo column(int i) const override { return columns_[size_t(i)].info; }
    Storage storage(int i) const override {
        if (size_t(i) >= cells_.size() || cells_[size_t(i)].length < 0) return Storage::Null;
        switch (columns_[size_t(i)].kind) {
        case Kind::Int:
        case Kind::Bool:
            return Storage::Integer;
        case Kind::Float:
            return Storage::Float;
        case Kind::Bytes:
            return Storage::Blob;
        default:
            return Storage::Text;
        }
    }
    double columnDouble(int i) const override {
        const std::string_view s = raw(i);
        if (columns_[size_t(i)].kind == Kind::Bool) return s == "t" ? 1 : 0;
        double d = 0;
        std::from_chars(s.data(), s.data() + s.size(), d);
        return d;
    }
    qint64 columnInt64(int i) const override {
        const std::string_view s = raw(i);
        if (columns_[size_t(i)].kind == Kind::Bool) return s == "t" ? 1 : 0;
        qint64 v = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return v;
        const double d = columnDouble(i);
        return std::isfinite(d) && std::fabs(d) < 9.2e18 ? qint64(d) : 0;
    }
    std::string_view columnText(int i) const override {
        std::string_view s = raw(i);
        switch (columns_[size_t(i)].kind) {
        case Kind::Bool:
            return s == "t" ? "1" : "0";
        case Kind::TextTz:
            // The wall-clock time in the session's zone, as a DATE column holds it.
            if (s.size() > 19) {
                const size_t sign = s.find_first_of("+-", 19);
                if (sign != std::string_view::npos) s = s.substr(0, sign);
            }
            return s;
        default:
            return s;
        }
    }
    std::string_view columnBlob(int i) const override {
        const std::string_view s = raw(i);
        if (columns_[size_t(i)].kind != Kind::Bytes) return s;
        if (blobs_.size() != columns_.size()) blobs_.assign(columns_.size(), {});
        Decoded& d = blobs_[size_t(i)];
        if (d.serial != serial_) {
            d.serial = serial_;
            d.bytes.clear();
            if (s.size() >= 2 && s[0] == '\\' && s[1] == 'x') {
                d.bytes.resize((s.size() - 2) / 2);
                for (size_t k = 0; k < d.bytes.size(); ++k)
                    d.bytes[k] = char(hex(s[2 + 2 * k]) << 4 | hex(s[3 + 2 * k]));
            } else {
                size_t n = 0;
                unsigned char* u = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s.data()), &n);
                if (u) d.bytes.assign(reinterpret_cast<const char*>(u), n);
                PQfreemem(u);
            }
        }
        return d.bytes;
    }
    // Devirtualised: this class is final.
    void readRow(RecordBuilder& b, const ColumnRead* cols, int n) const override {
        valueread::readRowInto(*this, b, cols, n);
    }
    qint64 rowsAffected() const override { return affected_; }

    // Another command needs the connection: what is left of this result is read now and kept.
    void drain() {
        if (s_->streaming != this) return;
        s_->streaming = nullptr;
        while (PGresult* r = nextResult(*s_)) {
            if (PQresultStatus(r) != PGRES_SINGLE_TUPLE) {
                ends_.push_back(r);
                continue;
            }
            readAhead_.push_back(pack(r));
            PQclear(r);
        }
        unread_ = false;
    }

    // Prepared in the session now open: one lost since is replaced, and this statement with it.
    void current() {
        if (generation_ != s_->generation) prepareAgain();
    }

    // What a row batch sends of it.
    const QByteArray& name() const { return name_; }
    const std::vector<Bound>& bound() const { return params_; }
    const QString& sql() const { return sql_; }

private:
    struct Decoded {
        quint64 serial = 0;
        std::string bytes;
    };
    enum class Phase { Ready, Running, Done };

    static int hex(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

    int index(int i) const {
        if (i < 1 || i > int(params_.size()))
            throw DatabaseError(
                QStringLiteral("Parâmetro %1 fora do intervalo (1 a %2)").arg(i).arg(params_.size()), 0,
                sql_);
        return i - 1;
    }
    Bound& slot(int i) { return params_[size_t(index(i))]; }
    void setText(int i, const QByteArray& v) { slot(i) = Bound{v, false, false}; }
    // bytea travels in binary, byte for byte; everything else as the text its type reads.
    void setBytes(int i, const QByteArray& v) {
        slot(i) = Bound{v, false, types_[size_t(index(i))] == kBytea};
    }

    std::string_view raw(int i) const {
        if (size_t(i) >= cells_.size() || cells_[size_t(i)].length < 0) return {};
        return {cells_[size_t(i)].data, size_t(cells_[size_t(i)].length)};
    }

    bool delivered() {
        ++serial_;
        delivered_ = true;
        return true;
    }

    // A row read ahead, in one block: each column's length (-1 for NULL), then the values.
    static std::string pack(const PGresult* r) {
        const int n = PQnfields(r);
        size_t bytes = size_t(n) * sizeof(int);
        for (int i = 0; i < n; ++i)
            bytes += size_t(PQgetlength(r, 0, i));
        std::string out;
        out.reserve(bytes);
        for (int i = 0; i < n; ++i) {
            const int len = PQgetisnull(r, 0, i) ? -1 : PQgetlength(r, 0, i);
            out.append(reinterpret_cast<const char*>(&len), sizeof len);
        }
        for (int i = 0; i < n; ++i)
            out.append(PQgetvalue(r, 0, i), size_t(PQgetlength(r, 0, i)));
        return out;
    }
    void unpack() {
        const size_t n = columns_.size();
        cells_.resize(n);
        const char* data = held_.data() + n * sizeof(int);
        for (size_t i = 0; i < n; ++i) {
            int len;
            std::memcpy(&len, held_.data() + i * sizeof(int), sizeof len);
            cells_[i] = Cell{len < 0 ? nullptr : data, len};
            if (len > 0) data += len;
        }
    }

    void send() {
        PGconn* c = s_->live();
        current();
        s_->idle();
        if (s_->trace) s_->trace(sql_);
        if (!sendPrepared(c, name_, params_)) throw s_->error(nullptr, sql_);
        PQsetSingleRowMode(c);
        s_->streaming = this;
        unread_ = true;
        phase_ = Phase::Running;
        affected_ = 0;
    }

    PGresult* next() {
        if (!ends_.empty()) {
            PGresult* r = ends_.front();
            ends_.pop_front();
            return r;
        }
        if (!unread_) return nullptr;
        if (s_->streaming != this) {
            unread_ = false;
            throw DatabaseError(QStringLiteral("Conexão com o banco de dados fechada durante a leitura"), 0,
                                sql_);
        }
        PGresult* r = nextResult(*s_);
        if (!r) {
            s_->streaming = nullptr;
            unread_ = false;
        }
        return r;
    }

    void dropRow() {
        if (row_) PQclear(row_);
        row_ = nullptr;
        cells_.clear();
    }

    // Reads what is left of the result and lets it go.
    void discard() {
        for (PGresult* r : ends_)
            PQclear(r);
        ends_.clear();
        readAhead_.clear();
        held_.clear();
        if (s_->streaming == this) {
            s_->streaming = nullptr;
            while (PGresult* r = nextResult(*s_))
                PQclear(r);
        }
        unread_ = false;
    }

    void finish() {
        discard();
        phase_ = Phase::Done;
    }

    // A table changed under a prepared statement so that its rows changed shape: the server
    // refuses the old plan. Outside a transaction nothing was done, so it is prepared again.
    bool mayPrepareAgain(const DatabaseError& e) const {
        return !delivered_ && !retried_ && e.code() == sqlStateCode("0A000") && s_->conn &&
               PQtransactionStatus(s_->conn) == PQTRANS_IDLE;
    }
    void prepareAgain() {
        QByteArray name = "pat_" + QByteArray::number(++s_->statements);
        Described d = s_->prepare(name, sql_);
        s_->release(name_, generation_);
        generation_ = s_->generation;
        name_ = std::move(name);
        types_ = std::move(d.paramTypes);
        columns_ = std::move(d.columns);
        blobs_.clear();
    }

    std::shared_ptr<PgSession> s_;
    QByteArray name_;
    QString sql_;
    std::vector<Oid> types_;
    std::vector<Column> columns_;
    std::vector<Bound> params_;
    Phase phase_ = Phase::Ready;
    // The current row: a result of its own while streaming, or a block read ahead.
    struct Cell {
        const char* data;
        int length; // -1: NULL
    };
    std::vector<Cell> cells_;
    PGresult* row_ = nullptr;
    std::string held_;
    std::deque<std::string> readAhead_;
    std::deque<PGresult*> ends_; // what followed the rows read ahead: the outcome or the error
    bool unread_ = false;        // the connection still carries results of this statement
    bool delivered_ = false;
    bool retried_ = false;
    qint64 affected_ = 0;
    quint64 serial_ = 0;
    mutable std::vector<Decoded> blobs_;
    quint64 generation_; // of the session it was prepared in
};

// Rows in COPY's text form, one line each, held by the session until something needs the
// connection: many rows then go in one COPY, which the server takes several times faster than
// the same rows as INSERTs.
class PgBulkLoad final : public BulkLoad {
public:
    PgBulkLoad(std::shared_ptr<PgSession> s, std::shared_ptr<PgCopy> c)
        : s_(std::move(s)), c_(std::move(c)) {}

    void addNull() override {
        next();
        row_ += "\\N";
    }
    void addInt64(qint64 v) override {
        next();
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        row_.append(buf, size_t(r.ptr - buf));
    }
    void addDouble(double v) override {
        next();
        if (std::isnan(v)) {
            row_ += "NaN";
        } else if (std::isinf(v)) {
            row_ += v > 0 ? "Infinity" : "-Infinity";
        } else {
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, v);
            row_.append(buf, size_t(r.ptr - buf));
        }
    }
    void addText(std::string_view v) override {
        next();
        for (const char ch : v) {
            switch (ch) {
            case '\\':
                row_ += "\\\\";
                break;
            case '\n':
                row_ += "\\n";
                break;
            case '\r':
                row_ += "\\r";
                break;
            case '\t':
                row_ += "\\t";
                break;
            default:
                row_ += ch;
            }
        }
    }
    // bytea's hex form, its backslash doubled for COPY.
    void addBlob(std::string_view v) override {
        next();
        static const char digits[] = "0123456789abcdef";
        row_ += "\\\\x";
        for (const char ch : v) {
            row_ += digits[(uchar(ch) >> 4) & 0xF];
            row_ += digits[uchar(ch) & 0xF];
        }
    }
    void endRow() override {
        const int given = n_;
        n_ = 0;
        if (given != c_->columns) {
            row_.clear();
            throw DatabaseError(QStringLiteral("Carga em %1: %2 valores numa linha de %3 colunas")
                                    .arg(c_->table)
                                    .arg(given)
                                    .arg(c_->columns));
        }
        row_ += '\n';
        s_->hold(c_, row_);
        row_.clear();
    }

private:
    void next() {
        if (n_++) row_ += '\t';
    }
    std::shared_ptr<PgSession> s_;
    std::shared_ptr<PgCopy> c_;
    std::string row_; // the row being written, apart until it is whole
    int n_ = 0;
};

const QByteArray kPrepareSavepoint = QByteArrayLiteral("PAT_PREPARE");

const char* const kCatalogSql =
    "SELECT a.attrelid, c.relname, a.attnum, a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod)"
    "  FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
    " WHERE a.attrelid = ANY ($1::pg_catalog.oid[]) AND a.attnum > 0 AND NOT a.attisdropped";

// Syncs' worth of rows sent before the oldest answers are read: the answers left unread stay far
// below what the socket buffers hold, so that neither side ever waits for the other to read.
constexpr int kRowsPerSync = PgConnection::kRowsPerSync;
constexpr int kSyncsAhead = 2;

const char* const kRowSavepoint = "pat_row_savepoint";
const char* const kRowRelease = "pat_row_release";
const char* const kRowUndo[] = {"ROLLBACK TO SAVEPOINT PAT_ROW", "RELEASE SAVEPOINT PAT_ROW"};

// An apply's rows in libpq's pipeline mode: SAVEPOINT, the row's statement and RELEASE of each
// row go out without waiting, with a sync every kRowsPerSync rows. After refusing a row the
// server skips everything up to the next sync, and the transaction refuses every command until
// the row's savepoint is rolled back to; so the answers of the rows sent after it are read and
// dropped, the savepoint is undone, and those rows are sent again.
class PgRowBatch final : public RowBatch {
public:
    explicit PgRowBatch(std::shared_ptr<PgSession> s) : s_(std::move(s)) {}
    // Rows still unanswered belong to an apply being abandoned, which rolls back.
    ~PgRowBatch() override { leave(); }

    void send(Statement& st) override {
        if (broken_) throw *broken_;
        auto& ps = static_cast<PgStatement&>(st);
        s_->live();
        ps.current();
        enter();
        flight_.push_back(Sent{ps.name(), ps.bound(), ps.sql()});
        put();
        while (syncs_ > kSyncsAhead)
            readRow();
    }

    std::optional<RowAnswer> next(bool wait) override {
        while (wait && ready_.empty() && !flight_.empty())
            readRow();
        if (ready_.empty()) {
            if (broken_) throw *broken_;
            return std::nullopt;
        }
        RowAnswer a = std::move(ready_.front());
        ready_.pop_front();
        return a;
    }

    // Another command needs the connection: every answer is read now and kept, and the
    // connection leaves pipeline mode.
    void settle() {
        while (!flight_.empty())
            readRow();
        leave();
    }

private:
    struct Sent {
        QByteArray statement;
        std::vector<Bound> values;
        QString sql;
        bool syncAfter = false;
    };

    void enter() {
        if (s_->batch == this) return;
        PGconn* c = s_->live();
        s_->idle();
        if (!s_->rowStatements) {
            for (const auto& [name, sql] : {std::pair{kRowSavepoint, "SAVEPOINT PAT_ROW"},
                                            std::pair{kRowRelease, "RELEASE SAVEPOINT PAT_ROW"}}) {
                const Result r(PQsendPrepare(c, name, sql, 0, nullptr) ? s_->collect().release() : nullptr);
                if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
                    throw s_->error(r.get(), QString::fromLatin1(sql));
            }
            s_->rowStatements = true;
        }
        if (!PQenterPipelineMode(c)) throw s_->error(nullptr, {});
        s_->batch = this;
    }

    // Leaves pipeline mode, reading and dropping whatever is still on its way.
    void leave() noexcept {
        if (s_->batch != this) return;
        s_->batch = nullptr;
        PGconn* c = s_->conn;
        if (c && unsynced_ > 0) PQpipelineSync(c);
        for (int nulls = 0; c && nulls < 2 && PQstatus(c) == CONNECTION_OK && !PQexitPipelineMode(c);) {
            if (PGresult* r = s_->result())
                PQclear(r), nulls = 0;
            else
                ++nulls;
        }
        flight_.clear();
        unsynced_ = syncs_ = 0;
    }

    [[noreturn]] void fail(DatabaseError e) {
        broken_ = e;
        leave();
        throw e;
    }

    // Sends the last row of flight_.
    void put() {
        PGconn* c = s_->conn;
        const Sent& row = flight_.back();
        if (s_->trace) s_->trace(row.sql);
        if (!PQsendQueryPrepared(c, kRowSavepoint, 0, nullptr, nullptr, nullptr, 0) ||
            !sendPrepared(c, row.statement, row.values) ||
            !PQsendQueryPrepared(c, kRowRelease, 0, nullptr, nullptr, nullptr, 0))
            fail(s_->error(nullptr, row.sql));
        if (++unsynced_ >= kRowsPerSync) sync();
    }

    // The server sends its answers when it reaches a sync.
    void sync() {
        if (!PQpipelineSync(s_->conn)) fail(s_->error(nullptr, {}));
        flight_.back().syncAfter = true;
        ++syncs_;
        unsynced_ = 0;
    }

    // One command's result, read up to the null that ends it.
    Result readCommand(const QString& sql) {
        PGconn* c = s_->conn;
        Result r(s_->result());
        if (!r || PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC) fail(s_->error(nullptr, sql));
        while (PGresult* more = s_->result())
            PQclear(more);
        if (PQstatus(c) == CONNECTION_BAD) fail(s_->error(r.get(), sql));
        return r;
    }

    void readSync() {
        const Result r(s_->result());
        if (!r || PQresultStatus(r.get()) != PGRES_PIPELINE_SYNC) fail(s_->error(r.get(), {}));
        --syncs_;
    }

    void readRow() {
        if (flight_.size() <= size_t(unsynced_)) sync();
        Sent row = std::move(flight_.front());
        flight_.pop_front();
        std::optional<DatabaseError> refusal;
        qint64 affected = 0;
        for (int command = 0; command < 3; ++command) {
            const Result r = readCommand(row.sql);
            const ExecStatusType st = PQresultStatus(r.get());
            if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
                if (command == 1) affected = std::atoll(PQcmdTuples(r.get()));
            } else if (!refusal) {
                refusal = s_->error(r.get(), row.sql);
            }
        }
        if (row.syncAfter) readSync();
        if (!refusal) return ready_.push_back(RowAnswer{affected, std::nullopt});

        // Everything after the refused row was skipped: read to the last sync, undo the row
        // alone, then send the others again.
        if (unsynced_ > 0) sync();
        std::deque<Sent> again = std::move(flight_);
        flight_.clear();
        for (Sent& skipped : again) {
            for (int command = 0; command < 3; ++command)
                readCommand(skipped.sql);
            if (skipped.syncAfter) readSync();
            skipped.syncAfter = false;
        }
        PGconn* c = s_->conn;
        for (const char* sql : kRowUndo)
            if (!PQsendQueryParams(c, sql, 0, nullptr, nullptr, nullptr, nullptr, 0))
                fail(s_->error(nullptr, QString::fromLatin1(sql)));
        if (!PQpipelineSync(c)) fail(s_->error(nullptr, {}));
        ++syncs_;
        for (const char* sql : kRowUndo) {
            const Result r = readCommand(QString::fromLatin1(sql));
            // A row refused before its savepoint was set: the transaction was lost before it.
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
                fail(s_->error(r.get(), QString::fromLatin1(sql)));
        }
        readSync();
        ready_.push_back(RowAnswer{0, std::move(refusal)});
        for (Sent& skipped : again) {
            flight_.push_back(std::move(skipped));
            put();
        }
    }

    std::shared_ptr<PgSession> s_;
    std::deque<Sent> flight_;     // sent, answers not read yet, oldest first
    std::deque<RowAnswer> ready_; // read, not yet asked for
    int unsynced_ = 0;            // rows at the end of flight_ sent after the last sync
    int syncs_ = 0;               // syncs sent whose answer is not read yet
    std::optional<DatabaseError> broken_;
};

} // namespace

void PgSession::idle() {
    if (streaming) streaming->drain();
    if (batch) batch->settle();
    if (!copies.empty()) sendCopies();
}

// The table a load writes and the tables its foreign keys point to, read before any row is held:
// an unknown table is refused at once, without spoiling an open transaction.
void PgSession::describeCopy(PgCopy& copy) {
    PGconn* c = live();
    if (streaming) streaming->drain();
    static const char* const sql =
        "SELECT T.OID, ARRAY(SELECT F.CONFRELID FROM pg_catalog.pg_constraint F"
        "                     WHERE F.CONTYPE = 'f' AND F.CONRELID = T.OID AND F.CONFRELID <> T.OID)"
        "  FROM (SELECT pg_catalog.to_regclass($1)::pg_catalog.oid AS OID) T";
    const QByteArray name = copy.table.toUtf8();
    const char* values[] = {name.constData()};
    (void)c;
    Result r = execParams(sql, 1, values);
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw error(r.get(), QString::fromUtf8(copy.statement));
    if (PQntuples(r.get()) != 1 || PQgetisnull(r.get(), 0, 0))
        throw DatabaseError(QStringLiteral("A tabela %1 não existe").arg(copy.table), sqlStateCode("42P01"),
                            QString::fromUtf8(copy.statement));
    copy.oid = Oid(std::strtoul(PQgetvalue(r.get(), 0, 0), nullptr, 10));
    // An array of oids reads "{16390,16402}".
    for (const char* p = PQgetvalue(r.get(), 0, 1); *p;) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 10);
        if (end != p) copy.parents.push_back(Oid(v));
        p = end != p ? end : p + 1;
    }
}

void PgSession::hold(const std::shared_ptr<PgCopy>& copy, std::string_view row) {
    copy->rows += row;
    if (!copy->held) {
        copy->held = true;
        copies.push_back(copy);
    }
    heldBytes += row.size();
    if (heldBytes >= kHeldLimit) idle();
}

// Every held row goes now, a COPY per load, parents before children: rows handed over in an
// order their keys allow are then never refused for it, whatever the tables' order of first use.
void PgSession::sendCopies() {
    std::vector<std::shared_ptr<PgCopy>> pending;
    pending.swap(copies);
    heldBytes = 0;
    std::vector<std::shared_ptr<PgCopy>> ordered;
    while (!pending.empty()) {
        const auto waits = [&](const std::shared_ptr<PgCopy>& c) {
            return std::any_of(pending.begin(), pending.end(), [&](const std::shared_ptr<PgCopy>& other) {
                return other->oid != c->oid &&
                       std::find(c->parents.begin(), c->parents.end(), other->oid) != c->parents.end();
            });
        };
        auto ready = std::find_if_not(pending.begin(), pending.end(), waits);
        // Tables that point at each other: no order helps, the server says which row it refused.
        if (ready == pending.end()) ready = pending.begin();
        ordered.push_back(*ready);
        pending.erase(ready);
    }
    for (const auto& c : ordered)
        c->held = false;
    try {
        for (const auto& c : ordered) {
            sendCopy(*c);
            c->rows.clear();
        }
    } catch (...) {
        for (const auto& c : ordered)
            c->rows.clear();
        throw;
    }
}

void PgSession::sendCopy(const PgCopy& copy) {
    PGconn* c = live();
    const QString context = QString::fromUtf8(copy.statement);
    Result start = exec(copy.statement.constData());
    if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN) throw error(start.get(), context);
    start.reset();
    // In slices, so that libpq's buffer never holds a second copy of everything.
    constexpr size_t slice = size_t(1) << 20;
    bool sent = true;
    for (size_t at = 0; sent && at < copy.rows.size(); at += slice)
        sent = PQputCopyData(c, copy.rows.data() + at, int(std::min(slice, copy.rows.size() - at))) == 1;
    if (sent) sent = PQputCopyEnd(c, nullptr) == 1;
    Result end(result());
    while (PGresult* more = result())
        PQclear(more);
    if (!sent || !end || PQresultStatus(end.get()) != PGRES_COMMAND_OK) throw error(end.get(), context);
}

void PgSession::release(const QByteArray& name, quint64 preparedIn) {
    if (conn && preparedIn == generation) unused.push_back(name);
}

// In an open transaction the statement is prepared inside a savepoint: PostgreSQL would
// otherwise spoil the whole transaction for a statement it cannot prepare, where Oracle and
// SQLite only refuse the statement.
Described PgSession::prepare(const QByteArray& name, const QString& sql) {
    PGconn* c = live();
    idle();
    const bool guard = PQtransactionStatus(c) == PQTRANS_INTRANS;
    // Statements dropped earlier go in one round trip, outside a transaction, where a failure
    // could spoil nothing.
    if (unused.size() >= 32 && PQtransactionStatus(c) == PQTRANS_IDLE) {
        QByteArray text;
        for (const QByteArray& n : unused)
            text += "DEALLOCATE " + n + ';';
        unused.clear();
        try {
            run(text);
        } catch (const DatabaseError&) {
            // A statement left on the server costs only memory until the session ends.
        }
    }
    if (!guard) return describe(name, sql, [] {});
    run("SAVEPOINT " + kPrepareSavepoint);
    const auto recover = [this] { run("ROLLBACK TO SAVEPOINT " + kPrepareSavepoint); };
    try {
        Described d = describe(name, sql, recover);
        if (PQtransactionStatus(c) == PQTRANS_INERROR) recover();
        run("RELEASE SAVEPOINT " + kPrepareSavepoint);
        return d;
    } catch (...) {
        try {
            if (conn)
                run("ROLLBACK TO SAVEPOINT " + kPrepareSavepoint + "; RELEASE SAVEPOINT " +
                    kPrepareSavepoint);
        } catch (const DatabaseError&) {
            // The statement's own error is the one to report.
        }
        throw;
    }
}

Described PgSession::describe(const QByteArray& name, const QString& sql,
                              const std::function<void()>& recover) {
    PGconn* c = live();
    const QByteArray text = sql.toUtf8();
    std::vector<Oid> types;
    std::optional<DatabaseError> twoTypes;
    for (;;) {
        Result r(PQsendPrepare(c, name.constData(), text.constData(), int(types.size()),
                               types.empty() ? nullptr : types.data())
                     ? collect().release()
                     : nullptr);
        if (r && PQresultStatus(r.get()) == PGRES_COMMAND_OK) break;
        // A parameter the statement only compares with NULL has no type the server can infer:
        // it is taken as text, as Oracle would. One used both as a value compared with a number
        // and as a result (DECODE(:p, 0, NULL, :p)) is deduced as two types, the number and the
        // text of the results: it is taken as a number, as Oracle compares it; should the
        // statement still not prepare, the first refusal is the one reported.
        const DatabaseError e = error(r.get(), sql);
        static const QRegularExpression param(QStringLiteral("\\$(\\d+)"));
        const auto m = param.match(e.message());
        const size_t n = m.hasMatch() ? m.captured(1).toULong() : 0;
        const bool untyped = e.code() == sqlStateCode("42P18");
        const bool deducedTwice = !twoTypes && e.code() == sqlStateCode("42P08");
        if ((!untyped && !deducedTwice) || n == 0 || n > 65535 || (n <= types.size() && types[n - 1]))
            throw twoTypes ? *twoTypes : e;
        if (deducedTwice) twoTypes = e;
        if (types.size() < n) types.resize(n, 0);
        types[n - 1] = untyped ? kText : kNumeric;
        recover();
    }
    Result d(PQsendDescribePrepared(c, name.constData()) ? collect().release() : nullptr);
    if (!d || PQresultStatus(d.get()) != PGRES_COMMAND_OK) throw error(d.get(), sql);

    Described out;
    for (int i = 0; i < PQnparams(d.get()); ++i)
        out.paramTypes.push_back(PQparamtype(d.get(), i));
    const int n = PQnfields(d.get());
    std::vector<Oid> unknownTables;
    for (int i = 0; i < n; ++i) {
        Column col = typed(PQftype(d.get(), i), PQfmod(d.get(), i));
        col.info.name = oracleName(PQfname(d.get(), i));
        out.columns.push_back(std::move(col));
        const Oid table = PQftable(d.get(), i);
        if (table != InvalidOid && !tables.contains(table) &&
            std::find(unknownTables.begin(), unknownTables.end(), table) == unknownTables.end())
            unknownTables.push_back(table);
    }
    if (!unknownTables.empty()) lookUpTables(unknownTables);
    for (int i = 0; i < n; ++i) {
        const auto t = tables.constFind(PQftable(d.get(), i));
        if (t == tables.constEnd()) continue;
        const auto col = t->columns.constFind(PQftablecol(d.get(), i));
        if (col == t->columns.constEnd()) continue;
        ColumnInfo& info = out.columns[size_t(i)].info;
        info.table = t->name;
        info.origin = col->first;
        info.declaredType = col->second;
        // A text column of a table is a long text, as a CLOB is on the other engines; a text the
        // statement computes stays a plain string.
        if (PQftype(d.get(), i) == kText) info.type = FieldType::Memo;
    }
    return out;
}

// Names of the tables columns come from, read once per table and connection.
void PgSession::lookUpTables(const std::vector<Oid>& oids) {
    QByteArray list = "{";
    for (const Oid o : oids) {
        if (list.size() > 1) list += ',';
        list += QByteArray::number(o);
        tables.insert(o, {}); // asked once, even when the catalog cannot tell
    }
    list += '}';
    const char* values[] = {list.constData()};
    Result r = execParams(kCatalogSql, 1, values);
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) return;
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        TableInfo& t = tables[Oid(std::strtoul(PQgetvalue(r.get(), row, 0), nullptr, 10))];
        t.name = oracleName(PQgetvalue(r.get(), row, 1));
        t.columns.insert(
            std::atoi(PQgetvalue(r.get(), row, 2)),
            {oracleName(PQgetvalue(r.get(), row, 3)), QString::fromUtf8(PQgetvalue(r.get(), row, 4))});
    }
}

int sqlStateCode(std::string_view s) {
    if (s.size() != 5) return 0;
    int code = 0;
    for (size_t i = 0; i < 5; ++i)
        code |= ((s[i] - '0') & 0x3F) << (6 * i);
    return code;
}

QString sqlStateText(int code) {
    if (code <= 0) return {};
    QString s;
    for (int i = 0; i < 5; ++i)
        s += QChar(char(((code >> (6 * i)) & 0x3F) + '0'));
    return s;
}

PgConnection::PgConnection() = default;

PgConnection::~PgConnection() {
    close();
}

void PgConnection::open(const ConnectParams& p) {
    close();
    auto s = std::make_shared<PgSession>();
    s->params = p;
    if (!p.password.isEmpty()) s->secrets << p.password;
    s->secrets << passwordsIn(p.database);
    const QByteArray text = p.database.trimmed().toUtf8();
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.constData(), &parseError);
    if (!options) {
        const QString msg = parseError ? QString::fromUtf8(parseError).trimmed()
                                       : QStringLiteral("Texto de conexão PostgreSQL inválido");
        PQfreemem(parseError);
        throw DatabaseError(QStringLiteral("Texto de conexão PostgreSQL inválido: ") + s->scrub(msg),
                            sqlStateCode("08001"));
    }
    for (const PQconninfoOption* o = options; o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            s->secrets << QString::fromUtf8(o->val);
    PQconninfoFree(options);
    s->trace = trace_;
    // A wait for another session's lock ends as SQLite's busy wait does, after the same time.
    bool given = false;
    s->busyTimeoutMs = p.params.value(QStringLiteral("BusyTimeout")).toInt(&given);
    if (!given || s->busyTimeoutMs < 0) s->busyTimeoutMs = kDefaultBusyTimeoutMs;
    s->statementTimeoutMs = p.params.value(QStringLiteral("StatementTimeout")).toInt(&given);
    if (!given || s->statementTimeoutMs < 0) s->statementTimeoutMs = kDefaultStatementTimeoutMs;
    s->connect();
    session_ = std::move(s);
}

void PgSession::connect() {
    // Oracle shows user names in upper case; the role of that name is the lower-case one.
    QString user = params.userName;
    if (user == user.toUpper()) user = user.toLower();
    const QByteArray text = params.database.trimmed().toUtf8();
    const QByteArray userUtf8 = user.toUtf8(), password = params.password.toUtf8();
    // Entries before dbname yield to the connection text, entries after it override it.
    std::vector<const char*> keys{"connect_timeout", "fallback_application_name", "dbname"};
    std::vector<const char*> values{"5", "patrimonio", text.constData()};
    if (!user.isEmpty()) keys.push_back("user"), values.push_back(userUtf8.constData());
    if (!params.password.isEmpty()) keys.push_back("password"), values.push_back(password.constData());
    keys.push_back("client_encoding"), values.push_back("UTF8");
    keys.push_back(nullptr), values.push_back(nullptr);

    PGconn* c = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!c)
        throw DatabaseError(QStringLiteral("Sem memória para a conexão PostgreSQL"), sqlStateCode("08001"));
    if (PQstatus(c) != CONNECTION_OK) {
        const QString msg = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQfinish(c);
        throw DatabaseError(QStringLiteral("Não foi possível conectar ao servidor PostgreSQL: ") + scrub(msg),
                            sqlStateCode("08001"));
    }
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    // What the lost session held is gone with it; its statements are prepared again when used.
    if (conn) PQfinish(conn);
    conn = c;
    ++generation;
    streaming = nullptr;
    batch = nullptr;
    dropCopies();
    rowStatements = false;
    unused.clear();
    gaveUp = false;
    // Dates as text the data layer reads, doubles that read back exactly, bytea in hex; every
    // wait bounded.
    try {
        run(QStringLiteral("SET DateStyle = 'ISO, YMD'; SET extra_float_digits = 3; SET bytea_output = 'hex';"
                           " SET lock_timeout = %1; SET statement_timeout = %2")
                .arg(busyTimeoutMs)
                .arg(statementTimeoutMs)
                .toUtf8());
    } catch (...) {
        PQfinish(conn);
        conn = nullptr;
        throw;
    }
}

bool PgConnection::reconnect() {
    if (!session_ || !session_->conn) return false;
    session_->connect();
    return true;
}

bool PgConnection::lost() const {
    return session_ && session_->conn && PQstatus(session_->conn) == CONNECTION_BAD;
}

void PgConnection::close() {
    if (!session_) return;
    session_->streaming = nullptr;
    session_->batch = nullptr;
    session_->dropCopies();
    if (session_->conn) PQfinish(session_->conn);
    session_->conn = nullptr;
    session_->unused.clear();
    session_.reset();
}

// A session the server lost is still open: the next use opens a new one in its place.
bool PgConnection::isOpen() const {
    return session_ && session_->conn;
}

void* PgConnection::nativeHandle() const {
    return session_ ? session_->conn : nullptr;
}

std::unique_ptr<Statement> PgConnection::prepare(const QString& engineSql) {
    if (!session_) throw DatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    QByteArray name = "pat_" + QByteArray::number(++session_->statements);
    try {
        Described d = session_->prepare(name, engineSql);
        return std::make_unique<PgStatement>(session_, std::move(name), engineSql, std::move(d));
    } catch (const DatabaseError& e) {
        // A statement that never got to be prepared did nothing, whatever it would have done.
        if (e.connectionLost()) throw DatabaseError::connectionLost(e.code(), e.context(), false);
        throw;
    }
}

void PgConnection::setTrace(Trace trace) {
    trace_ = std::move(trace);
    if (session_) session_->trace = trace_;
}

void PgConnection::exec(const QString& engineSql) {
    if (!session_) throw DatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    session_->run(engineSql.toUtf8());
}

std::unique_ptr<RowBatch> PgConnection::rowBatch() {
    if (!session_) throw DatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    return std::make_unique<PgRowBatch>(session_);
}

std::unique_ptr<BulkLoad> PgConnection::bulkLoad(const QString& table, const QStringList& columns) {
    if (!session_) throw DatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    auto copy = std::make_shared<PgCopy>();
    copy->table = table;
    copy->columns = int(columns.size());
    copy->statement =
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
    session_->describeCopy(*copy);
    return std::make_unique<PgBulkLoad>(session_, std::move(copy));
}

void PgConnection::begin(IsolationLevel level) {
    switch (level) {
    case IsolationLevel::ReadCommitted:
        return exec(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"));
    case IsolationLevel::RepeatableRead:
        return exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
    case IsolationLevel::Serializable:
        return exec(QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE"));
    }
}

void PgConnection::commit() {
    if (!session_) throw DatabaseError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    const Result r = session_->run("COMMIT");
    if (qstrcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
        throw DatabaseError(
            QStringLiteral("A transação foi desfeita por um erro anterior; nenhuma alteração foi gravada"),
            sqlStateCode("25P02"));
}

void PgConnection::rollback() {
    if (!session_ || !session_->conn) return;
    // Rows still held belong to the transaction being undone.
    session_->dropCopies();
    try {
        session_->idle();
    } catch (const DatabaseError&) {
        // Whatever failed on its way in is undone by the rollback all the same.
    }
    const PGTransactionStatusType st = PQtransactionStatus(session_->conn);
    if (st == PQTRANS_INTRANS || st == PQTRANS_INERROR) session_->run("ROLLBACK");
}

} // namespace platform::db
