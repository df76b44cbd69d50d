#include "assets/ValorNoTempo.h"

#include "assets/CamposRegra.h"
#include "assets/RegrasDepreciacao.h"
#include "platform/db/Query.h"
#include "session/U_Global_Library.h"

#include <algorithm>

namespace assets {

using platform::db::DataSet;
using platform::db::Query;
using regras::campo;

namespace {

QDate fimDoMes(const QDate& d) {
    return QDate(d.year(), d.month(), d.daysInMonth());
}

} // namespace

std::vector<TPontoValor> SerieValor(const TEntradaValor& e) {
    std::vector<TPontoValor> serie;
    if (!e.Inicio.isValid() || !e.Fim.isValid() || e.Inicio > e.Fim) return serie;
    std::vector<TLancamentoValor> lancamentos = e.Lancamentos;
    std::stable_sort(lancamentos.begin(), lancamentos.end(),
                     [](const TLancamentoValor& a, const TLancamentoValor& b) { return a.Data < b.Data; });
    size_t proximo = 0;
    double proprio = 0;                                         // depreciated of the own base so far
    std::vector<double> reavaliado(e.Reavaliacoes.size(), 0.0); // of each revaluation so far
    for (QDate mes = fimDoMes(e.Inicio); mes <= fimDoMes(e.Fim); mes = fimDoMes(mes.addDays(1))) {
        for (; proximo < lancamentos.size() && lancamentos[proximo].Data <= mes; ++proximo) {
            const TLancamentoValor& l = lancamentos[proximo];
            if (l.Reavaliacao == 0) {
                proprio += l.Valor;
                continue;
            }
            for (size_t i = 0; i < e.Reavaliacoes.size(); ++i)
                if (e.Reavaliacoes[i].Id == l.Reavaliacao) reavaliado[i] += l.Valor;
        }
        TPontoValor p;
        p.Mes = mes;
        const bool encerrado = e.EncerradoEm.isValid() && fimDoMes(e.EncerradoEm) <= mes;
        p.Valor = encerrado ? 0 : ResidualDaBase(e.Base, e.Acumulada + proprio);
        p.ComReavaliacoes = p.Valor;
        if (!encerrado)
            for (size_t i = 0; i < e.Reavaliacoes.size(); ++i)
                if (e.Reavaliacoes[i].Data.isValid() && e.Reavaliacoes[i].Data <= mes)
                    p.ComReavaliacoes += e.Reavaliacoes[i].Base - reavaliado[i];
        serie.push_back(p);
    }
    return serie;
}

TEntradaValor EntradaValor(const DataSet& bem, const QDate& hoje) {
    TEntradaValor e;
    const double idBem = campo(bem, "ID_BEM")->AsFloat();
    // A revaluation's base counts less what it brought depreciated whenever the company's flag is
    // set, as the summary counts it.
    const bool acumuladaReavaliacao = ConsideraAcumulada(bem) != 0;
    e.Base = campo(bem, "VALOR_BASE_DEPRECIACAO")->AsFloat();
    e.Acumulada = AcumuladaConsiderada(bem);
    e.Inicio = campo(bem, "DATA_AQUISICAO")->AsDateTime().date();
    e.Fim = hoje;
    if (!campo(bem, "DATA_BAIXA")->IsNull())
        e.EncerradoEm = campo(bem, "DATA_BAIXA")->AsDateTime().date();
    else if (campo(bem, "DEPRECIADO")->AsFloat() == 1) {
        const QDate depreciado = campo(bem, "DATA_DEPRECIADO")->AsDateTime().date();
        e.EncerradoEm = depreciado.isValid() ? depreciado : hoje;
    }

    Query q(&session::mainConnection(), QStringLiteral("Q_ValorNoTempo"));
    q.SetSQL(
        QStringLiteral("SELECT /*PRG# 7686*/ C.DATA_REFERENCIA, C.VALOR, NVL(C.ID_BEM_REAVALIACAO, 0) R\n"
                       "  FROM VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO C\n"
                       " WHERE C.ID_BEM = :ID_BEM\n"
                       " ORDER BY C.DATA_REFERENCIA, C.ID_CONTA_CORRENTE_DEPRECIACAO"));
    q.ParamByName(QStringLiteral("ID_BEM")).SetAsFloat(idBem);
    q.Open();
    for (; !q.Eof(); q.Next())
        e.Lancamentos.push_back(
            {q.Fields(0)->AsDateTime().date(), q.Fields(1)->AsFloat(), q.Fields(2)->AsFloat()});
    q.Close();

    q.SetSQL(QStringLiteral(
        "SELECT /*PRG# 7686*/ R.ID_BEM_REAVALIACAO, R.DATA_REAVALIACAO,\n"
        "       NVL(R.VALOR_DEPRECIACAO_REAVALIACAO, 0) - NVL(R.VALOR_DEPRECIACAO_ACUMULADA, 0) * "
        ":ACUMULADA\n"
        "  FROM VELDO_FIS.BEM_REAVALIACAO R\n"
        " WHERE R.ID_BEM = :ID_BEM\n"
        " ORDER BY R.DATA_REAVALIACAO, R.ID_BEM_REAVALIACAO"));
    q.ParamByName(QStringLiteral("ID_BEM")).SetAsFloat(idBem);
    q.ParamByName(QStringLiteral("ACUMULADA")).SetAsFloat(acumuladaReavaliacao ? 1 : 0);
    q.Open();
    for (; !q.Eof(); q.Next())
        e.Reavaliacoes.push_back(
            {q.Fields(0)->AsFloat(), q.Fields(1)->AsDateTime().date(), q.Fields(2)->AsFloat()});
    q.Close();
    // Nothing before the first entry when the acquisition date is missing.
    if (!e.Inicio.isValid() && !e.Lancamentos.empty()) e.Inicio = e.Lancamentos.front().Data;
    return e;
}

} // namespace assets
