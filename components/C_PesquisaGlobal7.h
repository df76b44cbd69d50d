#pragma once
// The two modal search dialogs share their look and their search vocabulary: a SELECT whose
// double-quoted aliases are the captions, a word search on one column, and one column of the
// picked row handed back. TF_PesquisaGlobal7 is the single instance forms call from grid
// buttons; TF_PesquisaGlobal_vd (C_PesquisaGlobal_vd.h) is the one a search button creates.
#include "framework/C_Dialog_Form7.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Grid.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace components {

enum pgStyle { pgSingle, pgWordSearch };

// The condition that follows the column for one operator, with the value that goes to its bind
// parameter (the search text never becomes statement text).
struct TPredicado {
    QString Condicao; // "LIKE :valor", "= :valor", ...
    QString Valor;    // the trimmed text with the LIKE pattern characters around it
};

// What both dialogs are made of: toolbar, search panel, the data chain and the keyboard.
class TF_PesquisaBase : public framework::TCF_Dialog_Form7 {
public:
    explicit TF_PesquisaBase(QWidget* parent = nullptr);
    ~TF_PesquisaBase() override;

    // The name of the search condition's bind parameter.
    static const QString kParametro;
    // The operator list, in the order DefaultOperator counts (1-based).
    static const QStringList kOperadores;
    // The entries of the query text that mark where the search and the sort go.
    static const QString kMarcaWhere;   // "/* Clausula WHERE */"
    static const QString kMarcaOrderBy; // "/* Clausula ORDER BY */"

    static TPredicado Predicado(const QString& operador, const QString& valor);

    platform::ui::TSpeedButton* B_Localiza;
    platform::ui::TPanel* Panel1;
    platform::ui::TComboBox* ComboBox1; // the column searched
    platform::ui::TComboBox* ComboBox2; // the operator
    platform::ui::TEdit* Word_Search;
    QRadioButton* RadioButton1; // "&Maiúsculas"
    QRadioButton* RadioButton2; // "Mi&núsculas"
    QRadioButton* RadioButton3; // "&Idêntico"
    platform::ui::GridView* Grid;

    platform::db::Query* Q_Pesquisa;
    platform::db::Provider* DSP_Pesquisa;
    platform::db::ClientDataSet* CDS_Pesquisa;
    platform::db::DataSource* DTS_Pesquisa;

    QMenu* PopupMenu1; // the form's
    QAction* Localizar1;
    QAction* OK1;
    QAction* Cancela1;
    QMenu* PopupMenu2; // the search text's
    QAction* Pesquisar1;

    // The query text as its list of entries, one per line of the statement.
    const QStringList& SQLLines() const { return lines_; }

    void B_OKClick(QObject* Sender);
    void B_CancelaClick(QObject* Sender);
    void OK1Click(QObject* Sender);
    void Cancela1Click(QObject* Sender);
    void Pesquisar1Click(QObject* Sender);
    void Localizar1Click(QObject* Sender);
    void Word_SearchChange(QObject* Sender);
    void FormShow(QObject* Sender);
    virtual void B_LocalizaClick(QObject* Sender) = 0;

    bool eventFilter(QObject* watched, QEvent* e) override;

protected:
    // Sets the entries and hands them to the query.
    void setLines(const QStringList& lines);
    // The query text of the global dialog and of packet mode: the caller's SELECT inside a
    // derived table, the two markers, the initial order.
    QStringList textoPesquisa(const QString& sql, const QString& orderField) const;
    // The last entry containing marker; -1 when none does.
    int marca(const QString& marker) const;
    // Rewrites the block after the WHERE marker with the search on column (a name from the
    // dialog's own lists) and binds the value; reopens the data set.
    void pesquisaServidor(const QString& column);
    // Replaces everything from the ORDER BY marker on with this ORDER BY (empty: none); reopens.
    void ordenaServidor(const QString& orderBy);
    // The search text as the case option wants it.
    QString valorCaixa() const;
    // Opens the data set; a failing statement leaves an empty, closed list and reaches the user
    // with the database's message.
    void abre();
    // The field combo, the operator and the panel set up by Open for the given style.
    void preparaEstilo(pgStyle style, const QStringList& campos, int defaultField, int defaultOperator);
    // A column of the list as its engine names it, quoted for the statement text.
    QString aspas(const QString& name) const;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;

private:
    QStringList lines_;
    // Up or Down in the search text chose a row: Enter there then takes it instead of searching
    // again, until the text is edited.
    bool linhaEscolhida_ = false;
};

class TF_PesquisaGlobal7 : public TF_PesquisaBase {
public:
    explicit TF_PesquisaGlobal7(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal7() override;

    // The value of column ResultField (1-based) of the row the user accepted; Null when the
    // dialog was cancelled or closed.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField);

    void B_LocalizaClick(QObject* Sender) override;
    // Sorts ascending by the clicked column, keeping the search.
    void DBGrid1TitleClick(int column);

private:
    // After every open: one grid column per field, "ROWID" hidden.
    void colunas();
    platform::ui::TcxStyle titulos_;
};

// Created when the library is loaded, freed by LibExit.
extern TF_PesquisaGlobal7* F_PesquisaGlobal7;

} // namespace components
