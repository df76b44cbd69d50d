#include "platform/db/Dialect.h"

#include "platform/db/Errors.h"

namespace platform::db {

namespace {

bool isIdentStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool isIdentChar(QChar c) {
    return c.isLetter() || c.isDigit() || c == u'_' || c == u'$' || c == u'#';
}

// End of the string literal, quoted identifier or comment that starts at i, or i itself when none
// starts there. An unterminated one runs to the end: the engine reports it better than we could.
qsizetype skipQuotedOrComment(QStringView s, qsizetype i) {
    const qsizetype n = s.size();
    const QChar c = s[i];
    if (c == u'\'' || c == u'"') {
        // A doubled quote ('it''s') reads as one literal closing and the next opening: same span.
        const qsizetype close = s.indexOf(c, i + 1);
        return close < 0 ? n : close + 1;
    }
    if (i + 1 < n && c == u'-' && s[i + 1] == u'-') {
        const qsizetype eol = s.indexOf(u'\n', i + 2);
        return eol < 0 ? n : eol;
    }
    if (i + 1 < n && c == u'/' && s[i + 1] == u'*') {
        const qsizetype close = s.indexOf(u"*/", i + 2);
        return close < 0 ? n : close + 2;
    }
    return i;
}

// End of the dotted identifier (owner.pkg.routine) starting at i; parts is 0 when none starts there.
qsizetype scanChain(QStringView s, qsizetype i, int& parts) {
    const qsizetype n = s.size();
    parts = 0;
    qsizetype end = i;
    while (end < n && isIdentStart(s[end])) {
        ++parts;
        ++end;
        while (end < n && isIdentChar(s[end]))
            ++end;
        if (end + 1 < n && s[end] == u'.' && isIdentStart(s[end + 1]))
            ++end;
        else
            break;
    }
    return end;
}

bool isChain(QStringView s, int& parts) {
    return scanChain(s, 0, parts) == s.size() && parts > 0;
}

bool isIdentifier(QStringView s) {
    int parts = 0;
    return isChain(s, parts) && parts == 1;
}

// Followed by a parenthesis these name a table and its column list, not a routine call.
bool isTableKeyword(QStringView word) {
    for (const QStringView keyword : {u"INTO", u"TABLE", u"REFERENCES", u"UPDATE", u"JOIN", u"FROM"})
        if (word.compare(keyword, Qt::CaseInsensitive) == 0) return true;
    return false;
}

enum class Escape { NextVal, SysDate, User, Call, Fn, Empty, Alias, EndOfDay, Begin, End };

struct EscapeName {
    QStringView word;
    Escape kind;
};

constexpr EscapeName escapeNames[] = {
    {u"NEXTVAL", Escape::NextVal}, {u"SYSDATE", Escape::SysDate},
    {u"USER", Escape::User},       {u"CALL", Escape::Call},
    {u"FN", Escape::Fn},           {u"EMPTY", Escape::Empty},
    {u"ALIAS", Escape::Alias},     {u"ENDOFDAY", Escape::EndOfDay},
    {u"BEGIN", Escape::Begin},     {u"END", Escape::End},
};

class Expander {
public:
    Expander(Engine engine, const QString& statement) : engine_(engine), statement_(statement) {}

