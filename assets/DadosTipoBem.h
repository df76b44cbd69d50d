#pragma once
// The asset's rows of the fleet and maintenance modules: its vehicle (VELDO_FRO.EQUIPAMENTO) and
// its equipment (VELDO_MAN.OBJETO_INDUSTRIA), with the brand and model of the asset as those
// modules know them. The detail form owns them and decides when a row is created, edited or
// deleted; the vehicle and equipment forms edit them through DTS_Veiculo and DTS_Equipamento.
// Every save or delete is applied at once, after the asset itself has been saved.
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"

#include <QVariant>

namespace assets {

class TF_BemDetalhe;

class TDadosTipoBem {
public:
    explicit TDadosTipoBem(TF_BemDetalhe& form);
    TDadosTipoBem(const TDadosTipoBem&) = delete;
    TDadosTipoBem& operator=(const TDadosTipoBem&) = delete;

    // Each data set re-read for the asset idBem: empty, or holding the asset's row.
    void AbreVeiculo(const QVariant& idBem);
    void AbreEquipamento(const QVariant& idBem);
    void Fecha();

    // The row of a kind, new (with its starting values) or the existing one, being edited.
    void EditaVeiculo(bool novo);
    void EditaEquipamento(bool novo);
    // Deletes the row of a kind, when there is one, and applies it.
    void ExcluiVeiculo();
    void ExcluiEquipamento();

    // The asset's brand and model in the fleet module and its model in the maintenance module;
    // Null when the module does not show them.
    QVariant FroMarca(const QVariant& idMarcaBem);
    QVariant FroModelo(const QVariant& idModeloBem);
    QVariant ManModelo(const QVariant& idModeloBem);

    // The statements of the two rows, in their Oracle form.
    static QString VeiculoSql();
    static QString EquipamentoSql();

    platform::db::Query Q_Veiculo;
    platform::db::Provider DSP_Veiculo;
    platform::db::ClientDataSet CDS_Veiculo;
    platform::db::DataSource DTS_Veiculo;

    platform::db::Query Q_Equipamento;
    platform::db::Provider DSP_Equipamento;
    platform::db::ClientDataSet CDS_Equipamento;
    platform::db::DataSource DTS_Equipamento;

    platform::db::Query Q_FroMarca, Q_FroModelo, Q_ManModelo;

private:
    void configuraVeiculo();
    void configuraEquipamento();
    // After a post: sends the row; a refusal, shown by the update-error dialog, leaves the row
    // being edited with what the user typed, to be corrected or sent again.
    void aplica(platform::db::ClientDataSet& cds);
    TF_BemDetalhe& form_;
};

} // namespace assets
