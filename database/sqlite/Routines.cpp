// The routines of the wider system's database and the Oracle functions the module's statements
// call, registered on every SQLite connection the data layer opens, under the names the SQLite
// dialect writes: a package routine under its whole dotted name ("VELDO.PKG_VELDO.SET_EMPRESA"),
// an Oracle built-in under its own name. SQLite compares function names without regard to case.
#include "database/StandIn.h"
#include "database/sqlite/RoleHash.h"

#include "platform/db/Errors.h"
#include "platform/db/SqliteDriver.h"
#include "platform/db/WallClock.h"
#include "platform/text/Formats.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <charconv>
#include <chrono>
#include <cmath>
#include <new>
#include <optional>
#include <sqlite3.h>
#include <string_view>
#include <thread>

namespace database {

namespace {

// What a connection's session holds, as an Oracle session would: the company chosen by
// SET_EMPRESA and the roles enabled. Every function registered on the connection keeps a
// reference; the last one dropped when the connection closes frees it.
struct Session {
    int refs = 0;
    double company = 0;
    QStringList roles;
    sqlite3* sequences = nullptr; // see sequenceConnection
    ~Session() {
        if (sequences) sqlite3_close_v2(sequences);
    }
};

void releaseSession(void* p) {
    auto* s = static_cast<Session*>(p);
    if (--s->refs == 0) delete s;
}

Session& session(sqlite3_context* ctx) {
    return *static_cast<Session*>(sqlite3_user_data(ctx));
}

// A routine stops by throwing; the guard turns it into the statement's error, with the code of
// what failed inside it, so that the caller can tell a lock held elsewhere from a mistake.
struct RoutineError {
    QByteArray message;
    int code = SQLITE_ERROR;
};

[[noreturn]] void fail(const QString& message, int code = SQLITE_ERROR) {
    throw RoutineError{message.toUtf8(), code};
}

[[noreturn]] void failDb(sqlite3* db) {
    throw RoutineError{QByteArray(sqlite3_errmsg(db)), sqlite3_extended_errcode(db)};
}

template <class F> void guarded(sqlite3_context* ctx, F&& body) {
    try {
        body();
    } catch (const RoutineError& e) {
        sqlite3_result_error(ctx, e.message.constData(), int(e.message.size()));
        if (e.code != SQLITE_ERROR) sqlite3_result_error_code(ctx, e.code);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// How long the connection waits for another writer: its routines wait as long.
int busyTimeoutOf(sqlite3* db) {
    return platform::db::sqliteBusyTimeout(db);
}

// A statement the routine runs on the caller's own connection.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) failDb(db);
    }
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, sqlite3_value* v) { return check(sqlite3_bind_value(st_, i, v)); }
    Stmt& bind(int i, double v) { return check(sqlite3_bind_double(st_, i, v)); }
    Stmt& bind(int i, const QByteArray& text) {
        return check(sqlite3_bind_text(st_, i, text.constData(), int(text.size()), SQLITE_TRANSIENT));
    }
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        failDb(db_);
    }
    void run() {
        while (step()) {
        }
    }
    void reset() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    bool isNull(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }
    double number(int i) const { return sqlite3_column_double(st_, i); }
    QString text(int i) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(st_, i)) : QString();
    }
    QByteArray bytes(int i) const {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st_, i));
        return p ? QByteArray(p, sqlite3_column_bytes(st_, i)) : QByteArray();
    }
    sqlite3_value* value(int i) const { return sqlite3_column_value(st_, i); }

private:
    Stmt& check(int rc) {
        if (rc != SQLITE_OK) failDb(db_);
        return *this;
    }
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

void execRaw(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) failDb(db);
}

// Routines that write several statements do so all or nothing, inside the caller's transaction
// when there is one.
class Savepoint {
public:
    explicit Savepoint(sqlite3* db) : db_(db) { execRaw(db, "SAVEPOINT standin_rotina"); }
    ~Savepoint() {
        if (!released_) {
            sqlite3_exec(db_, "ROLLBACK TO standin_rotina", nullptr, nullptr, nullptr);
            sqlite3_exec(db_, "RELEASE standin_rotina", nullptr, nullptr, nullptr);
        }
    }
    void release() {
        execRaw(db_, "RELEASE standin_rotina");
        released_ = true;
    }

private:
    sqlite3* db_;
    bool released_ = false;
};

// ---- values -------------------------------------------------------------------------------

