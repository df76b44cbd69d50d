#include "assets/ConsultasBem.h"

#include "platform/db/Query.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

namespace assets {

using platform::db::Query;

TPermissoesFuncionario PermissoesFuncionario() {
    Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT /*PRG# 7686*/ VISUALIZA_BENS_EQUIPAMENTOS,\n"
                            "       VISUALIZA_BENS_PATRIMONIAIS,\n"
                            "       VISUALIZA_BENS_VEICULOS\n"
                            "  FROM VELDO_RH.FUNCIONARIO\n"
                            " WHERE USERNAME = {USER}"));
    q.Open();
    const auto flag = [&](const QString& coluna) {
        return !q.IsEmpty() && q.FieldByName(coluna)->AsFloat() == 1;
    };
    return {flag(QStringLiteral("VISUALIZA_BENS_PATRIMONIAIS")),
            flag(QStringLiteral("VISUALIZA_BENS_VEICULOS")),
            flag(QStringLiteral("VISUALIZA_BENS_EQUIPAMENTOS"))};
}

namespace {

bool entidadeInativa(const QVariant& entidade) {
    return !entidade.isNull() && session::EntidadeAtiva(entidade.toDouble()) == 0;
}

} // namespace

bool FornecedorInativo(const QVariant& codigoFornecedor) {
    if (codigoFornecedor.isNull()) return false;
    return entidadeInativa(
        session::RetornaCampo(QStringLiteral("VELDO_MAT.FORNECEDOR"), QStringLiteral("ID_ENTIDADE"),
                              QStringLiteral("CODIGO_FORNECEDOR"), QString(), codigoFornecedor));
}

bool ResponsavelInativo(const QString& nome) {
    if (nome.isEmpty()) return false;
    return entidadeInativa(session::RetornaCampo(QStringLiteral("VELDO_RH.FUNCIONARIO"),
                                                 QStringLiteral("ID_ENTIDADE"), QStringLiteral("NOME"),
                                                 QString(), nome));
}

bool MotoristaInativo(const QVariant& codigoFuncionario) {
    if (codigoFuncionario.isNull()) return false;
    return entidadeInativa(
        session::RetornaCampo(QStringLiteral("VELDO_RH.FUNCIONARIO"), QStringLiteral("ID_ENTIDADE"),
                              QStringLiteral("CODIGO_FUNCIONARIO"), QString(), codigoFuncionario));
}

bool TemAgregados(double idBem, bool soBaixados) {
    Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT /*PRG# 7686*/ 1\n"
                            "  FROM VELDO_FIS.BEM_AGREGADO A\n"
                            "  JOIN VELDO_FIS.BEM B ON B.ID_BEM = A.ID_AGREGADO\n"
                            " WHERE A.ID_BEM = :ID_BEM") +
             (soBaixados ? QStringLiteral("\n   AND B.DATA_BAIXA IS NOT NULL") : QString()));
    q.ParamByName(QStringLiteral("ID_BEM")).SetAsFloat(idBem);
    q.Open();
    return !q.IsEmpty();
}

} // namespace assets
