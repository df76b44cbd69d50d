// patrimonio-host: loads the module library as the ERP's host does and drives its entry points.
#include "database/Demo.h"
#include "database/StandIn.h"
#include "host/DemoServer.h"
#include "host/Exports.h"
#include "host/HostParams.h"
#include "platform/db/Errors.h"
#include "platform/ui/Application.h"
#include "session/Settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <dlfcn.h>
#include <limits>
#include <memory>

namespace {

// What reaches the terminal carries texts from the command line, files and the database: a
// control or escape character in them is shown as an escape, never sent to the terminal as one
// of its commands. Line breaks stay, for messages of several lines.
QString shown(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\n' || !(u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))) {
            out += c;
        } else if (u == u'\t') {
            out += QStringLiteral("\\t");
        } else if (u == u'\r') {
            out += QStringLiteral("\\r");
        } else if (u == 0x1B) {
            out += QStringLiteral("\\e");
        } else {
            out += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

void say(const QString& s) {
    std::printf("%s\n", shown(s).toUtf8().constData());
}
int fail(const QString& s) {
    std::fprintf(stderr, "patrimonio-host: %s\n", shown(s).toUtf8().constData());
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

// Nothing to show windows on: the register is rendered off screen instead of waiting for a
// display that never comes.
bool noDisplay() {
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// A count given on the command line, or a message saying what is wrong with it.
template <class T> bool number(const QCommandLineParser& cli, const QCommandLineOption& option, T& out) {
    bool ok = false;
    const qulonglong v = cli.value(option).toULongLong(&ok);
    if (!ok || v > std::numeric_limits<T>::max()) {
        fail(QStringLiteral("--%1: número inválido: %2").arg(option.names().constFirst(), cli.value(option)));
        return false;
    }
    out = T(v);
    return true;
}

int main(int argc, char** argv) {
    platform::ui::preferBrazilianDates();
    // Only for reading the options: the library makes the graphical application object itself,
    // as it does under the ERP's host, and it cannot while another one exists.
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("patrimonio-host"));
    // The help's own words ("Usage", "Options") come from Qt's catalogue.
    platform::ui::installPortugueseTranslation();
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
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Conecta ao banco de demonstração. Ele é criado na primeira vez e reaproveitado "
                       "depois, com o que foi digitado nele; é recriado quando --assets ou --seed pedem "
                       "outro banco."));
    const QCommandLineOption resetDemo(
        QStringLiteral("reset-demo"),
        QStringLiteral("Recria o banco de demonstração do zero e conecta a ele (o que foi digitado nele "
                       "se perde)."));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Semente dos dados da demonstração: a mesma semente, os "
                                                 "mesmos dados."),
                                  QStringLiteral("n"), QString::number(database::DemoOptions().seed));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Pasta do banco de demonstração."),
                                     QStringLiteral("pasta"));
    const QCommandLineOption engine(
        QStringLiteral("engine"),
        QStringLiteral(
            "Banco da demonstração: sqlite (padrão, arquivos na pasta da demonstração) ou postgresql "
            "(um servidor PostgreSQL próprio, na mesma pasta, que o programa inicia e encerra)."),
        QStringLiteral("motor"), QStringLiteral("sqlite"));
    const QCommandLineOption assets(QStringLiteral("assets"),
                                    QStringLiteral("Quantidade de bens da demonstração."),
                                    QStringLiteral("n"), QStringLiteral("400"));
    const QCommandLineOption library(
        QStringLiteral("library"), QStringLiteral("Caminho de libpatrimonio.so."), QStringLiteral("arquivo"));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Desenha o cadastro de bens fora da tela num PNG e encerra."),
        QStringLiteral("arquivo"));
    const QCommandLineOption modeless(QStringLiteral("modeless"),
                                      QStringLiteral("Abre o cadastro de bens não modal."));
    const QCommandLineOption spedG(
        QStringLiteral("sped-g"),
        QStringLiteral("Grava o Bloco G (CIAP) da EFD ICMS/IPI da empresa (--company, 1 na demonstração) "
                       "no mês MM/AAAA ou AAAA-MM no arquivo dado depois das opções, sem abrir janela, e "
                       "encerra."),
        QStringLiteral("mês"));
    const QCommandLineOption overwrite(
        QStringLiteral("overwrite"),
        QStringLiteral("Com --sped-g: substitui o arquivo se ele já existir (sem esta opção, um arquivo "
                       "existente não é tocado). Um link simbólico nunca é seguido."));
    cli.addOptions({params, server, user, password, company, demo, resetDemo, dataDir, engine, assets, seed,
                    library, screenshot, modeless, spedG, overwrite});
    cli.addPositionalArgument(QStringLiteral("arquivo"),
                              QStringLiteral("O arquivo do Bloco G (com --sped-g)."),
                              QStringLiteral("[arquivo]"));
    cli.process(*app);

    const QString engineName = cli.value(engine).toLower();
    if (engineName != u"sqlite" && engineName != u"postgresql")
        return fail(
            QStringLiteral("--engine: motor desconhecido: %1 (sqlite ou postgresql)").arg(cli.value(engine)));
    if (cli.isSet(engine) && !cli.isSet(demo) && !cli.isSet(resetDemo))
        return fail(QStringLiteral("--engine vale para a demonstração (--demo)"));
    const bool blocoG = cli.isSet(spedG);
    const QStringList positional = cli.positionalArguments();
    if (blocoG && positional.size() != 1)
        return fail(QStringLiteral("--sped-g: informe o mês e um arquivo: --sped-g MM/AAAA arquivo.txt"));
    if (!blocoG && !positional.isEmpty())
        return fail(QStringLiteral("argumento inesperado: %1").arg(positional.constFirst()));
    if (!blocoG && cli.isSet(overwrite)) return fail(QStringLiteral("--overwrite vale para --sped-g"));
    const QString blocoGFile = blocoG ? QFileInfo(positional.constFirst()).absoluteFilePath() : QString();

    // The demo's own server, when it runs on one: stopped on the way out if this start started it,
    // whichever way the program ends.
    std::unique_ptr<host::DemoServer> pgServer;
    struct StopServer {
        std::unique_ptr<host::DemoServer>& server;
        ~StopServer() {
            if (!server || !server->startedHere()) return;
            try {
                server->stop();
                say(QStringLiteral("Servidor PostgreSQL da demonstração encerrado."));
            } catch (const platform::db::DatabaseError& e) {
                fail(e.message());
            }
        }
    } stopServer{pgServer};

    try {
        QByteArray text;
        QString pngFile = cli.value(screenshot);
        QString dir;
        if (cli.isSet(demo) || cli.isSet(resetDemo)) {
            // A folder, also when written as a relative path: the module is handed the whole path,
            // which it cannot take for a server's name.
            dir = QFileInfo(cli.isSet(dataDir)
                                ? cli.value(dataDir)
                                : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                      .filePath(QStringLiteral("VELDO/patrimonio-demo")))
                      .absoluteFilePath();
            QString role = session::rolePassword();
            if (role.isEmpty()) {
                role = session::generateRolePassword();
                session::storeRolePassword(role);
                say(QStringLiteral("Senha do papel gerada e guardada em %1").arg(session::configFile()));
            }
            session::checkRolePassword(role);
            database::DemoOptions opt;
            int count = 0;
            if (!number(cli, assets, count) || !number(cli, seed, opt.seed)) return 1;
            opt.assets = count;
            // The database the demo lives in (its folder, or a database of its own server), the
            // text its owner builds it with, and the one the module connects with as the demo user.
            QString built = dir, module = dir, where = dir;
            if (engineName == u"postgresql") {
                pgServer =
                    std::make_unique<host::DemoServer>(QDir(dir).filePath(QStringLiteral("postgresql")));
                pgServer->start();
                const QString folder = pgServer->folder();
                if (pgServer->created())
                    say(QStringLiteral("Servidor PostgreSQL da demonstração criado em %1").arg(folder));
                say(pgServer->startedHere()
                        ? QStringLiteral(
                              "Servidor PostgreSQL da demonstração iniciado em %1 (soquete nessa pasta, "
                              "sem porta TCP); ele é encerrado quando o programa termina. Se o programa "
                              "for interrompido, encerre-o com: %2")
                              .arg(folder, pgServer->stopCommand())
                        : QStringLiteral("Servidor PostgreSQL da demonstração já estava em execução em %1 e "
                                         "continua depois que o programa terminar. Para encerrá-lo: %2")
                              .arg(folder, pgServer->stopCommand()));
                const QString name = QStringLiteral("patrimonio_demo");
                pgServer->prepare(name, opt.userName);
                built = pgServer->connectionText(name, true);
                module = pgServer->connectionText(name, false);
                where = module;
            }
            // Asked before the database is brought up to date, which never touches the record.
            const bool reuse = !cli.isSet(resetDemo) && database::demoMatches(built, opt);
            database::installRoutines();
            if (reuse) {
                // The schema catches up with this build, and the role's hash with the password
                // setting, which may have changed since; the data has nothing to do with it.
                database::createStandIn(built, role);
                say(QStringLiteral(
                        "Banco de demonstração em %1 reaproveitado: %2 bens, semente %3, com o que "
                        "foi digitado nele (--reset-demo para recriá-lo)")
                        .arg(where)
                        .arg(opt.assets)
                        .arg(opt.seed));
            } else {
                const database::DemoSummary s = database::buildDemo(built, role, opt);
                say(QStringLiteral("Banco de demonstração criado em %1: %2 empresas, %3 bens (%4 veículos, "
                                   "%5 equipamentos) em %6 s")
                        .arg(where)
                        .arg(s.companies)
                        .arg(s.assets)
                        .arg(s.vehicles)
                        .arg(s.equipment)
                        .arg(s.seconds, 0, 'f', 1));
            }
            text = host::toWindows1252(
                QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=\r\nDEFAULT COMPANY=%3\r\n")
                    .arg(module, opt.userName,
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
        if (pngFile.isEmpty() && noDisplay() && !blocoG) {
            pngFile = QDir(dir.isEmpty() ? QDir::tempPath() : dir).filePath(QStringLiteral("patrimonio.png"));
            say(QStringLiteral("Sem tela disponível: o cadastro de bens será desenhado fora da tela."));
        }
        // The block opens no window: a screen, if there is one, stays untouched.
        if (!pngFile.isEmpty() || blocoG) qputenv("QT_QPA_PLATFORM", "offscreen");
        app.reset();
        void* lib = dlopen(QFile::encodeName(libPath).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return fail(QStringLiteral("não foi possível carregar %1: %2")
                            .arg(libPath, QString::fromLocal8Bit(dlerror())));
        const auto dbSync = symbol<DBSyncXE_t>(lib, "DBSyncXE");
        const auto setEmpresa = symbol<SetEmpresa_t>(lib, "SetEmpresa");
        const auto libExit = symbol<LibExit_t>(lib, "LibExit");
        const auto lastError = symbol<Patrimonio_LastError_t>(lib, "Patrimonio_LastError");
        const auto exFBem = symbol<Ex_F_Bem_t>(lib, "Ex_F_Bem");
        const auto runEventLoop = symbol<Patrimonio_RunEventLoop_t>(lib, "Patrimonio_RunEventLoop");
        const auto saveScreenshot = symbol<Patrimonio_Screenshot_t>(lib, "Patrimonio_Screenshot");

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
        const auto exitWith = [&](int status) {
            libExit();
            dlclose(lib);
            return status;
        };
        if (blocoG) {
            const auto writeBlocoG = symbol<Patrimonio_BlocoG_t>(lib, "Patrimonio_BlocoG");
            if (code.isEmpty())
                return exitWith(fail(QStringLiteral("--sped-g: informe a empresa (--company)")));
            const bool existed = QFileInfo::exists(blocoGFile);
            if (!writeBlocoG(code.toDouble(), cli.value(spedG).toUtf8().constData(),
                             blocoGFile.toUtf8().constData(), cli.isSet(overwrite) ? 1 : 0)) {
                const QString why = QString::fromUtf8(lastError());
                const bool kept = existed && !cli.isSet(overwrite) && why.contains(u"já existe");
                return exitWith(fail(
                    QStringLiteral("--sped-g: %1%2")
                        .arg(why, kept ? QStringLiteral(" Use --overwrite para substituí-lo.") : QString())));
            }
            say(QStringLiteral("Bloco G (CIAP) da empresa %1, mês %2, gravado em %3%4")
                    .arg(code, cli.value(spedG), blocoGFile,
                         existed ? QStringLiteral(" (o arquivo que havia foi substituído)") : QString()));
            return exitWith(0);
        }
        if (!pngFile.isEmpty()) {
            exFBem(0, 0);
            if (*lastError())
                return exitWith(fail(QStringLiteral("Ex_F_Bem: %1").arg(QString::fromUtf8(lastError()))));
            if (!saveScreenshot(QFile::encodeName(pngFile).constData()))
                return exitWith(fail(QString::fromUtf8(lastError())));
            say(QStringLiteral("Cadastro de bens desenhado em %1").arg(QDir(pngFile).absolutePath()));
            return exitWith(0);
        }
        if (cli.isSet(modeless)) {
            exFBem(0, 0);
            if (*lastError())
                return exitWith(fail(QStringLiteral("Ex_F_Bem: %1").arg(QString::fromUtf8(lastError()))));
            runEventLoop();
        } else {
            // Modal, as the ERP opens it: the call returns when the register is closed.
            exFBem(0, 1);
            if (*lastError())
                return exitWith(fail(QStringLiteral("Ex_F_Bem: %1").arg(QString::fromUtf8(lastError()))));
        }
        say(QStringLiteral("Cadastro de bens fechado."));
        return exitWith(0);
    } catch (const platform::db::DatabaseError& e) {
        return fail(e.message());
    }
}
