#pragma once
// Every modal window of the module is shown through here. Normally that is exec() (or a local
// event loop for a plain window); a test installs a driver that fills the window and presses its
// buttons synchronously, with no nested event loop.
#include <QWidget>
#include <functional>

namespace platform::ui {

enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Shows w modally and returns how it was closed (the result the window set, mrCancel when it
// was closed otherwise).
int showModal(QWidget* w);
// A window shown modally sets its result and closes with this.
void endModal(QWidget* w, int result);
int modalResult(const QWidget* w);

using ModalDriver = std::function<int(QWidget* window)>;
void setModalDriver(ModalDriver driver);

} // namespace platform::ui
