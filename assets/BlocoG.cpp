#include "assets/BlocoG.h"
#include "assets/EtiquetasBem.h"

#include "platform/db/Query.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringEncoder>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace assets {

using platform::db::Query;

const std::vector<TRegistroLeiaute>& LeiauteBlocoG() {
    static const std::vector<TRegistroLeiaute> leiaute = {
        {QStringLiteral("0300"),
         {QStringLiteral("REG"), QStringLiteral("COD_IND_BEM"), QStringLiteral("IDENT_MERC"),
          QStringLiteral("DESCR_ITEM"), QStringLiteral("COD_PRNC"), QStringLiteral("COD_CTA"),
          QStringLiteral("NR_PARC")}},
        {QStringLiteral("0305"),
         {QStringLiteral("REG"), QStringLiteral("COD_CCUS"), QStringLiteral("FUNC"),
          QStringLiteral("VIDA_UTIL")}},
        {QStringLiteral("G001"), {QStringLiteral("REG"), QStringLiteral("IND_MOV")}},
        {QStringLiteral("G110"),
         {QStringLiteral("REG"), QStringLiteral("DT_INI"), QStringLiteral("DT_FIN"),
          QStringLiteral("SALDO_IN_ICMS"), QStringLiteral("SOM_PARC"), QStringLiteral("VL_TRIB_EXP"),
          QStringLiteral("VL_TOTAL"), QStringLiteral("IND_PER_SAI"), QStringLiteral("ICMS_APROP"),
          QStringLiteral("SOM_ICMS_OC")}},
        {QStringLiteral("G125"),
         {QStringLiteral("REG"), QStringLiteral("COD_IND_BEM"), QStringLiteral("DT_MOV"),
          QStringLiteral("TIPO_MOV"), QStringLiteral("VL_IMOB_ICMS_OP"), QStringLiteral("VL_IMOB_ICMS_ST"),
          QStringLiteral("VL_IMOB_ICMS_FRT"), QStringLiteral("VL_IMOB_ICMS_DIF"), QStringLiteral("NUM_PARC"),
          QStringLiteral("VL_PARC_PASS")}},
        {QStringLiteral("G126"),
         {QStringLiteral("REG"), QStringLiteral("DT_INI"), QStringLiteral("DT_FIM"),
          QStringLiteral("NUM_PARC"), QStringLiteral("VL_PARC_PASS"), QStringLiteral("VL_TRIB_OC"),
          QStringLiteral("VL_TOTAL"), QStringLiteral("IND_PER_SAI"), QStringLiteral("VL_PARC_APROP")}},
        {QStringLiteral("G130"),
         {QStringLiteral("REG"), QStringLiteral("IND_EMIT"), QStringLiteral("COD_PART"),
          QStringLiteral("COD_MOD"), QStringLiteral("SERIE"), QStringLiteral("NUM_DOC"),
          QStringLiteral("CHV_NFE_CTE"), QStringLiteral("DT_DOC"), QStringLiteral("NUM_DA")}},
        {QStringLiteral("G140"),
         {QStringLiteral("REG"), QStringLiteral("NUM_ITEM"), QStringLiteral("COD_ITEM"),
          QStringLiteral("QTDE"), QStringLiteral("UNID"), QStringLiteral("VL_ICMS_OP_APLICADO"),
          QStringLiteral("VL_ICMS_ST_APLICADO"), QStringLiteral("VL_ICMS_FRT_APLICADO"),
          QStringLiteral("VL_ICMS_DIF_APLICADO")}},
        {QStringLiteral("G990"), {QStringLiteral("REG"), QStringLiteral("QTD_LIN_G")}},
    };
    return leiaute;
}

int CamposRegistro(QStringView registro) {
    for (const TRegistroLeiaute& r : LeiauteBlocoG())
        if (r.Registro == registro) return int(r.Campos.size());
    return 0;
}

