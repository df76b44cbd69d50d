#pragma once
// A stand-in per test, copied from one built once per program (building costs far more than
// copying): a folder of files on SQLite, a database made from a template on PostgreSQL. And a
// small coherent set of rows for the statements to read.
#include "database/StandIn.h"
#include "platform/db/Query.h"
#include "support/DbFixture.h"

#include <QDir>
#include <QFile>

namespace testdb {

inline const QString kPassword = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012");

// A session as the module opens one on the stand-in at location: on the server, the user's login
// with the module's role enabled (without it the login has no rights on the owners' tables).
inline std::unique_ptr<Connection> openModuleSession(const QString& location, const QString& user,
                                                     const QString& rolePassword = kPassword) {
    if (Connection::engineFor(location) != Engine::PostgreSQL) return openDb(location, user);
    ensurePgLogin(user);
    auto c = std::make_unique<Connection>();
    c->DatabaseName = location;
    c->UserName = user;
    c->Open();
    const auto role = c->dialect().enableRole(QStringLiteral("VELDO_USER"), rolePassword);
    c->ExecSQL(role.sql, role.params);
    return c;
}

// The stand-in built once per program on the server, copied for each test. Tests make scratch
// tables of their own in the owners' schemas, so there the module's role may also create.
inline QString standInTemplate() {
    return pgTemplate(QStringLiteral("standin"), [](const QString& text) {
        database::createStandIn(text, kPassword);
        Connection owner;
        owner.DatabaseName = text;
        owner.Open();
        owner.driver().exec(QStringLiteral("GRANT CREATE ON SCHEMA %1 TO veldo_user")
                                .arg(database::owners().join(QStringLiteral(", "))));
    });
}

class StandInDb : public ::testing::Test {
protected:
    static QString templateFolder() {
        static QTemporaryDir dir;
        static const bool built =
            (database::installRoutines(), database::createStandIn(dir.path(), kPassword), true);
        Q_UNUSED(built);
        return dir.path();
    }
    void SetUp() override {
        // As the host does at start-up: also on PostgreSQL, where the dialect learns from it how
        // the stand-in names its routines and enables its role.
        database::installRoutines();
        if (onPostgres()) {
            location = newPgDatabase(standInTemplate());
            return;
        }
        location = dir.path();
        const QDir from(templateFolder());
        for (const QString& f : from.entryList({QStringLiteral("*.sqlite")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(from.filePath(f), dir.filePath(f)));
    }
    std::unique_ptr<Connection> open(const QString& user = QStringLiteral("tester")) {
        return openModuleSession(location, user);
    }
    // The folder on SQLite, the connection text on PostgreSQL.
    QString location;
    QTemporaryDir dir;
};

// What a statement refuses, in the engine's words; empty when it ran.
inline QString errorOf(Connection& c, const QString& sql, const QVariantMap& params = {}) {
    try {
        c.ExecSQL(sql, params);
    } catch (const DatabaseError& e) {
        return e.message();
    }
    return {};
}

// Every row of a statement, its values joined by '|', null as "null".
inline QStringList rows(Connection& c, const QString& sql, const QVariantMap& params = {}) {
    QStringList out;
    Query q(&c);
    q.SetSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    for (q.Open(); !q.Eof(); q.Next()) {
        QStringList cells;
        for (int i = 0; i < q.FieldCount(); ++i)
            cells << (q.Fields(i)->IsNull() ? QStringLiteral("null") : q.Fields(i)->AsString());
        out << cells.join(u'|');
    }
    return out;
}

// One expression read from DUAL; a refusal becomes the answer, so one case of a table fails alone.
inline QString one(Connection& c, const QString& expression) {
    try {
        const QStringList r = rows(c, QStringLiteral("SELECT %1 FROM DUAL").arg(expression));
        return r.isEmpty() ? QStringLiteral("<no row>") : r.first();
    } catch (const DatabaseError& e) {
        return QStringLiteral("<error> ") + e.message();
    }
}

// Companies 1 to 3 (3 without asset parameters); user TESTER may use 1 and 2 and sees plain
// assets and vehicles but not equipment. Assets of company 1: 1 active, 2 active vehicle,
// 3 written off by hand, 4 written off by a sale invoice, 7 active equipment; 5 of company 2,
// 6 of company 3.
inline const char* kSeed = R"SQL(
INSERT INTO VELDO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'EMPRESA UM'), (2, 'EMPRESA DOIS'), (3, 'EMPRESA TRES');
INSERT INTO VELDO_FIS.PARAMETRO_PATRIMONIO (CODIGO_EMPRESA, CONSIDERA_DEPRECIACAO_ACUM) VALUES (1, 0), (2, 1);
INSERT INTO VELDO.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('TESTER', 1), ('TESTER', 2), ('OUTRO', 3);
INSERT INTO VELDO_VEN.ENTIDADE (ID_ENTIDADE, NOME, ATIVA) VALUES (10, 'FORNECEDOR ATIVO', 1), (11, 'JOAO', 1), (12, 'INATIVO', 0);
INSERT INTO VELDO_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE, USERNAME, VISUALIZA_BENS_PATRIMONIAIS, VISUALIZA_BENS_VEICULOS)
    VALUES (11, 'JOAO', 11, 'TESTER', 1, 1);
INSERT INTO VELDO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, ID_ENTIDADE) VALUES (1, 'FORNECEDOR ATIVO', '12.345.678/0001-90', 10);
INSERT INTO VELDO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, TIPO_PRODUTO) VALUES (1, 'DIESEL S10', 'C'), (2, 'GRAXA', 'L');
INSERT INTO VELDO_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO) VALUES (1, 'FROTA');
INSERT INTO VELDO_FIS.CATEGORIA (ID_CATEGORIA, DESCRICAO, CALCULAR_DEPRECIACAO, TAXA_DEPRECIACAO) VALUES (1, 'VEICULOS', 1, 20);
INSERT INTO VELDO_FIS.MARCA_BEM (ID_MARCA_BEM, CODIGO_MARCA_BEM, DESCRICAO) VALUES (1, 100, 'VOLVO');
INSERT INTO VELDO_FIS.MODELO_BEM (ID_MODELO_BEM, CODIGO_MODELO_BEM, ID_MARCA_BEM, DESCRICAO) VALUES (1, 200, 1, 'FH 540');
INSERT INTO VELDO_FIS.LOCAL (ID_LOCAL, DESCRICAO) VALUES (1, 'PATIO'), (2, 'OFICINA');
INSERT INTO VELDO_FIS.TIPO_BAIXA_BEM (ID_TIPO_BAIXA_BEM, DESCRICAO) VALUES (1, 'VENDA'), (2, 'SUCATA');
INSERT INTO VELDO_FIS.CATEGORIA_META (ID_CATEGORIA_META, DESCRICAO, VALOR_META) VALUES (1, 'OURO', 1500);
INSERT INTO VELDO_FIS.BEM (ID_BEM, CODIGO_EMPRESA, CODIGO_BEM, DESCRICAO, ID_CATEGORIA, ID_MARCA_BEM, ID_MODELO_BEM, DATA_AQUISICAO, DATA_ATIVACAO, DATA_BAIXA, ID_LOCAL, CODIGO_FORNECEDOR, VALOR_BASE_DEPRECIACAO)
VALUES (1, 1, 1001, 'MESA', 1, 1, 1, '2023-01-10 00:00:00', '2023-01-10 00:00:00', NULL, 1, 1, 1000),
       (2, 1, 1002, 'CAMINHAO', 1, 1, 1, '2023-02-10 00:00:00', '2023-02-10 00:00:00', NULL, 1, NULL, 300000),
       (3, 1, 1003, 'CADEIRA', 1, 1, 1, '2022-01-10 00:00:00', '2022-01-10 00:00:00', '2024-05-01 00:00:00', NULL, NULL, 0),
       (4, 1, 1004, 'EMPILHADEIRA', 1, 1, 1, '2021-01-10 00:00:00', '2021-01-10 00:00:00', '2024-06-01 00:00:00', NULL, NULL, 0),
       (5, 2, 1005, 'ARMARIO', 1, 1, 1, '2023-01-10 00:00:00', NULL, NULL, NULL, NULL, 0),
       (6, 3, 1006, 'COFRE', 1, 1, 1, '2023-01-10 00:00:00', NULL, NULL, NULL, NULL, 0),
       (7, 1, 1007, 'TORNO', 1, 1, 1, '2023-01-10 00:00:00', NULL, NULL, NULL, NULL, 0);
