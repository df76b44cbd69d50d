#include "assets/U_BemRegras.h"

#include "assets/CamposRegra.h"
#include "assets/ConsultasBem.h"
#include "assets/U_Bem.h"
#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

#include <QCoreApplication>
#include <initializer_list>
#include <utility>

namespace assets {

using platform::db::ClientDataSet;
using platform::db::DatabaseError;
using platform::db::DataSetState;
using platform::db::Field;
using platform::db::Query;
using platform::db::ReconcileAction;
using platform::db::UpdateKind;
using platform::ui::MessageKind;
using platform::ui::MessageResult;
using platform::ui::showMessage;

namespace {

using namespace regras;

// All CIAP instalments: only a plan shorter than this may start above its base value.
constexpr int kParcelasCiap = 48;

// Said by the check before the row is written and, when another user stored the same code after
// that check, by the refusal of the database's unique key on the code within a company.
TRecusa codigoJaCadastrado() {
    return recusa(MessageKind::Information, QStringLiteral("ATENÇÃO: Código do bem já cadastrado!"),
                  QStringLiteral("CODIGO_BEM"));
}

// The detail form, when one is open, shows the refusal and takes the user to its field.
void mostra(const TRecusa& r, TBemDetailForm* detalhe) {
    if (detalhe)
        detalhe->MostraRecusa(r);
    else
        showMessage(r.Tipo, QCoreApplication::applicationName(), r.Mensagem);
}

using Parametros = std::initializer_list<std::pair<const char*, QVariant>>;

// where: the rule that wrote sql, which the record of statements names.
void prepara(Query& q, const QString& sql, Parametros parametros,
             std::source_location where = std::source_location::current()) {
    q.SetSQL(sql, where);
    for (const auto& [nome, valor] : parametros)
        q.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
}

// The first column of the first row; Null when there is none.
QVariant primeiroValor(const QString& sql, Parametros parametros,
                       std::source_location where = std::source_location::current()) {
    Query q(&session::mainConnection());
    prepara(q, sql, parametros, where);
    q.Open();
    return q.IsEmpty() ? QVariant() : q.Fields(0)->Value();
}

bool existe(const QString& sql, Parametros parametros,
            std::source_location where = std::source_location::current()) {
    Query q(&session::mainConnection());
    prepara(q, sql, parametros, where);
    q.Open();
    return !q.IsEmpty();
}

// Calendar day for the activation check; an empty date is earlier than any real one.
qint64 dia(const Field* f) {
    return f->IsNull() ? 0 : f->AsDateTime().date().toJulianDay();
}

// The company search offers only the user's companies, yet a code typed by hand stays in its
// edit after the search's "not found": the save is where an asset of another company stops.
TResultado verificaEmpresa(ClientDataSet& bem) {
    if (existe(QStringLiteral("SELECT /*PRG# 7686*/ 1 FROM VELDO.EMPRESAS_PERMITIDAS"
                              " WHERE CODIGO_EMPRESA = :EMPRESA"),
               {{"EMPRESA", campo(bem, "CODIGO_EMPRESA")->Value()}}))
        return {};
    return recusa(MessageKind::Error, QStringLiteral("Empresa Não Encontrada"),
                  QStringLiteral("CODIGO_EMPRESA"));
}

TResultado verificaOrdensServico(ClientDataSet& bem) {
    if (!existe(
            QStringLiteral("SELECT /*PRG# 7686*/ 1 FROM VELDO_FRO.ORDEM_SERVICO OS"
                           "  JOIN VELDO_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = OS.CODIGO_EQUIPAMENTO"
                           " WHERE E.ID_BEM = :ID_BEM AND OS.DATA_ENCERRAMENTO IS NULL"),
            {{"ID_BEM", campo(bem, "ID_BEM")->Value()}}))
        return {};
    return recusa(MessageKind::Error,
                  QStringLiteral("Não foi possível realizar a baixa tendo em vista que existem "
                                 "Ordens de Serviço em aberto para o Bem."),
                  QStringLiteral("DATA_BAIXA"));
}

TResultado verificaPneusAtivos(ClientDataSet& bem) {
    Query q(&session::mainConnection());
    prepara(q,
            QStringLiteral("SELECT /*PRG# 7686*/ P.CODIGO_PNEU FROM VELDO_FRO.PNEU P"
                           "  JOIN VELDO_FRO.PNEU_EQUIPAMENTO PE ON PE.CODIGO_PNEU = P.CODIGO_PNEU"
                           "  JOIN VELDO_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = PE.CODIGO_EQUIPAMENTO"
                           "  JOIN VELDO_FRO.POSICAO PO ON PO.CODIGO_POSICAO = PE.CODIGO_POSICAO"
                           " WHERE E.ID_BEM = :ID_BEM AND P.PNEU_ATIVO = 1"
                           "   AND P.DATA_SUCATEAMENTO IS NULL"
                           " ORDER BY PO.NR_EIXO, P.CODIGO_PNEU"),
            {{"ID_BEM", campo(bem, "ID_BEM")->Value()}});
    QStringList codigos;
    for (q.Open(); !q.Eof(); q.Next())
        codigos << q.Fields(0)->AsString();
    if (codigos.isEmpty()) return {};
    return recusa(MessageKind::Error,
                  QStringLiteral(" Não foi possível baixar o Bem porque ele possui Pneus ativos(Códigos: ") +
                      codigos.join(u',') + QStringLiteral(")") +
                      QStringLiteral(" Por favor, realize a baixa dos pneus primeiro!"),
                  QStringLiteral("DATA_BAIXA"));
}

void buscaMarcaModelo(ClientDataSet& bem) {
    if (vazio(bem, "CODIGO_MARCA_BEM")) {
        campo(bem, "ID_MARCA_BEM")->Clear();
        campo(bem, "DESC_MARCA")->Clear();
    } else {
        const QVariant id = retorna("VELDO_FIS.MARCA_BEM", "ID_MARCA_BEM", "CODIGO_MARCA_BEM",
                                    campo(bem, "CODIGO_MARCA_BEM")->Value());
        campo(bem, "ID_MARCA_BEM")->SetValue(id);
        campo(bem, "DESC_MARCA")
            ->SetValue(id.isNull() ? QVariant()
                                   : retorna("VELDO_FIS.MARCA_BEM", "DESCRICAO", "ID_MARCA_BEM", id));
    }
    if (vazio(bem, "CODIGO_MODELO_BEM")) {
        campo(bem, "ID_MODELO_BEM")->Clear();
        campo(bem, "DESC_MODELO")->Clear();
        return;
    }
    // The same model code exists under several brands; without a brand none is found.
    const QVariant modelo =
        primeiroValor(QStringLiteral("SELECT /*PRG# 7686*/ ID_MODELO_BEM FROM VELDO_FIS.MODELO_BEM"
                                     " WHERE CODIGO_MODELO_BEM = :CODIGO AND ID_MARCA_BEM = :MARCA"),
                      {{"CODIGO", campo(bem, "CODIGO_MODELO_BEM")->Value()},
                       {"MARCA", campo(bem, "ID_MARCA_BEM")->Value()}});
    campo(bem, "ID_MODELO_BEM")->SetValue(modelo);
    campo(bem, "DESC_MODELO")
        ->SetValue(modelo.isNull() ? QVariant()
                                   : retorna("VELDO_FIS.MODELO_BEM", "DESCRICAO", "ID_MODELO_BEM", modelo));
}

void buscaDescricoesBem(ClientDataSet& bem) {
    buscaDescricoes(bem,
                    {{"ID_CATEGORIA", "DESC_CATEGORIA", "VELDO_FIS.CATEGORIA", "DESCRICAO"},
                     {"CODIGO_FORNECEDOR", "RAZAO_SOCIAL_FORNECEDOR", "VELDO_MAT.FORNECEDOR", "RAZAO_SOCIAL"},
                     {"CODIGO_OBJETO_CUSTO", "DESC_OBJETO_CUSTO", "VELDO_GER.OBJETO_CUSTO", "DESCRICAO"},
                     {"ID_LOCAL", "DESC_LOCAL", "VELDO_FIS.LOCAL", "DESCRICAO"}});
}

TResultado verificaCiap(ClientDataSet& bem) {
    const Field* parcelas = campo(bem, "NUMERO_PARCELA_CIAP");
    if (parcelas->IsNull() || parcelas->AsFloat() <= 0) return {};
    const bool completo = parcelas->AsFloat() == kParcelasCiap;
    Field* original = campo(bem, "VALOR_ORIGINAL_CIAP");
    const double base = campo(bem, "VALOR_BASE_CIAP")->AsFloat();
    if (original->AsFloat() == 0 && base > 0) {
        if (completo) {
            original->SetAsFloat(base);
            return {};
        }
        return recusa(MessageKind::Error, QStringLiteral("Por Favor Informe o Valor Original do CIAP!"),
                      QStringLiteral("VALOR_ORIGINAL_CIAP"));
    }
    if (base >= original->AsFloat() && !completo) {
        original->SetAsFloat(0);
        return recusa(
            MessageKind::Error,
            QStringLiteral("O Valor Original do CIAP tem que ser maior que o Valor Base do Ciap, pois "
                           "a Quantidade de Parcelas é menor que 48. Por Favor Verifique!"),
            QStringLiteral("VALOR_ORIGINAL_CIAP"));
    }
    return {};
}

TResultado verificaCodigo(ClientDataSet& bem, bool inserindo) {
    Field* codigo = campo(bem, "CODIGO_BEM");
    // A code another company took meanwhile is replaced without bothering the user.
    if (inserindo &&
        existe(QStringLiteral("SELECT /*PRG# 7686*/ 1 FROM VELDO_FIS.BEM WHERE CODIGO_BEM = :CODIGO"),
               {{"CODIGO", codigo->Value()}}))
        codigo->SetAsFloat(session::ProximoSequencial(QStringLiteral("VELDO_FRO.SQ_EQUIPAMENTO")));
    const bool mudou = inserindo || codigo->Value() != codigo->OldValue();
    if (mudou && existe(QStringLiteral("SELECT /*PRG# 7686*/ 1 FROM VELDO_FIS.BEM"
                                       " WHERE CODIGO_BEM = :CODIGO AND CODIGO_EMPRESA = :EMPRESA"),
                        {{"CODIGO", codigo->Value()}, {"EMPRESA", campo(bem, "CODIGO_EMPRESA")->Value()}}))
        return codigoJaCadastrado();
    return {};
}

TResultado verificaAtivacao(ClientDataSet& bem, TBemDetailForm& detalhe) {
    if (!detalhe.AtivacaoVisivel()) return {};
    const Field* ativacao = campo(bem, "DATA_ATIVACAO");
    if (dia(ativacao) >= dia(campo(bem, "DATA_AQUISICAO"))) return {};
    // Some categories may leave the activation empty, none may activate before the purchase.
    const int podeVazia = detalhe.BuscaFlagCategoriaPodeDeixarDataAtivacaoNull();
    if (podeVazia == 1 && ativacao->IsNull()) return {};
    return recusa(MessageKind::Warning,
                  QStringLiteral("Atenção a Data da Aquisição não pode ser Maior que a Data da Ativação!"),
                  QStringLiteral("DATA_ATIVACAO"));
}

TResultado verificaEntidades(ClientDataSet& bem, bool inserindo) {
    // The supplier of an asset made from a purchase invoice is the invoice's, which the user cannot
    // change: one inactivated since does not stop every later save of the asset.
    const Field* fornecedor = campo(bem, "CODIGO_FORNECEDOR");
    const bool daNota = campo(bem, "ORIGEM")->AsString() == u"N";
    const bool fornecedorMudou = inserindo || fornecedor->Value() != fornecedor->OldValue();
    if (!vazio(bem, "CODIGO_FORNECEDOR") && (!daNota || fornecedorMudou) &&
        FornecedorInativo(fornecedor->Value()))
        return recusa(MessageKind::Error,
                      QStringLiteral("Atenção! Esse Fornecedor encontra-se inativado no Sistema. "
                                     "Verificar o Cadastro de Entidades! "),
                      QStringLiteral("CODIGO_FORNECEDOR"));
    if (!vazio(bem, "RESPONSAVEL") && ResponsavelInativo(campo(bem, "RESPONSAVEL")->AsString()))
        return recusa(MessageKind::Error,
                      QStringLiteral("Atenção! Esse Responsável encontra-se inativado no Sistema. "
                                     "Verificar o Cadastro de Entidades! "),
                      QStringLiteral("RESPONSAVEL"));
    return {};
}

void primeiroDiaCreditoPisCofins(ClientDataSet& bem, bool inserindo) {
    Field* data = campo(bem, "DATA_INATIVACAO_CREDITO_PC");
    if (data->IsNull() || (!inserindo && data->Value() == data->OldValue())) return;
    data->SetValue(primeiroValor(
        QStringLiteral("select veldo.primeiro_dia_mes(:data) primeiro_dia_mes from veldo.config_veldo"),
        {{"data", data->Value()}}));
}

} // namespace

void ValoresIniciaisBem(TF_Bem& lista) {
    ClientDataSet& bem = lista.Main_CDS;
    campo(bem, "ID_BEM")->SetAsFloat(session::ProximoSequencial(QStringLiteral("VELDO_FIS.SQ_BEM")));
    campo(bem, "CODIGO_EMPRESA")->SetAsFloat(lista.EmpresaSelecionada());
    campo(bem, "RAZAO_SOCIAL_EMPRESA")->SetAsString(lista.NomeEmpresaSelecionada());
    campo(bem, "CODIGO_BEM")
        ->SetAsFloat(session::ProximoSequencial(QStringLiteral("VELDO_FRO.SQ_EQUIPAMENTO")));
    for (const char* zero :
         {"VEICULO", "EQUIPAMENTO", "VALOR_AQUISICAO", "VALOR_MERCADO", "VALOR_BASE_DEPRECIACAO", "VIDA_UTIL",
          "TAXA_DEPRECIACAO", "VALOR_DEPRECIACAO_ACUMULADA", "DEPRECIADO"})
        campo(bem, zero)->SetAsFloat(0);
    campo(bem, "ORIGEM")->SetAsString(QStringLiteral("C"));
    campo(bem, "SITUACAO")->SetAsString(QStringLiteral("ATIVOS"));
    campo(bem, "VALOR_TOTAL_DEPRECIACAO")->SetAsFloat(0);
}

TResultado ValidaGravacaoBem(ClientDataSet& bem, TBemDetailForm* detalhe) {
    const bool inserindo = bem.State() == DataSetState::Insert;
    const bool baixando = !campo(bem, "DATA_BAIXA")->IsNull();
    if (auto r = verificaEmpresa(bem)) return r;
    if (baixando) {
        if (auto r = verificaOrdensServico(bem)) return r;
        if (auto r = verificaPneusAtivos(bem)) return r;
    }
    buscaMarcaModelo(bem);

    const auto obrigatorio = [&](const char* nome, const char* mensagem, const char* foco) -> TResultado {
        if (!vazio(bem, nome)) return {};
        return recusa(MessageKind::Error, QString::fromUtf8(mensagem), QString::fromLatin1(foco));
    };
    if (auto r = obrigatorio("DESCRICAO", "Por favor informe a Descrição.", "DESCRICAO")) return r;
    if (auto r = obrigatorio("ID_CATEGORIA", "Por favor informe a Categoria.", "ID_CATEGORIA")) return r;
    if (auto r = obrigatorio("CODIGO_MARCA_BEM", "Por favor informe a Marca do Bem.", "CODIGO_MARCA_BEM"))
        return r;
    if (auto r = obrigatorio("ID_MODELO_BEM", "Por favor informe o Modelo do Bem.", "CODIGO_MODELO_BEM"))
        return r;
    if (auto r = obrigatorio("DATA_AQUISICAO", "Por favor informe a Data de Aquisição.", "DATA_AQUISICAO"))
        return r;
    if (baixando &&
        campo(bem, "DATA_AQUISICAO")->AsDateTime().date() >= campo(bem, "DATA_BAIXA")->AsDateTime().date())
        return recusa(
            MessageKind::Error,
            QStringLiteral("Por favor verifique, a Data de Baixa deve ser posterior a Data de Aquisição."),
            QStringLiteral("DATA_BAIXA"));

    buscaDescricoesBem(bem);
    Field* base = campo(bem, "VALOR_BASE_DEPRECIACAO");
    if (base->AsFloat() == 0) base->SetValue(campo(bem, "VALOR_AQUISICAO")->Value());

    // A photo changed while editing goes with the row; a new asset has no photo row yet.
    if (!inserindo && detalhe) detalhe->GravaFoto();

    if (auto r = verificaCiap(bem)) return r;
    if (auto r = verificaCodigo(bem, inserindo)) return r;
    if (detalhe)
        if (auto r = verificaAtivacao(bem, *detalhe)) return r;
    const Field* objetoCusto = campo(bem, "CODIGO_OBJETO_CUSTO");
    if ((objetoCusto->IsNull() || objetoCusto->AsFloat() == 0) && detalhe && detalhe->VeiculoSelecionado())
        return recusa(
            MessageKind::Warning,
            QStringLiteral("É Necessário informar o Objeto de Custo, Verifique a Aba \"Localização\"!"),
            QStringLiteral("CODIGO_OBJETO_CUSTO"));
    if (auto r = verificaEntidades(bem, inserindo)) return r;
    primeiroDiaCreditoPisCofins(bem, inserindo);

    Field* descricao = campo(bem, "DESCRICAO");
    descricao->SetAsString(descricao->AsString().toUpper());
    return {};
}

void AposGravacaoBem(TF_Bem& lista) {
    ClientDataSet& bem = lista.Main_CDS;
    lista.AtualizaBotoes();
    const Field* baixa = campo(bem, "DATA_BAIXA");
    const bool baixou = !baixa->IsNull() && baixa->OldValue().isNull();
    const QVariant idBem = campo(bem, "ID_BEM")->Value();
    const QVariant dataBaixa = baixa->Value();
    const QVariant tipoBaixa = campo(bem, "ID_TIPO_BAIXA_BEM")->Value();
    const QVariant observacao = campo(bem, "OBSERVACAO_BAIXA")->Value();
    // The update-error dialog has shown the refusal; the row stays pending for another try.
    if (bem.ApplyUpdates(-1) > 0) platform::db::Abort();

    if (baixou && TemAgregados(idBem.toDouble(), false) &&
        showMessage(MessageKind::YesNo, QCoreApplication::applicationName(),
                    QStringLiteral("Deseja efetuar a baixa dos bens agregados? ")) == MessageResult::Yes) {
        Query q(&session::mainConnection());
        prepara(q,
                QStringLiteral("{CALL veldo_fis.pkg_bem.Baixar_bens_agregados(:ID_BEM, :DATA_BAIXA, "
                               ":ID_TIPO_BAIXA_BEM, :OBSERVACAO_BAIXA)}"),
                {{"ID_BEM", idBem},
                 {"DATA_BAIXA", dataBaixa},
                 {"ID_TIPO_BAIXA_BEM", tipoBaixa},
                 {"OBSERVACAO_BAIXA", observacao}});
        q.ExecSQL();
    }
    lista.Atualizar();
}

void InstalaRegrasBem(TF_Bem& lista) {
    lista.Main_CDS.AfterInsert = [&lista](platform::db::DataSet&) { ValoresIniciaisBem(lista); };
    lista.Main_CDS.BeforePost = [&lista](platform::db::DataSet&) {
        if (const TResultado r = ValidaGravacaoBem(lista.Main_CDS, lista.F_BemDetalhe)) {
            mostra(*r, lista.F_BemDetalhe);
            platform::db::Abort();
        }
    };
    lista.Main_CDS.AfterPost = [&lista](platform::db::DataSet&) { AposGravacaoBem(lista); };
    // The check of a taken code reads before the row is written, so two users saving one code at
    // once both pass it and the database's unique key refuses the later row. That user hears what
    // the check says, not the key's name, and the row stays pending to be saved with another code;
    // every other refusal goes to the update-error dialog as before.
    auto recusada = lista.Main_CDS.OnReconcileError;
    lista.Main_CDS.OnReconcileError = [&lista, recusada](ClientDataSet& bem, const DatabaseError& erro,
                                                         UpdateKind tipo) {
        if (erro.duplicateKey() == u"UK_BEM_CODIGO_EMPRESA") {
            mostra(codigoJaCadastrado(), lista.F_BemDetalhe);
            return ReconcileAction::Skip;
        }
        return recusada ? recusada(bem, erro, tipo) : ReconcileAction::Skip;
    };
}

} // namespace assets
