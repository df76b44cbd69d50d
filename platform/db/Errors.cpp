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

QString refusalMessage(const DatabaseError& e, const QString& caption) {
    const QString field = QStringLiteral("\"%1\"").arg(caption);
    switch (e.kind()) {
    case ErrorKind::TooLong:
        return caption.isEmpty()
                   ? QStringLiteral("Um valor informado é maior do que o campo permite.")
                   : QStringLiteral("O valor informado em %1 é maior do que o campo permite.").arg(field);
    case ErrorKind::NotNull:
        return caption.isEmpty() ? QStringLiteral("Um campo obrigatório não foi preenchido.")
                                 : QStringLiteral("O campo %1 deve ser preenchido.").arg(field);
    case ErrorKind::ForeignKey:
        return caption.isEmpty()
                   ? QStringLiteral("O registro está ligado a outro cadastro: um código informado não existe "
                                    "ou o registro está em uso.")
                   : QStringLiteral("O valor informado em %1 não foi encontrado no cadastro.").arg(field);
    case ErrorKind::Unique:
        return caption.isEmpty()
                   ? QStringLiteral("Já existe um registro com os mesmos valores.")
                   : QStringLiteral("Já existe um registro com o valor informado em %1.").arg(field);
    default:
        return {};
    }
}

QString connectionRestoredNotice() {
    return QStringLiteral("A conexão com o banco de dados foi perdida e restabelecida.");
}

} // namespace platform::db
