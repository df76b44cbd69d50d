// The vehicle and equipment rows of an asset, posted and deleted through the detail form's data
// sets as the vehicle and equipment forms will: what a new row takes from the asset, each save
// check in its order, the asset saved first, the delete button, and rows the database refuses.
#include "framework/UReconcilie.h"
#include "platform/db/Errors.h"
#include "support/RegisterFixture.h"
#include "support/UiScript.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QScopeGuard>
#include <functional>
#include <gtest/gtest.h>

namespace {

using platform::db::ClientDataSet;
using platform::db::DataSetState;
using platform::db::EAbort;
using platform::ui::MessageKind;
using platform::ui::MessageResult;
using testui::Script;

const char* kSemTipo =
    "NOT EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM)"
    " AND NOT EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA O WHERE O.ID_BEM = B.ID_BEM)";
const char* kComPneus = "EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V"
                        " JOIN VELDO_FRO.PNEU_EQUIPAMENTO PE ON PE.CODIGO_EQUIPAMENTO = V.CODIGO_EQUIPAMENTO"
                        " WHERE V.ID_BEM = B.ID_BEM)";
const char* kCompleto =
    "B.ID_MARCA_BEM IS NOT NULL AND B.ID_MODELO_BEM IS NOT NULL AND B.NUMERO_SERIE IS NOT NULL"
    " AND B.DATA_AQUISICAO IS NOT NULL";

const QString kEstiver =
    QStringLiteral(" deve ser preenchido quando o parâmetro \"Valida dados do veículo\" estiver marcado no "
                   "Cadastro de Parâmetros de Vendas, aba Frete, sub aba CT-e !");
const QString kEestiver =
    QStringLiteral(" deve ser preenchido quando o parâmetro \"Valida dados do veículo\" eestiver marcado no "
                   "Cadastro de Parâmetros de Vendas, aba Frete, sub aba CT-e !");

class KindRows : public testdb::Register {
protected:
    ClientDataSet& veiculo() { return detalhe->Tipos->CDS_Veiculo; }
    ClientDataSet& equipamento() { return detalhe->Tipos->CDS_Equipamento; }
    void set(ClientDataSet& ds, const char* campo, const QVariant& v) {
        ds.FieldByName(QString::fromLatin1(campo))->SetValue(v);
    }
    QVariant de(const ClientDataSet& ds, const char* campo) {
        return ds.FieldByName(QString::fromLatin1(campo))->Value();
    }
    QVariant doBem(const char* campo) { return de(bem(), campo); }

