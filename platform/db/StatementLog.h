#pragma once
// The statements the module sends, as written (the Oracle form, before a dialect expands them),
// each with the place in the code that wrote it. Nothing is recorded unless a recorder is set: the
// reviewed file of the module's Oracle statements is made from this record.
#include <QString>
#include <functional>
#include <source_location>

namespace platform::db {

// Where a statement comes from: the code that wrote its text, and the component that sends it
// (a query's or a provider's name; empty for a query without one).
struct StatementSource {
    std::source_location where;
    QString component;

    // "Owner.Component": the class whose function wrote the text (the file's name for a free
    // function) and the component, or that function where the component has no name.
    QString name() const;
    // The file that wrote the text, as the compiler was given it.
    QString file() const { return QString::fromUtf8(where.file_name()); }
};

using StatementRecorder = std::function<void(const QString& sql, const StatementSource& source)>;

// Sets the recorder every statement is handed to before it is prepared; an empty one stops it.
// Not for use while other threads send statements.
void setStatementRecorder(StatementRecorder recorder);
bool recordingStatements();
void recordStatement(const QString& sql, const StatementSource& source);

// Nothing is recorded while one lives: for a statement whose Oracle text differs from what this
// engine runs and is recorded apart.
class StatementRecordPause {
public:
    StatementRecordPause();
    ~StatementRecordPause();
    StatementRecordPause(const StatementRecordPause&) = delete;
    StatementRecordPause& operator=(const StatementRecordPause&) = delete;

private:
    StatementRecorder saved_;
};

} // namespace platform::db
