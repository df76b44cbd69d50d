#include "platform/db/Waiting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace platform::db {

namespace {

// A close box pressed during the wait would run the window's closing in the middle of the
// statement it waits for: the request is dropped, as a click is, and the user presses it again.
class HoldCloses final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Close; }
};

bool inside = false;

} // namespace

bool engineWaiting() {
    return inside;
}

void keepPainting() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    static QElapsedTimer last;
    if (inside || (last.isValid() && last.elapsed() < 40)) return;
    inside = true;
    HoldCloses hold;
    app->installEventFilter(&hold);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    app->removeEventFilter(&hold);
    last.start();
    inside = false;
}

} // namespace platform::db
