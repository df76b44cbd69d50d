// Many users saving assets at once on one PostgreSQL server: 8 processes, each a session of its
// own with the asset list and detail form off screen, each saving 200 changed assets through the
// detail form's save (checks, apply, Atualizar). Most assets are each process's own; some are
// shared by all on purpose, so that saves meet on the same rows.
//
//   "figure concurrent_saves <saves per second> saves/s"
//
// The run fails unless every save was either stored or refused with a message the user saw, and
// unless the rows the database ends with are what the stored saves made of them: every stored save
// was made on the value the previous one stored (none overwrote another unseen), and each asset
// holds the last one. Progress goes to stderr.
//
//   bench_concurrent_saves [--assets N]     (PATRIMONIO_PG names the server; N defaults to 3000)
//   bench_concurrent_saves --worker DATABASE LOGIN IDS_FILE RECORD_FILE     (one user; internal)
#include "assets/U_BemDetalhe.h"
#include "bench/BenchUtil.h"
#include "components/C_PesquisaGlobal7.h"
#include "database/StandIn.h"
#include "framework/UReconcilie.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

using namespace platform::db;

namespace {

constexpr int kProcesses = 8;
constexpr int kSavesEach = 200;
// Of each process's saves, this many go to the assets every process works on.
constexpr int kSharedSaves = 40;
constexpr int kSharedAssets = 30;
const QString kPassword = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012");

void progress(const QString& s) {
    std::fprintf(stderr, "bench_concurrent_saves: %s\n", qPrintable(s));
}

std::unique_ptr<Connection> connect(const QString& text) {
    auto c = std::make_unique<Connection>();
    c->DatabaseName = text;
    c->Open();
    return c;
}

void run(Connection& c, const QString& sql) {
    c.driver().exec(sql);
}

// ---- one user --------------------------------------------------------------------------------

// Record line per save: ID_BEM, the value the save was made on, the value it wrote, "stored" or
// "refused", and what the user was told, tab-separated.
int worker(const QString& database, const QString& login, const QString& idsFile, const QString& recordFile) {
    database::installRoutines();
    session::Global_Library = new session::TGlobal_Library();
    Connection& c = session::Global_Library->DBXConnection;
    c.DatabaseName = database;
    c.UserName = login;
    c.Params[QStringLiteral("DEFAULT COMPANY")] = QStringLiteral("1");
    c.Open();

    QStringList told;
    platform::ui::setMessageHandler([&](platform::ui::MessageKind, const QString&, const QString& text) {
        told << text;
        return platform::ui::MessageResult::Ok;
    });
    // The update-error dialog is read and left with OK on its default, Pular: the row stays pending.
    platform::ui::setModalDriver([&](QWidget* w) {
        if (auto* d = dynamic_cast<framework::TReconcileErrorForm*>(w)) {
            told << d->ErrorMsg->toPlainText();
            return int(platform::ui::mrOk);
        }
        told << QStringLiteral("janela inesperada: ") + w->windowTitle();
        return int(platform::ui::mrCancel);
    });

    components::F_PesquisaGlobal7 = new components::TF_PesquisaGlobal7();
    assets::RegistraBemDetalhe();
    auto lista = std::make_unique<assets::TF_Bem>();
    assets::TF_BemDetalhe* detalhe = assets::F_BemDetalhe;
    lista->show();
    ClientDataSet& bem = lista->Main_CDS;
    Field* descricao = bem.FieldByName(QStringLiteral("DESCRICAO"));

    QFile in(idsFile);
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + idsFile.toStdString());
    const QStringList ids = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QFile out(recordFile);
    if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + recordFile.toStdString());
    QTextStream record(&out);

    // Every user is in: all start together.
    std::cout << "pronto" << std::endl;
    std::string go;
    std::getline(std::cin, go);

    for (int k = 0; k < ids.size(); ++k) {
        const double id = ids[k].toDouble();
        if (!bem.Locate(QStringLiteral("ID_BEM"), id)) throw std::runtime_error("asset not in the list");
        bem.Edit();
        const QString antes = descricao->AsString();
        const QString novo = QStringLiteral("%1 SALVO %2").arg(login.toUpper()).arg(k);
        descricao->SetAsString(novo);
        told.clear();
        QString resultado = QStringLiteral("stored");
        try {
            detalhe->SalvaBem();
        } catch (const EAbort&) {
            // The user reads why and gives the change up, as Sair does, then looks again.
            resultado = QStringLiteral("refused");
            if (bem.State() != DataSetState::Browse) bem.Cancel();
            bem.CancelUpdates();
            lista->Atualizar();
        }
        record << ids[k] << '\t' << antes << '\t' << novo << '\t' << resultado << '\t'
               << told.join(u' ').replace(u'\n', u' ').replace(u'\t', u' ') << '\n';
    }
    record.flush();
    lista.reset();
    delete components::F_PesquisaGlobal7;
    delete session::Global_Library;
    return 0;
}