    // Appends the expansion of s to out; returns false, appending nothing, when s needs no change,
    // so that the caller can hand back the text it already has.
    bool expandInto(QStringView s, QString& out) const {
        const bool rewriteCalls = engine_ != Engine::Oracle;
        const qsizetype n = s.size();
        qsizetype copied = 0;
        bool afterTableKeyword = false;
        qsizetype i = 0;
        while (i < n) {
            const QChar c = s[i];
            const qsizetype skipped = skipQuotedOrComment(s, i);
            if (skipped != i) {
                // Comments may sit between INTO and its table name without separating them.
                i = skipped;
                continue;
            }
            if (c == u'{') {
                const qsizetype close = closingBrace(s, i);
                out.append(s.mid(copied, i - copied));
                expandEscape(s.mid(i + 1, close - i - 1), out);
                i = copied = close + 1;
                afterTableKeyword = false;
                continue;
            }
            if (rewriteCalls && isIdentStart(c) &&
                (i == 0 || !(isIdentChar(s[i - 1]) || s[i - 1] == u'.' || s[i - 1] == u':'))) {
                int parts = 0;
                const qsizetype end = scanChain(s, i, parts);
                if ((parts == 2 || parts == 3) && end < n && s[end] == u'(' && !afterTableKeyword) {
                    out.append(s.mid(copied, i - copied));
                    appendRoutine(s.mid(i, end - i), parts, out);
                    copied = end;
                }
                afterTableKeyword = parts == 1 && isTableKeyword(s.mid(i, end - i));
                i = end;
                continue;
            }
            if (!c.isSpace()) afterTableKeyword = false;
            ++i;
        }
        if (copied == 0) return false;
        out.append(s.mid(copied));
        return true;
    }

private:
    void append(QStringView s, QString& out) const {
        if (!expandInto(s, out)) out.append(s);
    }

    [[noreturn]] void fail(const QString& message) const { throw DatabaseError(message, 0, statement_); }

    // Escapes may nest ({CALL X({SYSDATE})}); a brace inside quotes or comments does not count.
    qsizetype closingBrace(QStringView s, qsizetype open) const {
        int depth = 0;
        for (qsizetype i = open; i < s.size();) {
            const qsizetype skipped = skipQuotedOrComment(s, i);
            if (skipped != i) {
                i = skipped;
                continue;
            }
            if (s[i] == u'{')
                ++depth;
            else if (s[i] == u'}' && --depth == 0)
                return i;
            ++i;
        }
        fail(QStringLiteral("Escape \"%1\" has no closing '}'").arg(s.mid(open, 40).toString()));
    }

    // The parenthesis closing the one at open, or -1.
    static qsizetype closingParen(QStringView s, qsizetype open) {
        int depth = 0;
        for (qsizetype i = open; i < s.size();) {
            const qsizetype skipped = skipQuotedOrComment(s, i);
            if (skipped != i) {
                i = skipped;
                continue;
            }
            if (s[i] == u'(')
                ++depth;
            else if (s[i] == u')' && --depth == 0)
                return i;
            ++i;
        }
        return -1;
    }

    // The name under which the stand-in database registers a package routine.
    void appendRoutine(QStringView name, int parts, QString& out) const {
        switch (engine_) {
        case Engine::Oracle:
            out.append(name);
            break;
        case Engine::SQLite:
            out.append(u'"').append(name).append(u'"');
            break;
        case Engine::PostgreSQL:
            if (parts == 3) {
                // PostgreSQL has no packages: owner.pkg.routine lives in schema owner as pkg__routine.
                const qsizetype dot = name.lastIndexOf(u'.');
                out.append(name.left(dot)).append(u"__").append(name.mid(dot + 1));
            } else {
                out.append(name);
            }
            break;
        }
    }

