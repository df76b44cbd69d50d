#include "host/Entry.h"

#include "components/C_PesquisaGlobal7.h"
#include "database/StandIn.h"
#include "framework/UReconcilie.h"
#include "host/HostParams.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

#include <QApplication>
#include <QLocale>

using namespace platform::db;
using session::Global_Library;

namespace host {

namespace {

// The library's own application object, made only when the process has none.
QApplication* ownApp = nullptr;
int appArgc = 1;
char appName[] = "patrimonio";
char* appArgv[] = {appName, nullptr};

Connection& connectedMain() {
    Connection& c = session::mainConnection();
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

} // namespace

void ensureLoaded() {
    if (Global_Library) return ensureSearchDialog();
    database::installRoutines();
    // Every refused row of every client data set is answered by the update-error dialog.
    framework::installReconcileDialog();
    // Dates are shown and typed day/month/year everywhere.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    Global_Library = new session::TGlobal_Library();
    ensureSearchDialog();
}

void dbSync(const char* params) {
    if (!QCoreApplication::instance()) {
        ownApp = new QApplication(appArgc, appArgv);
        platform::ui::installPortugueseTranslation();
    }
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
    c.Open();
}

void setEmpresa(double code) {
    Query q(&connectedMain());
    q.SetSQL(QStringLiteral("{CALL VELDO.PKG_VELDO.SET_EMPRESA(:empresa)}"));
    q.ParamByName(QStringLiteral("empresa")).SetAsFloat(code);
    q.ExecSQL();
}

void exFBem(bool modal, const QDateTime& localNow) {
    connectedMain();
    if (modal && !clocksAgree(session::DataServidor(), localNow)) {
        platform::ui::showMessage(
            platform::ui::MessageKind::Warning, QStringLiteral("Aviso"),
            QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        return;
    }
    // The asset register form is created and shown here once it exists.
}

void libExit() {
    delete components::F_PesquisaGlobal7;
    components::F_PesquisaGlobal7 = nullptr;
    delete Global_Library;
    Global_Library = nullptr;
    database::uninstallRoutines();
    delete ownApp;
    ownApp = nullptr;
}

} // namespace host
