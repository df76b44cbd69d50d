// The stand-in's folder of SQLite files as files: a folder that is not one is refused and left as
// it was, a save that writes several owners' files is all there or not at all however the
// process ends, the demo build never leaves half a folder under its name, and a damaged file is
// named. Real files and real processes throughout.
#include "database/Demo.h"
#include "tests/database/StandInDb.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <sqlite3.h>

using namespace testdb;

namespace {

// Long enough for a loaded machine; only a child that hangs ever reaches it.
constexpr int kPrazoMs = 60000;

// Every file under folder, by its path inside it, with its bytes.
QMap<QString, QByteArray> contents(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        QFile file(f.filePath());
        out[QDir(folder).relativeFilePath(f.filePath())] =
            f.isDir() ? QByteArray("<pasta>")
                      : (file.open(QIODevice::ReadOnly) ? file.readAll() : "<ilegível>");
    }
    return out;
}

// A database file of another program, written with SQLite directly.
void writeForeignFile(const QString& path, const char* journalMode) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const QByteArray sql = QByteArray("PRAGMA journal_mode = ") + journalMode +
                           "; CREATE TABLE AGENDA (ID INTEGER PRIMARY KEY, NOTA TEXT);"
                           " INSERT INTO AGENDA (NOTA) VALUES ('reunião');";
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

QString openError(const QString& database) {
    Connection c;
    c.DatabaseName = database;
    c.UserName = QStringLiteral("tester");
    try {
        c.Open();
    } catch (const DatabaseError& e) {
        return e.message();
    }
    return {};
}

QString journalMode(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
    const QString mode = sqlite3_step(st) == SQLITE_ROW
                             ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                             : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return mode;
}

class StandInFiles : public StandInDb {
protected:
    void SetUp() override {
        if (onPostgres()) GTEST_SKIP() << "files of the SQLite stand-in";
        StandInDb::SetUp();
    }
    QStringList files() const {
        QStringList out{QStringLiteral("main.sqlite")};
        for (const QString& owner : database::owners())
            out << owner + QStringLiteral(".sqlite");
        return out;
    }
};

} // namespace

