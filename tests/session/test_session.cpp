#include "session/U_VELDO7.h"
#include "support/StandInFixture.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

using namespace testdb;
using namespace session;

TEST(RolePassword, OnlyTwentyNineUpperCaseLettersAndDigits) {
    struct Case {
        const char* value;
        bool ok;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012", true},
        {"0123456789ABCDEFGHIJ012345678", true},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01", false},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", false},
        {"abcdefghijklmnopqrstuvwxyz012", false},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ' -", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QString v = QString::fromUtf8(c.value);
        if (c.ok) {
            EXPECT_NO_THROW(checkRolePassword(v));
        } else {
            try {
                checkRolePassword(v);
                ADD_FAILURE() << "accepted";
            } catch (const DatabaseError& e) {
                if (!v.isEmpty()) {
                    EXPECT_FALSE(e.message().contains(v)) << "the value is never repeated";
                }
            }
        }
    }
    const QString fresh = generateRolePassword();
    EXPECT_NO_THROW(checkRolePassword(fresh));
    EXPECT_NE(fresh, generateRolePassword());
}

TEST_F(StandIn, SessionSetUpRunsRoleLanguageAndCompanyInOrder) {
    auto& c = session::Global_Library->DBXConnection;
    std::unique_ptr<StatementLog> log;
    c.AfterConnect = [&](Connection& conn) {
        log = std::make_unique<StatementLog>(conn);
        session::Global_Library->DBXConnectionAfterConnect(conn);
    };
    connect(QStringLiteral("3"));
    // The routines' own reads show up in the trace too; the session sends these three, in order.
    const QStringList calls =
        log->all.filter(QRegularExpression(QStringLiteral("^SELECT (SET_ROLE|\"?VELDO\\.)")));
    const QStringList expected =
        onPostgres() ? QStringList{QStringLiteral("SELECT VELDO.SET_ROLE('VELDO_USER', $1)"),
                                   QStringLiteral("SELECT VELDO.SET_NLS_PARAMETERS()"),
                                   QStringLiteral("SELECT VELDO.PKG_VELDO__SET_EMPRESA($1)")}
                     : QStringList{QStringLiteral("SELECT SET_ROLE('VELDO_USER', ?1)"),
                                   QStringLiteral("SELECT \"VELDO.SET_NLS_PARAMETERS\"()"),
                                   QStringLiteral("SELECT \"VELDO.PKG_VELDO.SET_EMPRESA\"(?1)")};
    EXPECT_EQ(calls, expected) << log->all.join(u'\n').toStdString();
    EXPECT_EQ(RetornaEmpresa(), 3);
}

TEST_F(StandIn, DefaultCompanyAbsentOrNotANumberSelectsCompanyZero) {
    for (const QString& value : {QString(), QStringLiteral("abc"), QStringLiteral("")}) {
        SCOPED_TRACE(value.isNull() ? "absent" : value.toStdString());
        connect(value);
        EXPECT_EQ(RetornaEmpresa(), 0);
        session::Global_Library->DBXConnection.Close();
    }
}

TEST_F(StandIn, WrongOrMalformedRolePasswordLeavesTheConnectionClosed) {
    qputenv("PATRIMONIO_ROLE_PASSWORD", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ");
    try {
        connect();
        FAIL() << "connected with a wrong role password";
    } catch (const DatabaseError& e) {
        EXPECT_FALSE(e.message().contains(u"ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"));
    }
    EXPECT_FALSE(session::Global_Library->DBXConnection.Connected());

    qputenv("PATRIMONIO_ROLE_PASSWORD", "short");
    auto& c = session::Global_Library->DBXConnection;
    std::unique_ptr<StatementLog> log;
    c.AfterConnect = [&](Connection& conn) {
        log = std::make_unique<StatementLog>(conn);
        session::Global_Library->DBXConnectionAfterConnect(conn);
    };
    EXPECT_THROW(connect(), DatabaseError);
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->all.isEmpty()) << "refused before any statement";
}