QDate LeMesBlocoG(const QString& texto) {
    static const QRegularExpression barra(QStringLiteral("^(\\d{2})/(\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    const QString t = texto.trimmed();
    int ano = 0, mes = 0;
    if (const auto m = barra.match(t); m.hasMatch()) {
        mes = m.captured(1).toInt();
        ano = m.captured(2).toInt();
    } else if (const auto m2 = iso.match(t); m2.hasMatch()) {
        ano = m2.captured(1).toInt();
        mes = m2.captured(2).toInt();
    }
    if (mes < 1 || mes > 12 || ano < 1900) return {};
    return QDate(ano, mes, 1);
}

namespace {

// Rounded half away from zero, after rounding to a millionth, so that 0.125 stored as
// 0.12499999… still rounds up.
qint64 arredonda(long double v) {
    return std::llround(std::round(v * 1e6L) / 1e6L);
}

// A value in units of its last decimal.
qint64 unidades(long double v, int decimais) {
    return arredonda(v * std::pow(10.0L, decimais));
}

// A number as the layout writes it: its decimals after a comma, no grouping.
QString numero(qint64 u, int decimais) {
    const bool negativo = u < 0;
    const qint64 a = negativo ? -u : u;
    qint64 escala = 1;
    for (int k = 0; k < decimais; ++k)
        escala *= 10;
    QString s = QString::number(a / escala);
    if (decimais > 0) s += u',' + QString::number(a % escala).rightJustified(decimais, u'0');
    return negativo ? u'-' + s : s;
}

QString data(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("ddMMyyyy")) : QString();
}

// Text as a field holds it: the separator and line breaks would split the record.
QString texto(const QString& s) {
    QString t = s;
    for (QChar& c : t)
        if (c == u'|' || c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
    return t.trimmed();
}

// A record's line, its field count checked against the layout table.
QString linha(const QString& registro, const QStringList& campos) {
    if (campos.size() + 1 != CamposRegistro(registro))
        throw std::logic_error("record " + registro.toStdString() + " built with the wrong number of fields");
    return u'|' + registro + u'|' + campos.join(u'|') + u'|';
}

// Upper case without accents, for matching write-off type names.
QString chave(const QString& s) {
    const QString d = s.normalized(QString::NormalizationForm_D);
    QString out;
    for (const QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing) out += c.toUpper();
    return out;
}

// The movement type of a write-off before the end of the plan, from the type's name: loss, theft,
// scrapping and the like are a perishing; a return to the supplier or a type called "other" is
// another exit; a sale, donation, transfer or a name that says none of these, an alienation.
QString tipoSaida(const QString& tipoBaixa) {
    static const QRegularExpression perecimento(
        QStringLiteral("PERD|EXTRAV|ROUB|FURT|SUCAT|DETERIOR|PERECI|SINISTR|AVARI|INCEND"));
    static const QRegularExpression outras(QStringLiteral("DEVOLU|OUTR"));
    const QString k = chave(tipoBaixa);
    if (perecimento.match(k).hasMatch()) return QStringLiteral("PE");
    if (outras.match(k).hasMatch()) return QStringLiteral("OT");
    return QStringLiteral("AT");
}

QDate diaDe(const platform::db::Field* f) {
    return f->IsNull() ? QDate() : f->AsDateTime().date();
}

struct Bem {
    double id = 0;
    QString codigo;
    QString descricao;
    QDate aquisicao, baixa;
    bool origemN = false;
    QVariant itemEntrada;
    double credito = 0; // the ICMS of the asset's entry: the original credit when the plan is shorter
    int parcelas = 0;
    QVariant vidaUtil, objetoCusto;
    QString funcao, tipoBaixa;
    bool temParcela = false;
    int numeroParcela = 0;
    double valorParcela = 0;
    int ultimaParcela = 0; // the highest active instalment number up to the month
};

struct Movimento {
    const Bem* bem;
    QString tipo;
    bool comParcela;
};

std::vector<Bem> bensDoMes(double empresa, const QDate& inicio, const QDate& fim) {
    Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral(
        "SELECT /*PRG# 7686*/ B.ID_BEM, B.CODIGO_BEM, CAST(B.CODIGO_BEM AS VARCHAR(200)) CODIGO_TEXTO,\n"
        "       B.DESCRICAO, B.DATA_AQUISICAO, B.DATA_BAIXA, B.ORIGEM,\n"
        "       B.SEQUENCIAL_ITEM_ENTRADA, B.VALOR_BASE_CIAP, B.NUMERO_PARCELA_CIAP, B.VALOR_ORIGINAL_CIAP,\n"
        "       B.VIDA_UTIL, B.CODIGO_OBJETO_CUSTO, O.DESCRICAO DESC_OBJETO_CUSTO, CA.DESCRICAO "
        "DESC_CATEGORIA,\n"
        "       T.DESCRICAO DESC_TIPO_BAIXA_BEM, P.NUMERO_PARCELA, P.VALOR VALOR_PARCELA,\n"
        "       (SELECT MAX(U.NUMERO_PARCELA)\n"
        "          FROM VELDO_FIS.CONTA_CORRENTE_CIAP U\n"
        "         WHERE U.ID_BEM = B.ID_BEM\n"
        "           AND U.ATIVO = 1\n"
        "           AND U.ANO * 12 + U.MES <= :ANO_MES) ULTIMA_PARCELA\n"
        "  FROM VELDO_FIS.BEM B\n"
        "  JOIN VELDO_FIS.CATEGORIA CA ON CA.ID_CATEGORIA = B.ID_CATEGORIA\n"
        "  LEFT JOIN VELDO_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = B.CODIGO_OBJETO_CUSTO\n"
        "  LEFT JOIN VELDO_FIS.TIPO_BAIXA_BEM T ON T.ID_TIPO_BAIXA_BEM = B.ID_TIPO_BAIXA_BEM\n"
        "  LEFT JOIN VELDO_FIS.CONTA_CORRENTE_CIAP P ON P.ID_BEM = B.ID_BEM\n"
        "                                           AND P.ATIVO = 1\n"
        "                                           AND P.ANO = :ANO\n"
        "                                           AND P.MES = :MES\n"
        " WHERE B.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
        "   AND B.VALOR_BASE_CIAP > 0\n"
        "   AND (B.DATA_BAIXA IS NULL OR B.DATA_BAIXA >= :INICIO)\n"
        "   AND (P.ID_CONTA_CORRENTE_CIAP IS NOT NULL\n"
        "        OR (B.DATA_AQUISICAO >= :INICIO AND B.DATA_AQUISICAO < :FIM)\n"
        "        OR (B.DATA_BAIXA >= :INICIO AND B.DATA_BAIXA < :FIM))\n"
        " ORDER BY B.CODIGO_BEM, B.ID_BEM, P.NUMERO_PARCELA"));
    q.ParamByName(QStringLiteral("ANO_MES")).SetAsInteger(inicio.year() * 12 + inicio.month());
    q.ParamByName(QStringLiteral("ANO")).SetAsInteger(inicio.year());
    q.ParamByName(QStringLiteral("MES")).SetAsInteger(inicio.month());
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
    q.ParamByName(QStringLiteral("INICIO")).SetAsDateTime(QDateTime(inicio, QTime(0, 0)));
    q.ParamByName(QStringLiteral("FIM")).SetAsDateTime(QDateTime(fim, QTime(0, 0)));
    q.Open();
    std::vector<Bem> bens;
    for (; !q.Eof(); q.Next()) {
        const auto f = [&](const char* nome) { return q.FieldByName(QLatin1String(nome)); };
        const double id = f("ID_BEM")->AsFloat();
        // Two active instalments in one month (the ledger's rules refuse it, older data may have
        // it) pass as one, the lower number with both values.
        if (!bens.empty() && bens.back().id == id) {
            bens.back().valorParcela += f("VALOR_PARCELA")->AsFloat();
            continue;
        }
        Bem b;
        b.id = id;
        // The digits stored, not the number read: past 2^53 that is another one.
        b.codigo = f("CODIGO_TEXTO")->AsString();
        b.descricao = texto(f("DESCRICAO")->AsString());
        b.aquisicao = diaDe(f("DATA_AQUISICAO"));
        b.baixa = diaDe(f("DATA_BAIXA"));
        b.origemN = f("ORIGEM")->AsString() == u"N";
        b.itemEntrada = f("SEQUENCIAL_ITEM_ENTRADA")->Value();
        const double original = f("VALOR_ORIGINAL_CIAP")->AsFloat();
        b.credito = original > 0 ? original : f("VALOR_BASE_CIAP")->AsFloat();
        b.parcelas = int(f("NUMERO_PARCELA_CIAP")->AsFloat());
        b.vidaUtil = f("VIDA_UTIL")->Value();
        b.objetoCusto = f("CODIGO_OBJETO_CUSTO")->Value();
        // What the asset does where it is: its cost object's name, else its kind.
        b.funcao = texto(f("DESC_OBJETO_CUSTO")->IsNull() ? f("DESC_CATEGORIA")->AsString()
                                                          : f("DESC_OBJETO_CUSTO")->AsString());
        b.tipoBaixa = f("DESC_TIPO_BAIXA_BEM")->AsString();
        b.temParcela = !f("NUMERO_PARCELA")->IsNull();
        b.numeroParcela = int(f("NUMERO_PARCELA")->AsFloat());
        b.valorParcela = f("VALOR_PARCELA")->AsFloat();
        b.ultimaParcela = int(f("ULTIMA_PARCELA")->AsFloat());
        bens.push_back(b);
    }
    return bens;
}

// The month's outputs: all of them and the part taxed or exported, in cents.
std::pair<qint64, qint64> saidasDoMes(double empresa, const QDate& inicio, const QDate& fim) {
    Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT /*PRG# 7686*/ SUM(N.VALOR_TOTAL) VALOR_TOTAL,\n"
                            "       SUM(NVL(N.VALOR_TRIBUTADO, 0)) VALOR_TRIBUTADO\n"
                            "  FROM VELDO_MAT.NOTA_SAIDA N\n"
                            " WHERE N.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                            "   AND N.SITUACAO = 'N'\n"
                            "   AND N.DATA_EMISSAO >= :INICIO\n"
                            "   AND N.DATA_EMISSAO < :FIM"));
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
    q.ParamByName(QStringLiteral("INICIO")).SetAsDateTime(QDateTime(inicio, QTime(0, 0)));
    q.ParamByName(QStringLiteral("FIM")).SetAsDateTime(QDateTime(fim, QTime(0, 0)));
    q.Open();
    if (q.Eof()) return {0, 0};
    return {unidades(q.FieldByName(QStringLiteral("VALOR_TOTAL"))->AsFloat(), 2),
            unidades(q.FieldByName(QStringLiteral("VALOR_TRIBUTADO"))->AsFloat(), 2)};
}

