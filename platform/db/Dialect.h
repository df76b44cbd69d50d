#pragma once
// Statements are written once, in the Oracle form the system has always sent. What SQLite and
// PostgreSQL lack is written as a short {ESCAPE ...} that each dialect expands, so the Oracle
// expansion stays byte-for-byte the historic text.
//
//   {NEXTVAL owner.seq}        next value of a sequence
//   {SYSDATE}                  the server's date and time
//   {USER}                     the session's database user, upper case
//   {CALL owner.pkg.proc(args)} an anonymous block around one routine call (args optional)
//   {FN owner.pkg.func}        a package function called without arguments
//   {EMPTY}                    a condition no row meets (the guard that opens a query empty)
//   {ALIAS name}               the alias PostgreSQL demands after a derived table
//   {ENDOFDAY expr}            the last second of expr's day, for inclusive date ranges
//   {BEGIN} ... {END}          an anonymous block around a statement written between them
#include <QString>
#include <QStringList>
#include <QVariant>

namespace platform::db {

enum class Engine { Oracle, SQLite, PostgreSQL };

class Dialect {
public:
    explicit Dialect(Engine engine = Engine::SQLite) : engine_(engine) {}
    Engine engine() const { return engine_; }

    // Expands every escape of sql for this engine. On SQLite and PostgreSQL it also rewrites
    // calls of package routines (owner.pkg.func(...), owner.func(...)) into the names the
    // stand-in database registers: SQLite quotes the whole dotted name ("VELDO.PRIMEIRO_DIA_MES"(...)),
    // PostgreSQL joins package and routine with a double underscore (VELDO.PKG_VELDO__SET_EMPRESA(...)).
    // Text inside quotes and comments is never touched. Throws DatabaseError on a malformed escape.
    QString expand(const QString& sql) const;

    // The statement that enables a role protected by a password. Oracle cannot bind a value in
    // SET ROLE, so there the password is written into the text - only after checking that it is
    // made of letters and digits alone (anything else throws DatabaseError without echoing it).
    // The other engines bind it as :password, listed in params.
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
    Engine engine_;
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

} // namespace platform::db
