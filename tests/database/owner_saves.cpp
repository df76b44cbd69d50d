// Saves that write to three owners' files at once, one after another until killed: the asset's
// key drawn from the sequence in main.sqlite, the asset in VELDO_FIS and an entity keyed after it
// in VELDO_VEN, in one transaction each. "pronto" once the folder is open, then "gravado N" after
// the N-th commit; the killer judges the files by what it read.
//
//   owner_saves FOLDER
#include "database/StandIn.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"

#include <cstdio>

using namespace platform::db;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: owner_saves FOLDER\n");
        return 2;
    }
    try {
        database::installRoutines();
        Connection c;
        c.DatabaseName = QString::fromLocal8Bit(argv[1]);
        c.Open();
        std::printf("pronto\n");
        std::fflush(stdout);
        for (int n = 1;; ++n) {
            c.StartTransaction();
            c.ExecSQL(QStringLiteral(
                "UPDATE main.SEQUENCIA SET VALOR = VALOR + 1 WHERE NOME = 'VELDO_FIS.SQ_BEM'"));
            Query q(&c);
            q.SetSQL(QStringLiteral("SELECT VALOR FROM main.SEQUENCIA WHERE NOME = 'VELDO_FIS.SQ_BEM'"));
            q.Open();
            const qint64 id = qint64(q.Fields(0)->AsFloat());
            q.Close();
            c.ExecSQL(
                QStringLiteral("INSERT INTO VELDO_FIS.BEM (ID_BEM, CODIGO_EMPRESA, CODIGO_BEM, DESCRICAO,"
                               " ID_CATEGORIA, ID_MARCA_BEM, ID_MODELO_BEM, DATA_AQUISICAO)"
                               " VALUES (:id, 1, :id, 'BEM GRAVADO AOS PEDACOS', 1, 1, 1,"
                               " '2024-01-10 00:00:00')"),
                {{QStringLiteral("id"), id}});
            c.ExecSQL(QStringLiteral("INSERT INTO VELDO_VEN.ENTIDADE (ID_ENTIDADE, NOME, ATIVA)"
                                     " VALUES (:id + 100000, 'FORNECEDOR DO BEM', 1)"),
                      {{QStringLiteral("id"), id}});
            c.Commit();
            std::printf("gravado %d\n", n);
            std::fflush(stdout);
        }
    } catch (const DatabaseError& e) {
        std::printf("erro %s\n", e.message().toUtf8().constData());
        return 1;
    }
}