// The purchase document and item an asset came from: its G130 and G140 without the values.
struct Documento {
    QString participante, modelo, serie, numero, chave;
    QDate data;
    QString item, produto, unidade;
    double quantidade = 1;
};

std::optional<Documento> documentoDeCompra(const QVariant& itemEntrada) {
    if (itemEntrada.isNull()) return std::nullopt;
    Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral(
        "SELECT /*PRG# 7686*/ N.CODIGO_FORNECEDOR, N.MODELO, N.SERIE, N.NOTA_ENTRADA, N.CHAVE_ACESSO,\n"
        "       N.DATA_ENTRADA, I.NUMERO_ITEM, I.CODIGO_MATERIAL, I.QUANTIDADE, M.UNIDADE,\n"
        "       (SELECT COUNT(*)\n"
        "          FROM VELDO_MAT.ITEM_ENTRADA_BEM E\n"
        "         WHERE E.SEQUENCIAL_ITEM_ENTRADA = I.SEQUENCIAL_ITEM_ENTRADA) BENS\n"
        "  FROM VELDO_MAT.ITEM_ENTRADA I\n"
        "  JOIN VELDO_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA\n"
        "  LEFT JOIN VELDO_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL\n"
        " WHERE I.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA"));
    q.ParamByName(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")).SetAsFloat(itemEntrada.toDouble());
    q.Open();
    if (q.Eof()) return std::nullopt;
    const auto f = [&](const char* nome) { return q.FieldByName(QLatin1String(nome)); };
    const auto inteiro = [&](const char* nome) {
        return f(nome)->IsNull() ? QString() : QString::number(f(nome)->AsFloat(), 'f', 0);
    };
    Documento d;
    d.participante = inteiro("CODIGO_FORNECEDOR");
    d.modelo = texto(f("MODELO")->AsString());
    d.serie = texto(f("SERIE")->AsString());
    d.numero = inteiro("NOTA_ENTRADA");
    d.chave = texto(f("CHAVE_ACESSO")->AsString());
    d.data = diaDe(f("DATA_ENTRADA"));
    d.item = inteiro("NUMERO_ITEM");
    d.produto = inteiro("CODIGO_MATERIAL");
    d.unidade = texto(f("UNIDADE")->AsString());
    // The item's quantity shared by the assets made from it: one each when it was bought by unit.
    const double bens = std::max(1.0, f("BENS")->AsFloat());
    if (!f("QUANTIDADE")->IsNull() && f("QUANTIDADE")->AsFloat() > 0)
        d.quantidade = f("QUANTIDADE")->AsFloat() / bens;
    return d;
}

} // namespace