TEST_F(StandInFiles, AFolderThatIsNotAStandInIsRefusedAndLeftAsItWas) {
    QTemporaryDir scratch;
    const QDir root(scratch.path());
    // The stand-in's parent: its own folder inside and a note beside it.
    root.mkpath(QStringLiteral("pai/banco"));
    for (const QString& f : files())
        ASSERT_TRUE(QFile::copy(QDir(location).filePath(f), root.filePath(QStringLiteral("pai/banco/") + f)));
    QFile note(root.filePath(QStringLiteral("pai/leia-me.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("anotações\n");
    note.close();
    root.mkpath(QStringLiteral("vazia"));
    // Another program's files: with or without a main.sqlite of its own, in either journal mode.
    root.mkpath(QStringLiteral("outro"));
    writeForeignFile(root.filePath(QStringLiteral("outro/agenda.sqlite")), "DELETE");
    writeForeignFile(root.filePath(QStringLiteral("outro/contatos.sqlite")), "WAL");
    root.mkpath(QStringLiteral("outro-com-main"));
    writeForeignFile(root.filePath(QStringLiteral("outro-com-main/main.sqlite")), "DELETE");
    writeForeignFile(root.filePath(QStringLiteral("outro-com-main/VELDO.sqlite")), "DELETE");
    // A stand-in that lost one owner's file.
    root.mkpath(QStringLiteral("incompleta"));
    for (const QString& f : files())
        if (f != u"VELDO_MAN.sqlite") {
            ASSERT_TRUE(
                QFile::copy(QDir(location).filePath(f), root.filePath(QStringLiteral("incompleta/") + f)));
        }

    const auto notOurs = [](const QString& path) {
        return QStringLiteral("A pasta %1 não é uma pasta de banco de dados do VELDO").arg(path);
    };
    const struct {
        QString folder;
        QString message;
    } cases[] = {
        {root.filePath(QStringLiteral("pai")), notOurs(root.filePath(QStringLiteral("pai")))},
        {root.filePath(QStringLiteral("vazia")), notOurs(root.filePath(QStringLiteral("vazia")))},
        {root.filePath(QStringLiteral("outro")), notOurs(root.filePath(QStringLiteral("outro")))},
        {root.filePath(QStringLiteral("outro-com-main")),
         notOurs(root.filePath(QStringLiteral("outro-com-main")))},
        {root.filePath(QStringLiteral("incompleta")), notOurs(root.filePath(QStringLiteral("incompleta")))},
        {root.filePath(QStringLiteral("nao-existe")),
         QStringLiteral("A pasta %1 não existe").arg(root.filePath(QStringLiteral("nao-existe")))},
        {root.filePath(QStringLiteral("pai/nao-existe/banco")),
         QStringLiteral("A pasta %1 não existe").arg(root.filePath(QStringLiteral("pai/nao-existe/banco")))},
    };
    const auto before = contents(root.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(openError(c.folder), c.message);
        EXPECT_EQ(openError(QStringLiteral("sqlite:") + c.folder), c.message);
    }
    // Byte for byte: no file made, no journal left, no journal mode switched.
    EXPECT_EQ(contents(root.path()), before);
    // The complete stand-in next to them still opens.
    EXPECT_EQ(openError(root.filePath(QStringLiteral("pai/banco"))), QString());
}

TEST_F(StandInFiles, AStandInLeftInWalModeIsSwitchedToTheRollbackJournalKeepingWhatTheWalHeld) {
    // As an older build left it: every file in WAL mode, the last rows still in a WAL file.
    for (const QString& f : files()) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(QDir(location).filePath(f)).constData(), &db), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        if (f == u"VELDO_FIS.sqlite") {
            ASSERT_EQ(sqlite3_exec(db,
                                   "INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (9, 'NA WAL')",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        sqlite3_close(db);
    }
    ASSERT_TRUE(QFile::exists(QDir(location).filePath(QStringLiteral("VELDO_FIS.sqlite-wal"))));

    auto c = open();
    EXPECT_EQ(rows(*c, QStringLiteral("SELECT RAZAO_SOCIAL FROM VELDO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 9")),
              QStringList{QStringLiteral("NA WAL")});
    c.reset();
    for (const QString& f : files()) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_EQ(journalMode(QDir(location).filePath(f)), QStringLiteral("delete"));
        EXPECT_FALSE(QFile::exists(QDir(location).filePath(f + QStringLiteral("-wal"))));
    }
}

// Readers hold off a commit, and a commit holds off readers, for as long as the busy timeout
// says and no longer; once the other side is done the same commit goes through.
TEST_F(StandInFiles, TheBusyTimeoutGovernsWaitsBetweenReadersAndAWriter) {
    constexpr int kEsperaMs = 150;
    auto seeded = open();
    exec(*seeded, QString::fromUtf8(kSeed));
    const auto connect = [&] {
        auto c = std::make_unique<Connection>();
        c->DatabaseName = location;
        c->Params[QStringLiteral("BusyTimeout")] = QString::number(kEsperaMs);
        c->Open();
        return c;
    };
    auto reader = connect(), writer = connect();

    auto reading = reader->driver().prepare(QStringLiteral("SELECT ID_BEM FROM VELDO_FIS.BEM"));
    ASSERT_TRUE(reading->step());
    writer->StartTransaction();
    writer->ExecSQL(QStringLiteral("UPDATE VELDO_FIS.BEM SET DESCRICAO = 'MESA NOVA' WHERE ID_BEM = 1"));
    QElapsedTimer waited;
    waited.start();
    EXPECT_THROW(writer->Commit(), DatabaseError);
    EXPECT_GE(waited.elapsed(), kEsperaMs);
    EXPECT_LT(waited.elapsed(), 20 * kEsperaMs);
    reading->reset();
    writer->Commit();
    EXPECT_EQ(rows(*reader, QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM WHERE ID_BEM = 1")),
              QStringList{QStringLiteral("MESA NOVA")});

    writer->driver().exec(QStringLiteral("BEGIN EXCLUSIVE"));
    waited.restart();
    EXPECT_THROW(rows(*reader, QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM")), DatabaseError);
    EXPECT_GE(waited.elapsed(), kEsperaMs);
    EXPECT_LT(waited.elapsed(), 20 * kEsperaMs);
    writer->driver().exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(rows(*reader, QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM")),
              QStringList{QStringLiteral("7")});
}

// A process killed at any instant of saves that write three owners' files: every file passes
// SQLite's integrity check and each save is there whole or not at all, in every file.
TEST_F(StandInFiles, ASaveAcrossOwnersIsWholeOrAbsentWhereverTheProcessIsKilled) {
    {
        auto c = open();
        exec(*c, QString::fromUtf8(kSeed));
        database::syncSequences(*c);
    }
    const QString novos = QStringLiteral("SELECT ID_BEM FROM VELDO_FIS.BEM WHERE ID_BEM > 7 ORDER BY 1");
    const QString entidades = QStringLiteral(
        "SELECT ID_ENTIDADE - 100000 FROM VELDO_VEN.ENTIDADE WHERE ID_ENTIDADE > 100000 ORDER BY 1");
    const QString sequencia =
        QStringLiteral("SELECT VALOR FROM main.SEQUENCIA WHERE NOME = 'VELDO_FIS.SQ_BEM'");
    constexpr int kMortes = 30;
    int gravados = 0;
    for (int morte = 0; morte < kMortes; ++morte) {
        SCOPED_TRACE(morte);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(OWNER_SAVES), {location});
        ASSERT_TRUE(child.waitForStarted(kPrazoMs));
        // Killed after a few saves, at a moment spread over the length of one save.
        const int saves = 1 + morte % 3;
        QByteArray lido;
        while (lido.count("gravado") < saves) {
            ASSERT_TRUE(child.waitForReadyRead(kPrazoMs)) << lido.constData();
            lido += child.readAll();
            ASSERT_FALSE(lido.contains("erro")) << lido.constData();
        }
        QThread::usleep(static_cast<unsigned long>((morte * 997) % 6000));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(kPrazoMs));
        lido += child.readAll();
        const int confirmados = int(lido.count("gravado"));

        for (const QString& f : files()) {
            SCOPED_TRACE(f.toStdString());
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(QDir(location).filePath(f)).constData(), &db),
                      SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
            EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
            EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
            sqlite3_finalize(st);
            sqlite3_close(db);
        }
        auto c = open();
        const QStringList bens = rows(*c, novos);
        ASSERT_EQ(bens, rows(*c, entidades));
        const QStringList valor = rows(*c, sequencia);
        ASSERT_EQ(valor, QStringList{QString::number(7 + bens.size())});
        if (!bens.isEmpty()) {
            ASSERT_EQ(bens.last(), valor.first());
        }
        // Every save the child saw committed is there; at most the one under way besides.
        EXPECT_GE(bens.size(), gravados + confirmados);
        EXPECT_LE(bens.size(), gravados + confirmados + 1);
        gravados = int(bens.size());
    }
}

// The demo build killed while it fills leaves no folder under the target's name, or the demo
// that was there before untouched; a build that ends puts the new demo there, keeping what else
// the folder held.
TEST_F(StandInFiles, AKilledDemoBuildLeavesNoHalfBuiltFolderUnderItsName) {
    QTemporaryDir scratch;
    const QString target = QDir(scratch.path()).filePath(QStringLiteral("demo"));
    const auto build = [&](const QString& seed) {
        auto* p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATRIMONIO_ROLE_PASSWORD"), kPassword);
        // Under the sanitized suite, LeakSanitizer's tracer now and then dies at this program's exit
        // in this container (a fault of the tracer, with no report), failing a build that went well.
        // What is tested here is the folder a build leaves; the fill's memory is checked in-process
        // by the demo tests.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(DEMO_DATA), {QStringLiteral("--data-dir"), target, QStringLiteral("--assets"),
                                             QStringLiteral("2000"), QStringLiteral("--seed"), seed});
        return std::unique_ptr<QProcess>(p);
    };
    // Killed once the fill has begun: its folder beside the target holds the stand-in.
    const auto killWhileFilling = [&](const QString& seed) {
        auto p = build(seed);
        EXPECT_TRUE(p->waitForStarted(kPrazoMs));
        QElapsedTimer t;
        t.start();
        for (;;) {
            const QStringList building =
                QDir(scratch.path()).entryList({QStringLiteral(".demo.nova-*")}, QDir::Dirs | QDir::Hidden);
            if (!building.isEmpty() &&
                QFile::exists(
                    QDir(scratch.path()).filePath(building.first() + QStringLiteral("/main.sqlite"))))
                break;
            ASSERT_LT(t.elapsed(), kPrazoMs);
            ASSERT_EQ(p->state(), QProcess::Running) << "the build ended before it could be killed";
            QThread::msleep(2);
        }
        p->kill();
        p->waitForFinished(kPrazoMs);
    };
    const auto seedOf = [&]() -> qint64 {
        const auto built = database::builtDemo(target);
        return built ? qint64(built->seed) : -1;
    };

    killWhileFilling(QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo::exists(target));

    auto whole = build(QStringLiteral("1"));
    ASSERT_TRUE(whole->waitForFinished(kPrazoMs));
    ASSERT_EQ(whole->exitCode(), 0);
    EXPECT_EQ(seedOf(), 1);
    QFile picture(QDir(target).filePath(QStringLiteral("patrimonio.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("png");
    picture.close();

    killWhileFilling(QStringLiteral("2"));
    EXPECT_EQ(seedOf(), 1);

    whole = build(QStringLiteral("2"));
    ASSERT_TRUE(whole->waitForFinished(kPrazoMs));
    ASSERT_EQ(whole->exitCode(), 0);
    EXPECT_EQ(seedOf(), 2);
    EXPECT_TRUE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("patrimonio.png"))));
    // Nothing of the killed builds or of the replaced folder is left beside it.
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("demo")});
}

