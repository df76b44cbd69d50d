#pragma once
// The rules of an asset's CIAP instalments: the plan check that holds the detail form, and the
// rounding the checks compare with.
#include "assets/Recusa.h"

#include <QVariant>

namespace assets {

// x rounded to the given decimals, a half going to the even neighbour.
double ArredondaPar(double x, int casas);

// The stored instalments of the asset against its count and base: the first failure (tab "CIAP"
// to the front), or nothing when the plan holds. Cancelled instalments count like active ones;
// an asset without instalments passes.
TResultado ValidaParcelasCiap(const QVariant& idBem, const QVariant& numeroParcelas,
                              const QVariant& valorBase);

} // namespace assets
