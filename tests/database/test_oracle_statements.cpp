// The Oracle text of every statement the module sends, kept in oracle_statements.txt beside this
// test for review: a change to a statement shows up as a change of that file.
//
// The statements are collected, not listed by hand, so that none built at run time is missed: the
// test programs that open the module's forms and drive them (list, detail, vehicle, equipment,
// their dialogs and searches, the session's set-up and look-ups) are run again on SQLite with
// PATRIMONIO_STATEMENT_LOG set, and record every statement their module code sends as written
// (platform/db/StatementLog.h), named by the class that writes it and the component that sends it.
// Statements the tests send themselves are left out. Each is expanded here by the Oracle dialect,
// checked as far as a scan can tell Oracle SQL or PL/SQL (below) and written in name order;
// repeats of a name are numbered in the order of their text.
//
// When the text differs from the file, the test fails and leaves the new text in the build folder
// (oracle_statements.txt beside this program), naming the entries that came, went or changed.
// After review, PATRIMONIO_UPDATE_STATEMENTS=1 makes the test write the file in the source tree:
//     PATRIMONIO_UPDATE_STATEMENTS=1 ctest --test-dir build -R test_oracle_statements
#include "platform/db/Dialect.h"
#include "platform/db/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using platform::db::Dialect;
using platform::db::Engine;

namespace {

QString unescaped(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const QChar c = s[++i];
        out += c == u'n' ? QChar(u'\n') : c == u't' ? QChar(u'\t') : c == u'r' ? QChar(u'\r') : c;
    }
    return out;
}

bool identifierChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// What keeps text from being one Oracle SQL statement or PL/SQL block, as far as a scan can tell:
// literals, quoted names and comments closed, parentheses balanced outside them, no escape of the
// dialect left, no placeholder but :NAME, a known first word, and the ';' a block needs and a
// statement must not have (Oracle refuses it: ORA-00911). Empty when nothing was found.
QStringList faultsOf(const QString& sql) {
    QStringList faults;
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (sql[j] != c) continue;
                if (j + 1 < n && sql[j + 1] == c) {
                    ++j;
                    continue;
                }
                break;
            }
            if (j >= n)
                faults << (c == u'\'' ? QStringLiteral("literal not closed")
                                      : QStringLiteral("quoted name not closed"));
            i = j;
        } else if (c == u'-' && next == u'-') {
            i = sql.indexOf(u'\n', i);
            if (i < 0) i = n;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0) faults << QStringLiteral("comment not closed");
            i = end < 0 ? n : end + 1;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth < 0) faults << QStringLiteral("')' without '('"), depth = 0;
        } else if (c == u'{' || c == u'}') {
            const qsizetype end = sql.indexOf(u'}', i);
            faults << QStringLiteral("escape left unexpanded: ") + sql.mid(i, end < 0 ? 24 : end + 1 - i);
            if (end > i) i = end;
        } else if (c == u'?') {
            faults << QStringLiteral("placeholder ?");
        } else if (c == u'$' && next.isDigit() && (i == 0 || !identifierChar(sql[i - 1]))) {
            faults << QStringLiteral("placeholder $") + next;
        } else if (c == u':') {
            if (next == u'=') {
                ++i;
            } else if (next.isLetter() || next == u'_') {
                while (i + 1 < n && identifierChar(sql[i + 1]))
                    ++i;
            } else {
                faults << QStringLiteral("':' not starting a :NAME parameter: ") + sql.mid(i, 8);
            }
        }
    }
    if (depth > 0) faults << QStringLiteral("'(' without ')'");
    static const QRegularExpression firstWord(QStringLiteral("^\\s*(?:/\\*.*?\\*/\\s*)*([A-Za-z]+)"),
                                              QRegularExpression::DotMatchesEverythingOption);
    const QString word = firstWord.match(sql).captured(1).toUpper();
    static const QStringList sqlWords{
        QStringLiteral("SELECT"),    QStringLiteral("WITH"),     QStringLiteral("INSERT"),
        QStringLiteral("UPDATE"),    QStringLiteral("DELETE"),   QStringLiteral("MERGE"),
        QStringLiteral("SAVEPOINT"), QStringLiteral("ROLLBACK"), QStringLiteral("SET")};
    const QString trimmed = sql.trimmed();
    if (word == u"BEGIN" || word == u"DECLARE") {
        static const QRegularExpression end(QStringLiteral("\\bEND\\s*;$"),
                                            QRegularExpression::CaseInsensitiveOption);
        if (!end.match(trimmed).hasMatch()) faults << QStringLiteral("block not ended by END;");
    } else if (!sqlWords.contains(word)) {
        faults << QStringLiteral("not a statement Oracle runs: starts with '%1'").arg(word);
    } else if (trimmed.endsWith(u';')) {
        faults << QStringLiteral("a statement ended by ';'");
    }
    return faults;
}

