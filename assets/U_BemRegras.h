#pragma once
// The rules of the asset data set itself: what a new asset starts with, the checks and
// derivations of every save, in their fixed order, and what follows a stored save. They live on
// the list's data set so that they run whichever form posts the row, including the implicit
// saves before vehicle, CIAP, aggregate and photo work.
#include "assets/Recusa.h"

namespace platform::db {
class ClientDataSet;
}

namespace assets {

class TF_Bem;
class TBemDetailForm;

// Hooks the rules onto the list's Main_CDS (after insert, before post, after post).
void InstalaRegrasBem(TF_Bem& lista);

// After insert: keys from their sequences, the selected company and zeroed values.
void ValoresIniciaisBem(TF_Bem& lista);
// Before post: the checks and derivations in their order; the first failing check's refusal, or
// nothing when the row may be written. The detail form, when there is one, is asked whether it
// shows the activation date, whether its kind is vehicle and the category flag of the code typed,
// and stores its pending photo.
TResultado ValidaGravacaoBem(platform::db::ClientDataSet& bem, TBemDetailForm* detalhe);
// After post: sends the row, offers the write-off of the aggregated assets and re-reads the
// list; Abort() when the database refused the row.
void AposGravacaoBem(TF_Bem& lista);

} // namespace assets
