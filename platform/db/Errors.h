#pragma once
#include <QString>
#include <stdexcept>

namespace platform::db {

// The causes a rule answers rather than the words: each engine words and numbers them its own way.
//   Busy           another session holds what this one must write, longer than it would wait;
//   MissingObject  a table, view or sequence the statement names is not in the database.
enum class ErrorKind { Other, Busy, MissingObject };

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

private:
    QString message_;
    QString context_;
    int code_;
    QString duplicateKey_;
    ErrorKind kind_;
};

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