// ---- the run ---------------------------------------------------------------------------------

// A demo-like register: three companies, the first with most of the assets, a few categories,
// brands and models, locations, acquisition dates over several years; one login per user, each
// seeing the plain assets of company 1.
void fill(Connection& owner, int assets) {
    QStringList logins;
    for (int p = 1; p <= kProcesses; ++p)
        logins << QStringLiteral("BENCH_%1").arg(p);
    run(owner, QStringLiteral(R"SQL(
INSERT INTO VELDO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'VELDO MATRIZ'), (2, 'VELDO FILIAL SUL'), (3, 'VELDO FILIAL NORTE');
INSERT INTO VELDO_FIS.PARAMETRO_PATRIMONIO (CODIGO_EMPRESA, CONSIDERA_DEPRECIACAO_ACUM) VALUES (1, 0), (2, 0), (3, 1);
INSERT INTO VELDO_FIS.CATEGORIA (ID_CATEGORIA, DESCRICAO, CALCULAR_DEPRECIACAO, TAXA_DEPRECIACAO)
    VALUES (1, 'MOVEIS E UTENSILIOS', 1, 10), (2, 'COMPUTADORES', 1, 20), (3, 'MAQUINAS', 1, 10), (4, 'FERRAMENTAS', 1, 15);
INSERT INTO VELDO_FIS.MARCA_BEM (ID_MARCA_BEM, CODIGO_MARCA_BEM, DESCRICAO)
    SELECT M, 100 + M, 'MARCA ' || M FROM generate_series(1, 12) M;
INSERT INTO VELDO_FIS.MODELO_BEM (ID_MODELO_BEM, CODIGO_MODELO_BEM, ID_MARCA_BEM, DESCRICAO)
    SELECT (M - 1) * 4 + K, 200 + K, M, 'MODELO ' || K || ' DA MARCA ' || M FROM generate_series(1, 12) M, generate_series(1, 4) K;
INSERT INTO VELDO_FIS.LOCAL (ID_LOCAL, DESCRICAO) SELECT L, 'SALA ' || L FROM generate_series(1, 20) L;
INSERT INTO VELDO_FIS.BEM (ID_BEM, CODIGO_EMPRESA, CODIGO_BEM, DESCRICAO, ID_CATEGORIA, ID_MARCA_BEM, ID_MODELO_BEM,
                           DATA_AQUISICAO, DATA_ATIVACAO, ID_LOCAL, VALOR_AQUISICAO, VALOR_BASE_DEPRECIACAO)
    SELECT N, CASE WHEN N % 4 = 0 THEN 2 + N % 8 / 4 ELSE 1 END, 1000 + N,
           (ARRAY['MESA', 'CADEIRA', 'ARMARIO', 'NOTEBOOK', 'MONITOR', 'TORNO', 'FURADEIRA', 'ESTANTE'])[1 + N % 8] || ' ' || N,
           1 + N % 4, M, (M - 1) * 4 + 1 + N % 4,
           TIMESTAMP '2018-01-01' + (N % 2500) * INTERVAL '1 day', TIMESTAMP '2018-01-01' + (N % 2500) * INTERVAL '1 day',
           1 + N % 20, 100 + N % 900 * 10, 100 + N % 900 * 10
      FROM generate_series(1, %1) N, LATERAL (SELECT 1 + N % 12 AS M) X;
)SQL")
                   .arg(assets));
    for (int p = 0; p < logins.size(); ++p) {
        const QString l = logins[p];
        run(owner,
            QStringLiteral("INSERT INTO VELDO.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('%1', 1);"
                           "INSERT INTO VELDO_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME,"
                           " VISUALIZA_BENS_PATRIMONIAIS) VALUES (%2, 'USUARIO %2', '%1', 1)")
                .arg(l)
                .arg(p + 1));
    }
    database::syncSequences(owner);
}

