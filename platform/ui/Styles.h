#pragma once
// Grid styles: the colours and fonts a grid view paints each of its parts with. The session
// library holds the module's sheets; the grid only applies what it is given.
#include <QColor>
#include <QFont>
#include <QString>

namespace platform::ui {

struct TcxStyle {
    QColor Color; // background
    QColor TextColor;
    QString FontName;
    int FontSize = 8;
    bool Bold = false;
    QFont font() const {
        QFont f(FontName);
        f.setPointSize(FontSize);
        f.setBold(Bold);
        return f;
    }
};

// Which style paints each part of a grid; BandHeader only on the banded sheet. A part left null
// keeps the grid's own look.
struct TcxGridStyleSheet {
    QString Caption;
    const TcxStyle* Content = nullptr;
    const TcxStyle* ContentEven = nullptr;
    const TcxStyle* ContentOdd = nullptr;
    const TcxStyle* Inactive = nullptr;
    const TcxStyle* Selection = nullptr;
    const TcxStyle* Footer = nullptr;
    const TcxStyle* Group = nullptr;
    const TcxStyle* GroupByBox = nullptr;
    const TcxStyle* Header = nullptr;
    const TcxStyle* Indicator = nullptr;
    const TcxStyle* Preview = nullptr;
    const TcxStyle* BandHeader = nullptr;
};

} // namespace platform::ui
