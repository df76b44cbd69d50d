#pragma once
// The grid search dialog a search button creates for each click: the rows in a grid captioned by
// the SELECT's aliases, searched in memory when every row was fetched, on the server when rows
// come in packets. A single row found does not close it.
#include "components/C_PesquisaGlobal7.h"

namespace components {

class TF_PesquisaGlobal_vd : public TF_PesquisaBase {
public:
    explicit TF_PesquisaGlobal_vd(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal_vd() override;

    // PacketRecord -1 fetches every row and filters in memory; any other value is the number
    // of rows fetched per packet, and searches and sorts go to the server. Returns the value of
    // column ResultField (1-based) of the accepted row, Null when cancelled or closed.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  int PacketRecord, const QString& OrderField);

    // The aliases in order of first appearance: the grid's captions and the field combo's items.
    QStringList Campos;
    // The caller's SELECT with every double-quoted alias taken out.
    QString Select;

    void B_LocalizaClick(QObject* Sender) override;
    // Packet mode: the grid's sorted columns, in sort order, become the server's ORDER BY.
    void cxGrid1DBTableView1DataControllerSortingChanged(QObject* Sender);
    // The columns the packet-mode sort is by, in their sort order (grid column indexes). A title
    // click sorts by that column alone; with Ctrl it is added after the others.
    const QList<int>& SortColumns() const { return sortColumns_; }
    void SortBy(const QList<int>& columns);
    bool PacketMode() const { return packetRecord_ != -1; }

    // Fills Campos and Select from sql.
    void ParseAliases(const QString& sql);

private:
    void montaColunas();
    void tituloClicado(int column, Qt::KeyboardModifiers mods);
    int packetRecord_ = -1;
    QList<int> sortColumns_;
    platform::ui::TcxStyle par_;     // even rows
    platform::ui::TcxStyle selecao_; // the selected row
};

} // namespace components