// Oracle keeps no empty text: '' is NULL.
bool isNull(sqlite3_value* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

bool isNumber(sqlite3_value* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

std::string_view textView(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

QString textOf(sqlite3_value* v) {
    const std::string_view s = textView(v);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Text that reads wholly as a number (blanks around allowed), as Oracle converts it implicitly.
std::optional<double> numberInText(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (s.empty()) return std::nullopt;
    if (s.front() == '+') s.remove_prefix(1);
    double d = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return d;
}

std::optional<double> numberOf(sqlite3_value* v) {
    if (isNumber(v)) return sqlite3_value_double(v);
    if (sqlite3_value_type(v) == SQLITE_TEXT) return numberInText(textView(v));
    return std::nullopt;
}

// A date as the stand-in stores it ('YYYY-MM-DD HH:MM:SS'), split into day and time of day.
struct Stamp {
    QDate date;
    int msOfDay = 0;
};

std::optional<Stamp> stampOf(sqlite3_value* v) {
    if (sqlite3_value_type(v) != SQLITE_TEXT) return std::nullopt;
    qint64 ms = 0;
    if (!platform::db::parseIsoDateTime(textView(v), &ms)) return std::nullopt;
    const QDateTime dt = platform::db::fromWallMs(ms);
    return Stamp{dt.date(), dt.time().msecsSinceStartOfDay()};
}

Stamp requireStamp(sqlite3_value* v, const char* what) {
    const auto s = stampOf(v);
    if (!s) fail(QStringLiteral("%1: data inválida '%2'").arg(QLatin1String(what), textOf(v)));
    return *s;
}

QByteArray isoOf(const Stamp& s) {
    return platform::db::wallMsToIso(
        platform::db::toWallMs(QDateTime(s.date, QTime::fromMSecsSinceStartOfDay(s.msOfDay))));
}

void resultStamp(sqlite3_context* ctx, const Stamp& s) {
    const QByteArray iso = isoOf(s);
    sqlite3_result_text(ctx, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
}

void resultText(sqlite3_context* ctx, const QString& s) {
    if (s.isEmpty()) return sqlite3_result_null(ctx);
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

QDate addMonths(const QDate& d, int months) {
    // Oracle keeps the end of the month at the end of the month.
    const bool lastDay = d.day() == d.daysInMonth();
    const QDate first = QDate(d.year(), d.month(), 1).addMonths(months);
    return QDate(first.year(), first.month(),
                 lastDay ? first.daysInMonth() : std::min(d.day(), first.daysInMonth()));
}

// Money in cents, half away from zero, so that instalments add up to the value they split.
double roundCents(double v) {
    return std::round(v * 100.0 + (v >= 0 ? 1e-7 : -1e-7)) / 100.0;
}

// ---- Oracle functions ---------------------------------------------------------------------

void fnNvl(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_value(ctx, isNull(argv[0]) ? argv[1] : argv[0]);
}

void fnNvl2(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_value(ctx, isNull(argv[0]) ? argv[2] : argv[1]);
}

// DECODE matches NULL with NULL, and a number with text that reads as that number.
bool decodeMatches(sqlite3_value* a, sqlite3_value* b) {
    const bool an = isNull(a), bn = isNull(b);
    if (an || bn) return an && bn;
    if (isNumber(a) || isNumber(b)) {
        const auto x = numberOf(a), y = numberOf(b);
        return x && y && *x == *y;
    }
    return textView(a) == textView(b);
}

void fnDecode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 3) return sqlite3_result_error(ctx, "DECODE: informe ao menos 3 argumentos", -1);
    int i = 1;
    for (; i + 1 < argc; i += 2)
        if (decodeMatches(argv[0], argv[i])) return sqlite3_result_value(ctx, argv[i + 1]);
    if (i < argc) return sqlite3_result_value(ctx, argv[i]); // the default
    sqlite3_result_null(ctx);
}

// TO_CHAR without a format: the shortest exact digits, ',' for decimals and no leading zero,
// as Oracle writes a number with the Brazilian national-language settings.
QString plainNumber(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    if (s.startsWith(QLatin1String("0."))) s.remove(0, 1);
    if (s.startsWith(QLatin1String("-0."))) s.remove(1, 1);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

void fnToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    guarded(ctx, [&] {
        if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) return sqlite3_result_null(ctx);
        const QString fmt = argc > 1 ? textOf(argv[1]) : QString();
        if (const auto s = stampOf(argv[0])) {
            const QDateTime dt(s->date, QTime::fromMSecsSinceStartOfDay(s->msOfDay), Qt::UTC);
            return resultText(
                ctx, platform::text::oracleToChar(dt, fmt.isEmpty() ? QStringLiteral("DD/MM/YYYY") : fmt));
        }
        const auto n = numberOf(argv[0]);
        if (!n) return sqlite3_result_value(ctx, argv[0]);
        if (fmt.isEmpty()) return resultText(ctx, plainNumber(*n));
        const QString out = platform::text::oracleToChar(*n, fmt);
        if (out.isEmpty()) fail(QStringLiteral("TO_CHAR: formato numérico inválido '%1'").arg(fmt));
        resultText(ctx, out);
    });
}

void fnTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    guarded(ctx, [&] {
        if (isNull(argv[0])) return sqlite3_result_null(ctx);
        if (const auto s = stampOf(argv[0])) {
            const QString fmt = argc > 1 ? textOf(argv[1]).trimmed().toUpper() : QStringLiteral("DD");
            Stamp out{s->date, 0};
            if (fmt == u"DD" || fmt == u"DDD" || fmt == u"J") {
            } else if (fmt == u"MM" || fmt == u"MON" || fmt == u"MONTH") {
                out.date = QDate(s->date.year(), s->date.month(), 1);
            } else if (fmt == u"YYYY" || fmt == u"YYY" || fmt == u"YY" || fmt == u"Y" || fmt == u"YEAR") {
                out.date = QDate(s->date.year(), 1, 1);
            } else if (fmt == u"HH" || fmt == u"HH24") {
                out.msOfDay = s->msOfDay / 3600000 * 3600000;
            } else if (fmt == u"MI") {
                out.msOfDay = s->msOfDay / 60000 * 60000;
            } else {
                fail(QStringLiteral("TRUNC: formato de data inválido '%1'").arg(fmt));
            }
            return resultStamp(ctx, out);
        }
        const auto n = numberOf(argv[0]);
        if (!n) fail(QStringLiteral("TRUNC: valor inválido '%1'").arg(textOf(argv[0])));
        const double digits = argc > 1 ? std::trunc(sqlite3_value_double(argv[1])) : 0;
        const double scale = std::pow(10.0, digits);
        sqlite3_result_double(ctx, std::trunc(*n * scale) / scale);
    });
}

// Oracle's SUBSTR: position 0 counts as 1, a negative position counts from the end, and an
// empty result is NULL.
void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv[0]) || sqlite3_value_type(argv[1]) == SQLITE_NULL ||
        (argc > 2 && sqlite3_value_type(argv[2]) == SQLITE_NULL))
        return sqlite3_result_null(ctx);
    const QList<uint> chars = textOf(argv[0]).toUcs4();
    const qsizetype n = chars.size();
    qint64 pos = qint64(std::trunc(sqlite3_value_double(argv[1])));
    if (pos == 0) pos = 1;
    if (pos < 0) pos = n + pos + 1;
    if (pos < 1 || pos > n) return sqlite3_result_null(ctx);
    qint64 len = n - pos + 1;
    if (argc > 2) {
        const double l = std::trunc(sqlite3_value_double(argv[2]));
        if (l < 1) return sqlite3_result_null(ctx);
        len = std::min<qint64>(len, qint64(std::min(l, 1e15)));
    }
    const QList<uint> part = chars.mid(pos - 1, len);
    resultText(ctx, QString::fromUcs4(reinterpret_cast<const char32_t*>(part.constData()), part.size()));
}

