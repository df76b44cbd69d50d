#pragma once
// The demo's own PostgreSQL server: a cluster in a folder of the demo's data, started with the
// server programs of the installed PostgreSQL (/usr/lib/postgresql/<version>/bin) and reached only
// through a Unix socket in that folder: no TCP port, and a socket only the server's own system
// user (and root) may open, so its trusted logins are the local user's alone. PostgreSQL refuses
// to run as root: then the server runs as the system user postgres.
#include <QString>

namespace host {

class DemoServer {
public:
    // folder holds the cluster (data/), its log (server.log) and the socket. Throws DatabaseError
    // when no PostgreSQL server is installed.
    explicit DemoServer(QString folder);
    // Stops the server if start() started it.
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // Creates the cluster the first time, then starts the server unless it is running already.
    // Throws DatabaseError with what is missing or what the server said.
    void start();
    bool created() const { return created_; }
    // Started by start(), rather than found running: then it is this process's to stop.
    bool startedHere() const { return startedHere_; }
    void stop();
    bool running() const;

    // Creates database and the login role login (any case, folded as PostgreSQL folds names)
    // when they are not there yet.
    void prepare(const QString& database, const QString& login) const;
    // The connection text of database on this server: as its superuser when admin, else with no
    // user, for the login a parameter text names.
    QString connectionText(const QString& database, bool admin) const;
    // What a user types to stop the server by hand.
    QString stopCommand() const;
    const QString& folder() const { return folder_; }

private:
    struct Ran {
        int exitCode;
        QString output;
    };
    Ran run(const QString& program, const QStringList& args) const;
    QString dataDir() const;

    QString folder_;  // before bin_, which is found from it
    QString bin_;     // the server programs
    QString runUser_; // the system user the server runs as, when not the current one
    QString superuser_;
    bool created_ = false;
    bool startedHere_ = false;
};

} // namespace host
