#pragma once
// The stand-in of the wider system's database on SQLite: one file per owner in a folder,
// attached under the owner's name, plus main.sqlite with DUAL, the sequences and the stand-in's
// own settings. The routines and Oracle-compatible functions the module's statements call are
// registered in C++ on every SQLite connection the data layer opens.
//
// On PostgreSQL (a connection text such as "host=... dbname=...") the same objects live in one
// schema per owner of the database the text names, the routines are PL/pgSQL functions named as
// installDialectConventions tells the PostgreSQL dialect (VELDO.PKG_VELDO__SET_EMPRESA), and the rights on
// the owners' tables belong to the group role veldo_user alone: VELDO.SET_ROLE(role, password) checks the
// password against the stored salted hash and only then sets the role for the session. The connection that
// builds it must be allowed to create roles and grant them.
#include "platform/db/Dialect.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace platform::db {
class Connection;
}

namespace database {

// Registers the routines on every SQLite connection the data layer opens from now on (never on
// other connections of the process, such as a host's own), and installs the dialect conventions
// below. Idempotent; call once at start-up, before connecting.
void installRoutines();
// Stops registering them on new connections, and removes the conventions.
void uninstallRoutines();

// Tells the SQLite and PostgreSQL dialects the names under which the stand-in registers package
// routines (SQLite: the whole dotted name quoted, "VELDO.PKG_VELDO.SET_EMPRESA"; PostgreSQL:
// package and routine joined, VELDO.PKG_VELDO__SET_EMPRESA) and how its role is enabled
// (SET_ROLE(role, :password), VELDO.SET_ROLE on PostgreSQL).
void installDialectConventions();
void uninstallDialectConventions();

// Creates the folder's files and every table, view and sequence the module uses, or brings an
// existing folder up to date (tables already there keep their rows). The role VELDO_USER is
// enabled only with rolePassword afterwards; only a salted hash of it is stored. Given a
// PostgreSQL connection text instead of a folder, builds the schemas in that database.
void createStandIn(const QString& folder, const QString& rolePassword);

// The schema owners, one <OWNER>.sqlite file each.
const QStringList& owners();

// Whether database (a folder, or a PostgreSQL connection text) holds every owner's part of the
// stand-in: a file each, or a schema each. False when it cannot be reached.
bool holdsStandIn(const QString& database);

// SQLite's quick check of each file of a stand-in folder (main.sqlite, then the owners' files in
// order): the file's path and what the check found in it, nothing for a sound file. A file that
// is missing or cannot be read says so, and so does one that holds no table at all (an empty
// file, which SQLite takes for a sound empty database). Reads every page of every table: on a large database
// it takes seconds, which is why no session runs it when it opens a folder.
QList<QPair<QString, QStringList>> checkStandInFiles(const QString& folder);

// Every table of every owner, as OWNER.TABLE in upper case and in that order, on a connection
// to the stand-in.
QStringList tablesOf(platform::db::Connection& connection);

// The schema of what the stand-in keeps beside the owners' tables (its sequences on SQLite, the
// demo's record): main on SQLite, public on PostgreSQL.
QString homeSchema(platform::db::Engine engine);

// Every owner's rows written anew in one transaction, begun by the constructor on a connection to
// the stand-in as its owner: every table is emptied but for the rows the schema writes itself
// (the CT-e codes, the one configuration row, the role's hash), and the sequences start over.
// SQLite checks no foreign key and syncs no file until it ends; PostgreSQL sets its foreign keys
// aside and puts them back when committing, which checks every row then. Undone unless commit()
// is called.
class Rewrite {
public:
    explicit Rewrite(platform::db::Connection& connection);
    ~Rewrite();
    Rewrite(const Rewrite&) = delete;
    Rewrite& operator=(const Rewrite&) = delete;
    void commit();

private:
    void settle(bool writing);
    platform::db::Connection& c_;
    bool open_ = false;
    QStringList keys_; // the foreign keys set aside, as the statements that put them back
};

// Moves every sequence past the largest key already stored in the columns it feeds, for rows
// written with keys of their own (demo data, imports). Runs on a connection to the folder.
void syncSequences(platform::db::Connection& connection);

} // namespace database