// TO_DATE with the day, month, year, hour, minute and second elements; elements left at the end
// of the format may be missing from the text (a date without time).
std::optional<Stamp> parseWithFormat(const QString& text, const QString& format) {
    const QString fmt = format.toUpper();
    int day = -1, month = -1, year = -1, hour = 0, minute = 0, second = 0;
    qsizetype t = 0;
    auto digits = [&](int maxWidth, int& out) {
        int width = 0;
        int v = 0;
        while (t < text.size() && width < maxWidth && text[t].isDigit()) {
            v = v * 10 + text[t].digitValue();
            ++t, ++width;
        }
        if (width == 0) return false;
        out = v;
        return true;
    };
    for (qsizetype f = 0; f < fmt.size();) {
        if (t >= text.size()) break;
        auto take = [&](QLatin1String element) {
            if (!QStringView(fmt).mid(f).startsWith(element)) return false;
            f += element.size();
            return true;
        };
        bool ok = true;
        if (take(QLatin1String("YYYY"))) {
            ok = digits(4, year);
        } else if (take(QLatin1String("RR")) || take(QLatin1String("YY"))) {
            ok = digits(2, year);
            year += year < 50 ? 2000 : 1900;
        } else if (take(QLatin1String("MM"))) {
            ok = digits(2, month);
        } else if (take(QLatin1String("DD"))) {
            ok = digits(2, day);
        } else if (take(QLatin1String("HH24")) || take(QLatin1String("HH"))) {
            ok = digits(2, hour);
        } else if (take(QLatin1String("MI"))) {
            ok = digits(2, minute);
        } else if (take(QLatin1String("SS"))) {
            ok = digits(2, second);
        } else if (!fmt[f].isLetter()) {
            if (text[t].isLetterOrNumber()) return std::nullopt;
            ++f, ++t;
        } else {
            return std::nullopt;
        }
        if (!ok) return std::nullopt;
    }
    if (!text.mid(t).trimmed().isEmpty()) return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return Stamp{date, ((hour * 60 + minute) * 60 + second) * 1000};
}

void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    guarded(ctx, [&] {
        if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) return sqlite3_result_null(ctx);
        const QString text = textOf(argv[0]).trimmed();
        std::optional<Stamp> s;
        if (argc > 1) {
            s = parseWithFormat(text, textOf(argv[1]));
        } else {
            s = stampOf(argv[0]);
            if (!s) s = parseWithFormat(text, QStringLiteral("DD/MM/YYYY HH24:MI:SS"));
        }
        if (!s)
            fail(QStringLiteral("TO_DATE: '%1' não é uma data no formato '%2'")
                     .arg(text, argc > 1 ? textOf(argv[1]) : QStringLiteral("DD/MM/YYYY")));
        resultStamp(ctx, *s);
    });
}

void fnLastDay(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        if (isNull(argv[0])) return sqlite3_result_null(ctx);
        Stamp s = requireStamp(argv[0], "LAST_DAY");
        s.date = QDate(s.date.year(), s.date.month(), s.date.daysInMonth());
        resultStamp(ctx, s);
    });
}

void fnAddMonths(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
        Stamp s = requireStamp(argv[0], "ADD_MONTHS");
        s.date = addMonths(s.date, int(std::trunc(sqlite3_value_double(argv[1]))));
        resultStamp(ctx, s);
    });
}

// ---- sequences ----------------------------------------------------------------------------

// Values are drawn on a connection of their own to the sequences' file. The statement that asks
// for one ("SELECT NEXTVAL(...) FROM DUAL") already reads that file, and SQLite refuses at once,
// without waiting, to write from a read that began before another process wrote there; a
// connection that reads nothing waits its turn as any writer does. As in Oracle, a value handed
// out is then never taken back with the caller's transaction. The caller's own connection serves
// when it already holds the file for writing (the other would wait on it for ever), when it holds
// it for reading (a read left open: under the rollback journal no other connection can commit to
// the file until that read ends) and when the database lives in memory, out of any other
// connection's reach.
sqlite3* sequenceConnection(sqlite3* db, Session& s) {
    if (sqlite3_txn_state(db, "main") != SQLITE_TXN_NONE) return db;
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file) return db;
    if (!s.sequences) {
        sqlite3* own = nullptr;
        if (sqlite3_open_v2(file, &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            const QByteArray why(own ? sqlite3_errmsg(own) : "out of memory");
            sqlite3_close_v2(own);
            throw RoutineError{why};
        }
        // Retried every millisecond rather than SQLite's growing sleeps: under the rollback journal
        // the file is free only in the short gaps between other sessions' draws, and a waiter
        // that sleeps longer each time misses them until its time is up. The wait is the caller's.
        sqlite3_busy_handler(
            own,
            [](void* waitMs, int tries) {
                if (tries >= int(reinterpret_cast<intptr_t>(waitMs))) return 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return 1;
            },
            reinterpret_cast<void*>(intptr_t(busyTimeoutOf(db))));
        s.sequences = own;
    }
    return s.sequences;
}