// Pages overwritten in the middle of one owner's file: the file still opens, and the error the
// user gets when a statement meets the damage names that file; the demo-data tool's check finds
// it and fails, and passes a sound folder.
TEST_F(StandInFiles, ADamagedFileIsNamedInTheErrorAndByTheCheck) {
    const QString damaged = QDir(location).filePath(QStringLiteral("VELDO_FIS.sqlite"));
    {
        auto c = open();
        exec(*c, QString::fromUtf8(kSeed));
        c->ExecSQL(QStringLiteral(
            "INSERT INTO VELDO_FIS.BEM (ID_BEM, CODIGO_EMPRESA, CODIGO_BEM, DESCRICAO,"
            " ID_CATEGORIA, ID_MARCA_BEM, ID_MODELO_BEM, DATA_AQUISICAO)"
            " WITH RECURSIVE N(I) AS (SELECT 100 UNION ALL SELECT I + 1 FROM N WHERE I < 3000)"
            " SELECT I, 1, I + 5000, 'BEM NUMERO ' || I || ' ' || HEX(RANDOMBLOB(40)), 1, 1, 1,"
            " '2024-01-10 00:00:00' FROM N"));
    }
    const auto check = [&] {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(DEMO_DATA),
                {QStringLiteral("--data-dir"), location, QStringLiteral("--check")});
        EXPECT_TRUE(p.waitForFinished(kPrazoMs));
        return std::make_pair(p.exitCode(), QString::fromLocal8Bit(p.readAll()));
    };
    const auto [soundExit, soundOutput] = check();
    EXPECT_EQ(soundOutput.count(QStringLiteral(": ok\n")), files().size()) << soundOutput.toStdString();
    // Sound files, but rows of a test's own, not a demo's: not whole as a demo (see below).
    EXPECT_EQ(soundExit, 1) << soundOutput.toStdString();
    EXPECT_TRUE(soundOutput.contains(u"incompleto")) << soundOutput.toStdString();

    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 pages = f.size() / 4096;
    ASSERT_GT(pages, 20);
    for (qint64 page = pages / 2 - 3; page < pages / 2 + 3; ++page) {
        f.seek(page * 4096 + 8);
        f.write(QByteArray(4000, '\x5a'));
    }
    f.close();

    auto c = open();
    try {
        rows(*c, QStringLiteral("SELECT SUM(LENGTH(DESCRICAO)) FROM VELDO_FIS.BEM"));
        FAIL() << "the damaged file was read without an error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(damaged)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u"malformed")) << e.message().toStdString();
    }
    c.reset();

    const auto [exit, output] = check();
    EXPECT_EQ(exit, 1);
    EXPECT_TRUE(output.contains(damaged + QStringLiteral(": DANIFICADO"))) << output.toStdString();
    EXPECT_EQ(output.count(QStringLiteral(": ok\n")), files().size() - 1) << output.toStdString();
}

