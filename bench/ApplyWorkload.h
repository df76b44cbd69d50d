#pragma once
// The edits the apply benchmarks send, the same on every engine so their figures compare: every
// row's residual value and every other row's note, on a table keyed by ID.
#include "platform/db/ClientDataSet.h"

#include <QString>

namespace bench {

using platform::db::ClientDataSet;
using platform::db::Field;

inline void openAll(ClientDataSet& cds) {
    cds.SetPacketRecords(-1);
    cds.Open();
    SetFlagKey(cds, {QStringLiteral("ID")});
}

inline double residualValue(int id, int generation) {
    return 100.0 + id * 0.5 + generation * 0.25;
}
inline QString noteText(int generation) {
    return QStringLiteral("Revisão patrimonial nº %1").arg(generation);
}

// Edits every row of the data set, as a form would; the number on every row, the note on every
// other row, so two statement shapes are in play.
inline void editRows(ClientDataSet& cds, int generation) {
    Field* id = cds.FieldByName(QStringLiteral("ID"));
    Field* residual = cds.FieldByName(QStringLiteral("VALOR_RESIDUAL"));
    Field* note = cds.FieldByName(QStringLiteral("OBSERVACAO"));
    for (cds.First(); !cds.Eof(); cds.Next()) {
        const int key = int(id->AsFloat());
        cds.Edit();
        residual->SetValue(residualValue(key, generation));
        if (key % 2 == 0) note->SetValue(noteText(generation));
        cds.Post();
    }
}

} // namespace bench
