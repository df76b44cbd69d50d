#pragma once
// The rules of an asset's vehicle and equipment rows: what a new row takes from the asset, and
// the checks and derivations of every save, in their fixed order. Saving the asset itself first
// is the caller's; no widget is reached here. A refusal names the field to go back to: a column
// of the kind row (the vehicle or equipment form's edit), or the asset's brand or model.
#include "assets/Recusa.h"

namespace platform::db {
class ClientDataSet;
class DataSet;
} // namespace platform::db

namespace assets {

class TDadosTipoBem;

// After insert into the vehicle data set.
void ValoresIniciaisVeiculo(platform::db::DataSet& veiculo, const platform::db::ClientDataSet& bem,
                            TDadosTipoBem& dados);
// Before post of the vehicle data set, once the asset is saved; inserindo: a new vehicle.
TResultado ValidaGravacaoVeiculo(platform::db::DataSet& veiculo, const platform::db::ClientDataSet& bem,
                                 TDadosTipoBem& dados, bool inserindo);

// After insert into the equipment data set: draws the equipment key from its sequence.
void ValoresIniciaisEquipamento(platform::db::DataSet& equipamento, const platform::db::ClientDataSet& bem,
                                TDadosTipoBem& dados);
// Before post of the equipment data set, once the asset is saved.
TResultado ValidaGravacaoEquipamento(platform::db::DataSet& equipamento,
                                     const platform::db::ClientDataSet& bem, TDadosTipoBem& dados);

} // namespace assets
