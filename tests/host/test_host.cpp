#include "assets/U_Bem.h"
#include "database/Demo.h"
#include "framework/C_Global_Form7.h"
#include "host/DemoServer.h"
#include "host/Entry.h"
#include "host/Exports.h"
#include "host/HostParams.h"
#include "platform/db/Errors.h"
#include "platform/ui/Events.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "support/StandInFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testdb;

TEST(HostParams, ParameterTextIsReadAsTheHostWritesIt) {
    const QStringList lines = host::splitLines(QStringLiteral(
        "server name=VELDOPRD\r\n USER NAME=SPACED\rUSER NAME=ADM\nPASSWORD=a=b= c \r\nUSER NAME=SECOND\r\n"
        "DEFAULT COMPANY=\n"));
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"SERVER NAME", "VELDOPRD"}, // written in another case
        {"USER NAME", "ADM"},        // " USER NAME" has a leading blank: another name; first match wins
        {"PASSWORD", "a=b= c "},     // everything after the first '=', blanks included
        {"DEFAULT COMPANY", ""},     {"NOT THERE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(host::paramValue(lines, QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
    }
    EXPECT_EQ(host::paramValue(lines, QStringLiteral(" USER NAME")), QStringLiteral("SPACED"));
    EXPECT_EQ(host::fromWindows1252("PASSWORD=\x80\xE9\x9C"), QStringLiteral("PASSWORD=€éœ"));
    EXPECT_EQ(host::toWindows1252(QStringLiteral("€éœ")), QByteArray("\x80\xE9\x9C"));
    EXPECT_TRUE(host::fromWindows1252(nullptr).isEmpty());
}