    void expandEscape(QStringView body, QString& out) const {
        body = body.trimmed();
        qsizetype wordEnd = 0;
        while (wordEnd < body.size() && isIdentChar(body[wordEnd]))
            ++wordEnd;
        const QStringView word = body.left(wordEnd);
        const QStringView arg = body.mid(wordEnd).trimmed();

        const EscapeName* found = nullptr;
        for (const EscapeName& e : escapeNames)
            if (word.compare(e.word, Qt::CaseInsensitive) == 0) found = &e;
        if (!found) fail(QStringLiteral("Unknown escape {%1}").arg(body.toString()));
        const QString keyword = found->word.toString();

        int parts = 0;
        switch (found->kind) {
        case Escape::SysDate:
        case Escape::User:
        case Escape::Empty:
        case Escape::Begin:
        case Escape::End:
            if (!arg.isEmpty())
                fail(
                    QStringLiteral("Escape {%1} takes no argument, got \"%2\"").arg(keyword, arg.toString()));
            break;
        case Escape::NextVal:
        case Escape::Fn:
            if (!isChain(arg, parts))
                fail(QStringLiteral("Escape {%1} expects a name such as OWNER.NAME, got \"%2\"")
                         .arg(keyword, arg.toString()));
            break;
        case Escape::Alias:
            if (!arg.isEmpty() && !isIdentifier(arg))
                fail(QStringLiteral("Escape {ALIAS} expects one identifier, got \"%1\"").arg(arg.toString()));
            break;
        case Escape::EndOfDay:
            if (arg.isEmpty()) fail(QStringLiteral("Escape {ENDOFDAY} expects a date expression"));
            break;
        case Escape::Call:
            expandCall(arg, out);
            return;
        }

        switch (found->kind) {
        case Escape::NextVal:
            switch (engine_) {
            case Engine::Oracle:
                out.append(arg).append(u".NEXTVAL");
                break;
            case Engine::SQLite:
                out.append(u"NEXTVAL('").append(arg).append(u"')");
                break;
            case Engine::PostgreSQL:
                out.append(u"nextval('").append(arg).append(u"')");
                break;
            }
            break;
        case Escape::SysDate:
            out.append(engine_ == Engine::Oracle   ? u"SYSDATE"
                       : engine_ == Engine::SQLite ? u"datetime('now','localtime')"
                                                   : u"LOCALTIMESTAMP(0)");
            break;
        case Escape::User:
            // The login, not the role the session set up enables (CURRENT_USER names the role there).
            out.append(engine_ == Engine::Oracle   ? u"USER"
                       : engine_ == Engine::SQLite ? u"USER()"
                                                   : u"UPPER(SESSION_USER)");
            break;
        case Escape::Fn:
            appendRoutine(arg, parts, out);
            if (engine_ != Engine::Oracle) out.append(u"()");
            break;
        case Escape::Empty:
            out.append(engine_ == Engine::Oracle ? u"ROWNUM = 0" : u"1 = 0");
            break;
        // An anonymous block around statements written in it: Oracle gets the block it always
        // got, the other engines the statement alone.
        case Escape::Begin:
            if (engine_ == Engine::Oracle) out.append(u"BEGIN");
            break;
        case Escape::End:
            if (engine_ == Engine::Oracle) out.append(u"END;");
            break;
        case Escape::Alias:
            // Oracle and SQLite take a derived table without alias; the text before stays as written.
            // The blank after the alias keeps it apart from a WHERE or ORDER BY written right after
            // the escape, as the Oracle text may be.
            if (engine_ == Engine::PostgreSQL)
                out.append(u' ').append(arg.isEmpty() ? QStringView(u"DT") : arg).append(u' ');
            break;
        case Escape::EndOfDay:
            switch (engine_) {
            case Engine::Oracle:
                append(arg, out);
                out.append(u" + 0.99999");
                break;
            case Engine::SQLite:
                out.append(u"datetime(");
                append(arg, out);
                out.append(u", '+86399 seconds')");
                break;
            case Engine::PostgreSQL:
                // A bare parameter has no type of its own for the server to add an interval to.
                out.append(u"(CAST(");
                append(arg, out);
                out.append(u" AS TIMESTAMP) + interval '86399 seconds')");
                break;
            }
            break;
        case Escape::Call:
            break;
        }
    }

    void expandCall(QStringView arg, QString& out) const {
        int parts = 0;
        const qsizetype nameEnd = scanChain(arg, 0, parts);
        const QStringView name = arg.left(nameEnd);
        const QStringView rest = arg.mid(nameEnd).trimmed();
        qsizetype close = -1;
        if (!rest.isEmpty() && rest.front() == u'(') close = closingParen(rest, 0);
        if (parts == 0 || (!rest.isEmpty() && close != rest.size() - 1))
            fail(QStringLiteral(
                     "Escape {CALL} expects a routine call such as OWNER.PKG.PROC(args), got \"%1\"")
                     .arg(arg.toString()));

        out.append(engine_ == Engine::Oracle ? u"BEGIN " : u"SELECT ");
        appendRoutine(name, parts, out);
        if (!rest.isEmpty()) {
            out.append(u'(');
            append(rest.mid(1, close - 1), out);
            out.append(u')');
        } else if (engine_ != Engine::Oracle) {
            out.append(u"()");
        }
        if (engine_ == Engine::Oracle) out.append(u"; END;");
    }

