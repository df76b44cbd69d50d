#include "platform/ui/Events.h"

#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"

#include <QCoreApplication>

namespace platform::ui {

bool guarded(const std::function<void()>& f) {
    QString error;
    try {
        f();
        return true;
    } catch (const platform::db::EAbort&) {
        return false;
    } catch (const platform::db::DatabaseError& e) {
        // A refusal of a known kind that no data set has worded yet (a statement of its own, a
        // commit) is said in Portuguese, naming the column the engine named.
        const QString said = platform::db::refusalMessage(e, e.column());
        error = said.isEmpty() ? e.message() : said;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("Erro inesperado");
    }
    // Shown outside the catch, so a handler of the message itself may throw again safely.
    try {
        showMessage(MessageKind::Error, QCoreApplication::applicationName(), error);
    } catch (...) {
        // Nothing may leave a Qt frame; a failing error box has nowhere better to go.
    }
    return false;
}

} // namespace platform::ui
