#include "assets/U_BemDetalheReavaliacao.h"

#include "assets/ControlesDetalhe.h"
#include "assets/RegrasDepreciacao.h"
#include "assets/U_BemDetalhe.h"
#include "components/vdDataControl.h"
#include "session/U_VELDO7.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace assets {

using namespace platform::ui;
using namespace controles;

TF_BemDetalheReavaliacao::TF_BemDetalheReavaliacao(QWidget* parent)
    : TCF_DetailGrid7(parent), fonte_(F_BemDetalhe->Depreciacao->DTS_Reavaliacao) {
    setObjectName(QStringLiteral("F_BemDetalheReavaliacao"));
    SetCaption(QStringLiteral("Detalhes Reavaliação"));
    platform::db::DataSource* r = &fonte_;

    auto* main = new QVBoxLayout(ClientArea);
    main->setContentsMargins(6, 6, 6, 6);
    auto* g = new QGridLayout;
    const auto linha = [g](int row, QWidget* owner, const QString& caption, QWidget* w, const QString& unit) {
        g->addWidget(label(caption, owner), row, 0);
        auto* h = new QHBoxLayout;
        h->addWidget(w);
        if (!unit.isEmpty()) h->addWidget(label(unit, owner));
        h->addStretch();
        g->addLayout(h, row, 1);
    };
    cxDBDateEdit1 =
        dbDate(QStringLiteral("cxDBDateEdit1"), QStringLiteral("DATA_REAVALIACAO"), ClientArea, r);
    linha(0, ClientArea, QStringLiteral("Data"), cxDBDateEdit1, {});
    DBMemo1 = dbMemo(QStringLiteral("DBMemo1"), QStringLiteral("DESCRICAO"), ClientArea, r);
    DBMemo1->setMinimumWidth(360);
    g->addWidget(label(QStringLiteral("Descrição"), ClientArea), 1, 0);
    g->addWidget(DBMemo1, 1, 1);
    DBEdit1 = dbEdit(QStringLiteral("DBEdit1"), QStringLiteral("VALOR_REAVALIACAO"), ClientArea, r, 120);
    linha(2, ClientArea, QStringLiteral("Valor"), DBEdit1, {});
    DBEdit2 = dbEdit(QStringLiteral("DBEdit2"), QStringLiteral("TEMPO_REMANESCENTE"), ClientArea, r, 70);
    linha(3, ClientArea, QStringLiteral("Tempo Remanescente"), DBEdit2, QStringLiteral("ano(s)"));
    edtAcumulada = dbEdit(QStringLiteral("edtAcumulada"), QStringLiteral("VALOR_DEPRECIACAO_ACUMULADA"),
                          ClientArea, r, 120);
    linha(4, ClientArea, QStringLiteral("Acumulada (Transferência)"), edtAcumulada, {});
    main->addLayout(g);

    const auto grupo = [&](const QString& name, const QString& caption) {
        auto* b = named(new TGroupBox(caption, ClientArea), name);
        main->addWidget(b);
        return b;
    };
    const auto linhaGrupo = [](QGridLayout* gg, int row, QWidget* owner, const QString& caption, QWidget* w,
                               const QString& unit) {
        gg->addWidget(label(caption, owner), row, 0);
        auto* h = new QHBoxLayout;
        h->addWidget(w);
        if (!unit.isEmpty()) h->addWidget(label(unit, owner));
        h->addStretch();
        gg->addLayout(h, row, 1);
    };
    GroupBox1 = grupo(QStringLiteral("GroupBox1"), QStringLiteral("Depreciação Reavaliação"));
    auto* g1 = new QGridLayout(GroupBox1);
    DBEdit3 =
        dbEdit(QStringLiteral("DBEdit3"), QStringLiteral("VALOR_DEPRECIACAO_REAVALIACAO"), GroupBox1, r, 120);
    linhaGrupo(g1, 0, GroupBox1, QStringLiteral("Valor Base"), DBEdit3, {});
    DBEdit4 = dbEdit(QStringLiteral("DBEdit4"), QStringLiteral("TAXA_REMANESCENTE"), GroupBox1, r, 70);
    linhaGrupo(g1, 1, GroupBox1, QStringLiteral("Taxa Anual"), DBEdit4, QStringLiteral("%"));

    GroupBox2 = grupo(QStringLiteral("GroupBox2"), QStringLiteral("Depreciação Bem"));
    auto* g2 = new QGridLayout(GroupBox2);
    DBEdit5 =
        dbEdit(QStringLiteral("DBEdit5"), QStringLiteral("VALOR_BASE_DEPRECIACAO_BEM"), GroupBox2, r, 120);
    linhaGrupo(g2, 0, GroupBox2, QStringLiteral("Valor Base "), DBEdit5, {});
    DBEdit6 = dbEdit(QStringLiteral("DBEdit6"), QStringLiteral("TAXA_DEPRECIACAO_BEM"), GroupBox2, r, 70);
    linhaGrupo(g2, 1, GroupBox2, QStringLiteral("Taxa Anual"), DBEdit6, QStringLiteral("%"));
    DBEdit7 = dbEdit(QStringLiteral("DBEdit7"), QStringLiteral("VALOR_RESIDUAL_BEM"), GroupBox2, r, 120);
    linhaGrupo(g2, 2, GroupBox2, QStringLiteral("Valor Residual"), DBEdit7, {});
    DBEdit8 =
        dbEdit(QStringLiteral("DBEdit8"), QStringLiteral("TAXA_DEPRECIACAO_BEM_NOVO"), GroupBox2, r, 70);
    linhaGrupo(g2, 3, GroupBox2, QStringLiteral("Taxa Anual Após Reavaliação"), DBEdit8, QStringLiteral("%"));
    DBEdit9 = dbEdit(QStringLiteral("DBEdit9"), QStringLiteral("VIDA_UTIL_BEM"), GroupBox2, r, 70);
    linhaGrupo(g2, 4, GroupBox2, QStringLiteral("Vida Útil"), DBEdit9, QStringLiteral("ano(s)"));
    DBEdit10 = dbEdit(QStringLiteral("DBEdit10"), QStringLiteral("VALOR_RESIDUAL_REAVALIACAOANT"), GroupBox2,
                      r, 120);
    linhaGrupo(g2, 5, GroupBox2, QStringLiteral("Valor Residual Reavaliação Anterior"), DBEdit10, {});
    main->addStretch();

    // The base's menu items click their buttons; here only while the buttons are usable.
    disconnect(Novo1, &QAction::triggered, nullptr, nullptr);
    disconnect(Grava1, &QAction::triggered, nullptr, nullptr);
    connect(Novo1, &QAction::triggered, this, [this] {
        if (B_Novo->isEnabled()) B_Novo->Click();
    });
    connect(Grava1, &QAction::triggered, this, [this] {
        if (B_Grava->isEnabled()) B_Grava->Click();
    });
    connect(Sair1, &QAction::triggered, this, [this] { B_Sair->Click(); });

    OnShow = [this](QObject*) { FormShow(); };
    DBEdit1->OnExit = [this](QObject*) { CalcularValoresDepreciacao(); };
    DBEdit2->OnExit = [this](QObject*) { CalcularValoresDepreciacao(); };
}

void TF_BemDetalheReavaliacao::FormShow() {
    platform::db::DataSet* ds = fonte_.dataSet();
    // A revaluation with posted depreciation, or any of a written-off asset, is only shown.
    const bool somenteLeitura = (ds && ReavaliacaoSomenteLeitura(*ds)) || F_BemDetalhe->baixado();
    session::HabilitaControles(this, !somenteLeitura);
    if (somenteLeitura) {
        B_Sair->setEnabled(true);
        return;
    }
    cxDBDateEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_BemDetalheReavaliacao::CalcularValoresDepreciacao() {
    if (platform::db::DataSet* ds = fonte_.dataSet()) assets::CalcularValoresDepreciacao(*ds);
}

void RegistraBemDetalheReavaliacao() {
    if (!components::FormClassRegistered(QStringLiteral("TF_BemDetalheReavaliacao")))
        components::RegisterForm<TF_BemDetalheReavaliacao>(QStringLiteral("TF_BemDetalheReavaliacao"));
}

} // namespace assets