    // The first complete asset of company 1 in use matching the condition, with a cost object
    // and with its brand and model known to the fleet and maintenance modules.
    double primeiro(const char* condicao) {
        const QVariant id =
            sql(QStringLiteral("SELECT MIN(B.ID_BEM) FROM VELDO_FIS.BEM B WHERE B.CODIGO_EMPRESA = 1"
                               " AND B.DATA_BAIXA IS NULL AND %1 AND %2")
                    .arg(QLatin1String(kCompleto), QLatin1String(condicao)));
        EXPECT_FALSE(id.isNull()) << condicao;
        const double b = id.toDouble();
        exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET CODIGO_OBJETO_CUSTO = (SELECT MIN(CODIGO_OBJETO_CUSTO)"
                            " FROM VELDO_GER.OBJETO_CUSTO WHERE ATIVO = 1) WHERE ID_BEM = %1"
                            " AND CODIGO_OBJETO_CUSTO IS NULL")
                 .arg(b));
        const QVariant marca =
            sql(QStringLiteral("SELECT ID_MARCA_BEM FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(b));
        const QVariant modelo =
            sql(QStringLiteral("SELECT ID_MODELO_BEM FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(b));
        if (sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_FRO.MARCA WHERE ID_MARCA_BEM = %1")
                    .arg(marca.toString()))
                .toInt() == 0)
            exec(QStringLiteral("INSERT INTO VELDO_FRO.MARCA (CODIGO_MARCA, DESCRICAO, ID_MARCA_BEM)"
                                " VALUES (%1, 'MARCA DE TESTE', %2)")
                     .arg(990000 + int(b))
                     .arg(marca.toString()));
        if (sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_FRO.MODELO WHERE ID_MODELO_BEM = %1")
                    .arg(modelo.toString()))
                .toInt() == 0)
            exec(QStringLiteral("INSERT INTO VELDO_FRO.MODELO (CODIGO_MODELO, DESCRICAO, ID_MODELO_BEM)"
                                " VALUES (%1, 'MODELO DE TESTE', %2)")
                     .arg(990000 + int(b))
                     .arg(modelo.toString()));
        if (sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_MAN.MODELO WHERE ID_MODELO_BEM = %1")
                    .arg(modelo.toString()))
                .toInt() == 0)
            exec(QStringLiteral("INSERT INTO VELDO_MAN.MODELO (SEQUENCIAL_MODELO, CODIGO_MODELO, DESCRICAO,"
                                " ID_MODELO_BEM) VALUES (%1, 'MT%1', 'MODELO DE TESTE', %2)")
                     .arg(990000 + int(b))
                     .arg(modelo.toString()));
        return b;
    }
    // The lookups the vehicle statement joins without which a vehicle is not read.
    void preencheVeiculo() {
        for (const auto& [coluna, tabela] :
             {std::pair{"CODIGO_DENOMINACAO", "DENOMINACAO"}, std::pair{"CODIGO_GRUPO", "GRUPO"},
              std::pair{"CODIGO_TIPO", "TIPO_FROTA"}, std::pair{"CODIGO_COR", "COR"},
              std::pair{"CODIGO_PROPRIETARIO", "PROPRIETARIO"}})
            set(veiculo(), coluna,
                sql(QStringLiteral("SELECT MIN(%1) FROM VELDO_FRO.%2")
                        .arg(QLatin1String(coluna), QLatin1String(tabela))));
    }
    // A new vehicle of the asset being edited, with its lookups, about to be posted.
    void novoVeiculo() {
        detalhe->rbVeiculo->click();
        veiculo().Insert();
        preencheVeiculo();
    }
    int veiculos(double id) {
        return sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_FRO.EQUIPAMENTO WHERE ID_BEM = %1").arg(id))
            .toInt();
    }
    int equipamentos(double id) {
        return sql(QStringLiteral("SELECT COUNT(*) FROM VELDO_MAN.OBJETO_INDUSTRIA WHERE ID_BEM = %1")
                       .arg(id))
            .toInt();
    }
    QString descricao(double id) {
        return sql(QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id))
            .toString();
    }
    void empresaDaSessao(int empresa) {
        platform::db::Query q(conn);
        q.SetSQL(QStringLiteral("{CALL VELDO.PKG_VELDO.SET_EMPRESA(:empresa)}"));
        q.ParamByName(QStringLiteral("empresa")).SetAsFloat(empresa);
        q.ExecSQL();
    }
    // The sales parameter of a company; negative: the company has no parameters row.
    void parametroCte(int empresa, int valor) {
        exec(QStringLiteral("DELETE FROM VELDO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = %1").arg(empresa));
        if (valor >= 0)
            exec(QStringLiteral("INSERT INTO VELDO_VEN.PARAMETROS (CODIGO_EMPRESA, OBRIGATORIO_VEICULO_CTE)"
                                " VALUES (%1, %2)")
                     .arg(empresa)
                     .arg(valor));
    }
    // An employee whose entity is active or not; its code.
    int motorista(int codigo, int ativa) {
        exec(QStringLiteral("INSERT INTO VELDO_VEN.ENTIDADE (ID_ENTIDADE, NOME, TIPO_PESSOA, ATIVA)"
                            " VALUES (%1, 'MOTORISTA %1', 'F', %2)")
                 .arg(codigo)
                 .arg(ativa));
        exec(QStringLiteral("INSERT INTO VELDO_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE)"
                            " VALUES (%1, 'MOTORISTA %1', %1)")
                 .arg(codigo));
        return codigo;
    }
    // Posts a row expecting it refused with the message.
    void recusado(ClientDataSet& ds, MessageKind tipo, const QString& texto) {
        Script script;
        script.expect(tipo, texto);
        EXPECT_THROW(ds.Post(), EAbort) << texto.toStdString();
    }
    void aceito(ClientDataSet& ds) {
        Script script;
        ds.Post();
        EXPECT_EQ(ds.State(), DataSetState::Browse);
        EXPECT_EQ(ds.ChangeCount(), 0);
    }
};

