#pragma once
// The session library: the one object every form of the module shares. It owns the main
// connection with its session set-up, the grid styles and the two picture lists.
#include "platform/db/Connection.h"
#include "platform/ui/Styles.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <map>

namespace session {

using platform::ui::TcxGridStyleSheet;
using platform::ui::TcxStyle;

class TGlobal_Library {
public:
    TGlobal_Library();
    ~TGlobal_Library();
    TGlobal_Library(const TGlobal_Library&) = delete;
    TGlobal_Library& operator=(const TGlobal_Library&) = delete;

    // Styles cxStyle1 to cxStyle23 by name, and the two sheets.
    const TcxStyle& style(const QString& name) const;
    TcxGridStyleSheet Default;  // table views
    TcxGridStyleSheet Default2; // banded table views

    QList<QImage> ImageListPneus;    // two 48 x 70 tyre pictures, transparent background
    QList<QImage> ImageListVeiculos; // two 48 x 70 vehicle pictures, transparent background

    // The main connection: every query, provider and search of the module is bound to it.
    platform::db::Connection DBXConnection;

    // Runs each time the main connection has connected: the role, the national-language
    // settings and the company of "DEFAULT COMPANY", through one temporary query.
    void DBXConnectionAfterConnect(platform::db::Connection& c);

private:
    std::map<QString, TcxStyle> styles_;
};

// The instance created when the library is loaded and freed by LibExit.
extern TGlobal_Library* Global_Library;

// The main connection of Global_Library; raises when the library has none.
platform::db::Connection& mainConnection();

// "DEFAULT COMPANY" read as a number the way the user types one; 0 when empty or not a number.
double defaultCompany(const platform::db::Connection& c);

} // namespace session