struct Save {
    QString id, before, after, outcome, told;
};

// Every save stored or refused with what the user was told; per asset, the stored saves form one
// chain from the value before the run, each made on the value the previous one stored, and the
// row holds the chain's last value.
QStringList verify(const std::vector<Save>& saves, const QHash<QString, QString>& initial,
                   const QHash<QString, QString>& final) {
    QStringList faults;
    QHash<QString, std::vector<const Save*>> stored;
    for (const Save& s : saves) {
        if (s.outcome == u"stored")
            stored[s.id].push_back(&s);
        else if (s.outcome != u"refused" || s.told.trimmed().isEmpty())
            faults << QStringLiteral("save of %1 neither stored nor refused with a message: %2 (%3)")
                          .arg(s.id, s.outcome, s.told);
    }
    for (auto it = initial.cbegin(); it != initial.cend(); ++it) {
        QHash<QString, const Save*> madeOn;
        for (const Save* s : stored.value(it.key())) {
            if (madeOn.contains(s->before))
                faults << QStringLiteral(
                              "asset %1: '%2' and '%3' were both stored over '%4'; one overwrote the other")
                              .arg(it.key(), madeOn[s->before]->after, s->after, s->before);
            madeOn.insert(s->before, s);
        }
        QString value = it.value();
        qsizetype walked = 0;
        while (const Save* next = madeOn.value(value)) {
            value = next->after;
            if (++walked > madeOn.size()) break;
        }
        if (walked != madeOn.size())
            faults << QStringLiteral("asset %1: %2 stored saves, %3 of them one after the other")
                          .arg(it.key())
                          .arg(madeOn.size())
                          .arg(walked);
        if (final.value(it.key()) != value)
            faults << QStringLiteral("asset %1 holds '%2', the last stored save wrote '%3'")
                          .arg(it.key(), final.value(it.key()), value);
    }
    return faults;
}

