#pragma once
// The filter panel at the top of a list form: the form puts its filter inputs on it; the panel
// adds a search button, which lets the form fill the query's parameters and reopens the list, and
// a clear button, which closes the list and empties the inputs.
#include "framework/FilterPanel.h"
#include "platform/db/ClientDataSet.h"

#include <QIcon>

namespace components {

class TvdFiltro;

class TvdFiltroOptions {
public:
    explicit TvdFiltroOptions(TvdFiltro* owner) : owner_(owner) {}
    const QString& HintButton() const { return hintButton_; }
    void SetHintButton(const QString& h);
    platform::db::ClientDataSet* MainTable = nullptr;
    bool SearchChace = false; // kept with the form; no behaviour
    QString MsgNotFound = QStringLiteral("<...>");
    bool ShowMessage = false;

private:
    TvdFiltro* owner_;
    QString hintButton_;
};

class TvdFiltro : public framework::TFilterPanel {
public:
    explicit TvdFiltro(QWidget* parent = nullptr);
    ~TvdFiltro() override;

    TvdFiltroOptions* TarvossaOptions;
    // Where the form fills the query's parameters from its inputs.
    platform::ui::TNotifyEvent OnParam;
    platform::ui::TPanel* Panel; // holds the two buttons at the right edge

    // The search button's click: parameters, then the list reopened.
    virtual void Param();
    // The clear button's click: the list closed, the plain inputs emptied.
    void Clear();
    // Where the form lays its inputs out.
    QWidget* Inputs;
};

// The invisible form that only carries the two buttons' pictures.
class TFrmVdImagem {
public:
    TFrmVdImagem();
    QIcon spdImagem; // search
    QIcon spdClear;  // clear
    QIcon Image2;    // the search button's default picture of the code searches
};

} // namespace components
