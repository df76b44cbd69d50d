// One user of the module in a process of its own, for the tests of several users at once: a
// session on the database it is given, the asset list and detail form off screen, and the save of
// the detail form, driven line by line from standard input. Every message box and update-error
// dialog is answered as a user who reads it and presses OK (the dialog's default, Pular, keeps the
// row pending), and is reported on standard output before the command's own answer.
//
//   save_user DATABASE USER [NAME=VALUE...]
//                  (the role password comes from PATRIMONIO_ROLE_PASSWORD; NAME=VALUE are the
//                  connection's parameters, such as BusyTimeout=100)
//
// Commands and answers, one line each:
//   novo CODIGO DESCRICAO      a new asset of company 1 with that code  -> pronto ID_BEM
//   altera ID_BEM DESCRICAO    the asset, edited                         -> pronto ID_BEM
//   codigo CODIGO              the row being edited takes another code   -> pronto ID_BEM
//   grava                      the detail form's save, as its button runs it -> gravado | recusado
//   grava-espera               the same, stopping once the checks have passed and the row is
//                              posted: "verificado", then the line "segue" sends it
//   avisa-espera               from now on, the session waiting for another's lock says
//                              "esperando" and waits for the line "segue" before it tries again,
//                              in place of its timed wait                  -> avisando
//   sequencia NOME N           N values of a sequence                    -> valores V1 V2 ...
//   veiculo ID_BEM             the asset and its vehicle row, both in edit mode -> pronto ID_BEM
//   campo-veiculo NOME VALOR   a column of the vehicle row takes a value -> pronto ID_BEM
//   grava-veiculo              the vehicle row posted and applied, as the vehicle form's Grava
//                              does                                     -> gravado | recusado
// Reported before the answer: "mensagem TEXT" (the error box of a failed save among them),
// "dialogo TEXT" (the update-error dialog's message). A refusal says where it left the user: "recusado
// FOCO_EM=<control> PENDENTES=<n>".
#include "assets/DadosTipoBem.h"
#include "assets/U_BemDetalhe.h"
#include "components/C_PesquisaGlobal7.h"
#include "database/StandIn.h"
#include "framework/UReconcilie.h"
#include "platform/db/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Events.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sqlite3.h>
#include <string>

using namespace platform::db;

