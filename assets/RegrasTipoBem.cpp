#include "assets/RegrasTipoBem.h"

#include "assets/CamposRegra.h"
#include "assets/ConsultasBem.h"
#include "assets/DadosTipoBem.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Query.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

namespace assets {

using platform::db::ClientDataSet;
using platform::db::DataSet;
using platform::db::Field;
using platform::db::Query;
using platform::ui::MessageKind;

namespace {

using namespace regras;

void copia(DataSet& destino, const char* para, const ClientDataSet& bem, const char* de) {
    campo(destino, para)->SetValue(campo(bem, de)->Value());
}

// The fleet's own lookups, named by the codes the vehicle form lets the user type.
void buscaDescricoesVeiculo(DataSet& veiculo) {
    buscaDescricoes(veiculo,
                    {{"CODIGO_GRUPO", "DESCRICAO_GRUPO", "VELDO_FRO.GRUPO", "DESCRICAO"},
                     {"CODIGO_DENOMINACAO", "DESCRICAO_DENOMINACAO", "VELDO_FRO.DENOMINACAO", "DESCRICAO"},
                     {"CODIGO_TIPO", "DESCRICAO_TIPO", "VELDO_FRO.TIPO_FROTA", "DESCRICAO"},
                     {"CODIGO_COR", "DESCRICAO_COR", "VELDO_FRO.COR", "DESCRICAO"},
                     {"CODIGO_PROPRIETARIO", "DESCRICAO_PROPRIETARIO", "VELDO_FRO.PROPRIETARIO", "DESCRICAO"},
                     {"CODIGO_MATERIAL", "NOME_MATERIAL", "VELDO_MAT.MATERIAL", "NOME"}});
}

// A code typed by hand stays in its edit after the search's "not found": the save is where it
// stops, with the same message, before the database refuses it in its own words.
TResultado verificaCodigosVeiculo(const DataSet& veiculo) {
    const struct {
        const char* codigo;
        const char* descricao;
        const char* mensagem;
    } codigos[] = {
        {"CODIGO_GRUPO", "DESCRICAO_GRUPO", "Grupo Não Encontrado"},
        {"CODIGO_DENOMINACAO", "DESCRICAO_DENOMINACAO", "Denominação Não Encontrada"},
        {"CODIGO_TIPO", "DESCRICAO_TIPO", "Tipo Não Encontrado"},
        {"CODIGO_COR", "DESCRICAO_COR", "Cor Não Encontrada"},
        {"CODIGO_PROPRIETARIO", "DESCRICAO_PROPRIETARIO", "Proprietário Não Encontrado"},
        {"CODIGO_MATERIAL", "NOME_MATERIAL", "Tipo Combustível Não Encontrado"},
    };
    for (const auto& c : codigos)
        if (!vazio(veiculo, c.codigo) && campo(veiculo, c.descricao)->IsNull())
            return recusa(MessageKind::Error, QString::fromUtf8(c.mensagem), QString::fromLatin1(c.codigo));
    return {};
}

// Sales issue transport documents (CT-e) for the company the user works in, whatever company the
// asset belongs to: that company's parameter decides which vehicle data are mandatory.
TResultado verificaDadosCte(const DataSet& veiculo) {
    const QVariant obrigatorio = retorna("VELDO_VEN.PARAMETROS", "OBRIGATORIO_VEICULO_CTE", "CODIGO_EMPRESA",
                                         session::RetornaEmpresa());
    if (obrigatorio.isNull() || obrigatorio.toInt() != 1) return {};
    const QString parametro = QStringLiteral("\"Valida dados do veículo\"");
    const QString estiver =
        QStringLiteral(" estiver marcado no Cadastro de Parâmetros de Vendas, aba Frete, sub aba CT-e !");
    const QString eestiver =
        QStringLiteral(" eestiver marcado no Cadastro de Parâmetros de Vendas, aba Frete, sub aba CT-e !");
    const struct {
        const char* coluna;
        QString nome;
        const QString& fim;
    } obrigatorios[] = {
        {"RNTRC", QStringLiteral("RNTRC"), estiver},
        {"RENAVAM", QStringLiteral("RENAVAM"), estiver},
        {"NUMERO_CHASSIS", QStringLiteral("Número do Chassis"), estiver},
        {"ANO_MODELO", QStringLiteral("Ano Modelo"), eestiver},
        {"CODIGO_COR", QStringLiteral("Cor"), eestiver},
    };
    for (const auto& o : obrigatorios)
        if (vazio(veiculo, o.coluna))
            return recusa(MessageKind::Warning,
                          QStringLiteral("Atenção! O campo ") + o.nome +
                              QStringLiteral(" deve ser preenchido quando o parâmetro ") + parametro + o.fim,
                          QString::fromLatin1(o.coluna));
    return {};
}

// The tyre positions of a vehicle follow the axles of its type: once tyres are mounted, the
// type is fixed until they are removed.
TResultado verificaTipoComPneus(const DataSet& veiculo, bool inserindo) {
    const Field* tipo = campo(veiculo, "CODIGO_TIPO");
    if (inserindo || tipo->Value() == tipo->OldValue()) return {};
    if (retorna("VELDO_FRO.PNEU_EQUIPAMENTO", "CODIGO_POSICAO", "CODIGO_EQUIPAMENTO",
                campo(veiculo, "CODIGO_EQUIPAMENTO")->Value())
            .isNull())
        return {};
    return recusa(MessageKind::Warning,
                  QStringLiteral("Atenção! Não é possível modificar o Tipo do Veículo, pois já possuem pneus "
                                 "montados para o mesmo. Por favor verifique."),
                  QStringLiteral("CODIGO_TIPO"));
}

TResultado verificaMotorista(const DataSet& veiculo) {
    const Field* motorista = campo(veiculo, "ID_ENTIDADE_MOTORISTA");
    if (motorista->IsNull() || motorista->AsFloat() == 0 || !MotoristaInativo(motorista->Value())) return {};
    return recusa(MessageKind::Error,
                  QStringLiteral("Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o "
                                 "Cadastro de Entidades! "),
                  QStringLiteral("ID_ENTIDADE_MOTORISTA"));
}

// The reception stamp identifies one vehicle at the gate; an empty stamp identifies none.
TResultado verificaCarimbo(const DataSet& veiculo, bool inserindo) {
    const Field* carimbo = campo(veiculo, "CARIMBO_RECEPCAO");
    if (!inserindo && carimbo->Value() == carimbo->OldValue()) return {};
    const QString novo = carimbo->AsString().trimmed();
    if (novo.isEmpty()) return {};
    Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT /*PRG# 7687*/ NUMERO_PLACA FROM VELDO_FRO.EQUIPAMENTO"
                            " WHERE TRIM(CARIMBO_RECEPCAO) = :CARIMBO"));
    q.ParamByName(QStringLiteral("CARIMBO")).SetAsString(novo);
    q.Open();
    if (q.IsEmpty()) return {};
    return recusa(MessageKind::Warning,
                  QStringLiteral("Atenção! Carimbo Recepção já Cadastrado no Veículo Placa: ") +
                      q.Fields(0)->AsString() + QStringLiteral("!"),
                  QStringLiteral("CARIMBO_RECEPCAO"));
}

} // namespace

