// Several users saving assets at the same moment, each a process of its own with its own session
// (save_user), on SQLite and on PostgreSQL (PATRIMONIO_PG names a server; without one those cases
// skip and say so). The users are held and released through their pipes, and the server's own
// row locks force the interleavings; nothing here waits on a clock.
#include "database/StandIn.h"
#include "platform/db/PgDriver.h"
#include "tests/database/StandInDb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <sqlite3.h>

using namespace testdb;

namespace {

// Long enough for a loaded machine; only a user that hangs ever reaches it.
constexpr int kPrazoMs = 120000;

// One user: a session of its own in a process of its own, the detail form off screen.
class User {
public:
    explicit User(const QString& database, const QStringList& params = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATRIMONIO_ROLE_PASSWORD"), kPassword);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        proc_.setProcessEnvironment(env);
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(QStringLiteral(SAVE_USER), QStringList{database, QStringLiteral("tester")} + params);
        EXPECT_TRUE(proc_.waitForStarted(kPrazoMs)) << proc_.errorString().toStdString();
    }
    ~User() {
        proc_.write("fim\n");
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(kPrazoMs)) proc_.kill();
    }
    // Written through at once: the caller may go on to wait on the database, not on this user.
    void send(const QString& line) {
        proc_.write((line + u'\n').toUtf8());
        EXPECT_TRUE(proc_.waitForBytesWritten(kPrazoMs));
    }
    // The lines the user writes up to and including the answer, the first line starting with one
    // of the words; messages and dialogs shown on the way come before it.
    QStringList until(std::initializer_list<const char*> answers) {
        QStringList lines;
        for (;;) {
            while (!proc_.canReadLine()) {
                if (!proc_.waitForReadyRead(kPrazoMs)) {
                    ADD_FAILURE() << "the user stopped answering after: " << lines.join(u" | ").toStdString();
                    return lines;
                }
            }
            lines << QString::fromUtf8(proc_.readLine()).trimmed();
            for (const char* a : answers)
                if (lines.last().startsWith(QLatin1String(a))) return lines;
            if (lines.last().startsWith(u"erro")) {
                ADD_FAILURE() << lines.last().toStdString();
                return lines;
            }
        }
    }
    QString ask(const QString& line, std::initializer_list<const char*> answers = {"pronto"}) {
        send(line);
        return until(answers).join(u" | ");
    }

private:
    QProcess proc_;
};

