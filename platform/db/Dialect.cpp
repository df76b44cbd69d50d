#include "platform/db/Dialect.h"

#include "platform/db/Errors.h"

#include <QRegularExpression>
#include <algorithm>
#include <atomic>

namespace platform::db {

namespace {

constexpr DialectSettings oracleSettings{
    .engine = Engine::Oracle,
    .nextValBefore = u"",
    .nextValAfter = u".NEXTVAL",
    .sysDate = u"SYSDATE",
    .user = u"USER",
    .emptyCondition = u"ROWNUM = 0",
    .blockBegin = u"BEGIN",
    .blockEnd = u"END;",
    .callBefore = u"BEGIN ",
    .callAfter = u"; END;",
    .emptyArgumentList = false,
    .tableFunctionBefore = u"TABLE(",
    .tableFunctionAfter = u")",
    .derivedTableNeedsAlias = false,
    .defaultDerivedTableAlias = u"",
    .endOfDayBefore = u"",
    .endOfDayAfter = u" + 0.99999",
    .recursiveWith = u"",
    .rowLockClause = u" FOR UPDATE",
    .foldsNamesToLowerCase = false,
    .placeholderMark = u':',
    .numberedPlaceholders = false,
    .releasesSavepoints = false,
    .roleWithPassword = u"SET ROLE %1 IDENTIFIED BY %2",
};

constexpr DialectSettings sqliteSettings{
    .engine = Engine::SQLite,
    .nextValBefore = u"NEXTVAL('",
    .nextValAfter = u"')",
    .sysDate = u"datetime('now','localtime')",
    .user = u"USER()",
    .emptyCondition = u"1 = 0",
    .blockBegin = u"",
    .blockEnd = u"",
    .callBefore = u"SELECT ",
    .callAfter = u"",
    .emptyArgumentList = true,
    .tableFunctionBefore = u"",
    .tableFunctionAfter = u"",
    .derivedTableNeedsAlias = false,
    .defaultDerivedTableAlias = u"",
    .endOfDayBefore = u"datetime(",
    .endOfDayAfter = u", '+86399 seconds')",
    .recursiveWith = u"RECURSIVE",
    // The apply's transaction is the only writer.
    .rowLockClause = u"",
    .foldsNamesToLowerCase = false,
    .placeholderMark = u'?',
    .numberedPlaceholders = true,
    .releasesSavepoints = true,
    .roleWithPassword = u"",
};

constexpr DialectSettings postgresSettings{
    .engine = Engine::PostgreSQL,
    .nextValBefore = u"nextval('",
    .nextValAfter = u"')",
    .sysDate = u"LOCALTIMESTAMP(0)",
    // CURRENT_USER names the role the session set up enables.
    .user = u"UPPER(SESSION_USER)",
    .emptyCondition = u"1 = 0",
    .blockBegin = u"",
    .blockEnd = u"",
    .callBefore = u"SELECT ",
    .callAfter = u"",
    .emptyArgumentList = true,
    .tableFunctionBefore = u"",
    .tableFunctionAfter = u"",
    .derivedTableNeedsAlias = true,
    .defaultDerivedTableAlias = u"DT",
    // A bare parameter has no type of its own for the server to add an interval to.
    .endOfDayBefore = u"(CAST(",
    .endOfDayAfter = u" AS TIMESTAMP) + interval '86399 seconds')",
    .recursiveWith = u"RECURSIVE",
    .rowLockClause = u" FOR UPDATE",
    .foldsNamesToLowerCase = true,
    .placeholderMark = u'$',
    .numberedPlaceholders = true,
    .releasesSavepoints = true,
    .roleWithPassword = u"",
};

std::atomic<const DatabaseConventions*> conventionsOf[3] = {nullptr, nullptr, nullptr};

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

enum class Escape { NextVal, SysDate, User, Call, Fn, Table, Empty, Alias, EndOfDay, Begin, End, Recursive };

struct EscapeName {
    QStringView word;
    Escape kind;
};

constexpr EscapeName escapeNames[] = {
    {u"NEXTVAL", Escape::NextVal}, {u"SYSDATE", Escape::SysDate}, {u"USER", Escape::User},
    {u"CALL", Escape::Call},       {u"FN", Escape::Fn},           {u"TABLE", Escape::Table},
    {u"EMPTY", Escape::Empty},     {u"ALIAS", Escape::Alias},     {u"ENDOFDAY", Escape::EndOfDay},
    {u"BEGIN", Escape::Begin},     {u"END", Escape::End},         {u"RECURSIVE", Escape::Recursive},
};

class Expander {
public:
    Expander(const DialectSettings& settings, const QString& statement)
        : settings_(settings), conventions_(installedConventions(settings.engine)), statement_(statement) {}