// Whether the code of file belongs to the module (its folders) rather than to the tests or the
// stand-in.
bool fromModule(const QString& file) {
    static const QStringList folders{QStringLiteral("assets"),    QStringLiteral("components"),
                                     QStringLiteral("equipment"), QStringLiteral("framework"),
                                     QStringLiteral("platform"),  QStringLiteral("session"),
                                     QStringLiteral("vehicles")};
    const QStringList parts = QDir::fromNativeSeparators(file).split(u'/');
    return !parts.contains(u"tests") &&
           std::any_of(folders.begin(), folders.end(), [&](const QString& f) { return parts.contains(f); });
}

QString sourceFile() {
    return QStringLiteral(PATRIMONIO_SOURCE_DIR "/tests/database/oracle_statements.txt");
}

QStringList programs() {
    QFile f(QStringLiteral(STATEMENT_PROGRAMS_FILE));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Entries by heading, from the file's text.
QMap<QString, QString> entriesOf(const QString& text) {
    QMap<QString, QString> out;
    const QStringList parts = text.split(QStringLiteral("\n== "));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype eol = parts[i].indexOf(u'\n');
        out.insert(parts[i].left(eol), parts[i].mid(eol + 1));
    }
    return out;
}

} // namespace

TEST(OracleStatements, TheScanFindsWhatOracleWouldRefuse) {
    const struct {
        const char* sql;
        const char* fault; // the start of the one fault expected; null for none
    } cases[] = {
        {"SELECT 'a''b', \"X(\" FROM DUAL WHERE A = :ID_BEM -- it's (\n", nullptr},
        {"BEGIN X := 1; VELDO.P(:A); END;", nullptr},
        {"SELECT /* ( */ V$SESSION FROM DUAL", nullptr},
        {"SELECT 'a FROM DUAL", "literal not closed"},
        {"SELECT \"A FROM DUAL", "quoted name not closed"},
        {"SELECT 1 /* FROM DUAL", "comment not closed"},
        {"SELECT (1 FROM DUAL", "'(' without ')'"},
        {"SELECT 1) FROM DUAL", "')' without '('"},
        {"SELECT {SYSDATE} FROM DUAL", "escape left unexpanded"},
        {"SELECT 1 FROM DUAL WHERE A = ?1", "placeholder ?"},
        {"SELECT 1 FROM DUAL WHERE A = $1", "placeholder $1"},
        {"SELECT 1 FROM DUAL WHERE A = :1", "':' not starting"},
        {"SELECT A::INT FROM DUAL", "':' not starting"},
        {"SELECT 1 FROM DUAL;", "a statement ended by ';'"},
        {"BEGIN NULL;", "block not ended by END;"},
        {"PRAGMA foreign_keys = ON", "not a statement Oracle runs"},
    };
    for (const auto& k : cases) {
        const QStringList faults = faultsOf(QString::fromUtf8(k.sql));
        if (!k.fault) {
            EXPECT_TRUE(faults.isEmpty()) << k.sql << ": " << faults.join(u'|').toStdString();
            continue;
        }
        ASSERT_EQ(faults.size(), 1) << k.sql << ": " << faults.join(u'|').toStdString();
        EXPECT_TRUE(faults[0].startsWith(QString::fromUtf8(k.fault)))
            << k.sql << ": " << faults[0].toStdString();
    }
}

