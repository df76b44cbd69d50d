#pragma once
// Event handlers are single and replaceable, as the module expects: a component may save a
// control's handler, install its own and call the saved one. Qt signals and event overrides feed
// them, always through guarded(): Qt carries no exception through its event loop, so this is
// the one place that turns EAbort into a silent stop and any other error into an error box.
#include <QChar>
#include <QObject>
#include <functional>

namespace platform::ui {

using TNotifyEvent = std::function<void(QObject* Sender)>;
// Key is a Qt::Key value; a handler may set it to 0 to swallow the key.
using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
// Key is the character typed; a handler may set it to QChar() to swallow it.
using TKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;

// Runs f; EAbort ends it silently, any other error is shown with its message. Returns false
// when f did not run to its end.
bool guarded(const std::function<void()>& f);

// Calls a handler when one is installed, guarded.
inline bool fire(const TNotifyEvent& e, QObject* sender) {
    return !e || guarded([&] { e(sender); });
}

} // namespace platform::ui