TEST(HostParams, ClocksMayDifferByThreeHoursAtMost) {
    const QDateTime local(QDate(2026, 12, 15), QTime(10, 0, 0));
    struct Case {
        int seconds;
        bool agree;
    } cases[] = {
        {0, true}, {3 * 3600, true}, {-3 * 3600, true}, {3 * 3600 + 1, false}, {-3 * 3600 - 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(host::clocksAgree(local.addSecs(c.seconds), local), c.agree);
    }
}

// The library as a host loads it: by dlopen, through its exported names only.
class Library : public StandIn {
protected:
    void* lib = nullptr;
    DBSyncXE_t dbSync = nullptr;
    SetEmpresa_t setEmpresa = nullptr;
    Ex_F_Bem_t exFBem = nullptr;
    LibExit_t libExit = nullptr;
    Patrimonio_LastError_t lastError = nullptr;
    Patrimonio_Screenshot_t screenshot = nullptr;
    Patrimonio_RunEventLoop_t runEventLoop = nullptr;

    void SetUp() override {
        StandIn::SetUp();
        lib = dlopen(PATRIMONIO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        dbSync = reinterpret_cast<DBSyncXE_t>(dlsym(lib, "DBSyncXE"));
        setEmpresa = reinterpret_cast<SetEmpresa_t>(dlsym(lib, "SetEmpresa"));
        exFBem = reinterpret_cast<Ex_F_Bem_t>(dlsym(lib, "Ex_F_Bem"));
        libExit = reinterpret_cast<LibExit_t>(dlsym(lib, "LibExit"));
        lastError = reinterpret_cast<Patrimonio_LastError_t>(dlsym(lib, "Patrimonio_LastError"));
        screenshot = reinterpret_cast<Patrimonio_Screenshot_t>(dlsym(lib, "Patrimonio_Screenshot"));
        runEventLoop = reinterpret_cast<Patrimonio_RunEventLoop_t>(dlsym(lib, "Patrimonio_RunEventLoop"));
        ASSERT_TRUE(dbSync && setEmpresa && exFBem && libExit && lastError && screenshot && runEventLoop);
        EXPECT_EQ(dlsym(lib, "_ZN7session14Global_LibraryE"), nullptr)
            << "only the entry points are exported";
    }
    void TearDown() override {
        if (lib) {
            libExit();
            dlclose(lib);
        }
        StandIn::TearDown();
    }
    QString error() const { return QString::fromUtf8(lastError()); }
    // The host's user as an employee who sees the assets, so that the register opens for him.
    void addDemoEmployee() {
        auto& c = session::Global_Library->DBXConnection;
        c.DatabaseName = dir.path();
        c.UserName = QStringLiteral("DEMO");
        c.Open();
        exec(c, QStringLiteral("INSERT INTO VELDO_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, "
                               "VISUALIZA_BENS_PATRIMONIAIS) VALUES (1, 'DEMO', 'DEMO', 1)"));
        c.Close();
    }
    QByteArray params(const QString& company = QStringLiteral("2")) const {
        return host::toWindows1252(
            QStringLiteral("SERVER NAME=%1\r\nUSER NAME=DEMO\r\nPASSWORD=\r\nDEFAULT COMPANY=%2\r\n")
                .arg(dir.path(), company));
    }
};

TEST_F(Library, EntryPointsReportErrorsWithoutThrowing) {
    setEmpresa(1);
    EXPECT_TRUE(error().contains(u"DBSyncXE")) << error().toStdString();
    exFBem(0, 1);
    EXPECT_FALSE(error().isEmpty());
    dbSync(0, 0, nullptr);
    EXPECT_FALSE(error().isEmpty());
    dbSync(0, 0, "USER NAME=DEMO\r\n");
    EXPECT_TRUE(error().contains(u"SERVER NAME")) << error().toStdString();

    qputenv("PATRIMONIO_ROLE_PASSWORD", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ");
    dbSync(0, 0, params().constData());
    EXPECT_FALSE(error().isEmpty());
    EXPECT_FALSE(error().contains(u"ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"));
    setEmpresa(1);
    EXPECT_FALSE(error().isEmpty()) << "a failed DBSyncXE leaves no half-open session";

    qputenv("PATRIMONIO_ROLE_PASSWORD", kRolePassword.toUtf8());
    dbSync(0, 0, params().constData());
    EXPECT_EQ(error(), QString());
    setEmpresa(5);
    EXPECT_EQ(error(), QString());
    // The register opens on an employee who may see assets (else a warning box would wait for a
    // user); a modal one would too, so the modal path is driven in process below.
    addDemoEmployee();
    exFBem(0, 0);
    EXPECT_EQ(error(), QString());
    exFBem(0, 0);
    EXPECT_EQ(error(), QString()) << "a second call brings the open register forward";
    const QString png = dir.filePath(QStringLiteral("register.png"));
    EXPECT_EQ(screenshot(QFile::encodeName(png).constData()), 1) << error().toStdString();
    EXPECT_FALSE(QImage(png).isNull());
    EXPECT_EQ(screenshot(QFile::encodeName(png).constData()), 0) << "the shot closed the register";
    EXPECT_FALSE(error().isEmpty());
    EXPECT_EQ(runEventLoop(), 0) << "no window shown: returns at once";

    libExit();
    EXPECT_EQ(error(), QString());
    libExit();
    EXPECT_EQ(error(), QString()) << "a second LibExit does nothing";
    setEmpresa(1);
    EXPECT_FALSE(error().isEmpty());
}

TEST_F(StandIn, ModalRegisterRefusesToOpenWhenTheClocksDisagree) {
    exec(connect(), QStringLiteral("INSERT INTO VELDO_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, "
                                   "VISUALIZA_BENS_PATRIMONIAIS) VALUES (1, 'DEMO', 'DEMO', 1)"));
    QStringList opened;
    platform::ui::setModalDriver([&](QWidget* w) {
        opened << w->windowTitle();
        return int(platform::ui::mrCancel);
    });
    QStringList shown;
    platform::ui::setMessageHandler(
        [&](platform::ui::MessageKind k, const QString& title, const QString& text) {
            EXPECT_EQ(k, platform::ui::MessageKind::Warning);
            shown << title + u'|' + text;
            return platform::ui::MessageResult::Ok;
        });
    const QDateTime now = QDateTime::currentDateTime();
    host::exFBem(true, now);
    host::exFBem(false, now.addSecs(-5 * 3600));
    EXPECT_TRUE(shown.isEmpty()) << "clocks agree, or not modal: no warning";
    EXPECT_EQ(opened, QStringList{QStringLiteral("Bem")}) << "only the modal call runs a modal window";
    ASSERT_NE(assets::F_Bem, nullptr) << "the modeless register stays open";
    delete assets::F_Bem;
    host::exFBem(true, now.addSecs(3 * 3600 + 120));
    host::exFBem(true, now.addSecs(-3 * 3600 - 120));
    EXPECT_EQ(
        shown,
        QStringList(2, QStringLiteral("Aviso|Data/hora do servidor é muito diferente do computador local.")));
    EXPECT_EQ(opened.size(), 1);
    platform::ui::setMessageHandler(nullptr);
    platform::ui::setModalDriver(nullptr);
}

namespace {

struct Finished {
    int exitCode = -1;
    QString out;
};

// Runs a program of the build the way a user does, in a process of its own.
Finished runProgram(const QString& program, const QStringList& args, const QMap<QString, QString>& env = {}) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"PATRIMONIO_ROLE_PASSWORD", "LC_ALL", "LC_TIME", "LANGUAGE"})
        e.remove(QString::fromLatin1(v));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // Settings and data of its own, never the user's.
    QTemporaryDir home;
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        e.insert(QString::fromLatin1(v), home.path());
    // A null value takes the variable away.
    for (auto [k, v] : env.asKeyValueRange()) {
        if (v.isNull())
            e.remove(k);
        else
            e.insert(k, v);
    }
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Finishes by itself; the bound is for a program that hangs.
    const bool finished = p.waitForFinished(120'000);
    EXPECT_TRUE(finished) << program.toStdString();
    if (!finished) p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

} // namespace

// The main job: the demo database is built at the first start and reused at the next ones, with
// what was typed in it, until a start asks for another one.
TEST(HostProgram, DemoIsBuiltOnceAndReusedUntilAnotherIsAsked) {
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("demo"));
    const QString shot = tmp.filePath(QStringLiteral("register.png"));
    QMap<QString, QString> env{
        {QStringLiteral("PATRIMONIO_CONFIG"), tmp.filePath(QStringLiteral("cfg.ini"))}};
    const auto start = [&](QStringList extra) {
        QFile::remove(shot);
        const Finished r = runProgram(QStringLiteral(PATRIMONIO_HOST),
                                      QStringList{QStringLiteral("--demo"), QStringLiteral("--data-dir"),
                                                  data, QStringLiteral("--screenshot"), shot} +
                                          extra,
                                      env);
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
        EXPECT_FALSE(QImage(shot).isNull()) << "the register opened on it: " << r.out.toStdString();
        return r.out;
    };
    const QString marked = QStringLiteral("DIGITADO PELO USUÁRIO");
    const auto typeSomething = [&] {
        auto c = testdb::openDb(data, QStringLiteral("DEMO"));
        exec(*c, QStringLiteral("UPDATE VELDO_FIS.BEM SET DESCRICAO = '%1' WHERE ID_BEM ="
                                " (SELECT MIN(ID_BEM) FROM VELDO_FIS.BEM)")
                     .arg(marked));
    };
    const auto kept = [&] {
        auto c = testdb::openDb(data, QStringLiteral("DEMO"));
        return scalar(*c,
                      QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM WHERE DESCRICAO = '%1'").arg(marked))
                   .toInt() == 1;
    };
    const auto assets = [&] {
        auto c = testdb::openDb(data, QStringLiteral("DEMO"));
        return scalar(*c, QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM")).toInt();
    };

    EXPECT_TRUE(start({QStringLiteral("--assets"), QStringLiteral("40")}).contains(u"criado"));
    typeSomething();
    EXPECT_TRUE(kept());

    // Same size and seed, and the role's password setting changed meanwhile: reused, and the
    // module still connects to it.
    env[QStringLiteral("PATRIMONIO_ROLE_PASSWORD")] = QStringLiteral("ZYXWVUTSRQPONMLKJIHGFEDCBA987");
    EXPECT_TRUE(start({QStringLiteral("--assets"), QStringLiteral("40")}).contains(u"reaproveitado"));
    EXPECT_TRUE(kept()) << "what the user typed is still there";

    struct Case {
        const char* what;
        QStringList args;
        int assets;
    } rebuilt[] = {
        {"another size", {QStringLiteral("--assets"), QStringLiteral("41")}, 41},
        {"another seed",
         {QStringLiteral("--assets"), QStringLiteral("41"), QStringLiteral("--seed"), QStringLiteral("5")},
         41},
        {"asked to",
         {QStringLiteral("--assets"), QStringLiteral("41"), QStringLiteral("--seed"), QStringLiteral("5"),
          QStringLiteral("--reset-demo")},
         41},
    };
    for (const Case& c : rebuilt) {
        SCOPED_TRACE(c.what);
        typeSomething();
        EXPECT_TRUE(start(c.args).contains(u"criado"));
        EXPECT_FALSE(kept());
        EXPECT_EQ(assets(), c.assets);
    }

    const Finished bad = runProgram(QStringLiteral(PATRIMONIO_HOST),
                                    {QStringLiteral("--demo"), QStringLiteral("--data-dir"), data,
                                     QStringLiteral("--assets"), QStringLiteral("muitos")},
                                    env);
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE(bad.out.contains(u"--assets")) << bad.out.toStdString();
}

// The CIAP block of the demo company's month, written without a window; a month that is not one, a
// file that cannot be written or a missing file name end with a message and a failure.
TEST(HostProgram, WritesTheCiapBlockOfAMonthWithoutAWindow) {
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("demo"));
    const QString bloco = tmp.filePath(QStringLiteral("bloco_g.txt"));
    const QMap<QString, QString> env{
        {QStringLiteral("PATRIMONIO_CONFIG"), tmp.filePath(QStringLiteral("cfg.ini"))}};
    const auto run = [&](const QStringList& extra) {
        return runProgram(QStringLiteral(PATRIMONIO_HOST),
                          QStringList{QStringLiteral("--demo"), QStringLiteral("--data-dir"), data,
                                      QStringLiteral("--assets"), QStringLiteral("60"),
                                      QStringLiteral("--sped-g")} +
                              extra,
                          env);
    };
    const Finished ok = run({QStringLiteral("12/2026"), bloco});
    ASSERT_EQ(ok.exitCode, 0) << ok.out.toStdString();
    EXPECT_FALSE(ok.out.contains(u"Cadastro de bens")) << ok.out.toStdString();
    QFile f(bloco);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray escrito = f.readAll();
    EXPECT_TRUE(escrito.contains("|G001|")) << escrito.toStdString();
    EXPECT_TRUE(escrito.endsWith("|\r\n") && escrito.contains("|G990|")) << escrito.toStdString();

    struct Caso {
        const char* what;
        QStringList args;
        const char* message;
    } const bad[] = {
        {"a month that is not one", {QStringLiteral("13/2026"), bloco}, "Mês inválido"},
        {"a folder that cannot be written",
         {QStringLiteral("2026-12"), tmp.filePath(QStringLiteral("bloco_g.txt/dentro.txt"))},
         "Não foi possível gravar"},
        {"no file", {QStringLiteral("12/2026")}, "informe o mês e um arquivo"},
        {"a month with a terminal's escape sequence",
         {QStringLiteral("\x1b]0;x\x07\x1b[2J12/2026"), bloco},
         "Mês inválido: \"\\e]0;x\\x07\\e[2J12/2026\""},
    };
    for (const Caso& c : bad) {
        SCOPED_TRACE(c.what);
        const Finished r = run(c.args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.message))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(u'\x1b')) << "no escape reaches the terminal";
    }
    EXPECT_EQ(escrito, [&] {
        QFile again(bloco);
        return again.open(QIODevice::ReadOnly) ? again.readAll() : QByteArray();
    }()) << "no failure touched the file written first";
}