enum class Engine { SQLite, PostgreSQL };

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// The small coherent stand-in (companies 1 to 3, assets 1 to 7 of which 1 is "MESA", user
// TESTER) in a database of its own on the engine, with the sequences past the keys written there.
class ConcurrentSaves : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        qputenv("PATRIMONIO_ROLE_PASSWORD", kPassword.toUtf8());
        database::installRoutines();
        if (GetParam() == Engine::SQLite) {
            database::createStandIn(dir.path(), kPassword);
            text = dir.path();
            db = openDb(text);
        } else {
            const QString server = qEnvironmentVariable("PATRIMONIO_PG");
            if (server.isEmpty())
                GTEST_SKIP() << "PATRIMONIO_PG not set: no PostgreSQL server for these users";
            admin = connect(server);
            exec(*admin, QStringLiteral("DO $$ BEGIN"
                                        " IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tester')"
                                        " THEN CREATE ROLE tester LOGIN; END IF;"
                                        " EXCEPTION WHEN duplicate_object THEN NULL; END $$"));
            static int counter = 0;
            name = QStringLiteral("patrimonio_concurrent_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(++counter);
            exec(*admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            exec(*admin, QStringLiteral("CREATE DATABASE %1").arg(name));
            text = server + QStringLiteral(" dbname=") + name;
            database::createStandIn(text, kPassword);
            db = connect(text);
        }
        exec(*db, QString::fromUtf8(kSeed));
        database::syncSequences(*db);
    }
    void TearDown() override {
        db.reset();
        if (admin && admin->Connected())
            exec(*admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    }
    static std::unique_ptr<Connection> connect(const QString& databaseText) {
        auto c = std::make_unique<Connection>();
        c->DatabaseName = databaseText;
        c->Open();
        return c;
    }
    QStringList rows(const QString& sql) {
        QStringList out;
        Query q(db.get());
        q.SetSQL(sql);
        for (q.Open(); !q.Eof(); q.Next())
            out << q.Fields(0)->AsString();
        return out;
    }

    QTemporaryDir dir;
    QString text;
    QString name;
    std::unique_ptr<Connection> admin;
    std::unique_ptr<Connection> db; // the stand-in's owner, who sees every row
};

TEST_P(ConcurrentSaves, TwoNewAssetsWithOneCodeEndAsOneStoredAndOneRefusedWithTheModulesMessage) {
    User a(text), b(text);
    ASSERT_TRUE(a.ask(QStringLiteral("novo 5000 mesa de a")).startsWith(u"pronto"));
    ASSERT_TRUE(b.ask(QStringLiteral("novo 5000 mesa de b")).startsWith(u"pronto"));
    // Both pass the check of a taken code before either row is written.
    a.send(QStringLiteral("grava-espera"));
    b.send(QStringLiteral("grava-espera"));
    ASSERT_EQ(a.until({"verificado"}).join(u" | "), QStringLiteral("verificado"));
    ASSERT_EQ(b.until({"verificado"}).join(u" | "), QStringLiteral("verificado"));
    a.send(QStringLiteral("segue"));
    b.send(QStringLiteral("segue"));
    const QString ra = a.until({"gravado", "recusado"}).join(u" | ");
    const QString rb = b.until({"gravado", "recusado"}).join(u" | ");

    ASSERT_TRUE((ra == u"gravado") != (rb == u"gravado")) << qPrintable(ra + QStringLiteral(" / ") + rb);
    const bool aGanhou = ra == u"gravado";
    // No update-error dialog and no constraint name: the check's own message, the focus on the
    // code, and the row still waiting in the data set.
    EXPECT_EQ(aGanhou ? rb : ra,
              QStringLiteral("mensagem ATENÇÃO: Código do bem já cadastrado! | recusado FOCO_EM=DBEdit1 "
                             "PENDENTES=1"));
    EXPECT_EQ(rows(QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM"
                                  " WHERE CODIGO_EMPRESA = 1 AND CODIGO_BEM = 5000")),
              QStringList{aGanhou ? QStringLiteral("MESA DE A") : QStringLiteral("MESA DE B")});

    // Nothing of the refused asset was lost: with another code it is stored as typed.
    User& perdedor = aGanhou ? b : a;
    ASSERT_TRUE(perdedor.ask(QStringLiteral("codigo 5001")).startsWith(u"pronto"));
    EXPECT_EQ(perdedor.ask(QStringLiteral("grava"), {"gravado", "recusado"}), QStringLiteral("gravado"));
    EXPECT_EQ(rows(QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM"
                                  " WHERE CODIGO_EMPRESA = 1 AND CODIGO_BEM = 5001")),
              QStringList{aGanhou ? QStringLiteral("MESA DE B") : QStringLiteral("MESA DE A")});
}

TEST_P(ConcurrentSaves, SequencesGiveEveryUserValuesOfItsOwn) {
    constexpr int kPorUsuario = 300;
    User a(text), b(text);
    // Both sessions are open and idle before either draws: the two commands release them together.
    ASSERT_TRUE(a.ask(QStringLiteral("altera 1 mesa")).startsWith(u"pronto"));
    ASSERT_TRUE(b.ask(QStringLiteral("altera 1 mesa")).startsWith(u"pronto"));
    const QString pede = QStringLiteral("sequencia VELDO_FIS.SQ_BEM %1").arg(kPorUsuario);
    a.send(pede);
    b.send(pede);
    QSet<QString> todos;
    for (User* u : {&a, &b}) {
        const QStringList resposta = u->until({"valores"});
        ASSERT_EQ(resposta.size(), 1) << qPrintable(resposta.join(u" | "));
        const QStringList valores = resposta.first().split(u' ', Qt::SkipEmptyParts).mid(1);
        EXPECT_EQ(valores.size(), kPorUsuario);
        for (const QString& v : valores)
            EXPECT_FALSE(todos.contains(v)) << "value " << v.toStdString() << " handed out twice";
        todos.unite(QSet<QString>(valores.cbegin(), valores.cend()));
    }
    EXPECT_EQ(todos.size(), 2 * kPorUsuario);
}