namespace {

void say(const QString& line) {
    std::cout << line.toStdString() << std::endl;
}

QString readLine() {
    std::string line;
    if (!std::getline(std::cin, line)) return QStringLiteral("fim");
    return QString::fromStdString(line).trimmed();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    platform::ui::installPortugueseTranslation();
    if (argc < 3) {
        std::fprintf(stderr, "usage: save_user DATABASE USER [NAME=VALUE...]\n");
        return 2;
    }
    try {
        database::installRoutines();
        session::Global_Library = new session::TGlobal_Library();
        Connection& c = session::Global_Library->DBXConnection;
        c.DatabaseName = QString::fromLocal8Bit(argv[1]);
        c.UserName = QString::fromLocal8Bit(argv[2]);
        c.Params[QStringLiteral("DEFAULT COMPANY")] = QStringLiteral("1");
        for (int i = 3; i < argc; ++i) {
            const QString p = QString::fromLocal8Bit(argv[i]);
            c.Params[p.section(u'=', 0, 0)] = p.section(u'=', 1);
        }
        c.Open();

        platform::ui::setMessageHandler([](platform::ui::MessageKind, const QString&, const QString& text) {
            say(QStringLiteral("mensagem ") + text);
            return platform::ui::MessageResult::Ok;
        });
        platform::ui::setModalDriver([](QWidget* w) {
            auto* dialogo = dynamic_cast<framework::TReconcileErrorForm*>(w);
            if (!dialogo) {
                say(QStringLiteral("janela ") + w->windowTitle());
                return int(platform::ui::mrCancel);
            }
            say(QStringLiteral("dialogo ") + dialogo->ErrorMsg->toPlainText().replace(u'\n', u' '));
            return int(platform::ui::mrOk);
        });

        // As the library's start-up does: every data set's refused row reaches the dialog.
        framework::installReconcileDialog();
        components::F_PesquisaGlobal7 = new components::TF_PesquisaGlobal7();
        assets::RegistraBemDetalhe();
        auto lista = std::make_unique<assets::TF_Bem>();
        assets::TF_BemDetalhe* detalhe = assets::F_BemDetalhe;
        lista->show();
        lista->CheckBox2->SetChecked(true);
        ClientDataSet& bem = lista->Main_CDS;
        const auto campo = [&](const char* nome) { return bem.FieldByName(QString::fromLatin1(nome)); };
        const auto pronto = [&] {
            detalhe->show();
            QApplication::setActiveWindow(detalhe);
            say(QStringLiteral("pronto %1").arg(campo("ID_BEM")->AsFloat(), 0, 'f', 0));
        };

        bool espera = false;
        auto aposGravar = bem.AfterPost;
        bem.AfterPost = [&](DataSet& ds) {
            if (espera) {
                say(QStringLiteral("verificado"));
                if (readLine() != u"segue") throw std::runtime_error("expected 'segue'");
            }
            aposGravar(ds);
        };

        for (QString linha = readLine(); linha != u"fim"; linha = readLine()) {
            const QString comando = linha.section(u' ', 0, 0);
            const QString arg1 = linha.section(u' ', 1, 1);
            const QString resto = linha.section(u' ', 2);
            try {
                if (comando == u"novo") {
                    bem.Insert();
                    campo("CODIGO_BEM")->SetAsFloat(arg1.toDouble());
                    campo("DESCRICAO")->SetAsString(resto);
                    campo("ID_CATEGORIA")->SetAsFloat(1);
                    campo("CODIGO_MARCA_BEM")->SetAsFloat(100);
                    campo("CODIGO_MODELO_BEM")->SetAsFloat(200);
                    const QDateTime dia(QDate(2024, 1, 10), QTime(0, 0));
                    campo("DATA_AQUISICAO")->SetAsDateTime(dia);
                    campo("DATA_ATIVACAO")->SetAsDateTime(dia);
                    pronto();
                } else if (comando == u"altera") {
                    lista->Atualizar();
                    if (!bem.Locate(QStringLiteral("ID_BEM"), arg1.toDouble()))
                        throw std::runtime_error("no such asset");
                    bem.Edit();
                    campo("DESCRICAO")->SetAsString(resto);
                    pronto();
                } else if (comando == u"codigo") {
                    campo("CODIGO_BEM")->SetAsFloat(arg1.toDouble());
                    pronto();
                } else if (comando == u"grava" || comando == u"grava-espera") {
                    espera = comando == u"grava-espera";
                    if (platform::ui::guarded([&] { detalhe->SalvaBem(); })) {
                        say(QStringLiteral("gravado"));
                    } else {
                        const QWidget* foco = QApplication::focusWidget();
                        say(QStringLiteral("recusado FOCO_EM=%1 PENDENTES=%2")
                                .arg(foco ? foco->objectName() : QString())
                                .arg(bem.ChangeCount()));
                    }
                    espera = false;
                } else if (comando == u"veiculo") {
                    lista->Atualizar();
                    if (!bem.Locate(QStringLiteral("ID_BEM"), arg1.toDouble()))
                        throw std::runtime_error("no such asset");
                    bem.Edit();
                    detalhe->Tipos->AbreVeiculo(arg1.toDouble());
                    detalhe->Tipos->CDS_Veiculo.Edit();
                    pronto();
                } else if (comando == u"campo-veiculo") {
                    ClientDataSet& v = detalhe->Tipos->CDS_Veiculo;
                    if (!v.InEditMode()) v.Edit();
                    v.FieldByName(arg1)->SetAsString(resto);
                    pronto();
                } else if (comando == u"grava-veiculo") {
                    ClientDataSet& v = detalhe->Tipos->CDS_Veiculo;
                    if (platform::ui::guarded([&] {
                            if (v.InEditMode()) v.Post();
                        }))
                        say(QStringLiteral("gravado"));
                    else
                        say(QStringLiteral("recusado PENDENTES=%1 EDITANDO=%2")
                                .arg(v.ChangeCount())
                                .arg(v.InEditMode() ? 1 : 0));
                } else if (comando == u"avisa-espera") {
                    sqlite3_busy_handler(
                        static_cast<sqlite3*>(c.driver().nativeHandle()),
                        [](void*, int) {
                            say(QStringLiteral("esperando"));
                            return readLine() == u"segue" ? 1 : 0;
                        },
                        nullptr);
                    say(QStringLiteral("avisando"));
                } else if (comando == u"sequencia") {
                    QStringList valores;
                    for (int i = 0; i < resto.toInt(); ++i)
                        valores << QString::number(session::ProximoSequencial(arg1), 'f', 0);
                    say(QStringLiteral("valores ") + valores.join(u' '));
                } else {
                    say(QStringLiteral("erro comando desconhecido: ") + linha);
                }
            } catch (const DatabaseError& e) {
                say(QStringLiteral("erro ") + QString(e.message()).replace(u'\n', u' '));
            }
        }
        lista.reset();
        delete components::F_PesquisaGlobal7;
        delete session::Global_Library;
        return 0;
    } catch (const std::exception& e) {
        say(QStringLiteral("erro ") + QString::fromUtf8(e.what()));
        return 1;
    }
}