    Engine engine_;
    const QString& statement_;
};

bool isPlainPassword(QStringView password) {
    if (password.isEmpty()) return false;
    for (const QChar c : password)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return false;
    return true;
}

} // namespace

QString Dialect::expand(const QString& sql) const {
    QString out;
    if (!Expander(engine_, sql).expandInto(sql, out)) return sql;
    return out;
}

Dialect::Statement Dialect::enableRole(const QString& role, const QString& password) const {
    // The role is written into the text on every engine, so it must be a bare identifier.
    if (!isIdentifier(role)) throw DatabaseError(QStringLiteral("Invalid role name \"%1\"").arg(role));
    switch (engine_) {
    case Engine::Oracle:
        if (!isPlainPassword(password))
            throw DatabaseError(
                QStringLiteral("The password of role %1 must be made of letters and digits only").arg(role));
        return {QStringLiteral("SET ROLE %1 IDENTIFIED BY %2").arg(role, password), {}};
    case Engine::SQLite:
        return {QStringLiteral("SELECT SET_ROLE('%1', :password)").arg(role),
                {{QStringLiteral("password"), password}}};
    case Engine::PostgreSQL:
        return {QStringLiteral("SELECT VELDO.SET_ROLE('%1', :password)").arg(role),
                {{QStringLiteral("password"), password}}};
    }
    return {};
}

QString Dialect::lockRowsClause() const {
    return engine_ == Engine::SQLite ? QString() : QStringLiteral(" FOR UPDATE");
}

QString Dialect::quoteName(const QString& name) const {
    QString q = name;
    if (engine_ == Engine::PostgreSQL && isIdentifier(name) && name == name.toUpper()) q = name.toLower();
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString Dialect::placeholder(int n, const QString& name) const {
    switch (engine_) {
    case Engine::Oracle:
        return u':' + name;
    case Engine::SQLite:
        return u'?' + QString::number(n);
    case Engine::PostgreSQL:
        return u'$' + QString::number(n);
    }
    return {};
}

ParsedSql parseParameters(const QString& sql, const Dialect& dialect) {
    ParsedSql parsed;
    // Oracle keeps :name as written, so its text is the statement itself.
    const bool rewrite = dialect.engine() != Engine::Oracle;
    const QStringView s(sql);
    const qsizetype n = s.size();
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = skipQuotedOrComment(s, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (s[i] != u':') {
            ++i;
            continue;
        }
        if (i + 1 < n && s[i + 1] == u':') { // PostgreSQL cast
            i += 2;
            continue;
        }
        qsizetype end = i + 1;
        if (end < n && isIdentStart(s[end])) {
            while (end < n && (s[end].isLetter() || s[end].isDigit() || s[end] == u'_'))
                ++end;
        } else {
            while (end < n && s[end].isDigit())
                ++end;
        }
        if (end == i + 1) { // ':=' or a lone colon
            ++i;
            continue;
        }
        const QStringView name = s.mid(i + 1, end - i - 1);
        const QString key = name.toString().toUpper();
        qsizetype index = parsed.params.indexOf(key);
        if (index < 0) {
            index = parsed.params.size();
            parsed.params.append(key);
        }
        if (rewrite) {
            parsed.text.append(s.mid(copied, i - copied));
            parsed.text.append(dialect.placeholder(int(index) + 1, name.toString()));
            copied = end;
        }
        i = end;
    }
    if (rewrite && copied != 0) {
        parsed.text.append(s.mid(copied));
    } else {
        parsed.text = sql;
    }
    return parsed;
}

} // namespace platform::db