// demo-data given a relative path builds a folder there, never taking it for a server's name; its
// --check passes only a whole demo: a stand-in no fill finished in, or a main.sqlite of 0 bytes,
// fails and says why.
TEST_F(StandInFiles, TheToolTakesARelativePathForAFolderAndChecksTheDemoIsWhole) {
    QTemporaryDir scratch;
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(scratch.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATRIMONIO_ROLE_PASSWORD"), kPassword);
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(DEMO_DATA), args);
        EXPECT_TRUE(p.waitForFinished(kPrazoMs));
        return std::make_pair(p.exitCode(), QString::fromLocal8Bit(p.readAll()));
    };
    const QString folder = QDir(scratch.path()).filePath(QStringLiteral("data/kx"));
    const auto [built, builtOutput] = run({QStringLiteral("--data-dir"), QStringLiteral("data/kx"),
                                           QStringLiteral("--assets"), QStringLiteral("20")});
    ASSERT_EQ(built, 0) << builtOutput.toStdString();
    EXPECT_TRUE(builtOutput.contains(QStringLiteral("pasta: ") + folder)) << builtOutput.toStdString();
    ASSERT_TRUE(database::builtDemo(folder));
    const auto [whole, wholeOutput] =
        run({QStringLiteral("--data-dir"), QStringLiteral("data/kx"), QStringLiteral("--check")});
    EXPECT_EQ(whole, 0) << wholeOutput.toStdString();
    EXPECT_EQ(wholeOutput.count(QStringLiteral(": ok\n")), files().size()) << wholeOutput.toStdString();

    struct Case {
        const char* what;
        QString folder;
        QString says;
    } const cases[] = {
        {"a stand-in no fill finished in", location, QStringLiteral("banco de demonstração incompleto")},
        {"a main.sqlite of 0 bytes", folder,
         QDir(folder).filePath(QStringLiteral("main.sqlite")) +
             QStringLiteral(": DANIFICADO\n  arquivo vazio")},
    };
    QFile::resize(QDir(folder).filePath(QStringLiteral("main.sqlite")), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [exit, output] = run({QStringLiteral("--data-dir"), c.folder, QStringLiteral("--check")});
        EXPECT_EQ(exit, 1);
        EXPECT_TRUE(output.contains(c.says)) << output.toStdString();
    }
}
