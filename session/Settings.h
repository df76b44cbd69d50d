#pragma once
// The module's one setting of its own: the password of the database role it enables. It is kept
// in the user's configuration (or the environment), never in the code, and never logged.
#include <QString>

namespace session {

// PATRIMONIO_ROLE_PASSWORD when set, else the key database/role_password of the configuration
// file: PATRIMONIO_CONFIG when set, else ~/.config/VELDO/patrimonio.ini. Empty when neither has it.
QString rolePassword();
// Stores the password in the configuration file, readable by its owner only.
void storeRolePassword(const QString& password);
QString configFile();

// How long one statement may run before the server cancels it, in milliseconds: the setting
// PATRIMONIO_STATEMENT_TIMEOUT, else database/statement_timeout of the configuration file, both in
// minutes (0: no limit); -1 when neither is set, and the connection's own bound holds.
int statementTimeoutMs();

// The role password is 29 upper-case letters and digits; anything else is refused before it
// reaches a statement. The message never repeats the value.
void checkRolePassword(const QString& password);
// A fresh password of that form, for a new demo database.
QString generateRolePassword();

} // namespace session
