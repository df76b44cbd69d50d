#pragma once
// Scripted user for window tests: every message box is recorded and answered from a queue, and
// every modal window is handed to a driver that fills it and presses its buttons, synchronously.
// A message or modal window the script did not expect fails the test.
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "support/Engines.h"
#include "support/QtPrint.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPixmap>
#include <deque>
#include <gtest/gtest.h>

namespace testui {

using platform::ui::MessageKind;
using platform::ui::MessageResult;

struct Message {
    MessageKind kind;
    QString title;
    QString text;
};

class Script {
public:
    Script() {
        platform::ui::setMessageHandler([this](MessageKind k, const QString& title, const QString& text) {
            seen.push_back({k, title, text});
            if (answers_.empty()) {
                ADD_FAILURE() << "unexpected message: " << text.toStdString();
                return k == MessageKind::YesNo || k == MessageKind::YesNoDefaultNo ||
                               k == MessageKind::YesNoCancel
                           ? MessageResult::No
                           : MessageResult::Ok;
            }
            const Expected e = answers_.front();
            answers_.pop_front();
            if (!e.text.isNull()) {
                EXPECT_EQ(text, e.text);
            }
            EXPECT_EQ(int(k), int(e.kind)) << text.toStdString();
            return e.answer;
        });
        platform::ui::setModalDriver([this](QWidget* w) {
            if (drivers_.empty()) {
                ADD_FAILURE() << "unexpected modal window: " << w->metaObject()->className() << " "
                              << w->windowTitle().toStdString();
                return int(platform::ui::mrCancel);
            }
            auto d = std::move(drivers_.front());
            drivers_.pop_front();
            // Shown as a plain window: the driver works on it as the user would, and the result
            // is what the window's own buttons set (or what the driver returns, when it does).
            w->show();
            const int r = d(w);
            const int set = platform::ui::modalResult(w);
            w->hide();
            return r != platform::ui::mrNone
                       ? r
                       : (set != platform::ui::mrNone ? set : int(platform::ui::mrCancel));
        });
    }
    ~Script() {
        platform::ui::setMessageHandler(nullptr);
        platform::ui::setModalDriver(nullptr);
        EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected message(s) never shown";
        EXPECT_TRUE(drivers_.empty()) << drivers_.size() << " expected modal window(s) never shown";
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // The next message must be of this kind (and text, unless null); it is answered with answer.
    Script& expect(MessageKind kind, const QString& text = QString(),
                   MessageResult answer = MessageResult::Ok) {
        answers_.push_back({kind, text, answer});
        return *this;
    }
    // The next modal window is handed to driver, whose result is the window's modal result.
    Script& modal(std::function<int(QWidget*)> driver) {
        drivers_.push_back(std::move(driver));
        return *this;
    }
    std::vector<Message> seen;

private:
    struct Expected {
        MessageKind kind;
        QString text;
        MessageResult answer;
    };
    std::deque<Expected> answers_;
    std::deque<std::function<int(QWidget*)>> drivers_;
};

// Types text with key events that carry it, accents included (QTest::keyClicks only does ASCII).
inline void typeText(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Saves what a window looks like to <screenshot folder>/<name>.png, for a reviewer to open.
inline void screenshot(QWidget* w, const QString& name) {
    const QString dir = testdb::screenshotDir();
    w->adjustSize();
    EXPECT_TRUE(w->grab().save(dir + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
}

} // namespace testui
