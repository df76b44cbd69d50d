/*
 * Runs a search dialog in one of two modes, chosen by the PacketRecord given to Open. With -1
 * every row is fetched, and the search text and header filters become an in-memory filter; with
 * another value, searches and sorts rewrite the statement and run it again through the base class.
 * Open first extracts the quoted aliases, which supply the field combo and the column captions,
 * then opens the data, and the columns are built when the dialog is shown. packetRecord_ is the
 * shared switch that the later handlers consult.
 */
#include "components/C_PesquisaGlobal_vd.h"

#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <algorithm>

namespace components {

using namespace platform::db;
using namespace platform::ui;

TF_PesquisaGlobal_vd::TF_PesquisaGlobal_vd(QWidget* parent) : TF_PesquisaBase(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal_vd"));
    SetCaption(QString());
    resize(454, 379 + Panel_ToolBar->sizeHint().height());

    TcxGridStyleSheet sheet;
    if (session::Global_Library) sheet = session::Global_Library->Default;
    // Copies the library's styles into members before recolouring them: the sheet keeps pointers,
    // so the copies must outlast this constructor and the shared styles stay unchanged.
    par_ = sheet.ContentEven ? *sheet.ContentEven : TcxStyle{};
    par_.Color = QColor(244, 244, 236);
    if (!par_.TextColor.isValid()) par_.TextColor = Qt::black;
    selecao_ = sheet.Selection ? *sheet.Selection : TcxStyle{};
    selecao_.Color = QColor(207, 207, 158);
    selecao_.TextColor = Qt::black;
    sheet.ContentEven = &par_;
    sheet.Selection = &selecao_;
    sheet.Inactive = &selecao_;
    Grid->setGridStyleSheet(sheet);
    Grid->SetFooterVisible(true);

    // With every row at hand, each change of the text filters at once.
    Word_Search->OnChange = [this](QObject* s) {
        Word_SearchChange(s);
        if (packetRecord_ == -1) B_LocalizaClick(s);
    };
    // Also replaces the base handler. The columns wait for the show because their width is taken
    // from the grid's viewport.
    OnShow = [this](QObject* s) {
        FormShow(s);
        montaColunas();
    };
}

TF_PesquisaGlobal_vd::~TF_PesquisaGlobal_vd() = default;

// From SELECT A.NOME "Nome", A.ID "Código" FROM A it collects Nome and Código, and Select keeps
// the statement without the two quoted texts.
void TF_PesquisaGlobal_vd::ParseAliases(const QString& sql) {
    Campos.clear();
    // The scan reads sql while the cuts are made in Select, so the positions i and j stay valid.
    Select = sql;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        if (sql[i] != u'"') {
            ++i;
            continue;
        }
        // An alias runs to its closing quote; a doubled quote inside is one quote of the alias.
        QString alias;
        qsizetype j = i + 1;
        while (j < n) {
            if (sql[j] == u'"') {
                // Thus "A ""B""" yields the alias A "B".
                if (j + 1 < n && sql[j + 1] == u'"') {
                    alias += u'"';
                    j += 2;
                    continue;
                }
                break;
            }
            alias += sql[j++];
        }
        // The raw text, with its outer and doubled quotes, is what has to be found in Select.
        // Without a closing quote j equals n and the piece runs to the end.
        const QString quoted = sql.mid(i, j + 1 - i);
        const QString text =
            Campos.isEmpty() ? QString() : Campos.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        if (!text.contains(alias)) Campos << alias;
        Select.replace(quoted, QString());
        i = j + 1;
    }
}

QVariant TF_PesquisaGlobal_vd::Open(const QString& SQL, int ResultField, int DefaultField,
                                    int DefaultOperator, pgStyle Style, int PacketRecord,
                                    const QString& OrderField) {
    // Unlike the global dialog, a connection already set on the query is kept.
    if (!Q_Pesquisa->connection() && session::Global_Library)
        Q_Pesquisa->SetConnection(&session::Global_Library->DBXConnection);
    // Set before anything else because the text, filter and sort handlers choose their path by it.
    packetRecord_ = PacketRecord;
    CDS_Pesquisa->SetPacketRecords(PacketRecord);
    ParseAliases(SQL);

    CDS_Pesquisa->Close();
    CDS_Pesquisa->ClearParams();
    // Column filtering in the headers only while every row is here to filter.
    Grid->SetColumnFiltering(PacketRecord == -1);
    Grid->OnColumnFilterChanged = [this](QObject*) { B_LocalizaClick(this); };
    if (PacketRecord == -1) {
        // Uses Select, without aliases, so the fields keep their column names and the aliases
        // serve as captions. The other branch sends the SQL whole, which makes the aliases
        // themselves the field names.
        QString text = QStringLiteral("SELECT * FROM (") + Select + QStringLiteral("){ALIAS PESQUISA}");
        if (!OrderField.trimmed().isEmpty())
            text += QStringLiteral("ORDER BY ") + aspas(OrderField.trimmed());
        CDS_Pesquisa->SetCommandText(text);
    } else {
        // With no command text in the data set, the lines given to the query are what runs.
        CDS_Pesquisa->SetCommandText({});
        setLines(textoPesquisa(SQL, OrderField));
        // The server orders the rows: the grid's in-memory sort is replaced by a rewrite.
        QHeaderView* h = Grid->horizontalHeader();
        disconnect(h, &QHeaderView::sortIndicatorChanged, Grid, nullptr);
        connect(h, &QHeaderView::sectionClicked, this,
                [this](int c) { guarded([&] { tituloClicado(c, QGuiApplication::keyboardModifiers()); }); });
    }
    abre();
    preparaEstilo(Style, Campos, DefaultField, DefaultOperator);

    if (showModal(this) != mrOk) return {};
    QVariant result;
    // The value is taken while the filter is still on, because lifting it or closing the data set
    // could lose the accepted row.
    if (CDS_Pesquisa->Active() && !CDS_Pesquisa->IsEmpty() && ResultField >= 1 &&
        ResultField <= CDS_Pesquisa->FieldCount())
        result = CDS_Pesquisa->Fields(ResultField - 1)->Value();
    CDS_Pesquisa->SetFiltered(false);
    CDS_Pesquisa->SetFilter({});
    Grid->OnColumnFilterChanged = nullptr;
    Grid->clearColumnFilters();
    CDS_Pesquisa->Close();
    return result;
}

