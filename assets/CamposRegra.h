#pragma once
// What every rule of the asset forms does with a row: read a field by the name the module uses,
// tell an empty one, and fill descriptions from the codes typed.
#include "platform/db/DataSet.h"
#include "session/U_VELDO7.h"

#include <QString>
#include <QVariant>
#include <initializer_list>

namespace assets::regras {

inline platform::db::Field* campo(const platform::db::DataSet& ds, const char* nome) {
    return ds.FieldByName(QString::fromLatin1(nome));
}

// Null, or only blanks.
inline bool vazio(const platform::db::DataSet& ds, const char* nome) {
    const platform::db::Field* f = campo(ds, nome);
    return f->IsNull() || f->AsString().trimmed().isEmpty();
}

// One column of the row of table whose key column holds valor; Null when there is none.
inline QVariant retorna(const char* tabela, const char* coluna, const char* chave, const QVariant& valor) {
    return session::RetornaCampo(QString::fromLatin1(tabela), QString::fromLatin1(coluna),
                                 QString::fromLatin1(chave), QString(), valor);
}

// A description column filled from the table its code column names.
struct TDescricao {
    const char* codigo;
    const char* descricao;
    const char* tabela;
    const char* coluna;
};

// Each description whose code is set, looked up by the code; one whose code is empty keeps its
// value.
inline void buscaDescricoes(platform::db::DataSet& ds, std::initializer_list<TDescricao> descricoes) {
    for (const TDescricao& d : descricoes)
        if (!vazio(ds, d.codigo))
            campo(ds, d.descricao)
                ->SetValue(retorna(d.tabela, d.coluna, d.codigo, campo(ds, d.codigo)->Value()));
}

} // namespace assets::regras
