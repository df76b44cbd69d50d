#include "platform/db/StatementLog.h"
#include "platform/ui/Application.h"
#include "support/Engines.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A test's throw-away databases go when it ends, whatever its outcome.
class DropDatabases : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (testdb::onPostgres()) testdb::dropTestDatabases();
    }
};

// With PATRIMONIO_STATEMENT_LOG naming a file, every statement the program's code sends is
// appended to it once, a line each: the file that wrote it, its name and its text, tab-separated,
// with backslash, tab and line breaks escaped. The review file of Oracle statements is built
// from these (tests/database/test_oracle_statements.cpp).
void recordStatementsTo(const QString& path) {
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::Append | QIODevice::Text)) qFatal("cannot write %s", qPrintable(path));
    auto seen = std::make_shared<QSet<QString>>();
    platform::db::setStatementRecorder(
        [file, seen](const QString& sql, const platform::db::StatementSource& s) {
            const auto escaped = [](QString t) {
                return t.replace(u'\\', QStringLiteral("\\\\"))
                    .replace(u'\t', QStringLiteral("\\t"))
                    .replace(u'\n', QStringLiteral("\\n"))
                    .replace(u'\r', QStringLiteral("\\r"));
            };
            const QString line = escaped(s.file()) + u'\t' + escaped(s.name()) + u'\t' + escaped(sql) + u'\n';
            if (seen->contains(line)) return;
            seen->insert(line);
            file->write(line.toUtf8());
            file->flush();
        });
}

} // namespace

int main(int argc, char** argv) {
    // Off screen unless a display is asked for explicitly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Window sizes and other settings a test writes go to a scratch place, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    platform::ui::installPortugueseTranslation();
    ::testing::InitGoogleTest(&argc, argv);
    if (!testdb::engineAvailable()) return testdb::kSkipExitCode;
    if (const QString log = qEnvironmentVariable("PATRIMONIO_STATEMENT_LOG"); !log.isEmpty())
        recordStatementsTo(log);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DropDatabases);
    return RUN_ALL_TESTS();
}