// Columns are built once; a later show finds them and returns.
void TF_PesquisaGlobal_vd::montaColunas() {
    if (Grid->columnCountAll() > 0 || !CDS_Pesquisa->Active()) return;
    const int n = CDS_Pesquisa->FieldCount();
    // A viewport of 404 with 4 fields gives 100 each; with 10 it would give 40, raised to 80. The
    // test on n avoids dividing by zero.
    const int largura = n > 0 ? std::max(80, (Grid->viewport()->width() - 4) / n) : 100;
    for (int i = 0; i < n; ++i) {
        const QString nome = CDS_Pesquisa->Fields(i)->FieldName();
        Grid->addColumn(nome, i < Campos.size() ? Campos[i] : nome).SetWidth(largura);
    }
}

void TF_PesquisaGlobal_vd::B_LocalizaClick(QObject*) {
    if (packetRecord_ != -1) {
        pesquisaServidor(ComboBox1->Text());
        return;
    }
    const QString valor = valorCaixa();
    // The previous filter comes off first, so if no condition remains every row is listed again.
    CDS_Pesquisa->SetFiltered(false);
    if (!CDS_Pesquisa->Active()) return;
    // What the column headers filter on holds whatever the search text.
    Filter f;
    f.conditions = Grid->columnFilterConditions();
    const auto apply = [&] {
        if (f.empty()) return;
        CDS_Pesquisa->SetFilter(f);
        CDS_Pesquisa->SetFiltered(true);
    };
    const int i = ComboBox1->ItemIndex();
    // Without a search text or a valid column, the header conditions apply alone.
    if (valor.isEmpty() || i < 0 || i >= CDS_Pesquisa->FieldCount()) return apply();
    const QString op = ComboBox2->Text();
    FilterCondition c;
    c.field = CDS_Pesquisa->Fields(i)->FieldName();
    c.value = valor.trimmed();
    // The text typed is already in the case the option asks for; the column is compared as it is.
    c.caseInsensitive = false;
    static const QHash<QString, FilterCondition::Op> ops = {
        {QStringLiteral("Iniciado"), FilterCondition::StartsWith},
        {QStringLiteral("Finalizado"), FilterCondition::EndsWith},
        {QStringLiteral("Contendo"), FilterCondition::Contains},
        {QStringLiteral("="), FilterCondition::Equal},
        {QStringLiteral("<"), FilterCondition::Less},
        {QStringLiteral("<="), FilterCondition::LessOrEqual},
        {QStringLiteral(">"), FilterCondition::Greater},
        {QStringLiteral(">="), FilterCondition::GreaterOrEqual},
        {QStringLiteral("<>"), FilterCondition::NotEqual}};
    // An unknown operator means equality, the same fallback as in Predicado.
    c.op = ops.value(op, FilterCondition::Equal);
    // On a number the text operators mean the number itself: the field equals the value, and a
    // text that is no number is refused by the data layer.
    const bool textOp = c.op == FilterCondition::StartsWith || c.op == FilterCondition::EndsWith ||
                        c.op == FilterCondition::Contains;
    // So "Contendo" with 12 on a numeric column finds 12 but not 112.
    if (textOp && platform::db::isNumericType(CDS_Pesquisa->Fields(i)->DataType()))
        c.op = FilterCondition::Equal;
    f.conditions.push_back(c);
    apply();
}

// A plain click starts a new order and Ctrl adds to it: column 2, then Ctrl on 0, sorts by 2 and
// then 0. A column already in the list keeps its place.
void TF_PesquisaGlobal_vd::tituloClicado(int column, Qt::KeyboardModifiers mods) {
    if (column < 0 || column >= Grid->columnCountAll()) return;
    QList<int> cols = (mods & Qt::ControlModifier) ? sortColumns_ : QList<int>();
    if (!cols.contains(column)) cols << column;
    SortBy(cols);
}

// The stored list is what the next Ctrl click extends.
void TF_PesquisaGlobal_vd::SortBy(const QList<int>& columns) {
    sortColumns_ = columns;
    cxGrid1DBTableView1DataControllerSortingChanged(this);
}

// Turns the stored columns into one ORDER BY, skipping indexes outside the grid; an empty list
// removes the ordering. With every row in memory there is no statement to rewrite, so it returns
// at once.
void TF_PesquisaGlobal_vd::cxGrid1DBTableView1DataControllerSortingChanged(QObject*) {
    if (packetRecord_ == -1) return;
    QStringList partes;
    for (int c : sortColumns_)
        if (c >= 0 && c < Grid->columnCountAll())
            partes << aspas(Grid->column(c).FieldName()) + QStringLiteral(" ASC");
    // Keeps the grid from repainting the empty state between closing and reopening.
    Grid->setUpdatesEnabled(false);
    ordenaServidor(partes.join(QStringLiteral(", ")));
    Grid->setUpdatesEnabled(true);
}

} // namespace components
