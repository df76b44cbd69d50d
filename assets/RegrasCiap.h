#pragma once
// The rules of an asset's CIAP instalments: the plan check that holds the detail form, the checks
// of one instalment as the user types and saves it, the proposal of the next one, the plan the
// database generates and the copy kept on the purchase-invoice item. No widget is reached here.
#include "assets/Recusa.h"

#include <QDateTime>
#include <QVariant>

namespace assets {

// x rounded to the given decimals, a half going to the even neighbour.
double ArredondaPar(double x, int casas);

// The stored instalments of the asset against its count and base: the first failure (tab "CIAP"
// to the front), or nothing when the plan holds. Cancelled instalments count like active ones;
// an asset without instalments passes.
TResultado ValidaParcelasCiap(const QVariant& idBem, const QVariant& numeroParcelas,
                              const QVariant& valorBase);

// One instalment as the dialog holds it.
struct TParcelaCiap {
    QVariant IdBem;
    QVariant Numero; // NUMERO_PARCELA
    QVariant Ano;
    QVariant Mes;
    QVariant Valor;
};

// The years an instalment may fall in. The credit on fixed assets began with the Kandir law
// (Lei Complementar 87 of 1996), so no instalment is older; a plan of at most 48 months from an
// acquisition up to this year ends within four years from now, and one more is left for a plan
// entered ahead of its invoice.
struct TAnosParcelaCiap {
    int Primeiro = 0;
    int Ultimo = 0;
};
TAnosParcelaCiap AnosParcelaCiap(const QDate& hoje);

// The fields of the instalment dialog, in the order the user meets them; the failure names the
// field (of the instalment data set) to go back to. A year outside AnosParcelaCiap is refused
// before anything is stored.
TResultado ValidaCamposParcelaCiap(const TParcelaCiap& parcela, const QDate& hoje = QDate::currentDate());

// Before an instalment is stored: its value must fit in the base with the other stored
// instalments, and a new one must take a month and a number no stored instalment has.
TResultado ValidaGravacaoParcelaCiap(const TParcelaCiap& parcela, const QVariant& valorBase, bool nova);

// Before a new instalment is started: a base to credit, and room left in the plan. Only a count
// that reached the asset's number of instalments exactly stops it; one above it (a plan cut
// short later) does not.
TResultado ValidaInclusaoParcelaCiap(const QVariant& idBem, const QVariant& valorBase,
                                     const QVariant& numeroParcelas);

// What a new instalment is proposed with: the number after the highest, the month after the
// latest, or the month after the database's current one for the first.
struct TProximaParcelaCiap {
    double Numero = 1;
    int Ano = 0;
    int Mes = 0;
};
TProximaParcelaCiap ProximaParcelaCiap(const QVariant& idBem);

// The database replaces the asset's instalments by a plan for the base and count.
void GeraParcelasCiap(const QVariant& idBem, const QDateTime& dataAquisicao, const QVariant& valorBase,
                      const QVariant& numeroParcelas);
// The same plan as a copy on the purchase-invoice item an "N" asset came from.
void GeraParcelasItemEntradaCiap(const QVariant& sequencialItemEntrada, const QVariant& numeroParcelas,
                                 const QVariant& valorBase);

// The copy on the invoice item follows each stored instalment of an "N" asset.
enum class TMudancaParcela { Nova, Alterada, Excluida };
void EspelhaParcelaCiap(TMudancaParcela mudanca, const QVariant& sequencialItemEntrada,
                        const QVariant& numero, const QVariant& valor);

} // namespace assets