INSERT INTO VELDO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, CONTROLE_PATRIMONIAL, OPERACAO_CONTROLE_PATRIMONIAL)
    VALUES (1, 'VENDA DE IMOBILIZADO', 1, 'B');
INSERT INTO VELDO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, DATA_EMISSAO, SEQUENCIAL_CATEGORIA_PEDIDO, VALOR_TOTAL)
    VALUES (1, 1, 1234, '2024-06-01 00:00:00', 1, 1234.5);
INSERT INTO VELDO_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, ID_BEM, VALOR) VALUES (1, 1, 4, 1234.5);
INSERT INTO VELDO_FRO.TIPO_FROTA (CODIGO_TIPO, DESCRICAO, TIPO) VALUES (1, 'CAVALO 6X2', 6);
INSERT INTO VELDO_FRO.GRUPO (CODIGO_GRUPO, DESCRICAO) VALUES (1, 'PESADOS');
INSERT INTO VELDO_FRO.DENOMINACAO (CODIGO_DENOMINACAO, DESCRICAO, TIPO_RODADO, TIPO_CARROCERIA) VALUES (1, 'CAMINHAO', 3, NULL);
INSERT INTO VELDO_FRO.COR (CODIGO_COR, DESCRICAO) VALUES (1, 'BRANCO');
INSERT INTO VELDO_FRO.PROPRIETARIO (CODIGO_PROPRIETARIO, DESCRICAO) VALUES (1, 'PROPRIA');
INSERT INTO VELDO_FRO.MARCA (CODIGO_MARCA, DESCRICAO, ID_MARCA_BEM) VALUES (1, 'VOLVO', 1);
INSERT INTO VELDO_FRO.MODELO (CODIGO_MODELO, DESCRICAO, CODIGO_MARCA, ID_MODELO_BEM) VALUES (1, 'FH 540', 1, 1);
INSERT INTO VELDO_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, CODIGO_DENOMINACAO, CODIGO_MARCA, CODIGO_MODELO, CODIGO_TIPO, CODIGO_GRUPO, CODIGO_PROPRIETARIO, CODIGO_COR, NUMERO_PLACA, ID_BEM, TIPO_RODADO, ID_ENTIDADE_MOTORISTA)
    VALUES (1002, 1, 1, 1, 1, 1, 1, 1, 'ABC1D23', 2, 3, 11), (900, 1, 1, 1, 1, 1, 1, 1, 'XYZ9A87', NULL, NULL, NULL);
INSERT INTO VELDO_MAN.MODELO (SEQUENCIAL_MODELO, CODIGO_MODELO, DESCRICAO, ID_MODELO_BEM) VALUES (1, 'T1', 'TORNO CNC', 1);
INSERT INTO VELDO_MAN.TIPO (SEQUENCIAL_TIPO, CODIGO_TIPO, DESCRICAO) VALUES (1, 'TOR', 'TORNOS');
INSERT INTO VELDO_MAN.OBJETO_INDUSTRIA (SEQUENCIAL_OBJETO_INDUSTRIA, SEQUENCIAL_MODELO, SEQUENCIAL_TIPO, DESCRICAO, ID_BEM)
    VALUES (1, 1, 1, 'TORNO', 7);
)SQL";

inline void seed(Connection& c) {
    exec(c, QString::fromUtf8(kSeed));
}

} // namespace testdb