void ValoresIniciaisVeiculo(DataSet& veiculo, const ClientDataSet& bem, TDadosTipoBem& dados) {
    const QVariant marca = dados.FroMarca(campo(bem, "ID_MARCA_BEM")->Value());
    const QVariant modelo = dados.FroModelo(campo(bem, "ID_MODELO_BEM")->Value());
    copia(veiculo, "CODIGO_EQUIPAMENTO", bem, "CODIGO_BEM");
    for (const char* c : {"ID_BEM", "CODIGO_OBJETO_CUSTO", "VIDA_UTIL", "DATA_AQUISICAO", "VALOR_AQUISICAO",
                          "DATA_BAIXA", "NUMERO_SERIE"})
        copia(veiculo, c, bem, c);
    copia(veiculo, "VALOR_DEPRECIACAO", bem, "VALOR_TOTAL_DEPRECIACAO");
    campo(veiculo, "CODIGO_MARCA")->SetValue(marca);
    campo(veiculo, "CODIGO_MODELO")->SetValue(modelo);
    campo(veiculo, "ODOMETRO_HORIMETRO")->SetAsString(QStringLiteral("O"));
    campo(veiculo, "CAPACIDADE_M3")->SetAsFloat(0);
    campo(veiculo, "CONDICAO_EQUIPAMENTO")->SetAsString(QStringLiteral("P"));
    campo(veiculo, "ATIVO_INATIVO")->SetAsString(QStringLiteral("A"));
    campo(veiculo, "TIPO_DEPRECIACAO")->SetAsString(QStringLiteral("N"));
}