TEST_P(ConcurrentSaves, TwoChangesOfOneAssetEndAsOneStoredAndOneRefusedNeverOverwritten) {
    User a(text), b(text);
    ASSERT_TRUE(a.ask(QStringLiteral("altera 1 mesa de a")).startsWith(u"pronto"));
    ASSERT_TRUE(b.ask(QStringLiteral("altera 1 mesa de b")).startsWith(u"pronto"));
    a.send(QStringLiteral("grava-espera"));
    b.send(QStringLiteral("grava-espera"));
    ASSERT_EQ(a.until({"verificado"}).join(u" | "), QStringLiteral("verificado"));
    ASSERT_EQ(b.until({"verificado"}).join(u" | "), QStringLiteral("verificado"));
    std::unique_ptr<Connection> trava;
    if (GetParam() == Engine::PostgreSQL) {
        // A third session holds the row, so that both applies are queued on it together: each
        // must then compare with what the other stored, not with what was there before.
        trava = connect(text);
        trava->StartTransaction();
        exec(*trava, QStringLiteral("SELECT ID_BEM FROM VELDO_FIS.BEM WHERE ID_BEM = 1 FOR UPDATE"));
    }
    a.send(QStringLiteral("segue"));
    b.send(QStringLiteral("segue"));
    if (trava) {
        const QString esperando = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity"
                                                 " WHERE datname = '%1' AND wait_event_type = 'Lock'")
                                      .arg(name);
        QDeadlineTimer prazo(kPrazoMs);
        while (scalar(*admin, esperando).toInt() < 2)
            ASSERT_FALSE(prazo.hasExpired()) << "the two saves never queued on the held row";
        trava->Commit();
    }
    const QString ra = a.until({"gravado", "recusado"}).join(u" | ");
    const QString rb = b.until({"gravado", "recusado"}).join(u" | ");

    ASSERT_TRUE((ra == u"gravado") != (rb == u"gravado")) << qPrintable(ra + QStringLiteral(" / ") + rb);
    const bool aGanhou = ra == u"gravado";
    // The later save reaches the update-error dialog with the module's reason, and keeps its change.
    const QString recusa = aGanhou ? rb : ra;
    EXPECT_TRUE(recusa.startsWith(u"dialogo O registro foi alterado ou excluído por outro usuário"))
        << qPrintable(recusa);
    EXPECT_TRUE(recusa.endsWith(u"PENDENTES=1")) << qPrintable(recusa);
    EXPECT_EQ(rows(QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM WHERE ID_BEM = 1")),
              QStringList{aGanhou ? QStringLiteral("MESA DE A") : QStringLiteral("MESA DE B")});
}

