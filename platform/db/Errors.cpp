#include "platform/db/Errors.h"

namespace platform::db {

namespace {
// A loss of its own has the plain words; a session cut for a silent server says so first.
QString lossOf(const DatabaseError& lost) {
    return lost.code() == 0 || lost.message() == DatabaseError::connectionLost(0, {}).message()
               ? QStringLiteral("A conexão com o banco de dados foi perdida")
               : lost.message() + QStringLiteral(". A conexão com o banco de dados foi encerrada");
}
} // namespace

QString connectionRestored(const DatabaseError& lost, bool unknownOutcome) {
    if (unknownOutcome)
        return lossOf(lost) +
               QStringLiteral(" enquanto a gravação era confirmada, e foi restabelecida. Não é "
                              "possível saber se a gravação foi concluída: o que estava pendente "
                              "continua pendente; confira os dados antes de gravar de novo.");
    return lossOf(lost) +
           QStringLiteral(" e foi restabelecida. A operação não foi concluída e nada dela foi "
                          "gravado; o que estava pendente continua pendente: repita a operação.");
}

QString connectionNotRestored(const DatabaseError& lost, const QString& why) {
    return lossOf(lost) + QStringLiteral(" e não pôde ser restabelecida (%1). O que não foi gravado continua "
                                         "pendente; tente novamente mais tarde.")
                              .arg(why);
}

QString connectionRestoredNotice() {
    return QStringLiteral("A conexão com o banco de dados foi perdida e restabelecida.");
}

} // namespace platform::db