    // Appends the expansion of s to out; returns false, appending nothing, when s needs no change,
    // so that the caller can hand back the text it already has.
    bool expandInto(QStringView s, QString& out) const {
        const bool rewriteCalls = conventions_ && conventions_->appendRoutineName;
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

    void appendRoutine(QStringView name, int parts, QString& out) const {
        if (conventions_ && conventions_->appendRoutineName)
            conventions_->appendRoutineName(name, parts, out);
        else
            out.append(name);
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

        const DialectSettings& e = settings_;
        int parts = 0;
        switch (found->kind) {
        case Escape::SysDate:
        case Escape::User:
        case Escape::Empty:
        case Escape::Begin:
        case Escape::End:
        case Escape::Recursive:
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
            out.append(e.callBefore);
            appendCall(keyword, arg, out);
            out.append(e.callAfter);
            return;
        case Escape::Table:
            out.append(e.tableFunctionBefore);
            appendCall(keyword, arg, out);
            out.append(e.tableFunctionAfter);
            return;
        }

        switch (found->kind) {
        case Escape::NextVal:
            out.append(e.nextValBefore).append(arg).append(e.nextValAfter);
            break;
        case Escape::SysDate:
            out.append(e.sysDate);
            break;
        case Escape::User:
            out.append(e.user);
            break;
        case Escape::Fn:
            appendRoutine(arg, parts, out);
            if (e.emptyArgumentList) out.append(u"()");
            break;
        case Escape::Empty:
            out.append(e.emptyCondition);
            break;
        case Escape::Begin:
            out.append(e.blockBegin);
            break;
        case Escape::End:
            out.append(e.blockEnd);
            break;
        case Escape::Recursive:
            out.append(e.recursiveWith);
            break;
        case Escape::Alias:
            // Where no alias is needed the text before stays as written. The blank after the
            // alias keeps it apart from a WHERE or ORDER BY written right after the escape, as
            // the Oracle text may be.
            if (e.derivedTableNeedsAlias)
                out.append(u' ').append(arg.isEmpty() ? e.defaultDerivedTableAlias : arg).append(u' ');
            break;
        case Escape::EndOfDay:
            out.append(e.endOfDayBefore);
            append(arg, out);
            out.append(e.endOfDayAfter);
            break;
        case Escape::Call:
        case Escape::Table:
            break;
        }
    }

    // A routine's name and its arguments as written in {CALL} or {TABLE}; the arguments are
    // expanded in turn.
    void appendCall(const QString& keyword, QStringView arg, QString& out) const {
        int parts = 0;
        const qsizetype nameEnd = scanChain(arg, 0, parts);
        const QStringView name = arg.left(nameEnd);
        const QStringView rest = arg.mid(nameEnd).trimmed();
        qsizetype close = -1;
        if (!rest.isEmpty() && rest.front() == u'(') close = closingParen(rest, 0);
        if (parts == 0 || (!rest.isEmpty() && close != rest.size() - 1))
            fail(QStringLiteral(
                     "Escape {%1} expects a routine call such as OWNER.PKG.ROUTINE(args), got \"%2\"")
                     .arg(keyword, arg.toString()));

        appendRoutine(name, parts, out);
        if (!rest.isEmpty()) {
            out.append(u'(');
            append(rest.mid(1, close - 1), out);
            out.append(u')');
        } else if (settings_.emptyArgumentList) {
            out.append(u"()");
        }
    }

    const DialectSettings& settings_;
    const DatabaseConventions* conventions_;
    const QString& statement_;
};

bool isPlainPassword(QStringView password) {
    if (password.isEmpty()) return false;
    for (const QChar c : password)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return false;
    return true;
}

} // namespace

const DialectSettings& dialectSettings(Engine engine) {
    switch (engine) {
    case Engine::Oracle:
        return oracleSettings;
    case Engine::SQLite:
        return sqliteSettings;
    case Engine::PostgreSQL:
        return postgresSettings;
    }
    return oracleSettings;
}

void installConventions(Engine engine, const DatabaseConventions* conventions) {
    conventionsOf[int(engine)].store(conventions);
}

const DatabaseConventions* installedConventions(Engine engine) {
    return conventionsOf[int(engine)].load();
}

QString Dialect::expand(const QString& sql) const {
    QString out;
    if (!Expander(*settings_, sql).expandInto(sql, out)) return sql;
    return out;
}

Dialect::Statement Dialect::enableRole(const QString& role, const QString& password) const {
    // The role is written into the text on every engine, so it must be a bare identifier.
    if (!isIdentifier(role)) throw DatabaseError(QStringLiteral("Invalid role name \"%1\"").arg(role));
    if (!settings_->roleWithPassword.isEmpty()) {
        if (!isPlainPassword(password))
            throw DatabaseError(
                QStringLiteral("The password of role %1 must be made of letters and digits only").arg(role));
        return {settings_->roleWithPassword.toString().arg(role, password), {}};
    }
    const DatabaseConventions* conventions = installedConventions(settings_->engine);
    if (!conventions || !conventions->roleStatement)
        throw DatabaseError(QStringLiteral("This database has no way to enable role %1").arg(role));
    return {conventions->roleStatement(role), {{QStringLiteral("password"), password}}};
}

QString Dialect::lockRowsClause() const {
    return settings_->rowLockClause.toString();
}

QString quotedIdentifier(QStringView name) {
    QString q;
    q.reserve(name.size() + 2);
    q.append(u'"');
    for (const QChar c : name) {
        if (c == u'"') q.append(u'"');
        q.append(c);
    }
    return q.append(u'"');
}

QString Dialect::quoteName(const QString& name) const {
    if (settings_->foldsNamesToLowerCase && isIdentifier(name) && name == name.toUpper())
        return quotedIdentifier(name.toLower());
    return quotedIdentifier(name);
}

QString Dialect::placeholder(int n, const QString& name) const {
    return settings_->placeholderMark + (settings_->numberedPlaceholders ? QString::number(n) : name);
}

namespace {

// End of the :name (or :1) parameter whose colon is at i, or i itself where none starts there: a
// PostgreSQL '::' cast, ':=' or a lone colon.
qsizetype namedParameterEnd(QStringView s, qsizetype i) {
    const qsizetype n = s.size();
    if (i + 1 < n && s[i + 1] == u':') return i;
    qsizetype end = i + 1;
    if (end < n && isIdentStart(s[end])) {
        while (end < n && (s[end].isLetter() || s[end].isDigit() || s[end] == u'_'))
            ++end;
    } else {
        while (end < n && s[end].isDigit())
            ++end;
    }
    return end == i + 1 ? i : end;
}

} // namespace

ParsedSql parseParameters(const QString& sql, const Dialect& dialect) {
    ParsedSql parsed;
    // Named placeholders keep :name as written, so there the text is the statement itself.
    const bool rewrite = dialect.settings().numberedPlaceholders;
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
        const qsizetype end = namedParameterEnd(s, i);
        if (end == i) {
            i += i + 1 < n && s[i + 1] == u':' ? 2 : 1;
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

PositionalSql positionalPlaceholders(const QString& engineSql, const Dialect& dialect) {
    PositionalSql out;
    const DialectSettings& d = dialect.settings();
    const QStringView s(engineSql);
    const qsizetype n = s.size();
    QStringList names; // Oracle's named marks, numbered in order of first use
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = skipQuotedOrComment(s, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (s[i] != d.placeholderMark) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        int number = 0;
        if (d.numberedPlaceholders) {
            while (end < n && s[end].isDigit())
                ++end;
            if (end == i + 1) { // a bare '?' or '$' that is no placeholder of ours
                ++i;
                continue;
            }
            number = s.mid(i + 1, end - i - 1).toInt();
        } else {
            end = namedParameterEnd(s, i);
            if (end == i) {
                i += i + 1 < n && s[i + 1] == u':' ? 2 : 1;
                continue;
            }
            const QString key = s.mid(i + 1, end - i - 1).toString().toUpper();
            qsizetype index = names.indexOf(key);
            if (index < 0) {
                index = names.size();
                names.append(key);
            }
            number = int(index) + 1;
        }
        out.text.append(s.mid(copied, i - copied));
        out.text.append(u'?');
        out.occurrences.append(number);
        out.parameterCount = std::max(out.parameterCount, number);
        copied = end;
        i = end;
    }
    out.text.append(s.mid(copied));
    return out;
}

bool hasSecondStatement(QStringView s) {
    static const QRegularExpression block(QStringLiteral("^\\s*(BEGIN|DECLARE|DO)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (block.match(s).hasMatch()) return false;
    const qsizetype n = s.size();
    bool ended = false;
    for (qsizetype i = 0; i < n;) {
        const qsizetype skipped = skipQuotedOrComment(s, i);
        if (skipped != i) {
            // Comments after the last ';' are no statement; a literal is.
            if (ended && s[i] != u'-' && s[i] != u'/') return true;
            i = skipped;
            continue;
        }
        const QChar c = s[i];
        if (c == u'$') {
            qsizetype end = i + 1;
            while (end < n && (s[end].isLetter() || s[end] == u'_'))
                ++end;
            if (end < n && s[end] == u'$') {
                const QStringView tag = s.mid(i, end - i + 1);
                const qsizetype close = s.indexOf(tag, end + 1);
                if (ended) return true;
                i = close < 0 ? n : close + tag.size();
                continue;
            }
        }
        if (c == u';')
            ended = true;
        else if (ended && !c.isSpace())
            return true;
        ++i;
    }
    return false;
}

QStringList parameterNames(const QString& sql) {
    // The names do not depend on the engine; the one that keeps them in the text copies least.
    return parseParameters(sql, Dialect(Engine::Oracle)).params;
}

} // namespace platform::db