TEST_P(ConcurrentSaves, AnotherUsersVehicleChangeIsNeverOverwrittenUnseen) {
    exec(*db, QStringLiteral("UPDATE VELDO_FIS.BEM SET CODIGO_OBJETO_CUSTO = 1 WHERE ID_BEM = 2"));
    User a(text), b(text);
    ASSERT_TRUE(a.ask(QStringLiteral("veiculo 2")).startsWith(u"pronto"));
    ASSERT_TRUE(b.ask(QStringLiteral("veiculo 2")).startsWith(u"pronto"));
    ASSERT_TRUE(a.ask(QStringLiteral("campo-veiculo NUMERO_PATRIMONIO PAT-A")).startsWith(u"pronto"));
    ASSERT_TRUE(a.ask(QStringLiteral("campo-veiculo NUMERO_MOTOR MOTOR-A")).startsWith(u"pronto"));
    ASSERT_TRUE(b.ask(QStringLiteral("campo-veiculo NUMERO_PATRIMONIO PAT-B")).startsWith(u"pronto"));
    EXPECT_EQ(a.ask(QStringLiteral("grava-veiculo"), {"gravado", "recusado"}), QStringLiteral("gravado"));
    // The second save, over a row read before the first one stored, is refused and says why; its
    // own change waits in the form.
    const QString recusa = b.ask(QStringLiteral("grava-veiculo"), {"gravado", "recusado"});
    EXPECT_TRUE(recusa.startsWith(u"dialogo O registro foi alterado ou excluído por outro usuário"))
        << qPrintable(recusa);
    EXPECT_TRUE(recusa.endsWith(u"recusado PENDENTES=1 EDITANDO=1")) << qPrintable(recusa);
    EXPECT_EQ(rows(QStringLiteral("SELECT NUMERO_PATRIMONIO || '/' || NUMERO_MOTOR FROM VELDO_FRO.EQUIPAMENTO"
                                  " WHERE CODIGO_EQUIPAMENTO = 1002")),
              QStringList{QStringLiteral("PAT-A/MOTOR-A")});
}

// PostgreSQL's own locks: a row another session holds, and a session the server ends.
class HeldRows : public ConcurrentSaves {
protected:
    void SetUp() override {
        ConcurrentSaves::SetUp();
        if (IsSkipped()) return;
        trava = connect(text);
    }
    void hold(const QString& select) {
        trava->StartTransaction();
        exec(*trava, select + QStringLiteral(" FOR UPDATE"));
    }
    // Until the user's session waits on the held row; its server process.
    int waiting() {
        const QString sql = QStringLiteral("SELECT pid FROM pg_stat_activity"
                                           " WHERE datname = '%1' AND wait_event_type = 'Lock'")
                                .arg(name);
        QDeadlineTimer prazo(kPrazoMs);
        for (;;) {
            const QVariant pid = scalar(*admin, sql);
            if (pid.isValid()) return pid.toInt();
            if (prazo.hasExpired()) return 0;
        }
    }
    std::unique_ptr<Connection> trava;
};

TEST_P(HeldRows, AWriteToARowAnotherSessionHoldsEndsInTheBusyMessageAndIsSavedLater) {
    exec(*db, QStringLiteral("UPDATE VELDO_FIS.BEM SET CODIGO_OBJETO_CUSTO = 1 WHERE ID_BEM = 2"));
    struct Case {
        QString abre, altera, grava, segura, confere, valor;
    } cases[] = {
        {QStringLiteral("altera 1 mesa travada"),
         {},
         QStringLiteral("grava"),
         QStringLiteral("SELECT ID_BEM FROM VELDO_FIS.BEM WHERE ID_BEM = 1"),
         QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM WHERE ID_BEM = 1"),
         QStringLiteral("MESA TRAVADA")},
        {QStringLiteral("veiculo 2"), QStringLiteral("campo-veiculo NUMERO_MOTOR MOTOR-77"),
         QStringLiteral("grava-veiculo"),
         QStringLiteral(
             "SELECT CODIGO_EQUIPAMENTO FROM VELDO_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = 1002"),
         QStringLiteral("SELECT NUMERO_MOTOR FROM VELDO_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = 1002"),
         QStringLiteral("MOTOR-77")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.grava.toStdString());
        User u(text, {QStringLiteral("BusyTimeout=300")});
        ASSERT_TRUE(u.ask(k.abre).startsWith(u"pronto"));
        if (!k.altera.isEmpty()) {
            ASSERT_TRUE(u.ask(k.altera).startsWith(u"pronto"));
        }
        hold(k.segura);
        QElapsedTimer esperou;
        esperou.start();
        const QString resposta = u.ask(k.grava, {"gravado", "recusado"});
        EXPECT_LT(esperou.elapsed(), 30000);
        EXPECT_TRUE(resposta.startsWith(
            u"mensagem O banco de dados está ocupado por outro usuário; tente novamente | "
            "recusado "))
            << qPrintable(resposta);
        EXPECT_TRUE(resposta.contains(u"PENDENTES=1")) << qPrintable(resposta);
        EXPECT_NE(rows(k.confere), QStringList{k.valor});
        trava->Commit();
        EXPECT_EQ(u.ask(k.grava, {"gravado", "recusado"}), QStringLiteral("gravado"));
        EXPECT_EQ(rows(k.confere), QStringList{k.valor});
    }
}