TEST_F(KindRows, ANewRowTakesTheAssetsDataAndItsBrandAndModelInEachModule) {
    const double id = primeiro(kSemTipo);
    exec(QStringLiteral(
             "UPDATE VELDO_FIS.BEM SET CODIGO_FORNECEDOR = NULL, DATA_BAIXA = NULL WHERE ID_BEM = %1")
             .arg(id));
    edita(id);
    const QVariant idMarca = doBem("ID_MARCA_BEM"), idModelo = doBem("ID_MODELO_BEM");

    veiculo().Insert();
    struct Valor {
        const char* campo;
        QVariant esperado;
    };
    const Valor doVeiculo[] = {
        {"CODIGO_EQUIPAMENTO", doBem("CODIGO_BEM")},
        {"ID_BEM", id},
        {"CODIGO_OBJETO_CUSTO", doBem("CODIGO_OBJETO_CUSTO")},
        {"VIDA_UTIL", doBem("VIDA_UTIL")},
        {"DATA_AQUISICAO", doBem("DATA_AQUISICAO")},
        {"VALOR_AQUISICAO", doBem("VALOR_AQUISICAO")},
        {"DATA_BAIXA", QVariant()},
        {"VALOR_DEPRECIACAO", doBem("VALOR_TOTAL_DEPRECIACAO")},
        {"NUMERO_SERIE", doBem("NUMERO_SERIE")},
        {"CODIGO_MARCA",
         sql(QStringLiteral("SELECT CODIGO_MARCA FROM VELDO_FRO.MARCA WHERE ID_MARCA_BEM = %1")
                 .arg(idMarca.toString()))},
        {"CODIGO_MODELO",
         sql(QStringLiteral("SELECT CODIGO_MODELO FROM VELDO_FRO.MODELO WHERE ID_MODELO_BEM = %1")
                 .arg(idModelo.toString()))},
        {"ODOMETRO_HORIMETRO", QStringLiteral("O")},
        {"CAPACIDADE_M3", 0.0},
        {"CONDICAO_EQUIPAMENTO", QStringLiteral("P")},
        {"ATIVO_INATIVO", QStringLiteral("A")},
        {"TIPO_DEPRECIACAO", QStringLiteral("N")},
    };
    for (const Valor& v : doVeiculo)
        EXPECT_EQ(de(veiculo(), v.campo).toString(), v.esperado.toString()) << v.campo;
    veiculo().Cancel();

    const double sequencia =
        sql(QStringLiteral("SELECT {NEXTVAL VELDO_MAN.SQ_OBJETO_INDUSTRIA} FROM DUAL")).toDouble();
    equipamento().Insert();
    const Valor doEquipamento[] = {
        {"SEQUENCIAL_OBJETO_INDUSTRIA", sequencia + 1},
        {"ID_BEM", id},
        {"CODIGO_OBJETO_CUSTO", doBem("CODIGO_OBJETO_CUSTO")},
        // No supplier: 0, as the maintenance module keeps it.
        {"CODIGO_FORNECEDOR", 0.0},
        {"DATA_AQUISICAO", doBem("DATA_AQUISICAO")},
        {"NUMERO_SERIE", doBem("NUMERO_SERIE")},
        {"VALOR_AQUISICAO", doBem("VALOR_AQUISICAO")},
        {"DESCRICAO", doBem("DESCRICAO")},
        {"EMPRESA", doBem("CODIGO_EMPRESA")},
        {"CODIGO_CTE", doBem("CODIGO_BEM")},
        {"SEQUENCIAL_MODELO",
         sql(QStringLiteral("SELECT SEQUENCIAL_MODELO FROM VELDO_MAN.MODELO WHERE ID_MODELO_BEM = %1")
                 .arg(idModelo.toString()))},
        {"ESTADO", QStringLiteral("A")},
        {"TIPO", 1.0},
        {"EXIGE_ATR", 0.0},
    };
    for (const Valor& v : doEquipamento)
        EXPECT_EQ(de(equipamento(), v.campo).toString(), v.esperado.toString()) << v.campo;
    EXPECT_EQ(de(equipamento(), "CODIGO_CTE").typeId(), QMetaType::QString);
    equipamento().Cancel();
    bem().Cancel();
}

TEST_F(KindRows, AVehicleIsStoredWithTheAssetSavedFirstAndReadBackWithItsLookups) {
    const double id = primeiro(kSemTipo);
    edita(id);
    set(bem(), "DESCRICAO", QStringLiteral("SALVO ANTES DO VEÍCULO"));
    novoVeiculo();
    set(veiculo(), "CONDICAO_EQUIPAMENTO", QStringLiteral("X"));
    set(veiculo(), "NUMERO_PLACA", QStringLiteral("ABC1D23"));
    set(veiculo(), "MEDIA_CONSUMO", 1234.5);
    aceito(veiculo());
    EXPECT_EQ(descricao(id), QStringLiteral("SALVO ANTES DO VEÍCULO"));
    EXPECT_EQ(bem().State(), DataSetState::Edit);
    EXPECT_EQ(
        sql(QStringLiteral("SELECT CONDICAO_EQUIPAMENTO || '/' || NUMERO_PLACA FROM VELDO_FRO.EQUIPAMENTO"
                           " WHERE ID_BEM = %1")
                .arg(id))
            .toString(),
        QStringLiteral("P/ABC1D23"));

    // Read again: the row with the texts of its codes, formatted as the vehicle form shows them.
    detalhe->Tipos->AbreVeiculo(id);
    detalhe->Habilita_Botoes();
    ASSERT_EQ(veiculo().RecordCount(), 1);
    EXPECT_EQ(de(veiculo(), "DESCRICAO_COR").toString(),
              sql(QStringLiteral("SELECT DESCRICAO FROM VELDO_FRO.COR WHERE CODIGO_COR = %1")
                      .arg(de(veiculo(), "CODIGO_COR").toString())));
    EXPECT_FALSE(de(veiculo(), "DESCRICAO_EQUIPAMENTO").isNull());
    EXPECT_LE(de(veiculo(), "DESCRICAO_EQUIPAMENTO").toString().size(), 30);
    EXPECT_EQ(veiculo().FieldByName(QStringLiteral("MEDIA_CONSUMO"))->DisplayText(),
              QStringLiteral("1.234,50"));
    EXPECT_TRUE(detalhe->cbVeiculo->Checked());
    EXPECT_FALSE(detalhe->B_DetalhesAlterar->isHidden());

    // A change of a display text alone writes nothing; the vehicle's own columns are written.
    veiculo().Edit();
    set(veiculo(), "DESCRICAO_COR", QStringLiteral("NÃO É COLUNA DA TABELA"));
    set(veiculo(), "NUMERO_PLACA", QStringLiteral("XYZ9A87"));
    aceito(veiculo());
    EXPECT_EQ(sql(QStringLiteral("SELECT NUMERO_PLACA FROM VELDO_FRO.EQUIPAMENTO WHERE ID_BEM = %1").arg(id))
                  .toString(),
              QStringLiteral("XYZ9A87"));
    bem().Cancel();
}

