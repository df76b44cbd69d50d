#include "assets/RegrasCiap.h"

#include "platform/db/Query.h"
#include "session/U_Global_Library.h"

#include <cfenv>
#include <cmath>

namespace assets {

using platform::db::Query;
using platform::ui::MessageKind;

double ArredondaPar(double x, int casas) {
    const double escala = std::pow(10.0, casas);
    // Money typed as 333.335 is stored as 333.33499999…: the scaled value is first cleared of
    // that binary noise, so that a written half is a half.
    const double escalado = std::round(x * escala * 1e6) / 1e6;
    const int modo = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(escalado);
    std::fesetround(modo);
    return r / escala;
}

TResultado ValidaParcelasCiap(const QVariant& idBem, const QVariant& numeroParcelas,
                              const QVariant& valorBase) {
    Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT /*PRG# 7687*/ NUMERO_PARCELA, VALOR\n"
                            "  FROM VELDO_FIS.CONTA_CORRENTE_CIAP\n"
                            " WHERE ID_BEM = :ID_BEM\n"
                            " ORDER BY NUMERO_PARCELA"));
    q.ParamByName(QStringLiteral("ID_BEM")).SetValue(idBem);
    q.Open();
    int quantidade = 0;
    double soma = 0;
    bool pulada = false;
    double anterior = 0;
    for (; !q.Eof(); q.Next()) {
        const double numero = q.Fields(0)->AsFloat();
        if (quantidade > 0 && numero != anterior + 1) pulada = true;
        anterior = numero;
        soma += q.Fields(1)->AsFloat();
        ++quantidade;
    }
    if (quantidade == 0) return {};
    const auto falha = [](const QString& texto) {
        return recusa(MessageKind::Error, texto, {}, QStringLiteral("TabCiap"));
    };
    if (quantidade != numeroParcelas.toDouble())
        return falha(QStringLiteral("A quantidade de Parcelas do CIAP inserida não confere com o Número de "
                                    "Parcelas exigido!"));
    if (pulada) return falha(QStringLiteral("Atenção: Existe numeração de Parcela pulada!"));
    if (ArredondaPar(soma, 3) != ArredondaPar(valorBase.toDouble(), 3))
        return falha(QStringLiteral("A Soma das Parcelas do CIAP não confere com o Valor Base CIAP!"));
    return {};
}

} // namespace assets