double nextValue(sqlite3* db, const QByteArray& name) {
    Stmt st(db, "UPDATE main.SEQUENCIA SET VALOR = VALOR + INCREMENTO WHERE NOME = ?1 RETURNING VALOR");
    st.bind(1, name);
    if (!st.step())
        fail(QStringLiteral("Sequência %1 não existe").arg(QString::fromUtf8(name)), SQLITE_NOTFOUND);
    const double v = st.number(0);
    st.run();
    return v;
}

void fnNextval(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        const QByteArray name = textOf(argv[0]).trimmed().toUtf8();
        sqlite3_result_double(
            ctx, nextValue(sequenceConnection(sqlite3_context_db_handle(ctx), session(ctx)), name));
    });
}

// ---- session: role, company, prohibitions, permissions ------------------------------------

bool sameHash(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The password never reaches a message: a wrong one is only called wrong.
// A demo fill killed halfway leaves its tables empty and its record marked unfinished (generator
// 0): a session on it would only say that the user may see nothing.
void refuseUnfinishedFill(sqlite3* db) {
    Stmt recorded(db,
                  "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND UPPER(name) = 'DEMONSTRACAO'");
    if (!recorded.step()) return;
    Stmt unfinished(db, "SELECT 1 FROM main.DEMONSTRACAO WHERE GERADOR = 0");
    if (unfinished.step())
        fail(QStringLiteral("O banco de dados está incompleto: o preenchimento dos dados de demonstração "
                            "começou e não terminou. Crie-o de novo."));
}

void fnSetRole(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        const QString role = textOf(argv[0]).trimmed().toUpper();
        Stmt st(sqlite3_context_db_handle(ctx), "SELECT SAL, HASH FROM main.PAPEL WHERE NOME = ?1");
        st.bind(1, role.toUtf8());
        if (!st.step()) fail(QStringLiteral("O papel %1 não existe no banco de dados").arg(role));
        const bool right = !isNull(argv[1]) &&
                           sameHash(database::sqlite::roleHash(st.bytes(0), textOf(argv[1])), st.bytes(1));
        if (!right) fail(QStringLiteral("Senha inválida para o papel %1").arg(role));
        refuseUnfinishedFill(sqlite3_context_db_handle(ctx));
        Session& s = session(ctx);
        if (!s.roles.contains(role)) s.roles.append(role);
        sqlite3_result_null(ctx);
    });
}

void fnIsRoleEnabled(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_int(ctx, session(ctx).roles.contains(textOf(argv[0]).trimmed().toUpper()) ? 1 : 0);
}

void fnSetNlsParameters(sqlite3_context* ctx, int, sqlite3_value**) {
    // Dates and numbers already travel in one fixed form; nothing to set.
    sqlite3_result_null(ctx);
}

void fnSetEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        double company = 0;
        if (!isNull(argv[0])) {
            const auto n = numberOf(argv[0]);
            if (!n) fail(QStringLiteral("Código de empresa inválido: '%1'").arg(textOf(argv[0])));
            company = *n;
        }
        session(ctx).company = company;
        sqlite3_result_null(ctx);
    });
}

void fnGetEmpresa(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_double(ctx, session(ctx).company);
}

// The user's prohibitions: the row of the session's company, else the row of company 0.
template <const char* Sql> void fnProhibition(sqlite3_context* ctx, int, sqlite3_value**) {
    guarded(ctx, [&] {
        Stmt st(sqlite3_context_db_handle(ctx), Sql);
        st.bind(1, session(ctx).company);
        sqlite3_result_int(ctx, st.step() && st.number(0) == 1 ? 1 : 0);
    });
}

#define PROHIBITION_SQL(column)                                                                              \
    "SELECT " column " FROM VELDO.USUARIO_RESTRICAO WHERE USUARIO = USER() AND CODIGO_EMPRESA IN (?1, 0) "   \
    "ORDER BY CASE WHEN CODIGO_EMPRESA = ?1 THEN 0 ELSE 1 END LIMIT 1"
constexpr char kNoInsert[] = PROHIBITION_SQL("NO_INSERT");
constexpr char kNoUpdate[] = PROHIBITION_SQL("NO_UPDATE");
constexpr char kNoDelete[] = PROHIBITION_SQL("NO_DELETE");
#undef PROHIBITION_SQL

void fnPermissaoEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        Stmt st(sqlite3_context_db_handle(ctx),
                "SELECT COUNT(*) FROM VELDO.USUARIO_EMPRESA WHERE USUARIO = USER() AND CODIGO_EMPRESA = ?1");
        st.bind(1, argv[0]);
        sqlite3_result_int(ctx, st.step() && st.number(0) > 0 ? 1 : 0);
    });
}

// ---- general functions --------------------------------------------------------------------

