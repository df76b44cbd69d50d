#include "assets/RegrasCiap.h"

#include "platform/db/Query.h"
#include "session/U_Global_Library.h"

#include <cfenv>
#include <cmath>

namespace assets {

using platform::db::Param;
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

namespace {

const QString kAba = QStringLiteral("TabCiap");

void parametro(Query& q, const char* nome, const QVariant& valor) {
    Param& p = q.ParamByName(QString::fromLatin1(nome));
    p.SetDataType(platform::db::FieldType::Float);
    if (valor.isNull() || !valor.isValid())
        p.Clear();
    else
        p.SetValue(valor.toDouble());
}

// Instalment numbers are whole; the messages show them as the user typed them.
QString numero(const QVariant& v) {
    return QString::number(qint64(v.toDouble()));
}

} // namespace

TAnosParcelaCiap AnosParcelaCiap(const QDate& hoje) {
    return {1996, hoje.year() + 5};
}

TResultado ValidaCamposParcelaCiap(const TParcelaCiap& parcela, const QDate& hoje) {
    const auto erro = [](const QString& texto, const char* campo) {
        return recusa(MessageKind::Error, texto, QString::fromLatin1(campo));
    };
    if (parcela.Numero.toDouble() == 0)
        return erro(QStringLiteral("Atenção: É necessário preencher o campo Parcela!"), "NUMERO_PARCELA");
    if (parcela.Ano.toDouble() == 0)
        return erro(QStringLiteral("Atenção: É necessário preencher o campo Ano!"), "ANO");
    const TAnosParcelaCiap anos = AnosParcelaCiap(hoje);
    const double ano = parcela.Ano.toDouble();
    if (ano < anos.Primeiro || ano > anos.Ultimo)
        return erro(
            QStringLiteral("Ano inválido! Informe um ano entre %1 e %2.").arg(anos.Primeiro).arg(anos.Ultimo),
            "ANO");
    const double mes = parcela.Mes.toDouble();
    if (mes < 1 || mes > 12) return erro(QStringLiteral("Mês invalido! Por favor verifique!"), "MES");
    if (parcela.Valor.toDouble() <= 0)
        return erro(QStringLiteral("Atenção: Valor da parcela deve ser maior que Zero!"), "VALOR");
    return {};
}

TResultado ValidaGravacaoParcelaCiap(const TParcelaCiap& parcela, const QVariant& valorBase, bool nova) {
    {
        Query q(&session::mainConnection());
        q.SetSQL(QStringLiteral("SELECT /*PRG# 7687*/ SUM(VALOR)\n"
                                "  FROM VELDO_FIS.CONTA_CORRENTE_CIAP\n"
                                " WHERE ID_BEM = :ID_BEM\n"
                                "   AND NUMERO_PARCELA <> :NUMERO_PARCELA"));
        parametro(q, "ID_BEM", parcela.IdBem);
        parametro(q, "NUMERO_PARCELA", parcela.Numero);
        q.Open();
        const double outras = q.IsEmpty() ? 0 : q.Fields(0)->AsFloat();
        const auto r = [](double x) { return ArredondaPar(x, 2); };
        if (r(valorBase.toDouble()) < r(r(outras) + r(parcela.Valor.toDouble())))
            return recusa(MessageKind::Error,
                          QStringLiteral("A Soma das Parcelas do CIAP ultrapassa o Valor Base CIAP!"), {},
                          kAba);
    }
    if (!nova) return {};
    {
        Query q(&session::mainConnection());
        q.SetSQL(QStringLiteral("SELECT /*PRG# 7687*/ NUMERO_PARCELA\n"
                                "  FROM VELDO_FIS.CONTA_CORRENTE_CIAP\n"
                                " WHERE ID_BEM = :ID_BEM\n"
                                "   AND ANO = :ANO\n"
                                "   AND MES = :MES"));
        parametro(q, "ID_BEM", parcela.IdBem);
        parametro(q, "ANO", parcela.Ano);
        parametro(q, "MES", parcela.Mes);
        q.Open();
        if (!q.IsEmpty())
            return recusa(MessageKind::Error, QStringLiteral("A parcela ") + numero(q.Fields(0)->Value()) +
                                                  QStringLiteral(" já possui o mesmo ano e mês!"));
    }
    Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT /*PRG# 7687*/ NUMERO_PARCELA\n"
                            "  FROM VELDO_FIS.CONTA_CORRENTE_CIAP\n"
                            " WHERE ID_BEM = :ID_BEM\n"
                            "   AND NUMERO_PARCELA = :NUMERO_PARCELA"));
    parametro(q, "ID_BEM", parcela.IdBem);
    parametro(q, "NUMERO_PARCELA", parcela.Numero);
    q.Open();
    if (!q.IsEmpty())
        return recusa(MessageKind::Error,
                      QStringLiteral("A parcela ") + numero(parcela.Numero) + QStringLiteral(" já existe!"));
    return {};
}

TResultado ValidaInclusaoParcelaCiap(const QVariant& idBem, const QVariant& valorBase,
                                     const QVariant& numeroParcelas) {
    if (valorBase.toDouble() <= 0)
        return recusa(MessageKind::Error,
                      QStringLiteral("Valor Base CIAP não pode ser menor ou igual a Zero!"));
    Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT /*PRG# 7687*/ COUNT(*)\n"
                            "  FROM VELDO_FIS.CONTA_CORRENTE_CIAP\n"
                            " WHERE ID_BEM = :ID_BEM"));
    parametro(q, "ID_BEM", idBem);
    q.Open();
    // An empty count is no count at all: the plan has no room.
    const qint64 total = qint64(numeroParcelas.toDouble());
    if (q.Fields(0)->AsInteger() == total)
        return recusa(MessageKind::Error,
                      QStringLiteral("Quantidade de parcelas inseridas já atingiu o total de ") +
                          QString::number(total) + QStringLiteral(" parcelas!"));
    return {};
}

