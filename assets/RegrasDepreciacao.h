#pragma once
// The rules of an asset's depreciation and revaluations: the summary read from the depreciation
// ledger, what the category imposes, the defaults the tab fills in and the values a revaluation
// derives. They change data set rows and say what the screens should show; no widget here.
#include <QVariant>
#include <optional>

namespace platform::db {
class DataSet;
class Query;
} // namespace platform::db

namespace assets {

// CONSIDERA_DEPRECIACAO_ACUM of the asset row: whether the depreciation accumulated before the
// asset entered the system counts with its base.
int ConsideraAcumulada(const platform::db::DataSet& bem);
// The depreciation the asset brought from before it entered the system, as far as the company
// counts it (flag 1; otherwise 0). It is depreciation already taken: it counts toward what has
// been depreciated of the base, never as more value to depreciate.
double AcumuladaConsiderada(const platform::db::DataSet& bem);
// What is left to depreciate of a base once depreciado of it has been taken; never more than
// the base itself.
double ResidualDaBase(double base, double depreciado);

// Fills the asset row's summary columns (DATA_ACUMULADA, CALCULOU_DEPRECIACAO, TEMPO_RESIDUAL,
// VALOR_RESIDUAL, VALOR_TOTAL_DEPRECIACAO) from the ledger. Only while the row is edited or
// inserted, and only when the ledger has entries for the asset: otherwise the row keeps its values
// (PreencheBaseEResidual gives the residual of such an asset wherever it is needed).
// The statement runs on consulta (the list's, kept prepared) or, without one, on a query of its own.
void AtualizaDepreciacao(platform::db::DataSet& bem, platform::db::Query* consulta = nullptr);

// What is left to depreciate of the asset's revaluations of the latest date up to the end of the
// month of vDataBase; 0 when there is none or the date is empty.
double ValorResidualReavaliacao(const QVariant& vDataBase, const QVariant& vIdBem);

// What the category of the asset asks of the tab "Depreciação".
struct TDepreciacaoCategoria {
    // The tab is shown only for categories that depreciate.
    bool MostraAba = false;
    // The category imposes its rate: the rate and life edits cannot be changed.
    bool TaxaTravada = false;
};
// Copies the category's flag and rate into the asset row. Nothing (no answer) outside edit and
// insert mode, for a written-off asset and once depreciation has been posted for it.
std::optional<TDepreciacaoCategoria> AplicaCategoria(platform::db::DataSet& bem);

// The life that follows from the rate typed; nothing outside edit and insert mode.
void AplicaTaxa(platform::db::DataSet& bem);

// The base an asset without one takes (its acquisition value) and the residual that follows; only
// in edit and insert mode. Run on entering the tab "Depreciação" and before a new revaluation takes
// the asset's figures.
void PreencheBaseEResidual(platform::db::DataSet& bem);
// Entering the tab "Depreciação": base and residual filled in. The answer is whether the
// accumulated value before entry may still be typed; nothing outside edit and insert mode.
std::optional<bool> EntraDepreciacao(platform::db::DataSet& bem);

// A new revaluation row: its key, its asset and the asset's figures at this moment.
void ValoresIniciaisReavaliacao(platform::db::DataSet& reavaliacao, const platform::db::DataSet& bem);
// The revaluation's base and rates from its value and remaining time; only while it is edited.
void CalcularValoresDepreciacao(platform::db::DataSet& reavaliacao);
// Before a revaluation is written: an empty base or remaining time becomes 0.
void AntesGravarReavaliacao(platform::db::DataSet& reavaliacao);
// A revaluation may be deleted while the asset is active and no depreciation was posted for it.
bool PodeExcluirReavaliacao(const platform::db::DataSet& reavaliacao, bool bemBaixado);
// A revaluation with posted depreciation is shown, never changed.
bool ReavaliacaoSomenteLeitura(const platform::db::DataSet& reavaliacao);

} // namespace assets