void fnPrimeiroDiaMes(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        if (isNull(argv[0])) return sqlite3_result_null(ctx);
        const Stamp s = requireStamp(argv[0], "PRIMEIRO_DIA_MES");
        resultStamp(ctx, Stamp{QDate(s.date.year(), s.date.month(), 1), 0});
    });
}

void fnSoNumero(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    QByteArray digits;
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        const double v = sqlite3_value_double(argv[0]);
        digits = v == std::trunc(v) && std::fabs(v) < 1e18
                     ? QByteArray::number(qint64(std::fabs(v)))
                     : QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    } else {
        digits = QByteArray(textView(argv[0]).data(), qsizetype(textView(argv[0]).size()));
    }
    QByteArray out;
    for (const char c : digits)
        if (c >= '0' && c <= '9') out.append(c);
    if (out.isEmpty()) return sqlite3_result_null(ctx);
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// ---- fleet ----------------------------------------------------------------------------------

// Denomination, brand and model of a vehicle, then its plate: "CAMINHÃO VOLVO FH 540 - ABC1D23".
void fnDescricaoEquipamento(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        if (isNull(argv[0])) return sqlite3_result_null(ctx);
        Stmt st(sqlite3_context_db_handle(ctx),
                "SELECT D.DESCRICAO, MA.DESCRICAO, MO.DESCRICAO, E.NUMERO_PLACA"
                "  FROM VELDO_FRO.EQUIPAMENTO E"
                "  LEFT JOIN VELDO_FRO.DENOMINACAO D ON D.CODIGO_DENOMINACAO = E.CODIGO_DENOMINACAO"
                "  LEFT JOIN VELDO_FRO.MARCA MA ON MA.CODIGO_MARCA = E.CODIGO_MARCA"
                "  LEFT JOIN VELDO_FRO.MODELO MO ON MO.CODIGO_MODELO = E.CODIGO_MODELO"
                " WHERE E.CODIGO_EQUIPAMENTO = ?1");
        st.bind(1, argv[0]);
        if (!st.step()) return sqlite3_result_null(ctx);
        QStringList parts;
        for (int i = 0; i < 3; ++i)
            if (const QString p = st.text(i).trimmed(); !p.isEmpty()) parts << p;
        QString out = parts.join(QLatin1Char(' '));
        if (const QString plate = st.text(3).trimmed(); !plate.isEmpty())
            out += (out.isEmpty() ? QString() : QStringLiteral(" - ")) + plate;
        resultText(ctx, out);
    });
}

// Distance or hours a tyre ran in all its lives (every row of PNEUS_VIDAS); NULL for an unknown tyre.
void fnKmhsAcumuladosPneus(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        Stmt st(sqlite3_context_db_handle(ctx),
                "SELECT (SELECT COALESCE(SUM(V.KMHS_ACUMULADO), 0) FROM VELDO_FRO.PNEUS_VIDAS V"
                "         WHERE V.CODIGO_PNEU = P.CODIGO_PNEU)"
                "  FROM VELDO_FRO.PNEU P WHERE P.CODIGO_PNEU = ?1");
        st.bind(1, argv[0]);
        if (!st.step()) return sqlite3_result_null(ctx);
        sqlite3_result_double(ctx, st.number(0));
    });
}

// Distance or hours a tyre had run by the end of life nrVida (lives 0 to nrVida), so that the
// total minus the value for the previous life is what the current life ran.
void fnKmhsVidaPneu(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        if (isNull(argv[1])) return sqlite3_result_null(ctx);
        Stmt st(sqlite3_context_db_handle(ctx),
                "SELECT (SELECT COALESCE(SUM(V.KMHS_ACUMULADO), 0) FROM VELDO_FRO.PNEUS_VIDAS V"
                "         WHERE V.CODIGO_PNEU = P.CODIGO_PNEU AND V.NR_VIDA <= ?2)"
                "  FROM VELDO_FRO.PNEU P WHERE P.CODIGO_PNEU = ?1");
        st.bind(1, argv[0]).bind(2, argv[1]);
        if (!st.step()) return sqlite3_result_null(ctx);
        sqlite3_result_double(ctx, st.number(0));
    });
}

// ---- assets ---------------------------------------------------------------------------------

void fnBaixarBensAgregados(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        if (isNull(argv[0])) fail(QStringLiteral("Baixar_bens_agregados: bem não informado"));
        const Stamp date = requireStamp(argv[1], "Baixar_bens_agregados");
        Stmt st(
            sqlite3_context_db_handle(ctx),
            "UPDATE VELDO_FIS.BEM"
            "   SET DATA_BAIXA = ?2, ID_TIPO_BAIXA_BEM = ?3, OBSERVACAO_BAIXA = ?4, USUARIO_BAIXA = USER()"
            " WHERE DATA_BAIXA IS NULL"
            "   AND ID_BEM IN (SELECT A.ID_AGREGADO FROM VELDO_FIS.BEM_AGREGADO A WHERE A.ID_BEM = ?1)");
        st.bind(1, argv[0]).bind(2, isoOf(date)).bind(3, argv[2]).bind(4, argv[3]);
        st.run();
        sqlite3_result_null(ctx);
    });
}

void fnCancelarBaixaBemAgregados(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        Stmt st(sqlite3_context_db_handle(ctx),
                "UPDATE VELDO_FIS.BEM"
                "   SET DATA_BAIXA = NULL, USUARIO_BAIXA = NULL, ID_TIPO_BAIXA_BEM = NULL, OBSERVACAO_BAIXA "
                "= NULL"
                " WHERE DATA_BAIXA IS NOT NULL"
                "   AND ID_BEM IN (SELECT A.ID_AGREGADO FROM VELDO_FIS.BEM_AGREGADO A WHERE A.ID_BEM = ?1)");
        st.bind(1, argv[0]);
        st.run();
        sqlite3_result_null(ctx);
    });
}