TProximaParcelaCiap ProximaParcelaCiap(const QVariant& idBem) {
    Query q(&session::mainConnection());
    // Months are counted from year 0 so that the latest (year, month) is one MAX.
    q.SetSQL(QStringLiteral("SELECT /*PRG# 7687*/ MAX(C.NUMERO_PARCELA) NUMERO,\n"
                            "       MAX(C.ANO * 12 + C.MES - 1) ULTIMO_MES,\n"
                            "       TO_CHAR({SYSDATE}, 'YYYY') ANO_ATUAL,\n"
                            "       TO_CHAR({SYSDATE}, 'MM') MES_ATUAL\n"
                            "  FROM VELDO_FIS.CONTA_CORRENTE_CIAP C\n"
                            " WHERE C.ID_BEM = :ID_BEM"));
    parametro(q, "ID_BEM", idBem);
    q.Open();
    TProximaParcelaCiap p;
    p.Numero = q.Fields(0)->AsFloat() + 1;
    const qint64 ultimo = q.Fields(1)->IsNull() ? q.Fields(2)->AsString().toLongLong() * 12 +
                                                      q.Fields(3)->AsString().toLongLong() - 1
                                                : qint64(q.Fields(1)->AsFloat());
    p.Ano = int((ultimo + 1) / 12);
    p.Mes = int((ultimo + 1) % 12) + 1;
    return p;
}

void GeraParcelasCiap(const QVariant& idBem, const QDateTime& dataAquisicao, const QVariant& valorBase,
                      const QVariant& numeroParcelas) {
    Query q(&session::mainConnection());
    q.AddSQL(QStringLiteral("{CALL veldo_fis.pkg_conta_corrente_ciap.gerar_parcela(:ID_BEM,"));
    q.AddSQL(QStringLiteral(":DATA_AQUISICAO,"));
    q.AddSQL(QStringLiteral(":VALOR_BASE_CIAP,"));
    q.AddSQL(QStringLiteral(":NUMERO_PARCELA_CIAP)}"));
    parametro(q, "ID_BEM", idBem);
    Param& data = q.ParamByName(QStringLiteral("DATA_AQUISICAO"));
    data.SetDataType(platform::db::FieldType::DateTime);
    if (dataAquisicao.isValid()) data.SetValue(dataAquisicao);
    parametro(q, "VALOR_BASE_CIAP", valorBase);
    parametro(q, "NUMERO_PARCELA_CIAP", numeroParcelas);
    q.ExecSQL();
}

void GeraParcelasItemEntradaCiap(const QVariant& sequencialItemEntrada, const QVariant& numeroParcelas,
                                 const QVariant& valorBase) {
    Query q(&session::mainConnection());
    q.AddSQL(QStringLiteral("{CALL VELDO_MAT.PKG_ITEM_ENTRADA_BEM_CIAP.GERAR_PARCELA_ITEM_ENTRADA("
                            ":SEQUENCIAL_ITEM_ENTRADA,"));
    q.AddSQL(QStringLiteral(":NUMERO_PARCELAS,"));
    q.AddSQL(QStringLiteral(":VALOR_CREDITO,"));
    q.AddSQL(QStringLiteral(":VALOR_PARCELA)}"));
    parametro(q, "SEQUENCIAL_ITEM_ENTRADA", sequencialItemEntrada);
    parametro(q, "NUMERO_PARCELAS", numeroParcelas);
    parametro(q, "VALOR_CREDITO", valorBase);
    // The routine splits the credit itself; without a count the instalment has no value.
    const double parcelas = numeroParcelas.toDouble();
    parametro(q, "VALOR_PARCELA", parcelas == 0 ? QVariant() : QVariant(valorBase.toDouble() / parcelas));
    q.ExecSQL();
}

void EspelhaParcelaCiap(TMudancaParcela mudanca, const QVariant& sequencialItemEntrada,
                        const QVariant& numero, const QVariant& valor) {
    Query q(&session::mainConnection());
    switch (mudanca) {
    case TMudancaParcela::Nova:
        q.SetSQL(QStringLiteral(
            "INSERT INTO VELDO_MAT.ITEM_ENTRADA_BEM_CIAP\n"
            "       (ID_ITEM_ENTRADA_BEM_CIAP, SEQUENCIAL_ITEM_ENTRADA, NUMERO_PARCELA, VALOR)\n"
            "VALUES ({NEXTVAL VELDO_MAT.SQ_ITEM_ENTRADA_BEM_CIAP}, :SEQUENCIAL_ITEM_ENTRADA,\n"
            "        :NUMERO_PARCELA, :VALOR)"));
        parametro(q, "VALOR", valor);
        break;
    case TMudancaParcela::Alterada:
        q.SetSQL(QStringLiteral("UPDATE VELDO_MAT.ITEM_ENTRADA_BEM_CIAP\n"
                                "   SET VALOR = :VALOR\n"
                                " WHERE NUMERO_PARCELA = :NUMERO_PARCELA\n"
                                "   AND SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA"));
        parametro(q, "VALOR", valor);
        break;
    case TMudancaParcela::Excluida:
        q.SetSQL(QStringLiteral("DELETE FROM VELDO_MAT.ITEM_ENTRADA_BEM_CIAP\n"
                                " WHERE NUMERO_PARCELA = :NUMERO_PARCELA\n"
                                "   AND SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA"));
        break;
    }
    parametro(q, "SEQUENCIAL_ITEM_ENTRADA", sequencialItemEntrada);
    parametro(q, "NUMERO_PARCELA", numero);
    q.ExecSQL();
}

} // namespace assets
