#pragma once
// Statements are written once, in the Oracle form the system has always sent. What SQLite and
// PostgreSQL lack is written as a short {ESCAPE ...} that each dialect expands, so the Oracle
// expansion stays byte-for-byte the historic text.
//
//   {NEXTVAL owner.seq}         next value of a sequence
//   {SYSDATE}                   the server's date and time
//   {USER}                      the session's database user, upper case
//   {CALL owner.pkg.proc(args)} an anonymous block around one routine call (args optional)
//   {FN owner.pkg.func}         a package function called without arguments
//   {TABLE owner.pkg.func(args)} the rows of a table function, read in FROM or JOIN (args optional)
//   {EMPTY}                     a condition no row meets (the guard that opens a query empty)
//   {ALIAS name}                the alias PostgreSQL demands after a derived table
//   {ENDOFDAY expr}             the last second of expr's day, for inclusive date ranges
//   {BEGIN} ... {END}           an anonymous block around a statement written between them
//   {RECURSIVE}                 the keyword a WITH clause naming itself needs (Oracle has none)
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

namespace platform::db {

enum class Engine { Oracle, SQLite, PostgreSQL };

// Everything the dialect writes differently per engine, so that one reads what an engine does
// in one place instead of in a switch per escape. One constant instance per engine.
struct DialectSettings {
    Engine engine;
    // {NEXTVAL seq}: the text around the sequence name.
    QStringView nextValBefore, nextValAfter;
    QStringView sysDate;
    // The login, not the role the session set up enables.
    QStringView user;
    QStringView emptyCondition;
    // {BEGIN} and {END}; empty where a statement runs without a block around it.
    QStringView blockBegin, blockEnd;
    // {CALL}: the text around the routine call.
    QStringView callBefore, callAfter;
    // A routine called without arguments is still written with "()" ({CALL}, {FN}, {TABLE}).
    bool emptyArgumentList;
    // {TABLE}: the text around the table function's call.
    QStringView tableFunctionBefore, tableFunctionAfter;
    // A derived table needs an alias, and the one it gets when {ALIAS} names none.
    bool derivedTableNeedsAlias;
    QStringView defaultDerivedTableAlias;
    // {ENDOFDAY expr}: the text around the date expression.
    QStringView endOfDayBefore, endOfDayAfter;
    // {RECURSIVE}: after WITH, before a common table expression that reads itself.
    QStringView recursiveWith;
    // What ends a SELECT of rows about to be updated.
    QStringView rowLockClause;
    // The engine keeps unquoted names lower case (Oracle and SQLite keep them as upper case).
    bool foldsNamesToLowerCase;
    // Placeholders are the mark and the parameter's number, or the mark and its name.
    QChar placeholderMark;
    bool numberedPlaceholders;
    // RELEASE SAVEPOINT exists; Oracle's savepoints end only with the transaction.
    bool releasesSavepoints;
    // The engine's own statement enabling a role protected by a password, %1 the role and %2 the
    // password written into the text. Empty where only the database's own routine can do it.
    QStringView roleWithPassword;
};

const DialectSettings& dialectSettings(Engine engine);

// What the database served by an engine decides rather than the engine: the names under which it
// registers package routines, and how it enables a protected role. On Oracle both are the
// engine's own (names as written, SET ROLE ... IDENTIFIED BY). A database that emulates Oracle's
// packages on another engine installs its conventions for that engine; until it does, routine
// names are written as they stand and there is no protected role to enable.
struct DatabaseConventions {
    // Appends the name of routine owner.routine (parts 2) or owner.pkg.routine (parts 3).
    void (*appendRoutineName)(QStringView name, int parts, QString& out);
    // The statement enabling role (a bare identifier) with its password bound as :password.
    QString (*roleStatement)(const QString& role);
};

// Installs conventions for every dialect of engine from now on; nullptr removes them. The
// conventions must outlive their installation.
void installConventions(Engine engine, const DatabaseConventions* conventions);
const DatabaseConventions* installedConventions(Engine engine);

// A name written as a quoted identifier, exactly as it stands ("a""b" for a"b): the one
// spelling every engine here and Oracle share.
QString quotedIdentifier(QStringView name);

class Dialect {
public:
    explicit Dialect(Engine engine = Engine::SQLite) : settings_(&dialectSettings(engine)) {}
    Engine engine() const { return settings_->engine; }
    const DialectSettings& settings() const { return *settings_; }

    // Expands every escape of sql for this engine, and rewrites calls of package routines
    // (owner.pkg.func(...), owner.func(...)) into the names the installed conventions give them.
    // Text inside quotes and comments is never touched. Throws DatabaseError on a malformed escape.
    QString expand(const QString& sql) const;

    // The statement that enables a role protected by a password. Oracle cannot bind a value in
    // SET ROLE, so there the password is written into the text - only after checking that it is
    // made of letters and digits alone (anything else throws DatabaseError without echoing it).
    // Elsewhere the installed conventions bind it as :password, listed in params.
    struct Statement {
        QString sql;
        QVariantMap params;
    };
    Statement enableRole(const QString& role, const QString& password) const;

    // A column name as the data layer writes it into a statement it builds itself (the provider's
    // INSERT, UPDATE and DELETE). Names come back from the engines upper case, as Oracle keeps
    // them; PostgreSQL keeps unquoted names lower case, so there a plain upper-case name is quoted
    // in lower case. Any other name is quoted as it stands.
    QString quoteName(const QString& name) const;

    // What ends a SELECT that reads a row about to be updated, so that no other session can write
    // it between the read and the UPDATE: FOR UPDATE on the server engines; nothing on SQLite,
    // where the apply's transaction is the only writer.
    QString lockRowsClause() const;

    // Placeholder for the n-th (1-based) distinct parameter in the engine's own syntax:
    // ?n for SQLite, $n for PostgreSQL, :name kept for Oracle.
    QString placeholder(int n, const QString& name) const;

private:
    const DialectSettings* settings_;
};

// A statement whose :name parameters were replaced by the engine's placeholders.
struct ParsedSql {
    QString text;
    // Distinct parameter names (upper case, as Oracle compares them), in order of first use.
    // The placeholder of params[i] is number i+1.
    QStringList params;
};

// Finds the :name parameters of sql outside quotes and comments (a '::' cast and ':=' are not
// parameters) and replaces each with dialect.placeholder().
ParsedSql parseParameters(const QString& sql, const Dialect& dialect);

// The distinct :name parameters of sql, as parseParameters lists them, whatever the engine.
QStringList parameterNames(const QString& sql);

// A statement in the engine's form with every placeholder written as a bare '?', for a driver
// layer (ODBC) that binds by position only: occurrences[k] is the parameter number (1-based, as
// parseParameters numbers them) of the k-th mark, so that a parameter used twice is bound twice.
struct PositionalSql {
    QString text;
    QList<int> occurrences;
    int parameterCount = 0;
};
PositionalSql positionalPlaceholders(const QString& engineSql, const Dialect& dialect);

// Whether text holds a second statement after its first ';' (outside literals, comments and
// PostgreSQL's dollar quotes). An anonymous block (BEGIN, DECLARE, DO) is one statement whatever
// it holds. For a driver layer that would run every statement of the text it is given.
bool hasSecondStatement(QStringView engineSql);

} // namespace platform::db