int instalmentCount(sqlite3_value* v, const char* routine) {
    if (isNull(v)) return 48;
    const auto n = numberOf(v);
    if (!n || *n != std::trunc(*n) || *n < 1 || *n > 48)
        fail(QStringLiteral("%1: o número de parcelas deve estar entre 1 e 48").arg(QLatin1String(routine)));
    return int(*n);
}

// A fresh CIAP plan: one instalment a month from the acquisition month on, the base split in
// cents with the last instalment taking what rounding left over.
void fnGerarParcelaCiap(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        if (isNull(argv[0])) fail(QStringLiteral("gerar_parcela: bem não informado"));
        const Stamp acquired = requireStamp(argv[1], "gerar_parcela");
        const auto base = numberOf(argv[2]);
        if (!base || *base <= 0)
            fail(QStringLiteral("gerar_parcela: o valor base do CIAP deve ser maior que zero"));
        const int n = instalmentCount(argv[3], "gerar_parcela");
        const double each = roundCents(*base / n);

        sqlite3* db = sqlite3_context_db_handle(ctx);
        Savepoint sp(db);
        Stmt(db, "DELETE FROM VELDO_FIS.CONTA_CORRENTE_CIAP WHERE ID_BEM = ?1").bind(1, argv[0]).run();
        Stmt insert(
            db, "INSERT INTO VELDO_FIS.CONTA_CORRENTE_CIAP"
                " (ID_CONTA_CORRENTE_CIAP, ID_BEM, NUMERO_PARCELA, ANO, MES, VALOR, ATIVO, DATA_REFERENCIA)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7)");
        const QDate first(acquired.date.year(), acquired.date.month(), 1);
        for (int k = 1; k <= n; ++k) {
            const QDate month = first.addMonths(k - 1);
            const double value = k < n ? each : roundCents(*base - each * (n - 1));
            insert.bind(1, nextValue(db, QByteArrayLiteral("VELDO_FIS.SQ_CONTA_CORRENTE_CIAP")))
                .bind(2, argv[0])
                .bind(3, double(k))
                .bind(4, double(month.year()))
                .bind(5, double(month.month()))
                .bind(6, value)
                .bind(7, isoOf(Stamp{month, 0}));
            insert.run();
            insert.reset();
        }
        sp.release();
        sqlite3_result_null(ctx);
    });
}

// The instalment copy on a purchase-invoice item, rebuilt from the values the asset's plan has.
void fnGerarParcelaItemEntrada(sqlite3_context* ctx, int, sqlite3_value** argv) {
    guarded(ctx, [&] {
        if (isNull(argv[0]))
            fail(QStringLiteral("GERAR_PARCELA_ITEM_ENTRADA: item de entrada não informado"));
        const int n = instalmentCount(argv[1], "GERAR_PARCELA_ITEM_ENTRADA");
        const auto credit = numberOf(argv[2]);
        if (!credit) fail(QStringLiteral("GERAR_PARCELA_ITEM_ENTRADA: valor do crédito não informado"));
        const auto instalment = numberOf(argv[3]);
        const double each = roundCents(instalment ? *instalment : *credit / n);

        sqlite3* db = sqlite3_context_db_handle(ctx);
        Savepoint sp(db);
        Stmt(db, "DELETE FROM VELDO_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = ?1")
            .bind(1, argv[0])
            .run();
        Stmt insert(db, "INSERT INTO VELDO_MAT.ITEM_ENTRADA_BEM_CIAP"
                        " (ID_ITEM_ENTRADA_BEM_CIAP, SEQUENCIAL_ITEM_ENTRADA, NUMERO_PARCELA, VALOR)"
                        " VALUES (?1, ?2, ?3, ?4)");
        for (int k = 1; k <= n; ++k) {
            const double value = k < n ? each : roundCents(*credit - each * (n - 1));
            insert.bind(1, nextValue(db, QByteArrayLiteral("VELDO_MAT.SQ_ITEM_ENTRADA_BEM_CIAP")))
                .bind(2, argv[0])
                .bind(3, double(k))
                .bind(4, value);
            insert.run();
            insert.reset();
        }
        sp.release();
        sqlite3_result_null(ctx);
    });
}

// ---- the last preventive action of a vehicle, a table function -----------------------------
//
// Read as FROM "VELDO_FRO.PKG_PREVENTIVA_PLANO_MOD_ITEM.PPL_ULTIMA_ACAO"(:codigo_equipamento):
// one row per plan of the vehicle, its plan item whose work order was closed last.

constexpr int kPplArgument = 7;

struct PplTable {
    sqlite3_vtab base;
    sqlite3* db;
};

struct PplCursor {
    sqlite3_vtab_cursor base;
    sqlite3_stmt* st = nullptr;
    bool eof = true;
    sqlite3_int64 row = 0;
};

