#pragma once
#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

namespace database::sqlite {

// The stored form of a role password: hex SHA-256 of the salt followed by the password's UTF-8.
inline QByteArray roleHash(const QByteArray& salt, const QString& password) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(salt);
    h.addData(password.toUtf8());
    return h.result().toHex();
}

} // namespace database::sqlite
