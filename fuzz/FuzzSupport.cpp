#include "FuzzSupport.h"

#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QLocale>

namespace fuzz {

namespace {
int shown = 0;
}

void ensureApplication() {
    static QApplication* app = nullptr;
    if (app) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::ui::preferBrazilianDates();
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    platform::ui::installPortugueseTranslation();
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    platform::ui::setMessageHandler([](platform::ui::MessageKind kind, const QString&, const QString&) {
        ++shown;
        return kind == platform::ui::MessageKind::YesNo || kind == platform::ui::MessageKind::YesNoCancel
                   ? platform::ui::MessageResult::Yes
                   : platform::ui::MessageResult::Ok;
    });
}

int messagesShown() {
    return shown;
}

void resetMessages() {
    shown = 0;
}

} // namespace fuzz
