#pragma once
#include <QString>
#include <stdexcept>

namespace platform::db {

// The causes a rule answers rather than the words: each engine words and numbers them its own way.
//   Busy           another session holds what this one must write, longer than it would wait;
//   MissingObject  a table, view or sequence the statement names is not in the database;
//   ConnectionLost the session with the server is gone (server restarted, backend ended): what
//                  was not committed is undone, and a new session can be opened;
//   Timeout        a statement ran longer than the connection allows and was cancelled;
//   TooLong, NotNull, ForeignKey, Unique
//                  the database refused a value for a known reason (more characters than the
//                  column holds, a required column left empty, a code with no row it points to,
//                  a value another row already has); column() names the column when the engine
//                  tells;
//   Storage        the database's files cannot take the write (disk full, read-only file,
//                  damaged file): nothing of the transaction is kept.
enum class ErrorKind {
    Other,
    Busy,
    MissingObject,
    ConnectionLost,
    Timeout,
    TooLong,
    NotNull,
    ForeignKey,
    Unique,
    Storage
};

// Every error the data layer raises. what() is UTF-8; message() is the text shown to the user:
// for errors of the engine, the engine's own message.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message, int code = 0, const QString& context = {},
                           const QString& duplicateKey = {}, ErrorKind kind = ErrorKind::Other)
        : std::runtime_error(message.toStdString()), message_(message), context_(context), code_(code),
          duplicateKey_(duplicateKey), kind_(kind) {}
    // A user who meets another's lock can do nothing with the statement or the engine's words:
    // trying again later is all there is to say.
    static DatabaseError busyDatabase(int code) {
        return DatabaseError(
            QStringLiteral("O banco de dados está ocupado por outro usuário; tente novamente"), code, {}, {},
            ErrorKind::Busy);
    }
    // A session that is gone. sent: the statement may have reached the server before it went
    // (false only when the loss was known before anything was sent).
    static DatabaseError connectionLost(int code, const QString& context, bool sent = true) {
        DatabaseError e(QStringLiteral("A conexão com o banco de dados foi perdida"), code, context, {},
                        ErrorKind::ConnectionLost);
        e.sent_ = sent;
        return e;
    }
    static DatabaseError statementTimeout(int code, int timeoutMs, const QString& context) {
        const int seconds = (timeoutMs + 999) / 1000;
        const QString limit = seconds % 60 == 0 ? QStringLiteral("%1 minuto(s)").arg(seconds / 60)
                                                : QStringLiteral("%1 segundo(s)").arg(seconds);
        return DatabaseError(QStringLiteral("O banco de dados não respondeu dentro do tempo limite de %1; "
                                            "o comando foi cancelado e nada dele foi gravado")
                                 .arg(limit),
                             code, context, {}, ErrorKind::Timeout);
    }
    const QString& message() const { return message_; }
    // Where it happened (the statement, the table), shown as a second line by dialogs that want it.
    const QString& context() const { return context_; }
    int code() const { return code_; }
    // The unique key (constraint or unique index) a write would have duplicated, by its name in
    // upper case as Oracle shows it; empty for any other error. Each engine words and numbers
    // this refusal its own way, and a rule that answers it must not ask which engine it met.
    const QString& duplicateKey() const { return duplicateKey_; }
    ErrorKind kind() const { return kind_; }
    bool busy() const { return kind_ == ErrorKind::Busy; }
    bool missingObject() const { return kind_ == ErrorKind::MissingObject; }
    bool connectionLost() const { return kind_ == ErrorKind::ConnectionLost; }
    // The column a refusal names, in upper case; empty when the engine does not tell.
    const QString& column() const { return column_; }
    DatabaseError classified(ErrorKind kind, const QString& column) const {
        DatabaseError e = *this;
        e.kind_ = kind;
        e.column_ = column.toUpper();
        return e;
    }
    // The same refusal in the user's words: caption names the field as the form labels it.
    DatabaseError reworded(const QString& message) const {
        DatabaseError e = *this;
        e.message_ = message;
        return e;
    }
    // Not a refusal of what was written but a state of the session or of its files: nothing of
    // the write is kept, and it may succeed as it is once that state has passed.
    bool transient() const {
        return kind_ == ErrorKind::Busy || kind_ == ErrorKind::ConnectionLost ||
               kind_ == ErrorKind::Timeout || kind_ == ErrorKind::Storage;
    }
    // Whether a lost connection's statement may have reached the server.
    bool sent() const { return sent_; }

private:
    QString message_;
    QString context_;
    int code_;
    QString duplicateKey_;
    ErrorKind kind_;
    bool sent_ = true;
    QString column_;
};

// What the user reads after a lost session: the loss, whether a new session was opened, and what
// became of the action that met it (a session that is gone undid whatever it had not committed).
// unknownOutcome: the loss came while a commit was on its way.
QString connectionRestored(const DatabaseError& lost, bool unknownOutcome);
QString connectionNotRestored(const DatabaseError& lost, const QString& why);
// Told when the action went on in the new session.
QString connectionRestoredNotice();
// A refusal of a known kind in Portuguese, naming the field by its caption (the engine's words
// stay as the error's detail); empty for any other error.
QString refusalMessage(const DatabaseError& e, const QString& caption);

// The silent stop: thrown by Abort() from any before-event, it ends the action without a
// message. The guard that calls handlers from the user interface swallows it.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void Abort() {
    throw EAbort();
}

} // namespace platform::db