TBlocoG GeraBlocoG(double empresa, const QDate& mes) {
    TBlocoG r;
    const QDate inicio(mes.year(), mes.month(), 1);
    const QDate fim = inicio.addMonths(1);
    const std::vector<Bem> bens = bensDoMes(empresa, inicio, fim);
    for (const Bem& b : bens) {
        if (CodigoAproximado(b.codigo)) {
            r.Recusa =
                QStringLiteral("O código do bem %1 não pode ser informado no Bloco G: o banco de dados "
                               "guarda dele só um valor aproximado (um número de mais de 15 algarismos). "
                               "Nenhum arquivo foi gravado.")
                    .arg(b.codigo);
            return r;
        }
        if (b.codigo.size() > kMaxCodigoBem) {
            r.Recusa =
                QStringLiteral("O código do bem %1 tem %2 caracteres, mais que os %3 do campo COD_IND_BEM "
                               "do Bloco G. Nenhum arquivo foi gravado.")
                    .arg(b.codigo)
                    .arg(b.codigo.size())
                    .arg(kMaxCodigoBem);
            return r;
        }
    }

    // The movements of the month: an asset of the plan passes its instalment (SI, or IM in the
    // month it came); one written off leaves with BA when its last instalment has passed, else
    // with the exit its write-off type names, and the credit stops from that month on (an asset
    // written off before the month is not read at all).
    std::vector<Movimento> movimentos;
    for (const Bem& b : bens) {
        const bool saiu = b.baixa.isValid() && b.baixa >= inicio && b.baixa < fim;
        const bool planoCumprido = b.parcelas > 0 && b.ultimaParcela >= b.parcelas;
        const bool entrou = b.aquisicao >= inicio && b.aquisicao < fim;
        if (!saiu || planoCumprido) {
            if (b.temParcela || entrou)
                movimentos.push_back(
                    {&b, entrou ? QStringLiteral("IM") : QStringLiteral("SI"), b.temParcela});
        }
        if (saiu)
            movimentos.push_back({&b, planoCumprido ? QStringLiteral("BA") : tipoSaida(b.tipoBaixa), false});
    }

    if (movimentos.empty()) {
        r.Linhas << linha(QStringLiteral("G001"), {QStringLiteral("1")});
        r.Linhas << linha(QStringLiteral("G990"), {QStringLiteral("2")});
        return r;
    }

    // Block 0: each asset named once, in the order block G names them.
    std::vector<const Bem*> nomeados;
    for (const Movimento& m : movimentos)
        if (std::find(nomeados.begin(), nomeados.end(), m.bem) == nomeados.end()) nomeados.push_back(m.bem);
    for (const Bem* b : nomeados) {
        // The module holds no accounting account nor main asset for COD_CTA and COD_PRNC.
        r.Linhas << linha(QStringLiteral("0300"),
                          {b->codigo, QStringLiteral("1"), b->descricao, QString(), QString(),
                           b->parcelas > 0 ? QString::number(b->parcelas) : QString()});
        const double anos = b->vidaUtil.toDouble();
        const QString meses =
            anos > 0 ? QString::number(std::min<qint64>(999, std::llround(anos * 12))) : QString();
        const QString centro =
            b->objetoCusto.isNull() ? QString() : QString::number(b->objetoCusto.toDouble(), 'f', 0);
        r.Linhas << linha(QStringLiteral("0305"), {centro, b->funcao, meses});
    }

    QStringList g;
    qint64 saldoInicial = 0, somaParcelas = 0;
    for (const Movimento& m : movimentos) {
        const Bem& b = *m.bem;
        const bool entrada = m.tipo == u"SI" || m.tipo == u"IM";
        const qint64 credito = unidades(b.credito, 2);
        const qint64 parcela = m.comParcela ? unidades(b.valorParcela, 2) : 0;
        if (m.tipo == u"SI") saldoInicial += credito;
        somaParcelas += parcela;
        const QDate dia = m.tipo == u"SI" ? inicio : entrada ? b.aquisicao : b.baixa;
        const QString zero = numero(0, 2);
        g << linha(QStringLiteral("G125"),
                   {b.codigo, data(dia), m.tipo, entrada ? numero(credito, 2) : QString(),
                    entrada ? zero : QString(), entrada ? zero : QString(), entrada ? zero : QString(),
                    m.comParcela ? QString::number(b.numeroParcela) : QString(),
                    m.comParcela ? numero(parcela, 2) : QString()});
        if (m.tipo != u"IM" || !b.origemN) continue;
        const std::optional<Documento> d = documentoDeCompra(b.itemEntrada);
        if (!d) continue;
        g << linha(QStringLiteral("G130"), {QStringLiteral("1"), d->participante, d->modelo, d->serie,
                                            d->numero, d->chave, data(d->data), QString()});
        g << linha(QStringLiteral("G140"), {d->item, d->produto, numero(unidades(d->quantidade, 5), 5),
                                            d->unidade, numero(credito, 2), zero, zero, zero});
    }

    const auto [total, tributadas] = saidasDoMes(empresa, inicio, fim);
    // No outputs at all: nothing to share the credit in proportion to, and none is taken.
    const qint64 indice = total > 0 ? unidades((long double)tributadas / (long double)total, 8) : 0;
    const qint64 apropriado = arredonda((long double)somaParcelas * (long double)indice / 1e8L);
    g.prepend(linha(QStringLiteral("G110"), {data(inicio), data(fim.addDays(-1)), numero(saldoInicial, 2),
                                             numero(somaParcelas, 2), numero(tributadas, 2), numero(total, 2),
                                             numero(indice, 8), numero(apropriado, 2), numero(0, 2)}));
    g.prepend(linha(QStringLiteral("G001"), {QStringLiteral("0")}));
    g << linha(QStringLiteral("G990"), {QString::number(g.size() + 1)});
    r.Linhas << g;
    return r;
}