// Only a sequence the database lacks is called missing: when another session holds the
// sequences longer than this one waits, the user reads that instead, and the value comes once it
// lets go.
TEST_F(StandIn, ProximoSequencialCallsOnlyAMissingSequenceMissing) {
    session::Global_Library->DBXConnection.Params[QStringLiteral("BusyTimeout")] = QStringLiteral("100");
    Connection& c = connect();
    const auto message = [](const char* name) {
        try {
            ProximoSequencial(QString::fromLatin1(name));
        } catch (const DatabaseError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message("VELDO_FIS.SQ_NADA"), QStringLiteral("Sequence VELDO_FIS.SQ_NADA não existe!"));
    EXPECT_EQ(message("NINGUEM.SQ_BEM"), QStringLiteral("Sequence NINGUEM.SQ_BEM não existe!"));

    std::unique_ptr<Connection> other;
    if (onPostgres()) {
        exec(c, QStringLiteral("SET lock_timeout = 100"));
        other = std::make_unique<Connection>();
        other->DatabaseName = location;
        other->Open();
        other->StartTransaction();
        // Altering a sequence locks it against every value drawn until the change commits.
        exec(*other, QStringLiteral("ALTER SEQUENCE VELDO_FIS.SQ_BEM INCREMENT BY 1"));
    } else {
        other = openDb(location);
        other->StartTransaction(); // the write lock of every file, the sequences' among them
    }
    EXPECT_EQ(message("VELDO_FIS.SQ_BEM"),
              QStringLiteral("O banco de dados está ocupado por outro usuário; tente novamente"));
    other->Rollback();
    EXPECT_EQ(message("VELDO_FIS.SQ_BEM"), QString());
}

TEST_F(StandIn, HelperRoutines) {
    Connection& c = connect();
    StatementLog log(c);

    EXPECT_LE(std::abs(DataServidor().secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_EQ(RetornaUsuario(), QStringLiteral("DEMO"));

    const double first = ProximoSequencial(QStringLiteral("  VELDO_FIS.SQ_BEM "));
    EXPECT_EQ(ProximoSequencial(QStringLiteral("VELDO_FIS.SQ_BEM")), first + 1);
    for (const QString& bad : {QStringLiteral(" VELDO_FIS.SQ_NADA  "), QStringLiteral("X; DROP TABLE Y")}) {
        try {
            ProximoSequencial(bad);
            ADD_FAILURE() << bad.toStdString();
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Sequence %1 não existe!").arg(bad.trimmed()));
        }
    }

    exec(c, QStringLiteral("INSERT INTO VELDO_FIS.CATEGORIA (ID_CATEGORIA, DESCRICAO, TAXA_DEPRECIACAO) "
                           "VALUES (77, 'VEÍCULOS', 1234.5)"));
    log.clear();
    EXPECT_EQ(RetornaCampo(QStringLiteral("VELDO_FIS.CATEGORIA"), QStringLiteral("TAXA_DEPRECIACAO"),
                           QStringLiteral("ID_CATEGORIA"), QString(), 77.0),
              QVariant(QStringLiteral("1234,5")));
    EXPECT_EQ(
        log.all.value(0),
        sent(c, QStringLiteral("SELECT TAXA_DEPRECIACAO FROM VELDO_FIS.CATEGORIA WHERE ID_CATEGORIA = ?1")));
    log.clear();
    EXPECT_FALSE(RetornaCampo(QStringLiteral("VELDO_FIS.CATEGORIA"), QStringLiteral("DESCRICAO"),
                              QStringLiteral("ID_CATEGORIA"), QStringLiteral("TAXA_DEPRECIACAO > 2000"), 77.0)
                     .isValid());
    EXPECT_EQ(log.all.value(0),
              sent(c, QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.CATEGORIA WHERE ID_CATEGORIA = ?1\n"
                                     "AND (TAXA_DEPRECIACAO > 2000)")));
    // The value is bound, never written into the text: SQLite finds no such key, PostgreSQL (as
    // Oracle would) refuses a text that is not a number.
    try {
        EXPECT_FALSE(RetornaCampo(QStringLiteral("VELDO_FIS.CATEGORIA"), QStringLiteral("DESCRICAO"),
                                  QStringLiteral("ID_CATEGORIA"), QString(), QStringLiteral("77' OR '1'='1"))
                         .isValid());
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(onPostgres()) << qPrintable(e.message());
    }

    EXPECT_EQ(EntidadeAtiva(987654), 0);
}

namespace {
QByteArray encoded(const char* format) {
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format);
    return bytes;
}
} // namespace

TEST_F(StandIn, CarregaImagemStoresJpegData) {
    Connection& c = connect();
    exec(c, QStringLiteral("CREATE TEMP TABLE FOTO (ID NUMBER PRIMARY KEY, FOTO BLOB)"));
    exec(c, QStringLiteral("INSERT INTO FOTO VALUES (1, NULL)"));
    Chain ch(c, QStringLiteral("SELECT ID, FOTO FROM FOTO"));
    ch.cds.Open();
    auto write = [&](const char* name, const QByteArray& data) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    };
    const QByteArray jpeg = encoded("JPEG");
    Field* foto = ch.cds.FieldByName(QStringLiteral("FOTO"));

    CarregaImagem(ch.cds, QStringLiteral("FOTO"), dir.filePath(QStringLiteral("nao-existe.jpg")));
    EXPECT_TRUE(foto->IsNull()) << "browse state: nothing read, nothing changed";

    ch.cds.Edit();
    CarregaImagem(ch.cds, QStringLiteral("FOTO"), write("foto.jpg", jpeg));
    EXPECT_EQ(foto->AsBytes(), jpeg) << "a JPEG is kept as it is";

    CarregaImagem(ch.cds, QStringLiteral("FOTO"), write("foto.bmp", encoded("BMP")));
    EXPECT_TRUE(foto->AsBytes().startsWith("\xFF\xD8")) << "a bitmap, extension in lower case, becomes JPEG";
    EXPECT_FALSE(QImage::fromData(foto->AsBytes(), "JPEG").isNull());

    const QByteArray before = foto->AsBytes();
    for (const auto& bad : {std::pair{"foto.png.jpg", encoded("PNG")},
                            std::pair{"texto.jpeg", QByteArray("nada")}, std::pair{"falso.BMP", jpeg}}) {
        SCOPED_TRACE(bad.first);
        EXPECT_THROW(CarregaImagem(ch.cds, QStringLiteral("FOTO"), write(bad.first, bad.second)),
                     DatabaseError);
        EXPECT_EQ(foto->AsBytes(), before) << "a refused file changes nothing";
    }
}

TEST(SessionSetUp, APostgreSQLDatabaseWithoutTheStandInIsSaidToBeNoneOfTheSystems) {
    const QString server = qEnvironmentVariable("PATRIMONIO_PG");
    if (server.isEmpty()) GTEST_SKIP() << "PATRIMONIO_PG not set: no PostgreSQL server";
    qputenv("PATRIMONIO_ROLE_PASSWORD", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
    TGlobal_Library library;
    library.DBXConnection.DatabaseName = server; // the server's own database: no stand-in in it
    try {
        library.DBXConnection.Open();
        ADD_FAILURE() << "opened";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(u"O banco de dados informado não é um banco de dados do VELDO"))
            << e.message().toStdString();
    }
    EXPECT_FALSE(library.DBXConnection.Connected());
}
