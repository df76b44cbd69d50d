#include "host/Entry.h"

#include "assets/BlocoG.h"
#include "assets/U_Bem.h"
#include "assets/U_BemDetalhe.h"
#include "components/C_PesquisaGlobal7.h"
#include "database/StandIn.h"
#include "equipment/U_BemEquipamento.h"
#include "framework/UReconcilie.h"
#include "host/HostParams.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"
#include "vehicles/U_BemVeiculo.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <dlfcn.h>
#include <memory>

using namespace platform::db;
using session::Global_Library;

namespace host {

namespace {

// The library's own application object, made only when the process has none.
QApplication* ownApp = nullptr;
// Its command line, which Qt keeps pointing to (and may shorten) for as long as it lives.
int appArgc = 1;
char appName[] = "patrimonio";
char platformOption[] = "-platform";
QByteArray platforms;
char* appArgv[] = {appName, nullptr, nullptr, nullptr};
// Set when the library's application found no screen to show windows on and works off screen.
bool withoutScreen = false;

// The window systems to try, in Qt's own order, and the off-screen one last: a display that is
// gone, or none at all, leaves the library working off screen instead of Qt ending the process.
// A platform the user names (QT_QPA_PLATFORM) is left to Qt alone.
QByteArray platformsToTry() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return {};
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    QByteArray list;
    if (wayland && qgetenv("XDG_SESSION_TYPE") == "wayland") list += "wayland;";
    if (x11)
        list += "xcb;";
    else if (wayland)
        list += "wayland;";
    return list + "offscreen";
}

void makeApplication() {
    platforms = platformsToTry();
    appArgc = 1;
    appArgv[1] = appArgv[2] = nullptr;
    if (!platforms.isEmpty()) {
        appArgv[appArgc++] = platformOption;
        appArgv[appArgc++] = platforms.data();
    }
    ownApp = new QApplication(appArgc, appArgv);
    withoutScreen = !platforms.isEmpty() && QGuiApplication::platformName() == u"offscreen";
    platform::ui::installPortugueseTranslation();
}

// A window of a class of this library: its code goes away when the library is unloaded.
bool madeHere(const QObject* o) {
    static const int anchor = 0;
    Dl_info here{}, there{};
    return dladdr(&anchor, &here) && dladdr(o->metaObject(), &there) && here.dli_fbase == there.dli_fbase;
}

// The library's windows go before it does. An application object of its own goes with every
// window in it (they are all the library's); in the host's, only the windows of the library's
// classes, which carry the rest of what it opened.
void closeWindows() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // Deletions already asked for run now, while their code is still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (ownApp || madeHere(w)) windows << w;
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Why the last DBSyncXE left no connection, for the entry points that need one.
QString syncFailure;

Connection& connectedMain() {
    Connection& c = session::mainConnection();
    if (!c.Connected() && !syncFailure.isEmpty())
        throw DatabaseError(QStringLiteral("Não há conexão com o banco de dados: %1").arg(syncFailure));
    if (!c.Connected())
        throw DatabaseError(QStringLiteral("DBSyncXE não foi chamada: não há conexão com o banco de dados"));
    return c;
}

// A window needs the application object: loaded into a process without one, the dialog is made
// by the first entry point, after it has created the application.
void ensureSearchDialog() {
    if (!components::F_PesquisaGlobal7 && qobject_cast<QApplication*>(QCoreApplication::instance()))
        components::F_PesquisaGlobal7 = new components::TF_PesquisaGlobal7();
}

// A register whose rows could not be read (a missing owner's file, a lost connection) is no
// register to work in: the user reads why in the usual error box, the window closes again, and
// the entry point reports the failure to the host instead of returning as if it had opened. The
// close is posted, so that a modal register's loop, not yet running while the window is shown,
// is the one that ends.
std::shared_ptr<QString> whenOpeningFails(assets::TF_Bem& form) {
    auto failure = std::make_shared<QString>();
    const platform::ui::TNotifyEvent shown = form.OnShow;
    form.OnShow = [&form, shown, failure](QObject* sender) {
        try {
            if (shown) shown(sender);
            return;
        } catch (const EAbort&) {
            throw; // refused on purpose (no permission), and already said so
        } catch (const DatabaseError& e) {
            *failure = e.message();
        } catch (const std::exception& e) {
            *failure = QString::fromUtf8(e.what());
        }
        platform::ui::showMessage(platform::ui::MessageKind::Error, QCoreApplication::applicationName(),
                                  *failure);
        QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
        Abort();
    };
    return failure;
}

} // namespace

void ensureLoaded() {
    if (Global_Library) return ensureSearchDialog();
    // Before anything reads the locale: the application object this library may make later
    // would be too late for it.
    platform::ui::preferBrazilianDates();
    database::installRoutines();
    // Every refused row of every client data set is answered by the update-error dialog.
    framework::installReconcileDialog();
    // The asset list opens its detail form through the factory the detail unit registers.
    assets::RegistraBemDetalhe();
    // The detail form's details button opens the vehicle form of the vehicle layer.
    vehicles::RegistraBemVeiculo();
    // ... and the equipment form of the equipment layer.
    equipment::RegistraBemEquipamento();
    // Dates are shown and typed day/month/year everywhere.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    Global_Library = new session::TGlobal_Library();
    ensureSearchDialog();
}