int pplConnect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**) {
    const int rc =
        sqlite3_declare_vtab(db, "CREATE TABLE x(CODIGO_EQUIPAMENTO NUMBER, CODIGO_PREVENTIVA NUMBER,"
                                 " ID_PREVENTIVA_PLANO_MODELO_ITEM NUMBER, SEQUENCIAL_ORDEM_SERVICO NUMBER,"
                                 " DATA_ULTIMA_ACAO DATE, KM_ULTIMA_ACAO NUMBER,"
                                 " UNIDADE_ULTIMA_ACAO VARCHAR2(10), P_CODIGO_EQUIPAMENTO NUMBER HIDDEN)");
    if (rc != SQLITE_OK) return rc;
    sqlite3_vtab_config(db, SQLITE_VTAB_INNOCUOUS);
    auto* t = new (std::nothrow) PplTable{};
    if (!t) return SQLITE_NOMEM;
    t->db = db;
    *out = &t->base;
    return SQLITE_OK;
}

int pplDisconnect(sqlite3_vtab* vt) {
    delete reinterpret_cast<PplTable*>(vt);
    return SQLITE_OK;
}

int pplBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    bool unusable = false;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.iColumn != kPplArgument || c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
        if (!c.usable) {
            unusable = true;
            continue;
        }
        info->aConstraintUsage[i].argvIndex = 1;
        info->aConstraintUsage[i].omit = 1;
        info->idxNum = 1;
        info->estimatedCost = 10;
        info->estimatedRows = 1;
        return SQLITE_OK;
    }
    // The argument comes from a table not read yet: ask for another join order.
    if (unusable) return SQLITE_CONSTRAINT;
    info->idxNum = 0;
    info->estimatedCost = 1e12;
    return SQLITE_OK;
}

int pplOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* c = new (std::nothrow) PplCursor{};
    if (!c) return SQLITE_NOMEM;
    *out = &c->base;
    return SQLITE_OK;
}

int pplClose(sqlite3_vtab_cursor* cur) {
    auto* c = reinterpret_cast<PplCursor*>(cur);
    sqlite3_finalize(c->st);
    delete c;
    return SQLITE_OK;
}

int pplStep(PplCursor* c) {
    const int rc = sqlite3_step(c->st);
    c->eof = rc != SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return SQLITE_OK;
    return rc;
}

int pplFilter(sqlite3_vtab_cursor* cur, int idxNum, const char*, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<PplCursor*>(cur);
    auto* t = reinterpret_cast<PplTable*>(cur->pVtab);
    sqlite3_finalize(c->st);
    c->st = nullptr;
    c->eof = true;
    c->row = 0;
    if (idxNum != 1 || argc < 1) return SQLITE_OK; // no vehicle given: no rows
    const char* sql =
        "SELECT CODIGO_EQUIPAMENTO, CODIGO_PREVENTIVA, ID_PREVENTIVA_PLANO_MODELO_ITEM,"
        "       SEQUENCIAL_ORDEM_SERVICO, DATA_ENCERRAMENTO, ODOMETRO_HORIMETRO, UNIDADE"
        "  FROM (SELECT I.CODIGO_EQUIPAMENTO, M.CODIGO_PREVENTIVA, I.ID_PREVENTIVA_PLANO_MODELO_ITEM,"
        "               OS.SEQUENCIAL_ORDEM_SERVICO, OS.DATA_ENCERRAMENTO, OS.ODOMETRO_HORIMETRO,"
        "               COALESCE(I.UNIDADE_MEDIDA_ATUAL, T.UNIDADE_MEDIDA) UNIDADE,"
        "               ROW_NUMBER() OVER (PARTITION BY M.CODIGO_PREVENTIVA"
        "                   ORDER BY OS.DATA_ENCERRAMENTO DESC, OS.SEQUENCIAL_ORDEM_SERVICO DESC) N"
        "          FROM VELDO_FRO.PREVENTIVA_PLANO_MODELO_ITEM I"
        "          JOIN VELDO_FRO.PREVENTIVA_PLANO_MODELO M"
        "            ON M.ID_PREVENTIVA_PLANO_MODELO = I.ID_PREVENTIVA_PLANO_MODELO"
        "          JOIN VELDO_FRO.PREVENTIVA_TIPO T ON T.CODIGO_PREVENTIVA = M.CODIGO_PREVENTIVA"
        "          JOIN VELDO_FRO.ORDEM_SERVICO OS"
        "            ON OS.SEQUENCIAL_ORDEM_SERVICO = I.SEQUENCIAL_ORDEM_SERVICO"
        "         WHERE I.CODIGO_EQUIPAMENTO = ?1 AND OS.DATA_ENCERRAMENTO IS NOT NULL)"
        " WHERE N = 1"
        " ORDER BY CODIGO_PREVENTIVA";
    int rc = sqlite3_prepare_v2(t->db, sql, -1, &c->st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_bind_value(c->st, 1, argv[0]);
    if (rc != SQLITE_OK) {
        sqlite3_free(t->base.zErrMsg);
        t->base.zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(t->db));
        return rc;
    }
    return pplStep(c);
}

int pplNext(sqlite3_vtab_cursor* cur) {
    auto* c = reinterpret_cast<PplCursor*>(cur);
    ++c->row;
    return pplStep(c);
}

int pplEof(sqlite3_vtab_cursor* cur) {
    return reinterpret_cast<PplCursor*>(cur)->eof ? 1 : 0;
}

int pplColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
    auto* c = reinterpret_cast<PplCursor*>(cur);
    sqlite3_result_value(ctx, sqlite3_column_value(c->st, i == kPplArgument ? 0 : i));
    return SQLITE_OK;
}

int pplRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid) {
    *rowid = reinterpret_cast<PplCursor*>(cur)->row;
    return SQLITE_OK;
}

