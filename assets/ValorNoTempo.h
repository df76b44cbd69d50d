#pragma once
// What an asset is worth month by month since it was acquired: its depreciation base less what it
// brought depreciated and what the ledger depreciated of it, and beside it the same with each
// revaluation added when it was made, less what the ledger depreciated of that. Read from the same ledger
// rows the summary of the "Depreciação" tab adds up, so the last month of the first line is the summary's
// residual value.
#include "platform/db/DataSet.h"

#include <QDate>
#include <vector>

namespace assets {

struct TLancamentoValor {
    QDate Data;
    double Valor = 0;
    double Reavaliacao = 0; // the revaluation depreciated; 0: the asset's own base
};

struct TReavaliacaoValor {
    double Id = 0;
    QDate Data;
    double Base = 0; // what the revaluation added to depreciate, less what it brought depreciated
};

struct TPontoValor {
    QDate Mes;                  // the month's last day
    double Valor = 0;           // the asset's own base less its depreciation
    double ComReavaliacoes = 0; // and the revaluations made by then, less theirs
};

struct TEntradaValor {
    QDate Inicio;    // the month the line starts (acquisition)
    QDate Fim;       // the month it ends (today)
    double Base = 0; // the depreciation base the summary starts from
    // Depreciated before the asset entered the system, as far as the company counts it.
    double Acumulada = 0;
    // Written off or fully depreciated: from this month on nothing is left (null: never).
    QDate EncerradoEm;
    std::vector<TLancamentoValor> Lancamentos;
    std::vector<TReavaliacaoValor> Reavaliacoes;
};

// One point per month from Inicio to Fim; empty when Inicio is after Fim or not set.
std::vector<TPontoValor> SerieValor(const TEntradaValor& e);

// The asset row's figures and its ledger and revaluations read from the database, up to today.
TEntradaValor EntradaValor(const platform::db::DataSet& bem, const QDate& hoje = QDate::currentDate());

} // namespace assets
