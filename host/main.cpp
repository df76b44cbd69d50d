// patrimonio-host: loads the module library as the ERP's host does and drives its entry points.
#include "database/Demo.h"
#include "database/StandIn.h"
#include "host/Exports.h"
#include "host/HostParams.h"
#include "platform/db/Errors.h"
#include "session/Settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <dlfcn.h>

namespace {

void say(const QString& s) {
    std::printf("%s\n", s.toUtf8().constData());
}
int fail(const QString& s) {
    std::fprintf(stderr, "patrimonio-host: %s\n", s.toUtf8().constData());
    return 1;
}

template <class T> T symbol(void* lib, const char* name) {
    void* p = dlsym(lib, name);
    if (!p)
        throw platform::db::DatabaseError(
            QStringLiteral("A biblioteca não exporta %1").arg(QLatin1String(name)));
    return reinterpret_cast<T>(p);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("patrimonio-host"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Carrega o módulo Patrimônio e abre o cadastro de bens."));
    cli.addHelpOption();
    const QCommandLineOption params(QStringLiteral("params"),
                                    QStringLiteral("Arquivo com o texto de parâmetros de conexão."),
                                    QStringLiteral("arquivo"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("SERVER NAME"),
                                    QStringLiteral("banco"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("USER NAME"),
                                  QStringLiteral("usuario"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("PASSWORD"),
                                      QStringLiteral("senha"));
    const QCommandLineOption company(QStringLiteral("company"), QStringLiteral("DEFAULT COMPANY"),
                                     QStringLiteral("codigo"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Cria ou renova o banco de demonstração e conecta a ele."));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Pasta do banco de demonstração."),
                                     QStringLiteral("pasta"));
    const QCommandLineOption assets(QStringLiteral("assets"),
                                    QStringLiteral("Quantidade de bens da demonstração."),
                                    QStringLiteral("n"), QStringLiteral("400"));
    const QCommandLineOption library(
        QStringLiteral("library"), QStringLiteral("Caminho de libpatrimonio.so."), QStringLiteral("arquivo"));
    cli.addOptions({params, server, user, password, company, demo, dataDir, assets, library});
    cli.process(app);

    try {
        QByteArray text;
        if (cli.isSet(demo)) {
            const QString dir =
                cli.isSet(dataDir)
                    ? cli.value(dataDir)
                    : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                          .filePath(QStringLiteral("VELDO/patrimonio-demo"));
            QString role = session::rolePassword();
            if (role.isEmpty()) {
                role = session::generateRolePassword();
                session::storeRolePassword(role);
                say(QStringLiteral("Senha do papel gerada e guardada em %1").arg(session::configFile()));
            }
            session::checkRolePassword(role);
            database::installRoutines();
            database::createStandIn(dir, role);
            database::DemoOptions opt;
            opt.assets = cli.value(assets).toInt();
            const database::DemoSummary s = database::fillDemo(dir, opt);
            say(QStringLiteral("Banco de demonstração em %1: %2 empresas, %3 bens (%4 veículos, %5 "
                               "equipamentos) em %6 s")
                    .arg(dir)
                    .arg(s.companies)
                    .arg(s.assets)
                    .arg(s.vehicles)
                    .arg(s.equipment)
                    .arg(s.seconds, 0, 'f', 1));
            text = host::toWindows1252(
                QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=\r\nDEFAULT COMPANY=%3\r\n")
                    .arg(dir, opt.userName,
                         cli.value(company).isEmpty() ? QStringLiteral("1") : cli.value(company)));
        } else if (cli.isSet(params)) {
            QFile f(cli.value(params));
            if (!f.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("não foi possível ler %1").arg(f.fileName()));
            text = f.readAll();
        } else {
            text = host::toWindows1252(
                QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=%3\r\nDEFAULT COMPANY=%4\r\n")
                    .arg(cli.value(server), cli.value(user), cli.value(password), cli.value(company)));
        }

        const QString libPath =
            cli.isSet(library)
                ? cli.value(library)
                : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libpatrimonio.so"));
        void* lib = dlopen(QFile::encodeName(libPath).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return fail(QStringLiteral("não foi possível carregar %1: %2")
                            .arg(libPath, QString::fromLocal8Bit(dlerror())));
        const auto dbSync = symbol<DBSyncXE_t>(lib, "DBSyncXE");
        const auto setEmpresa = symbol<SetEmpresa_t>(lib, "SetEmpresa");
        const auto libExit = symbol<LibExit_t>(lib, "LibExit");
        const auto lastError = symbol<Patrimonio_LastError_t>(lib, "Patrimonio_LastError");

        dbSync(0, 0, text.constData());
        if (*lastError()) return fail(QStringLiteral("DBSyncXE: %1").arg(QString::fromUtf8(lastError())));
        const QStringList lines = host::splitLines(host::fromWindows1252(text.constData()));
        say(QStringLiteral("Conectado a %1 como %2")
                .arg(host::paramValue(lines, QStringLiteral("SERVER NAME")),
                     host::paramValue(lines, QStringLiteral("USER NAME"))));
        const QString code = host::paramValue(lines, QStringLiteral("DEFAULT COMPANY"));
        if (!code.isEmpty()) {
            setEmpresa(code.toDouble());
            if (*lastError())
                return fail(QStringLiteral("SetEmpresa: %1").arg(QString::fromUtf8(lastError())));
            say(QStringLiteral("Empresa selecionada: %1").arg(code));
        }
        say(QStringLiteral("O cadastro de bens ainda não faz parte desta versão; encerrando."));
        libExit();
        dlclose(lib);
        return 0;
    } catch (const platform::db::DatabaseError& e) {
        return fail(e.message());
    }
}
