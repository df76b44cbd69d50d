#include "equipment/U_BemEquipamentoPreventiva.h"

#include "assets/ControlesDetalhe.h"
#include "components/vdDataControl.h"
#include "equipment/U_BemEquipamento.h"

#include <QGridLayout>
#include <QIntValidator>

namespace equipment {

using namespace platform::ui;
using assets::controles::codeRow;
using assets::controles::label;
using assets::controles::named;

TF_BemEquipamentoPreventiva::TF_BemEquipamentoPreventiva(QWidget* parent) : TCF_DetailGrid7(parent) {
    setObjectName(QStringLiteral("F_BemEquipamentoPreventiva"));
    SetCaption(QStringLiteral("Preventiva"));
    // Released with the equipment form whose list it edits.
    if (!parent && F_BemEquipamento) {
        setParent(F_BemEquipamento);
        setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }
    platform::db::DataSource* fonte = &F_BemEquipamento->lista(TF_BemEquipamento::Preventiva).DTS;
    auto* g = new QGridLayout(ClientArea);
    int row = 0;
    rgTipo = named(new TcxDBRadioGroup(QString(), ClientArea), QStringLiteral("rgTipo"));
    rgTipo->SetColumns(2);
    rgTipo->SetItems(std::vector<TcxRadioGroupItem>{{QStringLiteral("Preventiva"), QStringLiteral("P")},
                                                    {QStringLiteral("Monitoramento"), QStringLiteral("M")}});
    rgTipo->SetDataSource(fonte);
    rgTipo->SetDataField(QStringLiteral("TIPO"));
    codeRow(g, row++, label(QStringLiteral("Serviço"), ClientArea), rgTipo, nullptr, nullptr);
    cxDBDateEdit1 = assets::controles::dbDate(QStringLiteral("cxDBDateEdit1"), QStringLiteral("DATA_BASE"),
                                              ClientArea, fonte);
    codeRow(g, row++, label(QStringLiteral("Data Base"), ClientArea), cxDBDateEdit1, nullptr, nullptr);
    const auto campo = [&](const char* name, const char* field, const QString& caption) {
        auto* e = assets::controles::dbEdit(QLatin1String(name), QLatin1String(field), ClientArea, fonte, 80);
        codeRow(g, row++, label(caption, ClientArea), e, nullptr, nullptr);
        return e;
    };
    DBEdit_Periodo = campo("DBEdit_Periodo", "PERIODO", QStringLiteral("Período"));
    DBEdit_PeriodoMes = campo("DBEdit_PeriodoMes", "PERIODO_MES", QStringLiteral("Período Mês"));
    DBEdit_Alerta = campo("DBEdit_Alerta", "ALERTA", QStringLiteral("Dias Alerta"));
    g->setRowStretch(row, 1);
    resize(420, 260);
}

QString ValidaPreventiva(const platform::db::DataSet& ds) {
    const auto valor = [&ds](const char* c) { return ds.FieldByName(QLatin1String(c)); };
    const QString tipo = valor("TIPO")->AsString();
    if (tipo != QStringLiteral("P") && tipo != QStringLiteral("M"))
        return QStringLiteral("Informe o Serviço!");
    const auto* mes = valor("PERIODO_MES");
    if (mes->IsNull() || mes->AsFloat() < 1 || mes->AsFloat() > 12 ||
        mes->AsFloat() != double(mes->AsInteger()))
        return QStringLiteral("Período Mês deve estar entre 1 e 12!");
    for (const auto& [c, nome] : {std::pair{"PERIODO", "Período"}, std::pair{"ALERTA", "Dias Alerta"}})
        if (!valor(c)->IsNull() && valor(c)->AsFloat() < 0)
            return QStringLiteral("%1 não pode ser menor que zero!").arg(QString::fromUtf8(nome));
    return {};
}

void RegistraBemEquipamentoPreventiva() {
    static const bool registrado =
        components::RegisterForm<TF_BemEquipamentoPreventiva>(QStringLiteral("TF_BemEquipamentoPreventiva"));
    (void)registrado;
}

} // namespace equipment
