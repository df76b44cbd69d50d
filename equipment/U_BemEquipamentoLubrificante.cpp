#include "equipment/U_BemEquipamentoLubrificante.h"

#include "assets/ControlesDetalhe.h"
#include "components/vdDataControl.h"
#include "equipment/U_BemEquipamento.h"
#include "session/U_Global_Library.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace equipment {

using namespace platform::ui;
using assets::controles::codeRow;
using assets::controles::label;
using assets::controles::named;
using assets::controles::pesquisa;

TF_BemEquipamentoLubrificante::TF_BemEquipamentoLubrificante(QWidget* parent) : TCF_DetailGrid7(parent) {
    setObjectName(QStringLiteral("F_BemEquipamentoLubrificante"));
    SetCaption(QStringLiteral("Lubrificante Equipamento"));
    // Released with the equipment form whose list it edits.
    if (!parent && F_BemEquipamento) {
        setParent(F_BemEquipamento);
        setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }
    platform::db::DataSource* fonte = &F_BemEquipamento->lista(TF_BemEquipamento::Lubrificante).DTS;
    const auto dbEdit = [fonte, this](const char* name, const char* field, int width) {
        return assets::controles::dbEdit(QLatin1String(name), QLatin1String(field), ClientArea, fonte, width);
    };
    const auto dbDate = [fonte, this](const char* name, const char* field) {
        return assets::controles::dbDate(QLatin1String(name), QLatin1String(field), ClientArea, fonte);
    };
    auto* g = new QGridLayout(ClientArea);
    int row = 0;
    DBEdit_Lubrificante = dbEdit("DBEdit_Lubrificante", "CODIGO_LUBRIFICANTE", 80);
    vdPesquisaLubrificante = pesquisa(QStringLiteral("vdPesquisaLubrificante"), ClientArea);
    DBText_Lubrificante = assets::controles::dbText(
        QStringLiteral("DBText_Lubrificante"), QStringLiteral("DESCRICAO_LUBRIFICANTE"), ClientArea, fonte);
    codeRow(g, row++, label(QStringLiteral("Lubrificante"), ClientArea), DBEdit_Lubrificante,
            vdPesquisaLubrificante, DBText_Lubrificante);
    DBEdit_Ponto = dbEdit("DBEdit_Ponto", "CODIGO_PONTO_LUBRIFICACAO", 80);
    vdPesquisaPonto = pesquisa(QStringLiteral("vdPesquisaPonto"), ClientArea);
    DBText_Ponto = assets::controles::dbText(QStringLiteral("DBText_Ponto"),
                                             QStringLiteral("DESCRICAO_PONTO"), ClientArea, fonte);
    codeRow(g, row++, label(QStringLiteral("Ponto"), ClientArea), DBEdit_Ponto, vdPesquisaPonto,
            DBText_Ponto);
    const auto linha = [&](const QString& caption, QWidget* w) {
        codeRow(g, row++, label(caption, ClientArea), w, nullptr, nullptr);
    };
    DBEdit_Quantidade = dbEdit("DBEdit_Quantidade", "QUANTIDADE", 100);
    linha(QStringLiteral("Quantidade"), DBEdit_Quantidade);
    cxDBDateEdit_BaseTroca = dbDate("cxDBDateEdit_BaseTroca", "DATA_BASE_TROCA");
    linha(QStringLiteral("Data Base Troca"), cxDBDateEdit_BaseTroca);
    cxDBDateEdit_UltimaTroca = dbDate("cxDBDateEdit_UltimaTroca", "ULTIMA_TROCA");
    linha(QStringLiteral("Última Troca"), cxDBDateEdit_UltimaTroca);
    DBEdit_PeriodoTroca = dbEdit("DBEdit_PeriodoTroca", "PERIODO_TROCA", 100);
    linha(QStringLiteral("Período Troca"), DBEdit_PeriodoTroca);
    cxDBDateEdit_BaseVistoria = dbDate("cxDBDateEdit_BaseVistoria", "DATA_BASE_VISTORIA");
    linha(QStringLiteral("Data Base Vistoria"), cxDBDateEdit_BaseVistoria);
    cxDBDateEdit_UltimaVistoria = dbDate("cxDBDateEdit_UltimaVistoria", "ULTIMA_VISTORIA");
    linha(QStringLiteral("Última Vistoria"), cxDBDateEdit_UltimaVistoria);
    DBEdit_PeriodoVistoria = dbEdit("DBEdit_PeriodoVistoria", "PERIODO_VISTORIA", 100);
    linha(QStringLiteral("Período Vistoria"), DBEdit_PeriodoVistoria);
    DBEdit_Alerta = dbEdit("DBEdit_Alerta", "ALERTA", 100);
    linha(QStringLiteral("Alerta"), DBEdit_Alerta);
    g->setRowStretch(row, 1);

    struct P {
        components::TvdPesquisa* b;
        TEdit* e;
        QLabel* d;
        int sql;
        const char* msg;
    };
    for (const P& p : {P{vdPesquisaLubrificante, DBEdit_Lubrificante, DBText_Lubrificante, 1,
                         "Lubrificante Não Encontrado"},
                       P{vdPesquisaPonto, DBEdit_Ponto, DBText_Ponto, 2, "Ponto Não Encontrado"}}) {
        components::TTarvossa* o = p.b->TarvossaOptions();
        o->SetConnection(&session::mainConnection());
        o->SetPacketRecords(-1);
        o->SetResult(2);
        o->SetResultDesc(1);
        o->SetDefault(1);
        o->SetSQL({PesquisaSql(p.sql)});
        o->SetReturn(p.e);
        o->SetDescription(p.d);
        o->SetMsgNotFound(QString::fromUtf8(p.msg));
    }
    resize(520, 380);
}