int coordinator(int assets) {
    const QString server = qEnvironmentVariable("PATRIMONIO_PG");
    if (server.isEmpty())
        throw std::runtime_error("PATRIMONIO_PG not set: this benchmark needs a PostgreSQL server "
                                 "(scripts/bench starts a private one)");
    auto admin = connect(server);
    const QString name = QStringLiteral("patrimonio_bench_%1").arg(QCoreApplication::applicationPid());
    for (int p = 1; p <= kProcesses; ++p)
        run(*admin,
            QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'bench_%1')"
                           " THEN CREATE ROLE bench_%1 LOGIN; END IF;"
                           " EXCEPTION WHEN duplicate_object THEN NULL; END $$")
                .arg(p));
    run(*admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    run(*admin, QStringLiteral("CREATE DATABASE %1").arg(name));
    struct Drop {
        Connection& admin;
        QString name;
        ~Drop() {
            try {
                run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            } catch (const DatabaseError&) {
            }
        }
    } drop{*admin, name};
    const QString text = server + QStringLiteral(" dbname=") + name;
    database::createStandIn(text, kPassword);
    auto owner = connect(text);
    fill(*owner, assets);

    // Each user's own assets of company 1, and the few every user saves too, in an order of its own.
    QStringList company;
    {
        Query q(owner.get());
        q.SetSQL(QStringLiteral("SELECT ID_BEM FROM VELDO_FIS.BEM WHERE CODIGO_EMPRESA = 1 ORDER BY ID_BEM"));
        for (q.Open(); !q.Eof(); q.Next())
            company << q.Fields(0)->AsString();
    }
    const int own = kSavesEach - kSharedSaves;
    if (company.size() < kSharedAssets + kProcesses * own)
        throw std::runtime_error("too few assets for the users: use a larger --assets");
    const QStringList shared = company.mid(0, kSharedAssets);
    QTemporaryDir work;
    QRandomGenerator random(7687);
    for (int p = 0; p < kProcesses; ++p) {
        QStringList ids = company.mid(kSharedAssets + p * own, own);
        for (int k = 0; k < kSharedSaves; ++k)
            ids << shared[random.bounded(qsizetype(shared.size()))];
        std::shuffle(ids.begin(), ids.end(), random);
        QFile f(work.filePath(QStringLiteral("ids_%1").arg(p + 1)));
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the users' lists");
        f.write(ids.join(u'\n').toUtf8());
    }
    QHash<QString, QString> initial;
    const auto values = [&] {
        QHash<QString, QString> v;
        Query q(owner.get());
        q.SetSQL(QStringLiteral("SELECT ID_BEM, DESCRICAO FROM VELDO_FIS.BEM WHERE CODIGO_EMPRESA = 1"));
        for (q.Open(); !q.Eof(); q.Next())
            v.insert(q.Fields(0)->AsString(), q.Fields(1)->AsString());
        return v;
    };
    initial = values();
    progress(
        QStringLiteral("%1 assets (%2 of company 1); %3 users, %4 saves each, %5 of them on %6 shared assets")
            .arg(assets)
            .arg(company.size())
            .arg(kProcesses)
            .arg(kSavesEach)
            .arg(kSharedSaves)
            .arg(kSharedAssets));

    std::vector<std::unique_ptr<QProcess>> users;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATRIMONIO_ROLE_PASSWORD"), kPassword);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (int p = 1; p <= kProcesses; ++p) {
        auto u = std::make_unique<QProcess>();
        u->setProcessEnvironment(env);
        u->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        u->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--worker"), text, QStringLiteral("bench_%1").arg(p),
                  work.filePath(QStringLiteral("ids_%1").arg(p)),
                  work.filePath(QStringLiteral("saves_%1").arg(p))});
        users.push_back(std::move(u));
    }
    for (auto& u : users) {
        while (!u->canReadLine())
            if (!u->waitForReadyRead(-1)) throw std::runtime_error("a user did not start");
        if (u->readLine().trimmed() != "pronto") throw std::runtime_error("a user did not get ready");
    }
    const double ms = bench::timeMs([&] {
        for (auto& u : users) {
            u->write("segue\n");
            u->waitForBytesWritten(-1);
        }
        for (auto& u : users)
            u->waitForFinished(-1);
    });
    for (auto& u : users)
        if (u->exitStatus() != QProcess::NormalExit || u->exitCode() != 0)
            throw std::runtime_error("a user stopped with an error");

    std::vector<Save> saves;
    for (int p = 1; p <= kProcesses; ++p) {
        QFile f(work.filePath(QStringLiteral("saves_%1").arg(p)));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("a user left no record");
        int n = 0;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList c = line.split(u'\t');
            saves.push_back({c.value(0), c.value(1), c.value(2), c.value(3), c.value(4)});
            ++n;
        }
        if (n != kSavesEach)
            throw std::runtime_error(QStringLiteral("user %1 recorded %2 saves of %3")
                                         .arg(p)
                                         .arg(n)
                                         .arg(kSavesEach)
                                         .toStdString());
    }
    const QStringList faults = verify(saves, initial, values());
    int refused = 0;
    for (const Save& s : saves)
        refused += s.outcome == u"refused";
    progress(QStringLiteral("%1 saves in %2 ms: %3 stored, %4 refused with a message")
                 .arg(saves.size())
                 .arg(ms, 0, 'f', 0)
                 .arg(int(saves.size()) - refused)
                 .arg(refused));
    if (!faults.isEmpty()) {
        for (const QString& f : faults.mid(0, 20))
            progress(f);
        throw std::runtime_error(
            QStringLiteral("%1 saves lost or overwritten unseen").arg(faults.size()).toStdString());
    }
    std::printf("figure concurrent_saves %.1f saves/s\n", saves.size() * 1000.0 / ms);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::ui::installPortugueseTranslation();
    try {
        if (argc == 6 && QByteArray(argv[1]) == "--worker")
            return worker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
        int assets = 3000;
        for (int i = 1; i < argc; ++i) {
            if (QByteArray(argv[i]) == "--assets" && i + 1 < argc)
                assets = std::atoi(argv[++i]);
            else
                throw std::runtime_error(std::string("unknown argument ") + argv[i]);
        }
        return coordinator(assets);
    } catch (const std::exception& e) {
        progress(QString::fromUtf8(e.what()));
        return 1;
    }
}
