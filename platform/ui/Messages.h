#pragma once
// Every message box of the module goes through here: normally a QMessageBox, in tests a script
// that records each message and answers it.
#include <QString>
#include <functional>

namespace platform::ui {

// YesNoDefaultNo: a question whose Yes cannot be undone, so Enter answers No.
enum class MessageKind { Error, Warning, Information, YesNo, YesNoDefaultNo, YesNoCancel };
enum class MessageResult { Ok, Yes, No, Cancel };

MessageResult showMessage(MessageKind kind, const QString& title, const QString& text);

// Replaces the boxes (a test script, a host without a screen); an empty handler restores them.
using MessageHandler = std::function<MessageResult(MessageKind, const QString& title, const QString& text)>;
void setMessageHandler(MessageHandler handler);

} // namespace platform::ui
