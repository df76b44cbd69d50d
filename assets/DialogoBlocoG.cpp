#include "assets/DialogoBlocoG.h"

#include "assets/ControlesDetalhe.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Modal.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace assets {

TF_BemBlocoG::TF_BemBlocoG(const std::vector<std::pair<double, QString>>& empresas, double atual,
                           const QDate& hoje, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("F_BemBlocoG"));
    setWindowTitle(QStringLiteral("Gerar Bloco G (CIAP)"));
    auto* v = new QVBoxLayout(this);
    auto* campos = new QFormLayout;
    cbEmpresa = new QComboBox(this);
    cbEmpresa->setObjectName(QStringLiteral("cbEmpresa"));
    for (const auto& [codigo, nome] : empresas) {
        cbEmpresa->addItem(nome.trimmed(), codigo);
        if (codigo == atual) cbEmpresa->setCurrentIndex(cbEmpresa->count() - 1);
    }
    campos->addRow(QStringLiteral("Empresa"), cbEmpresa);
    deMes = new QDateEdit(QDate(hoje.year(), hoje.month(), 1), this);
    deMes->setObjectName(QStringLiteral("deMes"));
    deMes->setDisplayFormat(QStringLiteral("MM/yyyy"));
    campos->addRow(QStringLiteral("Mês"), deMes);
    v->addLayout(campos);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    B_Gerar = controles::speed(QStringLiteral("B_Gerar"), QString(), QStringLiteral("&Gerar…"), this);
    B_Cancela = controles::speed(QStringLiteral("B_Cancela"), QString(), QStringLiteral("&Cancela"), this);
    botoes->addWidget(B_Gerar);
    botoes->addWidget(B_Cancela);
    v->addLayout(botoes);
    B_Gerar->OnClick = [this](QObject*) { platform::ui::endModal(this, platform::ui::mrOk); };
    B_Cancela->OnClick = [this](QObject*) { platform::ui::endModal(this, platform::ui::mrCancel); };
}

double TF_BemBlocoG::Empresa() const {
    return cbEmpresa->currentIndex() < 0 ? 0 : cbEmpresa->currentData().toDouble();
}

QDate TF_BemBlocoG::Mes() const {
    const QDate d = deMes->date();
    return QDate(d.year(), d.month(), 1);
}

void TF_BemBlocoG::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return B_Gerar->Click();
    QDialog::keyPressEvent(e);
}

} // namespace assets