TResultado ValidaGravacaoVeiculo(DataSet& veiculo, const ClientDataSet& bem, TDadosTipoBem& dados,
                                 bool inserindo) {
    if (dados.FroMarca(campo(bem, "ID_MARCA_BEM")->Value()).isNull())
        return recusa(MessageKind::Error,
                      QStringLiteral("A Marca informada não é Visível no Módulo de Frotas! "),
                      QStringLiteral("CODIGO_MARCA_BEM"));
    if (dados.FroModelo(campo(bem, "ID_MODELO_BEM")->Value()).isNull())
        return recusa(MessageKind::Error,
                      QStringLiteral("O Modelo informado não é Visível no Módulo de Frotas! "),
                      QStringLiteral("CODIGO_MODELO_BEM"));
    buscaDescricoesVeiculo(veiculo);
    if (auto r = verificaCodigosVeiculo(veiculo)) return r;
    if (auto r = verificaDadosCte(veiculo)) return r;
    if (auto r = verificaTipoComPneus(veiculo, inserindo)) return r;
    if (auto r = verificaMotorista(veiculo)) return r;
    if (auto r = verificaCarimbo(veiculo, inserindo)) return r;
    return {};
}

void ValoresIniciaisEquipamento(DataSet& equipamento, const ClientDataSet& bem, TDadosTipoBem& dados) {
    const QVariant modelo = dados.ManModelo(campo(bem, "ID_MODELO_BEM")->Value());
    campo(equipamento, "SEQUENCIAL_OBJETO_INDUSTRIA")
        ->SetAsFloat(session::ProximoSequencial(QStringLiteral("VELDO_MAN.SQ_OBJETO_INDUSTRIA")));
    for (const char* c :
         {"ID_BEM", "CODIGO_OBJETO_CUSTO", "DATA_AQUISICAO", "NUMERO_SERIE", "VALOR_AQUISICAO", "DESCRICAO"})
        copia(equipamento, c, bem, c);
    // The maintenance module keeps 0 for an equipment bought from no supplier.
    campo(equipamento, "CODIGO_FORNECEDOR")->SetAsFloat(campo(bem, "CODIGO_FORNECEDOR")->AsFloat());
    copia(equipamento, "EMPRESA", bem, "CODIGO_EMPRESA");
    campo(equipamento, "CODIGO_CTE")->SetAsString(campo(bem, "CODIGO_BEM")->AsString());
    campo(equipamento, "SEQUENCIAL_MODELO")->SetValue(modelo);
    campo(equipamento, "ESTADO")->SetAsString(QStringLiteral("A"));
    campo(equipamento, "TIPO")->SetAsFloat(1);
    campo(equipamento, "EXIGE_ATR")->SetAsFloat(0);
}

TResultado ValidaGravacaoEquipamento(DataSet& equipamento, const ClientDataSet& bem, TDadosTipoBem& dados) {
    if (dados.ManModelo(campo(bem, "ID_MODELO_BEM")->Value()).isNull())
        return recusa(MessageKind::Error,
                      QStringLiteral("O Modelo informado não é Visível no Módulo de Manutenção! "),
                      QStringLiteral("CODIGO_MODELO_BEM"));
    // The forms take the user codes of the maintenance lookups; the row stores their keys.
    const struct {
        const char* codigo;
        const char* chave;
        const char* descricao;
        const char* tabela;
    } pares[] = {
        {"CODIGO_TIPO", "SEQUENCIAL_TIPO", "DESCRICAO_TIPO", "VELDO_MAN.TIPO"},
        {"CODIGO_RISCO", "SEQUENCIAL_RISCO", "DESCRICAO_RISCO", "VELDO_MAN.RISCO_SERVICO_OS"},
        {"CODIGO_PRIORIDADE", "SEQUENCIAL_PRIORIDADE", "DESCRICAO_PRIORIDADE",
         "VELDO_MAN.PRIORIDADE_SERVICO_OS"},
        {"CODIGO_SEGURANCA", "SEQUENCIAL_SEGURANCA", "DESCRICAO_SEGURANCA", "VELDO_MAN.SEGURANCA_OS"},
        {"CODIGO_PROVIDENCIA", "SEQUENCIAL_PROVIDENCIA", "DESCRICAO_PROVIDENCIA", "VELDO_MAN.PROVIDENCIA_OS"},
        {"CODIGO_PROCEDIMENTO_PADRAO", "SEQUENCIAL_PROCEDIMENTO_PADRAO", "DESCRICAO_PROCEDIMENTO_PADRAO",
         "VELDO_MAN.PROCEDIMENTO_PADRAO"},
    };
    for (const auto& p : pares) {
        Field* chave = campo(equipamento, p.chave);
        Field* descricao = campo(equipamento, p.descricao);
        if (vazio(equipamento, p.codigo)) {
            chave->Clear();
            descricao->Clear();
            continue;
        }
        const QVariant codigo = campo(equipamento, p.codigo)->Value();
        chave->SetValue(retorna(p.tabela, p.chave, p.codigo, codigo));
        descricao->SetValue(retorna(p.tabela, "DESCRICAO", p.codigo, codigo));
    }
    return {};
}

} // namespace assets
