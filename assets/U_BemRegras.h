#pragma once
// The rules of the asset data set itself: what a new asset starts with, the checks and
// derivations of every save, in their fixed order, and what follows a stored save. They live on
// the list's data set so that they run whichever form posts the row, including the implicit
// saves before vehicle, CIAP, aggregate and photo work.
namespace platform::db {
class ClientDataSet;
}

namespace assets {

class TF_Bem;
class TF_BemDetalhe;

// Hooks the rules onto the list's Main_CDS (after insert, before post, after post).
void InstalaRegrasBem(TF_Bem& lista);

// After insert: keys from their sequences, the selected company and zeroed values.
void ValoresIniciaisBem(TF_Bem& lista);
// Before post: shows the first failing check's message and stops the save with Abort(). The
// detail form, when there is one, is read for the activation panel, the kind, the category
// typed and the pending photo, and takes the focus where a check says so.
void ValidaGravacaoBem(platform::db::ClientDataSet& bem, TF_BemDetalhe* detalhe);
// After post: sends the row, offers the write-off of the aggregated assets and re-reads the
// list; Abort() when the database refused the row.
void AposGravacaoBem(TF_Bem& lista);

} // namespace assets