TEST_P(HeldRows, ASessionEndedInTheMiddleOfASaveIsReplacedAndTheSaveSendsItsRowAgain) {
    // A wait long enough for the test to end the session while it lasts.
    User u(text, {QStringLiteral("BusyTimeout=120000")});
    ASSERT_TRUE(u.ask(QStringLiteral("altera 1 mesa de novo")).startsWith(u"pronto"));
    hold(QStringLiteral("SELECT ID_BEM FROM VELDO_FIS.BEM WHERE ID_BEM = 1"));
    u.send(QStringLiteral("grava"));
    const int pid = waiting();
    ASSERT_NE(pid, 0) << "the save never waited on the held row";
    EXPECT_TRUE(scalar(*admin, QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)).toBool());
    const QString resposta = u.until({"gravado", "recusado"}).join(u" | ");
    EXPECT_TRUE(
        resposta.startsWith(u"mensagem A conexão com o banco de dados foi perdida e foi restabelecida. A "
                            "operação não foi concluída e nada dela foi gravado"))
        << qPrintable(resposta);
    EXPECT_TRUE(resposta.endsWith(u"PENDENTES=1")) << qPrintable(resposta);
    trava->Commit();
    // The second save sends the row in the new session: never a success with nothing stored.
    EXPECT_EQ(u.ask(QStringLiteral("grava"), {"gravado", "recusado"}), QStringLiteral("gravado"));
    EXPECT_EQ(rows(QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM WHERE ID_BEM = 1")),
              QStringList{QStringLiteral("MESA DE NOVO")});
}

INSTANTIATE_TEST_SUITE_P(Engines, HeldRows, ::testing::Values(Engine::PostgreSQL), engineName);

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentSaves, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         engineName);

} // namespace

