#include "assets/U_Bem.h"
#include "host/Entry.h"
#include "host/Exports.h"
#include "host/HostParams.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "support/StandInFixture.h"

#include <QImage>
#include <dlfcn.h>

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
    {
        auto& c = session::Global_Library->DBXConnection;
        c.DatabaseName = dir.path();
        c.UserName = QStringLiteral("DEMO");
        c.Open();
        exec(c, QStringLiteral("INSERT INTO VELDO_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, "
                               "VISUALIZA_BENS_PATRIMONIAIS) VALUES (1, 'DEMO', 'DEMO', 1)"));
        c.Close();
    }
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