QString GravaBlocoG(double empresa, const QDate& mes, const QString& arquivo, TArquivoExistente existente) {
    // Asked of the name itself, not of what a link there points to.
    struct stat antes {};
    const bool existia = ::lstat(QFile::encodeName(arquivo).constData(), &antes) == 0;
    if (existia && S_ISLNK(antes.st_mode))
        return QStringLiteral("O arquivo %1 é um link simbólico; o Bloco G não é gravado através de links. "
                              "Escolha outro nome.")
            .arg(arquivo);
    if (existia && existente == TArquivoExistente::Recusa)
        return QStringLiteral("O arquivo %1 já existe e não foi substituído.").arg(arquivo);
    const TBlocoG bloco = GeraBlocoG(empresa, mes);
    if (!bloco.Recusa.isEmpty()) return bloco.Recusa;
    QStringEncoder latin1(QStringConverter::Latin1);
    QByteArray bytes;
    for (const QString& l : bloco.Linhas)
        bytes += QByteArray(latin1(l)) + "\r\n";
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo, f.errorString());
    // The new file took the old one's place under a new owner, the one writing it; another
    // user's file stays theirs (possible only for root, which is who would take it from them).
    if (existia && S_ISREG(antes.st_mode) && (antes.st_uid != ::geteuid() || antes.st_gid != ::getegid())) {
        // Refused to anyone else: the file then stays the writer's, as any new file is.
        if (::lchown(QFile::encodeName(arquivo).constData(), antes.st_uid, antes.st_gid) != 0) return {};
    }
    return {};
}

} // namespace assets