TEST_F(KindRows, EachVehicleCheckStopsTheSaveWithItsMessageAndStoresNothing) {
    const double id = primeiro(kSemTipo);
    const QString marca =
        sql(QStringLiteral("SELECT ID_MARCA_BEM FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id)).toString();
    const QString modelo =
        sql(QStringLiteral("SELECT ID_MODELO_BEM FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id)).toString();
    const int inativo = motorista(990001, 0);
    const int ativo = motorista(990002, 1);
    exec(QStringLiteral(
        "UPDATE VELDO_FRO.EQUIPAMENTO SET CARIMBO_RECEPCAO = 'CR-77', NUMERO_PLACA = 'QWE4R56'"
        " WHERE CODIGO_EQUIPAMENTO = (SELECT MIN(CODIGO_EQUIPAMENTO) FROM VELDO_FRO.EQUIPAMENTO)"));
    struct Case {
        QString antes, depois; // statements that make the case and undo it
        std::function<void()> preenche;
        MessageKind tipo;
        QString mensagem;
        QWidget* foco;
    };
    const Case cases[] = {
        {QStringLiteral("UPDATE VELDO_FRO.MARCA SET ID_MARCA_BEM = -ID_MARCA_BEM WHERE ID_MARCA_BEM = %1")
             .arg(marca),
         QStringLiteral("UPDATE VELDO_FRO.MARCA SET ID_MARCA_BEM = -ID_MARCA_BEM WHERE ID_MARCA_BEM = -%1")
             .arg(marca),
         [] {}, MessageKind::Error, QStringLiteral("A Marca informada não é Visível no Módulo de Frotas! "),
         detalhe->DBEdit2},
        {QStringLiteral("UPDATE VELDO_FRO.MODELO SET ID_MODELO_BEM = -ID_MODELO_BEM WHERE ID_MODELO_BEM = %1")
             .arg(modelo),
         QStringLiteral(
             "UPDATE VELDO_FRO.MODELO SET ID_MODELO_BEM = -ID_MODELO_BEM WHERE ID_MODELO_BEM = -%1")
             .arg(modelo),
         [] {}, MessageKind::Error, QStringLiteral("O Modelo informado não é Visível no Módulo de Frotas! "),
         detalhe->DBEdit4},
        {QString(), QString(), [&] { set(veiculo(), "ID_ENTIDADE_MOTORISTA", inativo); }, MessageKind::Error,
         QStringLiteral("Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o Cadastro de "
                        "Entidades! "),
         nullptr},
        // Blanks around the stamp do not make it another one.
        {QString(), QString(), [&] { set(veiculo(), "CARIMBO_RECEPCAO", QStringLiteral("  CR-77")); },
         MessageKind::Warning,
         QStringLiteral("Atenção! Carimbo Recepção já Cadastrado no Veículo Placa: QWE4R56!"), nullptr},
    };
    edita(id);
    for (const Case& c : cases) {
        if (!c.antes.isEmpty()) exec(c.antes);
        novoVeiculo();
        c.preenche();
        detalhe->DBEdit3->setFocus(Qt::OtherFocusReason);
        recusado(veiculo(), c.tipo, c.mensagem);
        // Still being inserted, for the user to correct; nothing of it stored.
        EXPECT_EQ(veiculo().State(), DataSetState::Insert) << c.mensagem.toStdString();
        EXPECT_EQ(veiculos(id), 0) << c.mensagem.toStdString();
        if (c.foco) {
            EXPECT_EQ(detalhe->focusWidget(), c.foco) << c.mensagem.toStdString();
        }
        veiculo().Cancel();
        if (!c.depois.isEmpty()) exec(c.depois);
    }
    // With every check passing, an active driver and a stamp of its own, it is stored.
    novoVeiculo();
    set(veiculo(), "ID_ENTIDADE_MOTORISTA", ativo);
    set(veiculo(), "CARIMBO_RECEPCAO", QStringLiteral("CR-78"));
    aceito(veiculo());
    EXPECT_EQ(veiculos(id), 1);
    bem().Cancel();
}

TEST_F(KindRows, TransportDocumentDataAreAskedOneByOneForTheSessionsCompany) {
    const double id = primeiro(kSemTipo);
    parametroCte(1, 1);
    edita(id);
    novoVeiculo();
    set(veiculo(), "CODIGO_COR", QVariant());
    struct Passo {
        const char* campo;
        QString mensagem;
        QVariant valor;
    };
    const Passo passos[] = {
        {"RNTRC", QStringLiteral("Atenção! O campo RNTRC") + kEstiver, QStringLiteral("12345678")},
        {"RENAVAM", QStringLiteral("Atenção! O campo RENAVAM") + kEstiver, QStringLiteral("00123456789")},
        {"NUMERO_CHASSIS", QStringLiteral("Atenção! O campo Número do Chassis") + kEstiver,
         QStringLiteral("9BWZZZ377VT004251")},
        {"ANO_MODELO", QStringLiteral("Atenção! O campo Ano Modelo") + kEestiver,
         QStringLiteral("2020/2021")},
        {"CODIGO_COR", QStringLiteral("Atenção! O campo Cor") + kEestiver,
         sql(QStringLiteral("SELECT MIN(CODIGO_COR) FROM VELDO_FRO.COR"))},
    };
    // Each empty column in its turn: only the first is named, until it is filled.
    for (const Passo& p : passos) {
        recusado(veiculo(), MessageKind::Warning, p.mensagem);
        EXPECT_EQ(veiculos(id), 0);
        set(veiculo(), p.campo, p.valor);
    }
    aceito(veiculo());
    EXPECT_EQ(veiculos(id), 1);
    bem().Cancel();
}

TEST_F(KindRows, TheTransportDocumentParameterIsTheSessionCompanysNotTheAssets) {
    // The asset is of company 1 in every case.
    struct Case {
        int sessao, parametro1, parametro2;
        bool pede;
    };
    const Case cases[] = {
        {1, 1, 0, true},
        {2, 1, 0, false},
        {2, 0, 1, true},
        {2, 1, -1, false}, // the session's company has no parameters row
    };
    const double id = primeiro(kSemTipo);
    edita(id);
    for (const Case& c : cases) {
        parametroCte(1, c.parametro1);
        parametroCte(2, c.parametro2);
        empresaDaSessao(c.sessao);
        novoVeiculo();
        if (c.pede) {
            recusado(veiculo(), MessageKind::Warning, QStringLiteral("Atenção! O campo RNTRC") + kEstiver);
            veiculo().Cancel();
        } else {
            aceito(veiculo());
            Script script;
            script.expect(MessageKind::YesNo, QStringLiteral("Deseja excluir os dados do Veículo? "),
                          MessageResult::Yes);
            detalhe->B_Excluir->Click();
        }
        EXPECT_EQ(veiculos(id), 0) << c.sessao << c.parametro1 << c.parametro2;
    }
    empresaDaSessao(1);
    bem().Cancel();
}

TEST_F(KindRows, TheTypeOfAVehicleWithMountedTyresStaysAndANewVehicleTakesAny) {
    const double comPneus = primeiro(kComPneus);
    exec(QStringLiteral("UPDATE VELDO_FRO.EQUIPAMENTO SET ID_ENTIDADE_MOTORISTA = NULL WHERE ID_BEM = %1")
             .arg(comPneus));
    const QString tipoGuardado =
        QStringLiteral("SELECT CODIGO_TIPO FROM VELDO_FRO.EQUIPAMENTO WHERE ID_BEM = %1");
    const QVariant tipo = sql(tipoGuardado.arg(comPneus));
    const QVariant outro =
        sql(QStringLiteral("SELECT MAX(CODIGO_TIPO) FROM VELDO_FRO.TIPO_FROTA WHERE CODIGO_TIPO <> %1")
                .arg(tipo.toString()));
    ASSERT_FALSE(outro.isNull());
    edita(comPneus);
    ASSERT_EQ(veiculo().RecordCount(), 1);
    veiculo().Edit();
    set(veiculo(), "CODIGO_TIPO", outro);
    recusado(
        veiculo(), MessageKind::Warning,
        QStringLiteral("Atenção! Não é possível modificar o Tipo do Veículo, pois já possuem pneus montados "
                       "para o mesmo. Por favor verifique."));
    EXPECT_EQ(veiculo().State(), DataSetState::Edit);
    EXPECT_EQ(sql(tipoGuardado.arg(comPneus)), tipo);
    // Any other change of that vehicle goes through.
    set(veiculo(), "CODIGO_TIPO", tipo);
    set(veiculo(), "NUMERO_PLACA", QStringLiteral("PNE2U34"));
    aceito(veiculo());
    bem().Cancel();

    const double novo = primeiro(kSemTipo);
    edita(novo);
    novoVeiculo();
    set(veiculo(), "CODIGO_TIPO", outro);
    aceito(veiculo());
    EXPECT_EQ(sql(tipoGuardado.arg(novo)), outro);
    bem().Cancel();
}

TEST_F(KindRows, AReceptionStampIsCheckedOnInsertAndOnChangeOnly) {
    const double id = primeiro(kSemTipo);
    // Another vehicle than the one being edited, which another user's write to would be refused.
    const QString outro =
        QStringLiteral("UPDATE VELDO_FRO.EQUIPAMENTO SET CARIMBO_RECEPCAO = '%1', NUMERO_PLACA ="
                       " 'OUT0R01' WHERE CODIGO_EQUIPAMENTO = (SELECT MIN(CODIGO_EQUIPAMENTO)"
                       " FROM VELDO_FRO.EQUIPAMENTO WHERE ID_BEM IS NULL OR ID_BEM <> %2)");
    const QString recusa =
        QStringLiteral("Atenção! Carimbo Recepção já Cadastrado no Veículo Placa: OUT0R01!");
    exec(outro.arg(QStringLiteral("CR-1")).arg(id));
    edita(id);
    novoVeiculo();
    set(veiculo(), "CARIMBO_RECEPCAO", QStringLiteral("CR-1"));
    recusado(veiculo(), MessageKind::Warning, recusa);
    set(veiculo(), "CARIMBO_RECEPCAO", QStringLiteral("CR-2"));
    aceito(veiculo());

    // Changed to the other vehicle's stamp: refused, and stored as it was.
    veiculo().Edit();
    set(veiculo(), "CARIMBO_RECEPCAO", QStringLiteral("CR-1 "));
    recusado(veiculo(), MessageKind::Warning, recusa);
    veiculo().Cancel();
    // The other vehicle takes this one's stamp meanwhile: saving without touching it is not checked.
    exec(outro.arg(QStringLiteral("CR-2")).arg(id));
    veiculo().Edit();
    set(veiculo(), "NUMERO_PLACA", QStringLiteral("CAR1M00"));
    aceito(veiculo());
    EXPECT_EQ(sql(QStringLiteral("SELECT CARIMBO_RECEPCAO || '/' || NUMERO_PLACA FROM VELDO_FRO.EQUIPAMENTO"
                                 " WHERE ID_BEM = %1")
                      .arg(id))
                  .toString(),
              QStringLiteral("CR-2/CAR1M00"));
    bem().Cancel();
}

TEST_F(KindRows, AnEquipmentStoresTheKeysOfItsCodesAndNeedsItsModelInMaintenance) {
    const double id = primeiro(kSemTipo);
    const QString modelo =
        sql(QStringLiteral("SELECT ID_MODELO_BEM FROM VELDO_FIS.BEM WHERE ID_BEM = %1").arg(id)).toString();
    edita(id);
    detalhe->rbEquipamento->click();

    exec(QStringLiteral("UPDATE VELDO_MAN.MODELO SET ID_MODELO_BEM = -ID_MODELO_BEM WHERE ID_MODELO_BEM = %1")
             .arg(modelo));
    equipamento().Insert();
    detalhe->DBEdit3->setFocus(Qt::OtherFocusReason);
    recusado(equipamento(), MessageKind::Error,
             QStringLiteral("O Modelo informado não é Visível no Módulo de Manutenção! "));
    EXPECT_EQ(detalhe->focusWidget(), detalhe->DBEdit4);
    EXPECT_EQ(equipamentos(id), 0);
    equipamento().Cancel();
    exec(
        QStringLiteral("UPDATE VELDO_MAN.MODELO SET ID_MODELO_BEM = -ID_MODELO_BEM WHERE ID_MODELO_BEM = -%1")
            .arg(modelo));

    // A known code, an unknown one and an empty one.
    struct Par {
        const char* codigo;
        const char* tabela;
        const char* chave;
        const char* descricao;
        QVariant valor;
        QVariant esperada; // the key stored; Null for none
    };
    // A column of the lookup row with the smallest key.
    const auto menor = [&](const char* tabela, const char* chave, const char* coluna) {
        return sql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = (SELECT MIN(%3) FROM %2)")
                       .arg(QLatin1String(coluna), QLatin1String(tabela), QLatin1String(chave)));
    };
    const Par pares[] = {
        {"CODIGO_TIPO", "VELDO_MAN.TIPO", "SEQUENCIAL_TIPO", "DESCRICAO_TIPO",
         menor("VELDO_MAN.TIPO", "SEQUENCIAL_TIPO", "CODIGO_TIPO"),
         menor("VELDO_MAN.TIPO", "SEQUENCIAL_TIPO", "SEQUENCIAL_TIPO")},
        {"CODIGO_RISCO", "VELDO_MAN.RISCO_SERVICO_OS", "SEQUENCIAL_RISCO", "DESCRICAO_RISCO",
         menor("VELDO_MAN.RISCO_SERVICO_OS", "SEQUENCIAL_RISCO", "CODIGO_RISCO"),
         menor("VELDO_MAN.RISCO_SERVICO_OS", "SEQUENCIAL_RISCO", "SEQUENCIAL_RISCO")},
        {"CODIGO_PRIORIDADE", "VELDO_MAN.PRIORIDADE_SERVICO_OS", "SEQUENCIAL_PRIORIDADE",
         "DESCRICAO_PRIORIDADE", QStringLiteral("NÃO EXISTE"), QVariant()},
        {"CODIGO_SEGURANCA", "VELDO_MAN.SEGURANCA_OS", "SEQUENCIAL_SEGURANCA", "DESCRICAO_SEGURANCA",
         QVariant(), QVariant()},
    };
    equipamento().Insert();
    for (const Par& p : pares) {
        // Keys left from before do not survive an empty code.
        set(equipamento(), p.chave, 777);
        set(equipamento(), p.codigo, p.valor);
    }
    aceito(equipamento());
    for (const Par& p : pares) {
        EXPECT_EQ(sql(QStringLiteral("SELECT %1 FROM VELDO_MAN.OBJETO_INDUSTRIA WHERE ID_BEM = %2")
                          .arg(QLatin1String(p.chave))
                          .arg(id))
                      .toString(),
                  p.esperada.toString())
            << p.codigo;
        const QVariant texto =
            p.esperada.isNull()
                ? QVariant()
                : sql(QStringLiteral("SELECT DESCRICAO FROM %1 WHERE %2 = %3")
                          .arg(QLatin1String(p.tabela), QLatin1String(p.chave), p.esperada.toString()));
        EXPECT_EQ(de(equipamento(), p.descricao).toString(), texto.toString()) << p.codigo;
    }
    bem().Cancel();
}

TEST_F(KindRows, AVehicleMissingAJoinedCodeIsNotShownSoInserirIsOffered) {
    const double id = primeiro("EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM)");
    for (const char* coluna :
         {"CODIGO_COR", "CODIGO_PROPRIETARIO", "CODIGO_GRUPO", "CODIGO_TIPO", "CODIGO_DENOMINACAO"}) {
        const QVariant antes = sql(QStringLiteral("SELECT %1 FROM VELDO_FRO.EQUIPAMENTO WHERE ID_BEM = %2")
                                       .arg(QLatin1String(coluna))
                                       .arg(id));
        exec(QStringLiteral("UPDATE VELDO_FRO.EQUIPAMENTO SET %1 = NULL WHERE ID_BEM = %2")
                 .arg(QLatin1String(coluna))
                 .arg(id));
        edita(id);
        EXPECT_TRUE(veiculo().IsEmpty()) << coluna;
        EXPECT_FALSE(detalhe->cbVeiculo->Checked()) << coluna;
        detalhe->rbVeiculo->click();
        EXPECT_FALSE(detalhe->B_DetalhesInserir->isHidden()) << coluna;
        EXPECT_TRUE(detalhe->B_DetalhesInserir->isEnabled()) << coluna;
        EXPECT_EQ(detalhe->B_DetalhesInserir->text(), QStringLiteral("&Inserir"));
        EXPECT_TRUE(detalhe->B_DetalhesAlterar->isHidden()) << coluna;
        bem().Cancel();
        exec(QStringLiteral("UPDATE VELDO_FRO.EQUIPAMENTO SET %1 = %2 WHERE ID_BEM = %3")
                 .arg(QLatin1String(coluna), antes.toString())
                 .arg(id));
    }
}

TEST_F(KindRows, TheDeleteButtonSavesTheAssetFirstThenAsksAndDeletes) {
    struct Tipo {
        const char* nome;
        std::function<void()> cria;
        std::function<int(double)> guardados;
        QString pergunta;
    };
    const Tipo tipos[] = {
        {"veículo",
         [&] {
             novoVeiculo();
             aceito(veiculo());
         },
         [&](double id) { return veiculos(id); }, QStringLiteral("Deseja excluir os dados do Veículo? ")},
        {"equipamento",
         [&] {
             detalhe->rbEquipamento->click();
             equipamento().Insert();
             aceito(equipamento());
         },
         [&](double id) { return equipamentos(id); },
         QStringLiteral("Deseja excluir os dados do Equipamento? ")},
    };
    const double id = primeiro(kSemTipo);
    for (const Tipo& t : tipos) {
        edita(id);
        t.cria();
        detalhe->Habilita_Botoes();
        ASSERT_TRUE(detalhe->B_Excluir->isEnabled()) << t.nome;

        // A pending change the asset's rules refuse: its message, no question, nothing deleted.
        set(bem(), "DESCRICAO", QVariant());
        {
            Script script;
            script.expect(MessageKind::Error, QStringLiteral("Por favor informe a Descrição."));
            detalhe->B_Excluir->Click();
        }
        EXPECT_EQ(t.guardados(id), 1) << t.nome;

        // No keeps it; Yes deletes it, once the asset's pending change is stored.
        set(bem(), "DESCRICAO", QStringLiteral("EXCLUINDO O %1").arg(QString::fromUtf8(t.nome).toUpper()));
        for (const MessageResult resposta : {MessageResult::No, MessageResult::Yes}) {
            Script script;
            script.expect(MessageKind::YesNo, t.pergunta, resposta);
            detalhe->B_Excluir->Click();
        }
        EXPECT_EQ(t.guardados(id), 0) << t.nome;
        EXPECT_EQ(descricao(id), QStringLiteral("EXCLUINDO O %1").arg(QString::fromUtf8(t.nome).toUpper()));
        EXPECT_FALSE(detalhe->B_Excluir->isEnabled()) << t.nome;
        EXPECT_FALSE(detalhe->B_DetalhesInserir->isHidden()) << t.nome;
        bem().Cancel();
    }
}

TEST_F(KindRows, ARowTheDatabaseRefusesReachesTheUpdateErrorDialogAndNothingIsLost) {
    framework::installReconcileDialog();
    const auto restaura = qScopeGuard([] { ClientDataSet::SetDefaultReconcileHandler(nullptr); });
    const auto pula = [](QWidget* w) {
        auto& f = *static_cast<framework::TReconcileErrorForm*>(w);
        f.ActionGroup->button(int(platform::db::ReconcileAction::Skip))->click();
        f.OKBtn->click();
        return int(platform::ui::mrNone);
    };

    // A fleet vehicle took the asset's code meanwhile.
    const double id = primeiro(kSemTipo);
    edita(id);
    set(bem(), "DESCRICAO", QStringLiteral("GUARDADO ANTES"));
    novoVeiculo();
    set(veiculo(), "NUMERO_PLACA", QStringLiteral("MEU1V00"));
    exec(QStringLiteral(
             "INSERT INTO VELDO_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, ATIVO_INATIVO, ODOMETRO_HORIMETRO)"
             " VALUES (%1, 'A', 'O')")
             .arg(doBem("CODIGO_BEM").toString()));
    {
        Script script;
        script.modal(pula);
        EXPECT_THROW(veiculo().Post(), EAbort);
    }
    // What was typed is still there to correct and send again; the asset stays saved.
    EXPECT_EQ(veiculo().State(), DataSetState::Edit);
    EXPECT_EQ(de(veiculo(), "NUMERO_PLACA").toString(), QStringLiteral("MEU1V00"));
    EXPECT_EQ(veiculos(id), 0);
    EXPECT_EQ(descricao(id), QStringLiteral("GUARDADO ANTES"));
    EXPECT_EQ(bem().State(), DataSetState::Edit);
    veiculo().Cancel();
    bem().Cancel();

    // A vehicle with tyres mounted cannot go: the dialog, and the vehicle is shown again.
    const double comPneus = primeiro(kComPneus);
    edita(comPneus);
    detalhe->Habilita_Botoes();
    const QString guardado = descricao(comPneus);
    {
        Script script;
        script.expect(MessageKind::YesNo, QStringLiteral("Deseja excluir os dados do Veículo? "),
                      MessageResult::Yes);
        script.modal(pula);
        detalhe->B_Excluir->Click();
    }
    EXPECT_EQ(veiculos(comPneus), 1);
    EXPECT_EQ(veiculo().RecordCount(), 1);
    EXPECT_TRUE(detalhe->cbVeiculo->Checked());
    EXPECT_EQ(descricao(comPneus), guardado);
    EXPECT_EQ(bem().State(), DataSetState::Edit);
    bem().Cancel();
}

TEST_F(KindRows, TheDetailsButtonOpensTheRowAndReleasesItUntilTheKindFormsCome) {
    const double id = primeiro(kSemTipo);
    edita(id);
    for (QRadioButton* kind : {static_cast<QRadioButton*>(detalhe->rbVeiculo),
                               static_cast<QRadioButton*>(detalhe->rbEquipamento)}) {
        kind->click();
        set(bem(), "DESCRICAO", QStringLiteral("ANTES DOS DETALHES"));
        {
            Script script;
            detalhe->B_DetalhesInserir->Click();
        }
        EXPECT_EQ(descricao(id), QStringLiteral("ANTES DOS DETALHES"));
        EXPECT_EQ(bem().State(), DataSetState::Edit);
        EXPECT_EQ(veiculo().State(), DataSetState::Browse);
        EXPECT_EQ(equipamento().State(), DataSetState::Browse);
        EXPECT_EQ(veiculos(id) + equipamentos(id), 0);
        EXPECT_FALSE(detalhe->B_DetalhesInserir->isHidden());
    }
    bem().Cancel();
}

} // namespace
