#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <clocale>

namespace platform::ui {

namespace {

QLocale brazil() {
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

// Qt 6 moved the names of file types ("Folder", "Drive", "%1 File") from the file dialog's
// catalogue context to QAbstractFileIconProvider's; Debian's pt_BR catalogue still has them
// under the old context only, so the file dialog listed every folder as "Folder".
class MovedContexts : public QTranslator {
public:
    MovedContexts(const QTranslator& catalogue, QObject* parent)
        : QTranslator(parent), catalogue_(catalogue) {}
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        return catalogue_.translate("QFileDialog", sourceText, disambiguation, n);
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator& catalogue_;
};

// Menus show a shortcut by its key's name: Brazilian keyboards and their users call the key
// beside the letters "Enter", never "Return", and Qt's catalogue keeps the English name.
class KeyNames : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        if (qstrcmp(context, "QShortcut") == 0 && qstrcmp(sourceText, "Return") == 0)
            return QStringLiteral("Enter");
        return {};
    }
    bool isEmpty() const override { return false; }
};

} // namespace

QString applicationTitle() {
    // Built at run time, not a literal: Qt keeps the application's name after a host unloads the
    // library, and a literal's text goes away with the library.
    return QString::fromUtf8("VELDO - Patrimônio");
}

void preferBrazilianDates() {
    if (!qEnvironmentVariableIsEmpty("LC_ALL") || QCoreApplication::instance()) return;
    // The C library's part of what the application object does first, done before: where the
    // system has no Brazilian locale installed, the application object's attempt then fails and
    // leaves this one in place, instead of leaving the plain 7-bit C locale.
    std::setlocale(LC_ALL, "");
    qputenv("LC_TIME", "pt_BR.UTF-8");
}

bool installPortugueseTranslation() {
    // Owned by the application object: a later one (the host's option parser is one, the
    // module's windows another) loads its own.
    static QPointer<QTranslator> installed;
    QLocale::setDefault(brazil());
    if (installed) return true;
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    // Every Qt module the module uses (Core, Gui, Widgets, PrintSupport) is translated in qtbase.
    auto* catalogue = new QTranslator(app);
    if (!catalogue->load(brazil(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete catalogue;
        return false;
    }
    QCoreApplication::installTranslator(catalogue);
    QCoreApplication::installTranslator(new MovedContexts(*catalogue, catalogue));
    QCoreApplication::installTranslator(new KeyNames(catalogue));
    installed = catalogue;
    return true;
}

void nameApplication() {
    // The name, not the display name: Qt appends a display name to every window title ("Bem —
    // VELDO - Patrimônio") on X11 and Windows, while an untitled window and the message boxes,
    // titled with the application's name as the original's were with its title, show the name.
    QCoreApplication::setApplicationName(applicationTitle());
}

} // namespace platform::ui