// The file given to --sped-g: an existing one is replaced only when --overwrite says so, and then
// stays its owner's; a symbolic link under the name is never followed.
TEST(HostProgram, TheCiapBlockReplacesNoFileUnaskedAndFollowsNoLink) {
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("demo"));
    const QMap<QString, QString> env{
        {QStringLiteral("PATRIMONIO_CONFIG"), tmp.filePath(QStringLiteral("cfg.ini"))}};
    const auto run = [&](const QStringList& extra) {
        return runProgram(QStringLiteral(PATRIMONIO_HOST),
                          QStringList{QStringLiteral("--demo"), QStringLiteral("--data-dir"), data,
                                      QStringLiteral("--assets"), QStringLiteral("12"),
                                      QStringLiteral("--sped-g"), QStringLiteral("12/2026")} +
                              extra,
                          env);
    };
    const auto read = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto write = [](const QString& name, const QByteArray& bytes) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // A name with an escape sequence in it is echoed escaped.
    const QString bloco = tmp.filePath(QStringLiteral("bloco\x1b[31m.txt"));
    write(bloco, "de outro usuário");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(bloco).constData(), 65534, 65534), 0);
    }

    Finished r = run({bloco});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(u"já existe")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u"--overwrite")) << r.out.toStdString();
    EXPECT_EQ(read(bloco), QByteArray("de outro usuário"));

    r = run({QStringLiteral("--overwrite"), bloco});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(read(bloco).contains("|G001|"));
    EXPECT_TRUE(r.out.contains(u"bloco\\e[31m.txt")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(u'\x1b'));
    if (root) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(bloco).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u) << "the file replaced is still its owner's";
    }

    // A link planted under the name: neither its target nor the link is touched, even when told
    // to replace.
    const QString alvo = tmp.filePath(QStringLiteral("alvo.txt"));
    const QString link = tmp.filePath(QStringLiteral("link.txt"));
    write(alvo, "alvo");
    ASSERT_TRUE(QFile::link(alvo, link));
    for (const QStringList& args : {QStringList{link}, QStringList{QStringLiteral("--overwrite"), link}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        r = run(args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.out.contains(u"link simbólico")) << r.out.toStdString();
        EXPECT_EQ(read(alvo), QByteArray("alvo"));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}

// The demo on a PostgreSQL server of its own, in the demo's folder: built at the first start, the
// server stopped when the program ends; a server found running is used and left running, and
// the demo in it reused with what was typed in it. (Rebuilding it on --reset-demo or another
// size is the SQLite demo's logic, tried above; refilling a PostgreSQL demo, in test_demo_pg.)
TEST(HostProgram, DemoOnItsOwnPostgreSQLServerIsBuiltOnceAndReused) {
    if (qEnvironmentVariableIsEmpty("PATRIMONIO_PG"))
        GTEST_SKIP() << "PATRIMONIO_PG not set: no PostgreSQL tests";
    QTemporaryDir tmp;
    // The server runs as the postgres user when the tests run as root: it must reach the folder.
    QFile::setPermissions(tmp.path(), QFile::permissions(tmp.path()) | QFile::ReadGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::ExeOther);
    const QString data = tmp.filePath(QStringLiteral("demo"));
    const QString shot = tmp.filePath(QStringLiteral("register.png"));
    const QMap<QString, QString> env{
        {QStringLiteral("PATRIMONIO_CONFIG"), tmp.filePath(QStringLiteral("cfg.ini"))}};
    const auto start = [&](QStringList extra) {
        QFile::remove(shot);
        const Finished r = runProgram(QStringLiteral(PATRIMONIO_HOST),
                                      QStringList{QStringLiteral("--demo"), QStringLiteral("--engine"),
                                                  QStringLiteral("postgresql"), QStringLiteral("--data-dir"),
                                                  data, QStringLiteral("--screenshot"), shot,
                                                  QStringLiteral("--assets"), QStringLiteral("30")} +
                                          extra,
                                      env);
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
        EXPECT_FALSE(QImage(shot).isNull()) << "the register opened on it: " << r.out.toStdString();
        return r.out;
    };
    // The same server, driven from here to look into it between the starts.
    host::DemoServer server(QDir(data).filePath(QStringLiteral("postgresql")));
    // Whatever fails, no server outlives the test.
    const auto stopped = qScopeGuard([&] {
        if (server.running()) server.stop();
    });
    const QString marked = QStringLiteral("DIGITADO PELO USUÁRIO");
    const auto kept = [&] {
        auto c = std::make_unique<Connection>();
        c->DatabaseName = server.connectionText(QStringLiteral("patrimonio_demo"), true);
        c->Open();
        return scalar(*c,
                      QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM WHERE DESCRICAO = '%1'").arg(marked))
                   .toInt() == 1;
    };

    const QString first = start({});
    EXPECT_TRUE(first.contains(u"criado")) << first.toStdString();
    EXPECT_TRUE(first.contains(u"encerrado")) << first.toStdString();
    const QString socket = QDir(data).filePath(QStringLiteral("postgresql/.s.PGSQL.5432"));
    EXPECT_FALSE(QFileInfo::exists(socket)) << "the server it started is stopped at the end";

    server.start();
    ASSERT_TRUE(server.startedHere());
    EXPECT_FALSE(server.created());
    {
        auto c = std::make_unique<Connection>();
        c->DatabaseName = server.connectionText(QStringLiteral("patrimonio_demo"), true);
        c->Open();
        exec(*c, QStringLiteral("UPDATE VELDO_FIS.BEM SET DESCRICAO = '%1' WHERE ID_BEM ="
                                " (SELECT MIN(ID_BEM) FROM VELDO_FIS.BEM)")
                     .arg(marked));
    }
    const QString second = start({});
    EXPECT_TRUE(second.contains(u"reaproveitado")) << second.toStdString();
    EXPECT_TRUE(second.contains(u"já estava em execução")) << second.toStdString();
    EXPECT_TRUE(server.running()) << "a server found running is left running";
    EXPECT_TRUE(kept()) << "what the user typed is still there";
}

// A host's own SQLite connections stay its own: loading the library changes none of their
// functions, and the library unloaded without LibExit leaves SQLite nothing of it to call.
TEST(HostProgram, TheHostsOwnSqliteIsLeftAlone) {
    const Finished r = runProgram(QStringLiteral(SQLITE_HOST), {QStringLiteral(PATRIMONIO_LIBRARY)});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    QMap<QString, QString> shown;
    for (const QString& line : r.out.split(u'\n'))
        if (const qsizetype eq = line.indexOf(u'='); eq > 0) shown[line.left(eq)] = line.mid(eq + 1);
    EXPECT_EQ(shown.value(QStringLiteral("substr")), QStringLiteral("a")) << "SQLite's substr, not Oracle's";
    EXPECT_EQ(shown.value(QStringLiteral("nvl")), QStringLiteral("erro: no such function: nvl"));
    ASSERT_EQ(shown.value(QStringLiteral("descarregada")), QStringLiteral("1")) << "the library was unloaded";
    EXPECT_EQ(shown.value(QStringLiteral("depois")), QStringLiteral("a"));
}

// A small demo folder and the parameter text that opens it, for hosts run as processes of their own.
class HostProcess : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString folder, paramsFile;
    QMap<QString, QString> env;
    void SetUp() override {
        qputenv("PATRIMONIO_ROLE_PASSWORD", kRolePassword.toUtf8());
        database::installRoutines();
        folder = tmp.filePath(QStringLiteral("demo"));
        database::DemoOptions o;
        o.assets = 12;
        database::buildDemo(folder, kRolePassword, o);
        paramsFile = tmp.filePath(QStringLiteral("params.txt"));
        QFile f(paramsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(host::toWindows1252(
            QStringLiteral("SERVER NAME=%1\r\nUSER NAME=DEMO\r\nPASSWORD=\r\nDEFAULT COMPANY=1\r\n")
                .arg(folder)));
        env[QStringLiteral("PATRIMONIO_ROLE_PASSWORD")] = kRolePassword;
    }
    void TearDown() override { qunsetenv("PATRIMONIO_ROLE_PASSWORD"); }
    // What each step answered, in order, as "step=answer"; "fim" when the host got to its end.
    QStringList steps(const QStringList& list, const QMap<QString, QString>& more = {}) {
        QMap<QString, QString> all = env;
        all.insert(more);
        const Finished r =
            runProgram(QStringLiteral(STEPS_HOST),
                       QStringList{QStringLiteral(PATRIMONIO_LIBRARY), paramsFile} + list, all);
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
        QStringList answered;
        for (const QString& line : r.out.split(u'\n'))
            if (line.contains(u'=') || line == u"fim") answered << line;
        return answered;
    }
};

// Unloaded without LibExit, the library leaves nothing of itself behind in the process (its
// application object, windows, search dialog, translators): loaded again, it starts afresh, in a
// host with an application object of its own or without one, whatever came before.
TEST_F(HostProcess, TheLibraryLoadsAgainAfterAnUnloadWithoutLibExit) {
    const QStringList orders[] = {
        {"load", "sync", "open", "unload", "load", "sync", "open", "exit", "unload"},
        {"load", "unload", "load", "sync", "company", "open", "unload", "load", "sync", "open", "unload"},
        {"load", "sync", "exit", "sync", "open", "unload", "load", "sync", "open", "exit", "exit", "unload"},
        {"app", "load", "sync", "open", "unload", "load", "sync", "open", "unload", "load", "sync", "exit",
         "unload"},
    };
    for (const QStringList& order : orders) {
        SCOPED_TRACE(order.join(u' ').toStdString());
        QStringList expected;
        for (const QString& step : order)
            expected << step + QStringLiteral("=ok");
        EXPECT_EQ(steps(order), expected + QStringList{QStringLiteral("fim")});
    }
}

// Without a display (none named, or one that is not there) and no platform asked for, no entry
// point ends the process: what needs no window works off screen, and the register, which needs
// one, fails with the reason kept for the host.
TEST_F(HostProcess, WithoutADisplayNoEntryPointEndsTheProcess) {
    const QString bloco = tmp.filePath(QStringLiteral("bloco.txt"));
    const QMap<QString, QString> displays[] = {
        {{QStringLiteral("DISPLAY"), QStringLiteral(":4077")},
         {QStringLiteral("QT_QPA_PLATFORM"), QString()},
         {QStringLiteral("WAYLAND_DISPLAY"), QString()}},
        {{QStringLiteral("DISPLAY"), QString()},
         {QStringLiteral("QT_QPA_PLATFORM"), QString()},
         {QStringLiteral("WAYLAND_DISPLAY"), QString()}},
    };
    for (const auto& display : displays) {
        SCOPED_TRACE(display.value(QStringLiteral("DISPLAY")).toStdString());
        QFile::remove(bloco);
        const QStringList answered =
            steps({QStringLiteral("load"), QStringLiteral("sync"), QStringLiteral("company"),
                   QStringLiteral("blocog:") + bloco, QStringLiteral("open"), QStringLiteral("exit"),
                   QStringLiteral("unload")},
                  display);
        ASSERT_EQ(answered.size(), 8) << answered.join(u'\n').toStdString();
        EXPECT_EQ(answered.mid(0, 4),
                  (QStringList{QStringLiteral("load=ok"), QStringLiteral("sync=ok"),
                               QStringLiteral("company=ok"), QStringLiteral("blocog=ok")}));
        EXPECT_TRUE(answered[4].startsWith(u"open=erro: Ex_F_Bem: não há tela")) << answered[4].toStdString();
        EXPECT_EQ(answered.mid(5), (QStringList{QStringLiteral("exit=ok"), QStringLiteral("unload=ok"),
                                                QStringLiteral("fim")}));
        QFile written(bloco);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().contains("|G001|"));
    }
}

// A demo whose fill never finished (failed half-way here, killed in the field): DBSyncXE says the
// database is incomplete, and Ex_F_Bem after it fails saying why there is no connection.
TEST_F(HostProcess, AHalfBuiltDemoIsReportedByTheEntryPoints) {
    folder = tmp.filePath(QStringLiteral("meio"));
    database::createStandIn(folder, kRolePassword);
    exec(*testdb::openDb(folder, QStringLiteral("tester")),
         QStringLiteral("CREATE TRIGGER VELDO_FRO.FALHA BEFORE INSERT ON EQUIPAMENTO BEGIN"
                        " SELECT RAISE(ABORT, 'falha no meio'); END"));
    EXPECT_THROW(database::fillDemo(folder), DatabaseError);
    QFile f(paramsFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(host::toWindows1252(
        QStringLiteral("SERVER NAME=%1\r\nUSER NAME=DEMO\r\nPASSWORD=\r\nDEFAULT COMPANY=1\r\n")
            .arg(folder)));
    f.close();
    const QStringList answered =
        steps({QStringLiteral("load"), QStringLiteral("sync"), QStringLiteral("open"), QStringLiteral("exit"),
               QStringLiteral("unload")});
    ASSERT_EQ(answered.size(), 6) << answered.join(u'\n').toStdString();
    EXPECT_TRUE(answered[1].startsWith(u"sync=erro: O banco de dados está incompleto"))
        << answered[1].toStdString();
    EXPECT_TRUE(answered[2].startsWith(
        u"open=erro: Não há conexão com o banco de dados: O banco de dados está incompleto"))
        << answered[2].toStdString();
}

TEST(HostProgram, HelpIsInPortuguese) {
    const Finished r = runProgram(QStringLiteral(PATRIMONIO_HOST), {QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* text : {"Uso:", "Opções:", "Mostra a ajuda", "--reset-demo", "--seed <n>"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(text))) << text << "\n" << r.out.toStdString();
    for (const char* text : {"Usage:", "Options:", "Displays"})
        EXPECT_FALSE(r.out.contains(QString::fromUtf8(text))) << text;
}

// Loaded by a host that has no application object (the ERP), the library makes one that carries
// the module's name and shows Qt's own texts and dates in Brazilian Portuguese, whatever
// language the session runs in, unless LC_ALL says otherwise on purpose.
TEST(HostProgram, TheLibrarysApplicationSpeaksBrazilianPortuguese) {
    struct Case {
        const char* env;
        const char* value;
        const char* date;
    } cases[] = {
        {"LANG", "C.UTF-8", "15/12/2026 06:56"},
        {"LANG", "en_US.UTF-8", "15/12/2026 06:56"},
        {"LC_ALL", "C", "15 Dec 2026 06:56:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.env) + "=" + c.value);
        const Finished r = runProgram(QStringLiteral(BARE_HOST), {QStringLiteral(PATRIMONIO_LIBRARY)},
                                      {{QString::fromLatin1(c.env), QString::fromLatin1(c.value)}});
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
        QMap<QString, QString> shown;
        for (const QString& line : r.out.split(u'\n'))
            if (const qsizetype eq = line.indexOf(u'='); eq > 0) shown[line.left(eq)] = line.mid(eq + 1);
        EXPECT_EQ(shown.value(QStringLiteral("name")), QStringLiteral("VELDO - Patrimônio"));
        EXPECT_EQ(shown.value(QStringLiteral("display")), QStringLiteral("VELDO - Patrimônio"));
        EXPECT_EQ(shown.value(QStringLiteral("folder")), QStringLiteral("Pasta"));
        EXPECT_EQ(shown.value(QStringLiteral("cancel")), QStringLiteral("Cancelar"));
        EXPECT_EQ(shown.value(QStringLiteral("date")), QString::fromLatin1(c.date));
    }
}

// Found in a host's process, the application takes the module's name too: the messages the
// module raises are titled with it, while the register keeps its own title.
TEST_F(Library, MessagesCarryTheModulesNameAndTheRegisterItsOwnTitle) {
    addDemoEmployee();
    dbSync(0, 0, params().constData());
    ASSERT_EQ(error(), QString());
    exFBem(0, 0);
    ASSERT_EQ(error(), QString());
    QStringList titles;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) titles << w->windowTitle();
    EXPECT_EQ(titles, QStringList{QStringLiteral("Bem")});

    QStringList shown;
    platform::ui::setMessageHandler([&](platform::ui::MessageKind, const QString& title, const QString&) {
        shown << title;
        return platform::ui::MessageResult::Ok;
    });
    // A failing handler, as any of the module's forms may have one: its error box.
    platform::ui::guarded([] { throw platform::db::DatabaseError(QStringLiteral("falhou")); });
    platform::ui::setMessageHandler(nullptr);
    EXPECT_EQ(shown, QStringList{QStringLiteral("VELDO - Patrimônio")});
}

// The asset list as the entry point opens it, on a demo company with more rows and columns than
// its designed size shows.
class Register : public StandIn {
protected:
    void SetUp() override {
        StandIn::SetUp();
        database::DemoOptions o;
        o.assets = 160;
        database::fillDemo(dir.path(), o);
        connect();
        forgetSize();
    }
    void TearDown() override {
        delete assets::F_Bem;
        forgetSize();
        StandIn::TearDown();
    }
    // Test programs run side by side and share one settings file: the register here keeps its
    // size under a name of its own.
    static QString name() { return QStringLiteral("F_Bem_test_host"); }
    static void forgetSize() {
        QSettings s = framework::TCF_Global_Form7::windowSettings();
        s.remove(QStringLiteral("janelas/") + name());
    }
    // As the entry point opens it when none is open: modeless, gone when closed.
    assets::TF_Bem& open(QSize size = {}) {
        auto* f = new assets::TF_Bem();
        f->setObjectName(name());
        if (size.isValid()) f->resize(size);
        f->setAttribute(Qt::WA_DeleteOnClose);
        f->show();
        QCoreApplication::processEvents();
        return *f;
    }
    // Closed by the user, and gone as the entry point leaves it.
    static void close(assets::TF_Bem& f) {
        f.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(assets::F_Bem, nullptr);
    }
};

TEST_F(Register, IsResizableAndOpensAtTheSizeItWasLeftAt) {
    QSize least, screen, left;
    {
        assets::TF_Bem& f = open();
        EXPECT_EQ(f.size(), QSize(980, 600)) << "the designed size, the first time";
        least = f.minimumSize();
        screen = f.screen()->availableGeometry().size();
        EXPECT_LT(least.width(), 980);
        EXPECT_LT(least.height(), 600);
        EXPECT_GT(f.maximumWidth(), 980);
        EXPECT_GT(f.maximumHeight(), 600);
        f.resize(1100, 700);
        EXPECT_EQ(f.size(), QSize(1100, 700));
        // Shrunk as far as it goes, the toolbar's buttons and the list are still whole and apart.
        f.resize(1, 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.size(), least);
        QList<QRect> taken;
        for (QWidget* w : {static_cast<QWidget*>(f.B_Novo), static_cast<QWidget*>(f.B_Altera),
                           static_cast<QWidget*>(f.B_Exclui), static_cast<QWidget*>(f.cxGrid1)}) {
            const QRect r(w->mapTo(&f, QPoint(0, 0)), w->size());
            EXPECT_TRUE(f.rect().contains(r)) << w->objectName().toStdString();
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
            for (const QRect& other : taken)
                EXPECT_FALSE(r.intersects(other)) << w->objectName().toStdString();
            taken << r;
        }
        left = least + QSize(40, 30);
        ASSERT_TRUE(QRect(QPoint(), screen).contains(QRect(QPoint(), left)));
        f.resize(left);
        close(f);
    }
    {
        assets::TF_Bem& f = open();
        EXPECT_EQ(f.size(), left) << "the size the user left it at";
        f.showMaximized();
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.isMaximized());
        close(f);
    }
    {
        assets::TF_Bem& f = open();
        EXPECT_TRUE(f.isMaximized());
        f.showNormal();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.size(), left) << "and its size before it was maximised";
        // Left larger than the screen it opens on next: as large as that screen allows.
        f.resize(screen + QSize(500, 400));
        close(f);
    }
    {
        assets::TF_Bem& f = open();
        EXPECT_EQ(f.size(), screen.expandedTo(least));
        close(f);
        // Closed as it was shown, it leaves the user's size for a screen that holds it.
        EXPECT_EQ(framework::TCF_Global_Form7::windowSettings().value(
                      QStringLiteral("janelas/%1/tamanho").arg(name())),
                  QVariant(screen + QSize(500, 400)));
    }
    {
        // Opened by its caller at another size than the one the user's size replaced, as the
        // search dialog is at the width of each search button: the caller's size.
        assets::TF_Bem& f = open(QSize(900, 560));
        EXPECT_EQ(f.size(), QSize(900, 560));
        close(f);
    }
}

// The total under the last column and that column itself can always be seen whole: neither sits
// under the vertical scroll bar, whatever the window's size.
TEST_F(Register, FooterAndLastColumnStayClearOfTheScrollBar) {
    assets::TF_Bem& f = open();
    platform::ui::GridView& g = *f.cxGrid1;
    ASSERT_GT(f.Main_CDS.RecordCount(), 40) << "more rows than a page";
    QHeaderView* h = g.horizontalHeader();
    int last = -1;
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c) && (last < 0 || h->sectionPosition(c) > h->sectionPosition(last)))
            last = c;
    ASSERT_GE(last, 0);
    const QSize sizes[] = {{980, 600}, {700, 420}, {2400, 600}, {1500, 900}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        f.resize(size);
        QCoreApplication::processEvents();
        const QScrollBar* vs = g.verticalScrollBar();
        const QScrollBar* hs = g.horizontalScrollBar();
        ASSERT_TRUE(vs->isVisible());
        const int clearRight = vs->mapTo(&g, QPoint(0, 0)).x();
        const QRect viewport(g.viewport()->mapTo(&g, QPoint(0, 0)), g.viewport()->size());
        EXPECT_LE(viewport.right(), clearRight - 1) << "rows under the scroll bar";
        const QWidget* footer = g.footer();
        ASSERT_TRUE(footer->isVisible());
        const QRect foot(footer->mapTo(&g, QPoint(0, 0)), footer->size());
        EXPECT_LE(foot.right(), clearRight - 1) << "footer under the scroll bar";
        EXPECT_GE(foot.top(), viewport.bottom() + 1) << "footer over the rows";
        if (hs->isVisible()) {
            EXPECT_LE(foot.bottom(), hs->mapTo(&g, QPoint(0, 0)).y() - 1);
        }
        EXPECT_LE(foot.bottom(), g.height() - 1);

        // Scrolled to the right end, the last column and its total are whole.
        const_cast<QScrollBar*>(hs)->setValue(hs->maximum());
        QCoreApplication::processEvents();
        EXPECT_LE(h->sectionViewportPosition(last) + h->sectionSize(last), g.viewport()->width());
        EXPECT_LE(h->sectionViewportPosition(last) + h->sectionSize(last), footer->width());
    }
}

