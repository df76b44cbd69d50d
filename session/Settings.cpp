#include "session/Settings.h"

#include "platform/db/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>

namespace session {

namespace {
const QString kKey = QStringLiteral("database/role_password");
constexpr int kLength = 29;
} // namespace

QString configFile() {
    const QString env = qEnvironmentVariable("PATRIMONIO_CONFIG");
    if (!env.isEmpty()) return env;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("VELDO/patrimonio.ini"));
}

QString rolePassword() {
    const QString env = qEnvironmentVariable("PATRIMONIO_ROLE_PASSWORD");
    if (!env.isEmpty()) return env;
    const QSettings s(configFile(), QSettings::IniFormat);
    return s.value(kKey).toString();
}

int statementTimeoutMs() {
    QString text = qEnvironmentVariable("PATRIMONIO_STATEMENT_TIMEOUT");
    if (text.isEmpty())
        text = QSettings(configFile(), QSettings::IniFormat)
                   .value(QStringLiteral("database/statement_timeout"))
                   .toString();
    bool ok = false;
    const double minutes = text.trimmed().replace(u',', u'.').toDouble(&ok);
    if (!ok || minutes < 0 || minutes > 24 * 60) return -1;
    return int(minutes * 60000);
}

void storeRolePassword(const QString& password) {
    checkRolePassword(password);
    const QString file = configFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(kKey, password);
        s.sync();
        if (s.status() != QSettings::NoError)
            throw platform::db::DatabaseError(
                QStringLiteral("Não foi possível gravar a configuração em %1").arg(file));
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void checkRolePassword(const QString& password) {
    bool ok = password.size() == kLength;
    for (const QChar c : password)
        ok = ok && ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'));
    if (!ok)
        throw platform::db::DatabaseError(QStringLiteral("A senha do papel do banco de dados (configuração "
                                                         "%1) deve ter 29 letras maiúsculas e dígitos")
                                              .arg(kKey));
}

QString generateRolePassword() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    auto* rng = QRandomGenerator::system();
    for (int i = 0; i < kLength; ++i)
        out += QLatin1Char(alphabet[rng->bounded(36)]);
    return out;
}

} // namespace session
