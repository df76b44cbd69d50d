#pragma once
// The asset list with its detail form over a small demo, as the library opens them: the real
// save rules on the list's data set, the detail form shown without its modal loop.
#include "assets/U_Bem.h"
#include "assets/U_BemDetalhe.h"
#include "components/C_PesquisaGlobal7.h"
#include "database/Demo.h"
#include "support/StandInFixture.h"

#include <QApplication>
#include <memory>

namespace testdb {

class Register : public StandIn {
protected:
    platform::db::Connection* conn = nullptr;
    std::unique_ptr<assets::TF_Bem> lista;
    assets::TF_BemDetalhe* detalhe = nullptr;

    void SetUp() override {
        StandIn::SetUp();
        database::DemoOptions o;
        o.assets = 60;
        database::fillDemo(location, o);
        conn = &connect();
        components::F_PesquisaGlobal7 = new components::TF_PesquisaGlobal7();
        assets::RegistraBemDetalhe();
        lista = std::make_unique<assets::TF_Bem>();
        assets::SetDetailFormFactory(nullptr);
        detalhe = assets::F_BemDetalhe;
        ASSERT_NE(detalhe, nullptr);
        lista->show();
        lista->CheckBox2->SetChecked(true);
    }
    void TearDown() override {
        lista.reset();
        delete components::F_PesquisaGlobal7;
        components::F_PesquisaGlobal7 = nullptr;
        StandIn::TearDown();
    }

    platform::db::ClientDataSet& bem() { return lista->Main_CDS; }
    QVariant sql(const QString& s) { return scalar(*conn, s); }
    void exec(const QString& s) { testdb::exec(*conn, s); }
    void set(const char* campo, const QVariant& v) {
        bem().FieldByName(QString::fromLatin1(campo))->SetValue(v);
    }
    QVariant valor(const char* campo) { return bem().FieldByName(QString::fromLatin1(campo))->Value(); }
    // The asset opened in the detail form as Alterar does, without the modal loop.
    void edita(double id) {
        lista->Atualizar();
        ASSERT_TRUE(bem().Locate(QStringLiteral("ID_BEM"), id));
        bem().Edit();
        detalhe->show();
        QApplication::setActiveWindow(detalhe);
        detalhe->FormShow();
    }
};

} // namespace testdb
