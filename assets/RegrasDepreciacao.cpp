#include "assets/RegrasDepreciacao.h"

#include "assets/CamposRegra.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>
#include <algorithm>

namespace assets {

using platform::db::DataSet;
using platform::db::DataSetState;
using platform::db::Field;
using platform::db::Query;

namespace {

using regras::campo;

double numero(const DataSet& ds, const char* nome) {
    return campo(ds, nome)->AsFloat();
}

bool baixado(const DataSet& bem) {
    return !campo(bem, "DATA_BAIXA")->IsNull();
}

// Written off or marked fully depreciated: nothing is left, neither value nor time.
bool encerrado(const DataSet& bem) {
    return baixado(bem) || numero(bem, "DEPRECIADO") == 1;
}

// The summary of the asset's ledger. R is the latest revaluation depreciated in the ledger, T what
// was depreciated of the asset's own base and TR of revaluation R; BR is the base of the asset's
// latest revaluation and AR what that revaluation brought depreciated, when the company counts it.
// What was depreciated before (the asset's :ACUMULADA, AR) is depreciation taken, never more to
// depreciate: it counts with T and TR. A base of zero leaves no time to depreciate rather than
// failing the division (Oracle and PostgreSQL raise on it).
const QString& sqlResumo() {
    static const QString sql = QStringLiteral(
        "SELECT /*PRG# 7686*/ E.DATA_ACUMULADA, E.CALCULOU_DEPRECIACAO,\n"
        "       CASE WHEN :ENCERRADO = 1 THEN 0\n"
        "            ELSE NVL(ROUND(:VIDA_UTIL - :VIDA_UTIL * (:ACUMULADA + E.T + NVL(E.TR, 0) + NVL(E.AR, "
        "0))\n"
        "                           / NULLIF(:VALOR_BASE_DEPRECIACAO + NVL(E.BR, 0), 0), 2), 0)\n"
        "       END TEMPO_RESIDUAL,\n"
        "       E.T VALOR_TOTAL_DEPRECIACAO\n"
        "  FROM (SELECT L.DATA_ACUMULADA, L.CALCULOU_DEPRECIACAO, L.T,\n"
        "               (SELECT SUM(CR.VALOR)\n"
        "                  FROM VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO CR\n"
        "                 WHERE CR.ID_BEM = :ID_BEM\n"
        "                   AND CR.ID_BEM_REAVALIACAO = L.R) TR,\n"
        "               (SELECT RV.VALOR_DEPRECIACAO_REAVALIACAO\n"
        "                  FROM VELDO_FIS.BEM_REAVALIACAO RV\n"
        "                 WHERE RV.ID_BEM_REAVALIACAO = (SELECT MAX(RM.ID_BEM_REAVALIACAO)\n"
        "                                                  FROM VELDO_FIS.BEM_REAVALIACAO RM\n"
        "                                                 WHERE RM.ID_BEM = :ID_BEM)) BR,\n"
        "               (SELECT CASE WHEN NVL((SELECT P.CONSIDERA_DEPRECIACAO_ACUM\n"
        "                                        FROM VELDO_FIS.PARAMETRO_PATRIMONIO P\n"
        "                                       WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA), 0) <> 0\n"
        "                            THEN NVL(RA.VALOR_DEPRECIACAO_ACUMULADA, 0) ELSE 0 END\n"
        "                  FROM VELDO_FIS.BEM_REAVALIACAO RA\n"
        "                 WHERE RA.ID_BEM_REAVALIACAO = (SELECT MAX(RN.ID_BEM_REAVALIACAO)\n"
        "                                                  FROM VELDO_FIS.BEM_REAVALIACAO RN\n"
        "                                                 WHERE RN.ID_BEM = :ID_BEM)) AR\n"
        "          FROM (SELECT MAX(C.ID_BEM_REAVALIACAO) R, MAX(C.DATA_REFERENCIA) DATA_ACUMULADA,\n"
        "                       COUNT(C.ID_HISTORICO_DEPRECIACAO) CALCULOU_DEPRECIACAO,\n"
        "                       NVL(SUM(CASE WHEN C.ID_BEM_REAVALIACAO IS NULL\n"
        "                                    THEN C.VALOR ELSE 0 END), 0) T\n"
        "                  FROM VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO C\n"
        "                 WHERE C.ID_BEM = :ID_BEM\n"
        "                 GROUP BY C.ID_BEM) L) E");
    return sql;
}

// The revaluations of the latest date up to the end of the month, each with its base less what
// it brought depreciated (when the company counts it) and what the ledger depreciated of it by
// then. Assets of a company without asset parameters have none.
const QString& sqlResidualReavaliacao() {
    static const QString sql =
        QStringLiteral("SELECT /*PRG# 7687*/ NVL(SUM(R.VALOR_DEPRECIACAO_REAVALIACAO\n"
                       "           - CASE WHEN NVL(P.CONSIDERA_DEPRECIACAO_ACUM, 0) <> 0\n"
                       "                  THEN NVL(R.VALOR_DEPRECIACAO_ACUMULADA, 0) ELSE 0 END\n"
                       "           - NVL((SELECT SUM(C.VALOR)\n"
                       "                    FROM VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO C\n"
                       "                   WHERE C.ID_BEM_REAVALIACAO = R.ID_BEM_REAVALIACAO\n"
                       "                     AND C.DATA_REFERENCIA\n"
                       "                         <= LAST_DAY(TO_DATE(:DATA_BASE, 'DD/MM/YYYY'))), 0)), 0)\n"
                       "  FROM VELDO_FIS.BEM_REAVALIACAO R\n"
                       "  JOIN VELDO_FIS.BEM B ON B.ID_BEM = R.ID_BEM\n"
                       "  JOIN VELDO_FIS.PARAMETRO_PATRIMONIO P ON P.CODIGO_EMPRESA = B.CODIGO_EMPRESA\n"
                       " WHERE R.ID_BEM = :ID_BEM\n"
                       "   AND R.DATA_REAVALIACAO = (SELECT MAX(RD.DATA_REAVALIACAO)\n"
                       "                               FROM VELDO_FIS.BEM_REAVALIACAO RD\n"
                       "                              WHERE RD.ID_BEM = :ID_BEM\n"
                       "                                AND RD.DATA_REAVALIACAO\n"
                       "                                    <= LAST_DAY(TO_DATE(:DATA_BASE, 'DD/MM/YYYY')))");
    return sql;
}

} // namespace

int ConsideraAcumulada(const DataSet& bem) {
    const Field* f = bem.FindField(QStringLiteral("CONSIDERA_DEPRECIACAO_ACUM"));
    return f ? int(f->AsInteger()) : 0;
}

double AcumuladaConsiderada(const DataSet& bem) {
    return ConsideraAcumulada(bem) == 1 ? numero(bem, "VALOR_DEPRECIACAO_ACUMULADA") : 0;
}

double ResidualDaBase(double base, double depreciado) {
    return std::min(base, base - depreciado);
}

void AtualizaDepreciacao(DataSet& bem, Query* consulta) {
    if (!bem.InEditMode()) return;
    const double base = numero(bem, "VALOR_BASE_DEPRECIACAO");
    const double acumulada = AcumuladaConsiderada(bem);

    std::optional<Query> propria;
    if (!consulta) consulta = &propria.emplace(&session::mainConnection(), QStringLiteral("Q_Depreciacao"));
    Query& q = *consulta;
    q.Close();
    if (q.SQL() != sqlResumo()) q.SetSQL(sqlResumo());
    q.ParamByName(QStringLiteral("ID_BEM")).SetAsFloat(numero(bem, "ID_BEM"));
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(numero(bem, "CODIGO_EMPRESA"));
    q.ParamByName(QStringLiteral("ENCERRADO")).SetAsInteger(encerrado(bem) ? 1 : 0);
    q.ParamByName(QStringLiteral("VIDA_UTIL")).SetAsFloat(numero(bem, "VIDA_UTIL"));
    q.ParamByName(QStringLiteral("VALOR_BASE_DEPRECIACAO")).SetAsFloat(base);
    q.ParamByName(QStringLiteral("ACUMULADA")).SetAsFloat(acumulada);
    q.Open();
    // A statement left open holds the database file's read lock on SQLite: closed whatever happens.
    const auto fecha = qScopeGuard([&q] { q.Close(); });
    if (q.IsEmpty()) return;
    const double total = q.Fields(3)->AsFloat();
    campo(bem, "DATA_ACUMULADA")->SetValue(q.Fields(0)->Value());
    campo(bem, "CALCULOU_DEPRECIACAO")->SetAsFloat(q.Fields(1)->AsFloat());
    campo(bem, "TEMPO_RESIDUAL")->SetAsFloat(q.Fields(2)->AsFloat());
    campo(bem, "VALOR_RESIDUAL")->SetAsFloat(encerrado(bem) ? 0 : ResidualDaBase(base, acumulada + total));
    campo(bem, "VALOR_TOTAL_DEPRECIACAO")->SetAsFloat(total);
}

double ValorResidualReavaliacao(const QVariant& vDataBase, const QVariant& vIdBem) {
    // An empty date is the calendar's day zero, before any revaluation.
    QDate data = vDataBase.toDateTime().date();
    if (vDataBase.isNull() || !data.isValid()) data = QDate(1899, 12, 30);
    const QString mes = QStringLiteral("01/%1/%2")
                            .arg(data.month(), 2, 10, QLatin1Char('0'))
                            .arg(data.year(), 4, 10, QLatin1Char('0'));
    Query q(&session::mainConnection(), QStringLiteral("Q_ResidualReavaliacao"));
    q.SetSQL(sqlResidualReavaliacao());
    q.ParamByName(QStringLiteral("DATA_BASE")).SetAsString(mes);
    q.ParamByName(QStringLiteral("ID_BEM")).SetAsFloat(vIdBem.toDouble());
    q.Open();
    return q.IsEmpty() ? 0 : q.Fields(0)->AsFloat();
}

std::optional<TDepreciacaoCategoria> AplicaCategoria(DataSet& bem) {
    if (!bem.InEditMode() || baixado(bem) || numero(bem, "VALOR_TOTAL_DEPRECIACAO") != 0) return std::nullopt;
    Query q(&session::mainConnection(), QStringLiteral("Q_Categoria"));
    q.SetSQL(QStringLiteral("select /*PRG# 7687*/ calcular_depreciacao, taxa_depreciacao, vida_util from "
                            "veldo_fis.categoria ") +
             QStringLiteral(" where id_categoria = :id_categoria "));
    q.ParamByName(QStringLiteral("id_categoria")).SetAsFloat(numero(bem, "ID_CATEGORIA"));
    q.Open();
    // A category that does not exist depreciates nothing and imposes no rate.
    const double calcular = q.IsEmpty() ? 0 : q.Fields(0)->AsFloat();
    const double taxa = q.IsEmpty() ? 0 : q.Fields(1)->AsFloat();
    campo(bem, "CALCULAR_DEPRECIACAO")->SetAsFloat(calcular);
    TDepreciacaoCategoria r;
    if (calcular != 1) return r;
    r.MostraAba = true;
    if (taxa != 0) {
        campo(bem, "TAXA_DEPRECIACAO")->SetAsFloat(taxa);
        campo(bem, "VIDA_UTIL")->SetAsFloat(100 / taxa);
        r.TaxaTravada = true;
    }
    return r;
}

void AplicaTaxa(DataSet& bem) {
    if (!bem.InEditMode()) return;
    const double taxa = numero(bem, "TAXA_DEPRECIACAO");
    campo(bem, "VIDA_UTIL")->SetAsFloat(taxa != 0 ? 100 / taxa : 0);
}

void PreencheBaseEResidual(DataSet& bem) {
    if (!bem.InEditMode()) return;
    const int flag = ConsideraAcumulada(bem);
    // The flag's other values leave base and residual as they are.
    if (flag != 0 && flag != 1) return;
    Field* base = campo(bem, "VALOR_BASE_DEPRECIACAO");
    // What the asset brought depreciated is part of what has been depreciated of its cost, never
    // more cost to depreciate: the base is the acquisition value whatever the flag.
    if (base->AsFloat() == 0) base->SetAsFloat(numero(bem, "VALOR_AQUISICAO"));
    if (numero(bem, "DEPRECIADO") == 0 && !baixado(bem))
        campo(bem, "VALOR_RESIDUAL")
            ->SetAsFloat(ResidualDaBase(base->AsFloat(),
                                        AcumuladaConsiderada(bem) + numero(bem, "VALOR_TOTAL_DEPRECIACAO")));
}

std::optional<bool> EntraDepreciacao(DataSet& bem) {
    if (!bem.InEditMode()) return std::nullopt;
    PreencheBaseEResidual(bem);
    // Once the asset came from a purchase invoice or a run posted for it, what it brought with it
    // is history.
    return campo(bem, "SEQUENCIAL_ITEM_ENTRADA")->IsNull() && numero(bem, "CALCULOU_DEPRECIACAO") == 0;
}

void ValoresIniciaisReavaliacao(DataSet& reavaliacao, const DataSet& bem) {
    campo(reavaliacao, "ID_BEM_REAVALIACAO")
        ->SetAsFloat(session::ProximoSequencial(QStringLiteral("veldo_fis.sq_bem_reavaliacao")));
    campo(reavaliacao, "ID_BEM")->SetValue(campo(bem, "ID_BEM")->Value());
    const double anterior =
        ValorResidualReavaliacao(campo(bem, "DATA_ACUMULADA")->Value(), campo(bem, "ID_BEM")->Value());
    campo(reavaliacao, "VALOR_RESIDUAL_REAVALIACAOANT")->SetAsFloat(anterior);
    campo(reavaliacao, "VALOR_BASE_DEPRECIACAO_BEM")->SetAsFloat(numero(bem, "VALOR_BASE_DEPRECIACAO"));
    campo(reavaliacao, "VALOR_RESIDUAL_BEM")->SetAsFloat(numero(bem, "VALOR_RESIDUAL") + anterior);
    campo(reavaliacao, "VIDA_UTIL_BEM")->SetAsFloat(numero(bem, "VIDA_UTIL"));
    campo(reavaliacao, "TAXA_DEPRECIACAO_BEM")->SetAsFloat(numero(bem, "TAXA_DEPRECIACAO"));
    for (const char* zero : {"VALOR_REAVALIACAO", "TEMPO_REMANESCENTE", "VALOR_DEPRECIACAO_ACUMULADA"})
        campo(reavaliacao, zero)->SetAsFloat(0);
}

void CalcularValoresDepreciacao(DataSet& reavaliacao) {
    if (!reavaliacao.InEditMode()) return;
    Field* base = campo(reavaliacao, "VALOR_DEPRECIACAO_REAVALIACAO");
    Field* taxa = campo(reavaliacao, "TAXA_REMANESCENTE");
    Field* taxaNova = campo(reavaliacao, "TAXA_DEPRECIACAO_BEM_NOVO");
    base->SetAsFloat(numero(reavaliacao, "VALOR_REAVALIACAO") - numero(reavaliacao, "VALOR_RESIDUAL_BEM"));
    const double tempo = numero(reavaliacao, "TEMPO_REMANESCENTE");
    if (tempo <= 0) {
        taxa->SetAsFloat(0);
        taxaNova->SetAsFloat(0);
        base->SetAsFloat(0);
        return;
    }
    taxa->SetAsFloat(100 / tempo);
    // The new rate is the base spread over the remaining time, as a share of the base: the
    // remaining rate. A revaluation to the residual value (base 0) keeps that rate too, so the asset
    // goes on depreciating over the time typed.
    const double b = base->AsFloat();
    taxaNova->SetAsFloat(b != 0 ? (b / tempo * 100) / b : 100 / tempo);
}

void AntesGravarReavaliacao(DataSet& reavaliacao) {
    for (const char* nome : {"VALOR_DEPRECIACAO_REAVALIACAO", "TEMPO_REMANESCENTE"}) {
        Field* f = campo(reavaliacao, nome);
        if (f->IsNull()) f->SetAsFloat(0);
    }
}

bool PodeExcluirReavaliacao(const DataSet& reavaliacao, bool bemBaixado) {
    if (bemBaixado || !reavaliacao.Active() || reavaliacao.IsEmpty()) return false;
    return numero(reavaliacao, "TEM_DEPRECIACAO") == 0;
}

bool ReavaliacaoSomenteLeitura(const DataSet& reavaliacao) {
    return reavaliacao.Active() && !reavaliacao.IsEmpty() && numero(reavaliacao, "TEM_DEPRECIACAO") != 0;
}

} // namespace assets
