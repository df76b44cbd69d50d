#include "platform/ui/Modal.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>

namespace platform::ui {

namespace {
ModalDriver& driver() {
    static ModalDriver d;
    return d;
}
const char* const kResult = "modalResult";
const char* const kLoop = "modalLoop";

// Ends the modal loop of a plain window however it is closed or hidden.
class LoopExit : public QObject {
public:
    explicit LoopExit(QEventLoop* loop) : loop_(loop) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide || e->type() == QEvent::Close) loop_->quit();
        return false;
    }

private:
    QEventLoop* loop_;
};
} // namespace

void setModalDriver(ModalDriver d) {
    driver() = std::move(d);
}

int modalResult(const QWidget* w) {
    const QVariant v = w->property(kResult);
    return v.isValid() ? v.toInt() : mrNone;
}

void endModal(QWidget* w, int result) {
    w->setProperty(kResult, result);
    if (auto* d = qobject_cast<QDialog*>(w)) {
        d->done(result);
        return;
    }
    if (auto* loop = w->property(kLoop).value<QEventLoop*>()) loop->exit(result);
    w->close();
}

int showModal(QWidget* w) {
    w->setProperty(kResult, mrNone);
    if (driver()) return driver()(w);
    if (auto* d = qobject_cast<QDialog*>(w)) {
        const int r = d->exec();
        const int set = modalResult(w);
        return set != mrNone ? set : (r == QDialog::Accepted ? mrOk : mrCancel);
    }
    // A plain window: modal through its own event loop, until it closes.
    QPointer<QWidget> guard(w);
    const Qt::WindowModality before = w->windowModality();
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    LoopExit exit(&loop);
    w->installEventFilter(&exit);
    w->setProperty(kLoop, QVariant::fromValue(&loop));
    w->show();
    loop.exec();
    if (guard) w->removeEventFilter(&exit);
    if (!guard) return mrCancel;
    w->setProperty(kLoop, QVariant());
    w->setWindowModality(before);
    const int set = modalResult(w);
    return set != mrNone ? set : mrCancel;
}

} // namespace platform::ui
