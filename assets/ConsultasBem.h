#pragma once
// Statements more than one asset form sends, written once. Each runs on the main connection
// and returns what the forms decide on.
#include <QString>
#include <QVariant>

namespace assets {

// The current user's employee row decides which assets the user sees; a user without one sees
// none.
struct TPermissoesFuncionario {
    bool Patrimoniais = false;
    bool Veiculos = false;
    bool Equipamentos = false;
};
TPermissoesFuncionario PermissoesFuncionario();

// Whether the business entity behind a supplier code, or behind the employee of that exact
// name (the first one when several share it), is inactive. A code or name without an entity
// is not inactive.
bool FornecedorInativo(const QVariant& codigoFornecedor);
bool ResponsavelInativo(const QString& nome);
// The same for the employee with that code, the driver of a vehicle.
bool MotoristaInativo(const QVariant& codigoFuncionario);

// Whether the asset has aggregated assets that exist; with soBaixados, only written-off ones.
bool TemAgregados(double idBem, bool soBaixados);

} // namespace assets