TEST(OracleStatements, EveryStatementOfTheFormsIsInTheReviewedFileAndReadsAsOracle) {
    const QStringList list = programs();
    ASSERT_FALSE(list.isEmpty()) << "no test programs listed in " STATEMENT_PROGRAMS_FILE;
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());

    // name -> texts, as written (the Oracle form with the dialect's escapes)
    QMap<QString, QSet<QString>> written;
    for (const QString& program : list) {
        const QString log = logs.filePath(QFileInfo(program).fileName() + QStringLiteral(".log"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("PATRIMONIO_TEST_ENGINE"));
        env.insert(QStringLiteral("PATRIMONIO_STATEMENT_LOG"), log);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, {QStringLiteral("--gtest_brief=1")});
        ASSERT_TRUE(p.waitForStarted()) << program.toStdString();
        p.waitForFinished(-1);
        ASSERT_TRUE(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            << program.toStdString() << " failed:\n"
            << p.readAll().right(4000).toStdString();
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) continue; // it sent nothing
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(u'\t');
            ASSERT_EQ(fields.size(), 3) << line.toStdString();
            // What a test sends itself (set-up, checks of what the forms wrote) and what the
            // stand-in does for it (database/) are not the module's.
            if (!fromModule(unescaped(fields[0]))) continue;
            written[unescaped(fields[1])].insert(unescaped(fields[2]));
        }
    }
    ASSERT_FALSE(written.isEmpty());

    const Dialect oracle(Engine::Oracle);
    QString text = QStringLiteral(
        "# The Oracle text of every statement the module sends, as the Oracle dialect expands it: one entry\n"
        "# per statement, named by the class (or file) that writes it and the component that sends it.\n"
        "# Written by test_oracle_statements, which says how to bring it up to date; review it as code.\n");
    QStringList faulty;
    for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
        QStringList texts;
        for (const QString& sql : it.value()) {
            try {
                texts << oracle.expand(sql);
            } catch (const platform::db::DatabaseError& e) {
                faulty << it.key() + QStringLiteral(": ") + e.message();
            }
        }
        texts.sort();
        texts.removeDuplicates();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString name =
                texts.size() == 1 ? it.key() : QStringLiteral("%1 #%2").arg(it.key()).arg(i + 1);
            for (const QString& fault : faultsOf(texts[i]))
                faulty << name + QStringLiteral(": ") + fault;
            text += QStringLiteral("\n== ") + name + u'\n' + texts[i] + u'\n';
        }
    }
    EXPECT_TRUE(faulty.isEmpty()) << faulty.join(u'\n').toStdString();

    QFile reviewed(sourceFile());
    const QString stored = reviewed.open(QIODevice::ReadOnly | QIODevice::Text)
                               ? QString::fromUtf8(reviewed.readAll())
                               : QString();
    reviewed.close();
    if (stored == text) return;
    if (qEnvironmentVariable("PATRIMONIO_UPDATE_STATEMENTS") == u"1") {
        ASSERT_TRUE(reviewed.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        reviewed.write(text.toUtf8());
        std::printf("%s rewritten\n", qPrintable(sourceFile()));
        return;
    }
    const QString fresh =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("oracle_statements.txt"));
    QFile out(fresh);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) out.write(text.toUtf8());
    const QMap<QString, QString> before = entriesOf(stored), after = entriesOf(text);
    QStringList changes;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it)
        if (!before.contains(it.key()))
            changes << QStringLiteral("new: ") + it.key();
        else if (before.value(it.key()) != it.value())
            changes << QStringLiteral("changed: ") + it.key();
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        if (!after.contains(it.key())) changes << QStringLiteral("gone: ") + it.key();
    if (changes.isEmpty()) changes << QStringLiteral("(the header or the layout)");
    FAIL() << "The module's Oracle statements differ from " << sourceFile().toStdString() << ":\n  "
           << changes.join(QStringLiteral("\n  ")).toStdString() << "\nThe new text is in "
           << fresh.toStdString()
           << "; after reviewing it, run this test with PATRIMONIO_UPDATE_STATEMENTS=1 to take it.";
}
