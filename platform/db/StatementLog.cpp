#include "platform/db/StatementLog.h"

#include <QFileInfo>
#include <QStringList>

namespace platform::db {

namespace {

StatementRecorder& recorder() {
    static StatementRecorder r;
    return r;
}

} // namespace

QString StatementSource::name() const {
    // GCC writes "void ns::Class::function(args)", a lambda as "...::function(args)::<lambda(...)>":
    // the qualified name is the last word before the first parenthesis.
    QString function = QString::fromUtf8(where.function_name());
    function.truncate(function.indexOf(u'('));
    function = function.mid(function.lastIndexOf(u' ') + 1);
    QStringList parts = function.split(QStringLiteral("::"), Qt::SkipEmptyParts);
    // Namespaces are written in lower case here; classes and functions are not.
    const auto isNamespace = [](const QString& p) { return p == p.toLower() || p.startsWith(u'{'); };
    while (parts.size() > 1 && isNamespace(parts.front()))
        parts.removeFirst();
    const QString routine = parts.isEmpty() ? QStringLiteral("?") : parts.takeLast();
    const QString owner = parts.isEmpty() ? QFileInfo(file()).completeBaseName() : parts.join(u'.');
    return owner + u'.' + (component.isEmpty() ? routine : component);
}

void setStatementRecorder(StatementRecorder r) {
    recorder() = std::move(r);
}

bool recordingStatements() {
    return bool(recorder());
}

void recordStatement(const QString& sql, const StatementSource& source) {
    if (recorder()) recorder()(sql, source);
}

StatementRecordPause::StatementRecordPause() : saved_(std::move(recorder())) {
    recorder() = nullptr;
}

StatementRecordPause::~StatementRecordPause() {
    recorder() = std::move(saved_);
}

} // namespace platform::db