QString TF_BemEquipamentoLubrificante::PesquisaSql(int button) {
    if (button == 1)
        return QStringLiteral(
            "SELECT /*PRG# 7700*/ SUBSTR(MA.NOME, 1, 60) \"Descrição\", LUB.CODIGO_LUBRIFICANTE "
            "\"Código\" FROM VELDO_MAN.LUBRIFICANTE LUB, VELDO_MAT.MATERIAL MA WHERE "
            "MA.CODIGO_MATERIAL = LUB.CODIGO_MATERIAL");
    return QStringLiteral(
        "SELECT /*PRG# 7700*/ DESCRICAO \"Descrição\", CODIGO_PONTO_LUBRIFICACAO \"Código\" FROM "
        "VELDO_MAN.PONTO_LUBRIFICACAO");
}

QString ValidaLubrificante(const platform::db::DataSet& ds) {
    const auto valor = [&ds](const char* c) { return ds.FieldByName(QLatin1String(c)); };
    if (valor("CODIGO_LUBRIFICANTE")->IsNull()) return QStringLiteral("Informe o Lubrificante!");
    for (const auto& [campo, nome] :
         {std::pair{"QUANTIDADE", "Quantidade"}, std::pair{"PERIODO_TROCA", "Período Troca"},
          std::pair{"PERIODO_VISTORIA", "Período Vistoria"}, std::pair{"ALERTA", "Alerta"}})
        if (!valor(campo)->IsNull() && valor(campo)->AsFloat() < 0)
            return QStringLiteral("%1 não pode ser menor que zero!").arg(QString::fromUtf8(nome));
    const auto antes = [&](const char* ultima, const char* base) {
        return !valor(ultima)->IsNull() && !valor(base)->IsNull() &&
               valor(ultima)->AsDateTime().date() < valor(base)->AsDateTime().date();
    };
    if (antes("ULTIMA_TROCA", "DATA_BASE_TROCA"))
        return QStringLiteral("Última Troca não pode ser anterior à Data Base Troca!");
    if (antes("ULTIMA_VISTORIA", "DATA_BASE_VISTORIA"))
        return QStringLiteral("Última Vistoria não pode ser anterior à Data Base Vistoria!");
    return {};
}

void RegistraBemEquipamentoLubrificante() {
    static const bool registrado = components::RegisterForm<TF_BemEquipamentoLubrificante>(
        QStringLiteral("TF_BemEquipamentoLubrificante"));
    (void)registrado;
}

} // namespace equipment