namespace {

// SQLite alone: two sessions of one process on the same files, the interleaving forced by what
// each one holds.
class SqliteSessions : public ::testing::Test {
protected:
    void SetUp() override {
        database::installRoutines();
        database::createStandIn(dir.path(), kPassword);
    }
    QTemporaryDir dir;
};

TEST_F(SqliteSessions, ASequenceServesASessionWithAReadOfItsFileLeftOpen) {
    auto eu = openDb(dir.path()), outro = openDb(dir.path());
    const QString proximo = QStringLiteral("SELECT {NEXTVAL VELDO_FIS.SQ_BEM} FROM DUAL");
    const QVariant primeiro = scalar(*outro, proximo);
    // A read of the sequences' file left open, as a list not fetched to its end keeps one. Under
    // the rollback journal no other connection commits to the file while it lasts, the session's
    // own drawing connection included: the session draws on the connection that holds the read.
    Query aberta(eu.get());
    aberta.SetSQL(QStringLiteral("SELECT NOME FROM SEQUENCIA"));
    aberta.Open();
    QVariant meu;
    EXPECT_NO_THROW(meu = scalar(*eu, proximo));
    EXPECT_EQ(meu.toDouble(), primeiro.toDouble() + 1);
    aberta.Close();
    const QVariant doOutro = scalar(*outro, proximo);
    EXPECT_EQ(doOutro.toDouble(), primeiro.toDouble() + 2);
    // A session already writing that file draws inside its own transaction: the value comes at
    // once (no wait on itself), and goes back with a rollback like the rest of its work.
    eu->StartTransaction();
    EXPECT_EQ(scalar(*eu, proximo).toDouble(), doOutro.toDouble() + 1);
    eu->Rollback();
    EXPECT_EQ(scalar(*outro, proximo).toDouble(), doOutro.toDouble() + 1);
}

TEST_F(SqliteSessions, AnApplyWaitsForAnotherSessionsWriteInsteadOfFailing) {
    auto outro = openDb(dir.path()), eu = openDb(dir.path());
    exec(*outro, QString::fromUtf8(kSeed));
    Chain bem(*eu, QStringLiteral("SELECT ID_BEM, DESCRICAO FROM VELDO_FIS.BEM WHERE ID_BEM IN (1, 5)"),
              {QStringLiteral("ID_BEM")});
    bem.provider.UpdateTable = QStringLiteral("VELDO_FIS.BEM");
    bem.provider.RefuseOverwrites = true;
    bem.cds.Open();
    ASSERT_TRUE(bem.cds.Locate(QStringLiteral("ID_BEM"), 1.0));
    bem.cds.Edit();
    bem.cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("MESA NOVA"));
    bem.cds.Post();
    // Another user is writing another asset when this apply starts; it lets go once this one waits.
    outro->StartTransaction();
    exec(*outro, QStringLiteral("UPDATE VELDO_FIS.BEM SET DESCRICAO = 'ARMARIO NOVO' WHERE ID_BEM = 5"));
    struct Espera {
        Connection* outro;
        int vezes = 0;
    } espera{outro.get()};
    sqlite3_busy_handler(
        static_cast<sqlite3*>(eu->driver().nativeHandle()),
        [](void* p, int) {
            auto* e = static_cast<Espera*>(p);
            if (e->vezes++ == 0) e->outro->Commit();
            return 1;
        },
        &espera);
    QStringList recusas;
    bem.cds.OnReconcileError = [&](ClientDataSet&, const DatabaseError& e, UpdateKind) {
        recusas << e.message();
        return ReconcileAction::Skip;
    };
    EXPECT_EQ(bem.cds.ApplyUpdates(-1), 0) << qPrintable(recusas.join(u'\n'));
    EXPECT_EQ(espera.vezes, 1);
    EXPECT_EQ(scalar(*outro, QStringLiteral("SELECT DESCRICAO || '/' || (SELECT DESCRICAO FROM VELDO_FIS.BEM"
                                            " WHERE ID_BEM = 5) FROM VELDO_FIS.BEM WHERE ID_BEM = 1"))
                  .toString(),
              QStringLiteral("MESA NOVA/ARMARIO NOVO"));
}

// A routine that writes waits for another session's write as long as its caller's connection
// would, and then the user reads why.
TEST_F(SqliteSessions, ARoutineThatWritesWaitsForAnotherSessionsWriteAsItsCallerWould) {
    auto outro = openDb(dir.path());
    Connection eu;
    eu.DatabaseName = dir.path();
    eu.Params[QStringLiteral("BusyTimeout")] = QStringLiteral("150");
    eu.Open();
    const auto cancela = [&] {
        try {
            eu.ExecSQL(QStringLiteral("{CALL VELDO_FIS.PKG_BEM.CANCELAR_BAIXA_BEM_AGREGADOS(:ID_BEM)}"),
                       {{QStringLiteral("ID_BEM"), 1}});
        } catch (const DatabaseError& e) {
            return e.message();
        }
        return QString();
    };
    outro->StartTransaction();
    // The window keeps painting while the session waits: what waits in the queue is handled.
    struct Janela : QObject {
        int pinturas = 0;
        bool event(QEvent* e) override {
            if (e->type() == QEvent::UpdateRequest) ++pinturas;
            return QObject::event(e);
        }
    } janela;
    QCoreApplication::postEvent(&janela, new QEvent(QEvent::UpdateRequest));
    QElapsedTimer esperou;
    esperou.start();
    EXPECT_EQ(cancela(), QStringLiteral("O banco de dados está ocupado por outro usuário; tente novamente"));
    EXPECT_GE(esperou.elapsed(), 150) << "failed at once";
    EXPECT_EQ(janela.pinturas, 1);
    outro->Rollback();
    EXPECT_EQ(cancela(), QString());
}

} // namespace