const sqlite3_module& pplModule() {
    static const sqlite3_module m = [] {
        sqlite3_module mod{};
        mod.xConnect = pplConnect; // no xCreate: the table exists only under its own name
        mod.xBestIndex = pplBestIndex;
        mod.xDisconnect = pplDisconnect;
        mod.xDestroy = pplDisconnect;
        mod.xOpen = pplOpen;
        mod.xClose = pplClose;
        mod.xFilter = pplFilter;
        mod.xNext = pplNext;
        mod.xEof = pplEof;
        mod.xColumn = pplColumn;
        mod.xRowid = pplRowid;
        return mod;
    }();
    return m;
}

// ---- registration -------------------------------------------------------------------------

using Body = void (*)(sqlite3_context*, int, sqlite3_value**);

struct Routine {
    const char* name;
    int args;
    int flags;
    Body body;
};

// Pure functions may serve views and triggers of the schema; routines that write or change the
// session state only direct calls.
constexpr int kPure = SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
constexpr int kReads = SQLITE_INNOCUOUS;
constexpr int kDirect = SQLITE_DIRECTONLY;

const Routine kRoutines[] = {
    {"NVL", 2, kPure, fnNvl},
    {"NVL2", 3, kPure, fnNvl2},
    {"DECODE", -1, kPure, fnDecode},
    {"TO_CHAR", 1, kPure, fnToChar},
    {"TO_CHAR", 2, kPure, fnToChar},
    {"TRUNC", 1, kPure, fnTrunc},
    {"TRUNC", 2, kPure, fnTrunc},
    {"SUBSTR", 2, kPure, fnSubstr},
    {"SUBSTR", 3, kPure, fnSubstr},
    {"TO_DATE", 1, kPure, fnToDate},
    {"TO_DATE", 2, kPure, fnToDate},
    {"LAST_DAY", 1, kPure, fnLastDay},
    {"ADD_MONTHS", 2, kPure, fnAddMonths},
    {"NEXTVAL", 1, kDirect, fnNextval},
    {"SET_ROLE", 2, kDirect, fnSetRole},
    {"DBMS_SESSION.IS_ROLE_ENABLED", 1, 0, fnIsRoleEnabled},
    {"VELDO.SET_NLS_PARAMETERS", 0, 0, fnSetNlsParameters},
    {"VELDO.PKG_VELDO.SET_EMPRESA", 1, kDirect, fnSetEmpresa},
    {"VELDO.PKG_VELDO.GET_EMPRESA", 0, 0, fnGetEmpresa},
    {"VELDO.PKG_VELDO.GET_NO_INSERT", 0, 0, fnProhibition<kNoInsert>},
    {"VELDO.PKG_VELDO.GET_NO_UPDATE", 0, 0, fnProhibition<kNoUpdate>},
    {"VELDO.PKG_VELDO.GET_NO_DELETE", 0, 0, fnProhibition<kNoDelete>},
    {"VELDO.PERMISSAO_EMPRESA", 1, 0, fnPermissaoEmpresa},
    {"VELDO.PRIMEIRO_DIA_MES", 1, kPure, fnPrimeiroDiaMes},
    {"VELDO.SO_NUMERO", 1, kPure, fnSoNumero},
    {"VELDO_FRO.DESCRICAO_EQUIPAMENTO", 1, kReads, fnDescricaoEquipamento},
    {"VELDO_FRO.KMHS_ACUMULADOS_PNEUS", 1, kReads, fnKmhsAcumuladosPneus},
    {"VELDO_FRO.KMHS_VIDA_PNEU", 2, kReads, fnKmhsVidaPneu},
    {"VELDO_FIS.PKG_BEM.BAIXAR_BENS_AGREGADOS", 4, kDirect, fnBaixarBensAgregados},
    {"VELDO_FIS.PKG_BEM.CANCELAR_BAIXA_BEM_AGREGADOS", 1, kDirect, fnCancelarBaixaBemAgregados},
    {"VELDO_FIS.PKG_CONTA_CORRENTE_CIAP.GERAR_PARCELA", 4, kDirect, fnGerarParcelaCiap},
    {"VELDO_MAT.PKG_ITEM_ENTRADA_BEM_CIAP.GERAR_PARCELA_ITEM_ENTRADA", 4, kDirect, fnGerarParcelaItemEntrada},
};

int registerRoutines(sqlite3* db, char** error) {
    auto* s = new (std::nothrow) Session;
    if (!s) return SQLITE_NOMEM;
    s->refs = 1; // held while registering, so that a failed registration cannot free it early
    int rc = SQLITE_OK;
    for (const Routine& r : kRoutines) {
        ++s->refs;
        rc = sqlite3_create_function_v2(db, r.name, r.args, SQLITE_UTF8 | r.flags, s, r.body, nullptr,
                                        nullptr, releaseSession);
        if (rc != SQLITE_OK) break;
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_create_module_v2(db, "VELDO_FRO.PKG_PREVENTIVA_PLANO_MOD_ITEM.PPL_ULTIMA_ACAO",
                                      &pplModule(), nullptr, nullptr);
    releaseSession(s);
    if (rc != SQLITE_OK && error) *error = sqlite3_mprintf("%s", sqlite3_errmsg(db));
    return rc;
}

} // namespace

void installRoutines() {
    platform::db::setSqliteSetUp([](sqlite3* db) {
        char* error = nullptr;
        if (registerRoutines(db, &error) == SQLITE_OK) return;
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        throw platform::db::DatabaseError(QStringLiteral("Rotinas do banco de dados: %1").arg(message));
    });
    installDialectConventions();
}

void uninstallRoutines() {
    uninstallDialectConventions();
    platform::db::setSqliteSetUp(nullptr);
}

} // namespace database