namespace {

// A user in front of the library's real message boxes: reads each one and presses its button.
class BoxReader : public QObject {
public:
    BoxReader() { qApp->installEventFilter(this); }
    ~BoxReader() override { qApp->removeEventFilter(this); }
    QStringList read;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(o)) {
                read << box->text();
                QMetaObject::invokeMethod(
                    box, [box] { box->done(QMessageBox::Ok); }, Qt::QueuedConnection);
            }
        return false;
    }
};

} // namespace

// A register that cannot read its assets (here an owner's file holds no tables) is a failure the
// host hears of, modal or not, beside the box the user reads; no empty register is left open.
TEST_F(Library, ARegisterThatCannotOpenIsAFailureForTheHost) {
    addDemoEmployee();
    // Emptied rather than removed: a folder without one of its files is refused at the connection.
    QFile emptied(dir.filePath(QStringLiteral("VELDO_FIS.sqlite")));
    ASSERT_TRUE(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate));
    emptied.close();
    dbSync(0, 0, params().constData());
    ASSERT_EQ(error(), QString());
    for (const uint8_t modal : {0, 1}) {
        SCOPED_TRACE(modal ? "modal" : "modeless");
        BoxReader user;
        exFBem(0, modal);
        EXPECT_TRUE(error().startsWith(u"no such table: VELDO_FIS.")) << error().toStdString();
        EXPECT_EQ(user.read, QStringList{error()});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
    }
}