namespace {

// Another program writing to a database file: it holds the file's write lock from the moment it
// says so until it is told to let go.
class OtherWriter {
public:
    explicit OtherWriter(const QString& file) {
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(QStringLiteral(LOCK_HOLDER), {file});
        EXPECT_EQ(line(), QStringLiteral("preso"));
    }
    ~OtherWriter() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(kPrazoMs)) proc_.kill();
    }
    void release() {
        proc_.write("\n");
        EXPECT_EQ(line(), QStringLiteral("solto"));
        EXPECT_TRUE(proc_.waitForFinished(kPrazoMs));
    }

private:
    QString line() {
        while (!proc_.canReadLine())
            if (!proc_.waitForReadyRead(kPrazoMs)) return QStringLiteral("(sem resposta)");
        return QString::fromUtf8(proc_.readLine()).trimmed();
    }
    QProcess proc_;
};

// SQLite alone: a save while another program writes to the owner's file.
class SaveUnderAnotherWriter : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("PATRIMONIO_ROLE_PASSWORD", kPassword.toUtf8());
        database::installRoutines();
        database::createStandIn(dir.path(), kPassword);
        db = openDb(dir.path());
        exec(*db, QString::fromUtf8(kSeed));
        database::syncSequences(*db);
    }
    QStringList descricoes(int codigo) {
        QStringList out;
        Query q(db.get());
        q.SetSQL(
            QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM WHERE CODIGO_EMPRESA = 1 AND CODIGO_BEM = %1")
                .arg(codigo));
        for (q.Open(); !q.Eof(); q.Next())
            out << q.Fields(0)->AsString();
        return out;
    }
    QString ownersFile() const { return dir.filePath(QStringLiteral("VELDO_FIS.sqlite")); }
    QTemporaryDir dir;
    std::unique_ptr<Connection> db;
};

TEST_F(SaveUnderAnotherWriter, WaitsForItWhileItLetsGoInTime) {
    User u(dir.path());
    ASSERT_TRUE(u.ask(QStringLiteral("novo 5000 mesa nova")).startsWith(u"pronto"));
    // Here the session's wait answers to the test: it is asked for, and ends, when the test says.
    ASSERT_EQ(u.ask(QStringLiteral("avisa-espera"), {"avisando"}), QStringLiteral("avisando"));
    OtherWriter other(ownersFile());
    u.send(QStringLiteral("grava"));
    ASSERT_EQ(u.until({"esperando", "gravado", "recusado"}).join(u" | "), QStringLiteral("esperando"));
    other.release();
    u.send(QStringLiteral("segue"));
    EXPECT_EQ(u.until({"gravado", "recusado"}).join(u" | "), QStringLiteral("gravado"));
    EXPECT_EQ(descricoes(5000), QStringList{QStringLiteral("MESA NOVA")});
}

TEST_F(SaveUnderAnotherWriter, HeldLongerThanTheWaitSaysSoAndKeepsTheRowToSaveLater) {
    User u(dir.path(), {QStringLiteral("BusyTimeout=150")});
    ASSERT_TRUE(u.ask(QStringLiteral("novo 5000 mesa nova")).startsWith(u"pronto"));
    OtherWriter other(ownersFile());
    const QString resposta = u.ask(QStringLiteral("grava"), {"gravado", "recusado"});
    EXPECT_TRUE(
        resposta.startsWith(u"mensagem O banco de dados está ocupado por outro usuário; tente novamente | "
                            "recusado "))
        << qPrintable(resposta);
    EXPECT_TRUE(resposta.endsWith(u"PENDENTES=1")) << qPrintable(resposta);
    EXPECT_TRUE(descricoes(5000).isEmpty()) << "nothing written";
    other.release();
    EXPECT_EQ(u.ask(QStringLiteral("grava"), {"gravado", "recusado"}), QStringLiteral("gravado"));
    EXPECT_EQ(descricoes(5000), QStringList{QStringLiteral("MESA NOVA")});
}

} // namespace
