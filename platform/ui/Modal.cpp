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

// Ends the modal loop of a plain window once it is hidden, however that came about. A close the
// window refuses (its close handler keeps it open) is no end: the close event arrives before the
// window's own handler decides, so only the hiding that follows an accepted close counts.
class LoopExit : public QObject {
public:
    explicit LoopExit(QEventLoop* loop) : loop_(loop) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide) loop_->quit();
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
    // The loop ends when the window is hidden: a close the window refuses leaves it modal.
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
    // A window destroyed while shown may never be hidden first.
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->show();
    loop.exec();
    if (!guard) return mrCancel;
    w->removeEventFilter(&exit);
    // Still shown (the loop was ended from outside), it is hidden before its modality is given
    // back: a window that stops being modal while shown stays on the application's list of modal
    // windows once hidden, and every other window then refuses all input.
    if (w->isVisible()) w->hide();
    w->setWindowModality(before);
    const int set = modalResult(w);
    return set != mrNone ? set : mrCancel;
}

} // namespace platform::ui