void dbSync(const char* params) {
    if (!QCoreApplication::instance()) makeApplication();
    platform::ui::nameApplication();
    ensureLoaded();
    if (!params) throw DatabaseError(QStringLiteral("DBSyncXE: texto de parâmetros de conexão ausente"));
    const QStringList lines = splitLines(fromWindows1252(params));
    const QString server = paramValue(lines, QStringLiteral("SERVER NAME"));
    if (server.isEmpty())
        throw DatabaseError(QStringLiteral("DBSyncXE: parâmetro \"SERVER NAME\" não informado"));
    Connection& c = Global_Library->DBXConnection;
    c.Close();
    c.DatabaseName = server;
    c.UserName = paramValue(lines, QStringLiteral("USER NAME"));
    c.Password = paramValue(lines, QStringLiteral("PASSWORD"));
    const QString company = paramValue(lines, QStringLiteral("DEFAULT COMPANY"));
    if (company.isEmpty())
        c.Params.remove(QStringLiteral("DEFAULT COMPANY"));
    else
        c.Params.insert(QStringLiteral("DEFAULT COMPANY"), company);
    syncFailure.clear();
    try {
        c.Open();
    } catch (const DatabaseError& e) {
        syncFailure = e.message();
        throw;
    }
}

void setEmpresa(double code) {
    Query q(&connectedMain());
    q.SetSQL(QStringLiteral("{CALL VELDO.PKG_VELDO.SET_EMPRESA(:empresa)}"));
    q.ParamByName(QStringLiteral("empresa")).SetAsFloat(code);
    q.ExecSQL();
}

void exFBem(bool modal, const QDateTime& localNow) {
    if (withoutScreen && ownApp)
        throw DatabaseError(
            QStringLiteral("Ex_F_Bem: não há tela para abrir o cadastro de bens (DISPLAY=\"%1\", "
                           "WAYLAND_DISPLAY=\"%2\"); o módulo funciona fora da tela só para o que não "
                           "abre janela")
                .arg(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY")));
    connectedMain();
    if (modal && !clocksAgree(session::DataServidor(), localNow)) {
        platform::ui::showMessage(
            platform::ui::MessageKind::Warning, QStringLiteral("Aviso"),
            QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw DatabaseError(QStringLiteral("Ex_F_Bem: o processo não tem aplicação gráfica"));
    if (modal) {
        const std::unique_ptr<assets::TF_Bem> form(new assets::TF_Bem());
        const auto failure = whenOpeningFails(*form);
        platform::ui::showModal(form.get());
        if (!failure->isEmpty()) throw DatabaseError(*failure);
        return;
    }
    // One register per library: a second call brings the open one forward.
    if (assets::F_Bem) {
        assets::F_Bem->show();
        assets::F_Bem->raise();
        assets::F_Bem->activateWindow();
        return;
    }
    auto* form = new assets::TF_Bem();
    form->setAttribute(Qt::WA_DeleteOnClose);
    const auto failure = whenOpeningFails(*form);
    form->show();
    if (!failure->isEmpty()) {
        delete form;
        throw DatabaseError(*failure);
    }
}

int runEventLoop() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return 0;
    bool shown = false;
    for (const QWidget* w : QApplication::topLevelWidgets())
        shown = shown || w->isVisible();
    if (!shown) return 0;
    QApplication::setQuitOnLastWindowClosed(true);
    return QApplication::exec();
}

void screenshot(const QString& fileName) {
    // Pending paints and deletions first: a register closed a moment ago is gone by then.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    assets::TF_Bem* form = assets::F_Bem;
    if (!form) throw DatabaseError(QStringLiteral("O cadastro de bens não está aberto"));
    const bool saved = form->grab().save(fileName, "PNG");
    form->close();
    if (!saved) throw DatabaseError(QStringLiteral("Não foi possível gravar %1").arg(fileName));
}

void blocoG(double company, const QString& month, const QString& fileName, bool overwrite) {
    connectedMain();
    const QDate first = assets::LeMesBlocoG(month);
    if (!first.isValid())
        throw DatabaseError(QStringLiteral("Mês inválido: \"%1\" (use MM/AAAA ou AAAA-MM)").arg(month));
    if (fileName.isEmpty()) throw DatabaseError(QStringLiteral("Arquivo do Bloco G não informado"));
    const QString refused = assets::GravaBlocoG(company, first, fileName,
                                                overwrite ? assets::TArquivoExistente::Substitui
                                                          : assets::TArquivoExistente::Recusa);
    if (!refused.isEmpty()) throw DatabaseError(refused);
}

void libExit() {
    // Windows first: they still read through the connection.
    delete assets::F_Bem;
    delete components::F_PesquisaGlobal7;
    components::F_PesquisaGlobal7 = nullptr;
    closeWindows();
    delete Global_Library;
    Global_Library = nullptr;
    database::uninstallRoutines();
    syncFailure.clear();
    delete ownApp;
    ownApp = nullptr;
    withoutScreen = false;
}

void releaseAtUnload() {
    if (Global_Library || ownApp || components::F_PesquisaGlobal7 || assets::F_Bem) libExit();
}

} // namespace host
