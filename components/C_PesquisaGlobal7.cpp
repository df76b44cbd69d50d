/*
 * Builds the search panel, result grid and data chain shared by two modal pickers, and one picker
 * on top of them. The caller's SELECT becomes a derived table followed by two marker lines: a
 * search rewrites the entries after the first marker, a sort those after the second, so each
 * leaves the other's clause alone. A rewrite closes the data set, hands the new lines to the query
 * and reopens through abre; in the global picker the open event then refits the grid columns. Its
 * Open runs the statement before showing the dialog and reads the answer from the current row
 * before closing the data set.
 */
#include "components/C_PesquisaGlobal7.h"

#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace components {

using namespace platform::db;
using namespace platform::ui;

TF_PesquisaGlobal7* F_PesquisaGlobal7 = nullptr;

// Predicado writes this name into the condition and pesquisaServidor binds the value under it, so
// both must keep using the constant.
const QString TF_PesquisaBase::kParametro = QStringLiteral("PESQUISA");
// The order is part of the interface: preparaEstilo subtracts one from the caller's number, so 1
// selects "Iniciado" and 4 selects "=". The three words are turned into LIKE patterns; the symbols
// enter the statement as they stand.
const QStringList TF_PesquisaBase::kOperadores = {
    QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
    QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
    QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
// Both markers are SQL comments, so the statement stays valid while they remain in it for the next
// rewrite to find.
const QString TF_PesquisaBase::kMarcaWhere = QStringLiteral("/* Clausula WHERE */");
const QString TF_PesquisaBase::kMarcaOrderBy = QStringLiteral("/* Clausula ORDER BY */");

namespace {

// The hourglass for as long as a statement runs, restored also when it fails.
struct Ampulheta {
    // Qt stacks override cursors, so nested use works as long as each push has its one pop.
    Ampulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Ampulheta() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor twice for a single push.
    Ampulheta(const Ampulheta&) = delete;
    Ampulheta& operator=(const Ampulheta&) = delete;
};

} // namespace

// Pairs the condition text with the value to bind. " abc " with "Contendo" gives "LIKE :PESQUISA"
// and "%abc%"; with "Iniciado" the value is "abc%", with "Finalizado" "%abc".
TPredicado TF_PesquisaBase::Predicado(const QString& operador, const QString& valor) {
    const QString v = valor.trimmed();
    const QString p = QLatin1Char(':') + kParametro;
    if (operador == u"Contendo") return {QStringLiteral("LIKE ") + p, u'%' + v + u'%'};
    if (operador == u"Iniciado") return {QStringLiteral("LIKE ") + p, v + u'%'};
    if (operador == u"Finalizado") return {QStringLiteral("LIKE ") + p, u'%' + v};
    // Only the operators of the dialog's own list reach the statement text.
    const QString op = kOperadores.contains(operador) ? operador : QStringLiteral("=");
    // For instance ">=" with "10" gives ">= :PESQUISA" and "10"; an operator outside the list has
    // become "=" by now.
    return {op + u' ' + p, v};
}

// Quoting depends on the engine, so the connection's dialect decides; without a connection the
// default dialect serves.
QString TF_PesquisaBase::aspas(const QString& name) const {
    if (Q_Pesquisa->connection()) return Q_Pesquisa->connection()->dialect().quoteName(name);
    return platform::db::Dialect().quoteName(name);
}

TF_PesquisaBase::TF_PesquisaBase(QWidget* parent) : TCF_Dialog_Form7(parent) {
    B_Localiza =
        AddToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                      QStringLiteral("Localiza um registro"), framework::glyph(QStringLiteral("Localiza")));
    // Stays disabled until Word_SearchChange sees some text.
    B_Localiza->setEnabled(false);

    auto* area = new QVBoxLayout(ClientArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);

    Panel1 = new TPanel(ClientArea);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(6, 4, 6, 4);
    Label1 = new QLabel(QStringLiteral("Campo"), Panel1);
    Label2 = new QLabel(QStringLiteral("Operador"), Panel1);
    Label3 = new QLabel(QStringLiteral("Procurar por"), Panel1);
    ComboBox1 = new TComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new TComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->SetItems(kOperadores);
    Word_Search = new TEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    RadioButton1 = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioButton2 = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioButton3 = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioButton1->setChecked(true);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(Label3, 0, 2);
    grid->addWidget(ComboBox1, 1, 0);
    grid->addWidget(ComboBox2, 1, 1);
    grid->addWidget(Word_Search, 1, 2);
    auto* cases = new QHBoxLayout;
    cases->addWidget(RadioButton1);
    cases->addWidget(RadioButton2);
    cases->addWidget(RadioButton3);
    cases->addStretch(1);
    grid->addLayout(cases, 2, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    area->addWidget(Panel1);

    Grid = new GridView(ClientArea);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetEditing(false);
    area->addWidget(Grid, 1);

    // Each link is built on the one before it: query, provider, client data set, data source,
    // grid. The destructor takes them down in the opposite order.
    Q_Pesquisa = new Query(nullptr, QStringLiteral("Q_Pesquisa"));
    DSP_Pesquisa = new Provider(Q_Pesquisa, QStringLiteral("DSP_Pesquisa"));
    // Lets the data set send a statement of its own through SetCommandText instead of the query's
    // text, which the other dialog does when it fetches every row.
    DSP_Pesquisa->AllowCommandText = true;
    CDS_Pesquisa = new ClientDataSet(QStringLiteral("CDS_Pesquisa"));
    CDS_Pesquisa->SetProvider(DSP_Pesquisa);
    CDS_Pesquisa->SetReadOnly(true);
    DTS_Pesquisa = new DataSource(CDS_Pesquisa);
    Grid->setDataSource(DTS_Pesquisa);
    // The dialog may be built before the library object exists; Open then sets the connection.
    if (session::Global_Library) Q_Pesquisa->SetConnection(&session::Global_Library->DBXConnection);

    // The shortcuts are the dialog's own keys (eventFilter); the menus only name them.
    PopupMenu1 = new QMenu(this);
    contextMenu_ = PopupMenu1;
    Localizar1 = AddMenuItem(PopupMenu1, QStringLiteral("Localizar1"), QStringLiteral("&Localizar"),
                             QKeySequence(Qt::Key_F3), [this] { Localizar1Click(this); });
    PopupMenu1->addSeparator();
    OK1 = AddMenuItem(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"), QKeySequence(Qt::Key_Return),
                      [this] { OK1Click(this); });
    Cancela1 = AddMenuItem(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                           QKeySequence(Qt::Key_Escape), [this] { Cancela1Click(this); });
    PopupMenu2 = new QMenu(this);
    Pesquisar1 = AddMenuItem(PopupMenu2, QStringLiteral("Pesquisar1"), QStringLiteral("Localizar"),
                             QKeySequence(Qt::Key_Return), [this] { Pesquisar1Click(this); });
    // OK1 and Pesquisar1 both carry Return. With a wider shortcut context the two could clash with
    // each other and with eventFilter, which already handles these keys.
    for (QAction* a : {Localizar1, OK1, Cancela1, Pesquisar1})
        a->setShortcutContext(Qt::WidgetShortcut);
    // Replaces the line edit's standard context menu with PopupMenu2.
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->exec(Word_Search->mapToGlobal(p)); });

    B_OK->OnClick = [this](QObject* s) { B_OKClick(s); };
    B_Cancela->OnClick = [this](QObject* s) { B_CancelaClick(s); };
    B_Localiza->OnClick = [this](QObject* s) { B_LocalizaClick(s); };
    Word_Search->OnChange = [this](QObject* s) { Word_SearchChange(s); };
    // textEdited fires for the user's edits but not for text set by code, so only typing cancels a
    // row chosen with the arrows.
    connect(Word_Search, &QLineEdit::textEdited, this, [this] { linhaEscolhida_ = false; });
    Grid->OnDblClick = [this](QObject* s) { OK1Click(s); };
    OnShow = [this](QObject* s) { FormShow(s); };
}

// The grid is a child widget and outlives this body, being destroyed by the QWidget base, so it
// must let go of the data source first. The chain then goes from consumer to source, so that no
// link points at a deleted one.
TF_PesquisaBase::~TF_PesquisaBase() {
    Grid->setDataSource(nullptr);
    delete DTS_Pesquisa;
    delete CDS_Pesquisa;
    delete DSP_Pesquisa;
    delete Q_Pesquisa;
}

void TF_PesquisaBase::B_OKClick(QObject*) {
    endModal(this, mrOk);
}

void TF_PesquisaBase::B_CancelaClick(QObject*) {
    endModal(this, mrCancel);
}

void TF_PesquisaBase::OK1Click(QObject* Sender) {
    B_OKClick(Sender);
}

void TF_PesquisaBase::Cancela1Click(QObject* Sender) {
    B_CancelaClick(Sender);
}

void TF_PesquisaBase::Pesquisar1Click(QObject* Sender) {
    B_LocalizaClick(Sender);
}

// After a search the focus moves to the list, so the next Enter accepts the current row instead of
// searching again.
void TF_PesquisaBase::Localizar1Click(QObject* Sender) {
    B_LocalizaClick(Sender);
    // A single row found may already have closed the dialog.
    if (isVisible()) Grid->setFocus();
}

void TF_PesquisaBase::Word_SearchChange(QObject*) {
    B_Localiza->setEnabled(!Word_Search->Text().isEmpty());
}

// Forgets an arrow choice left from an earlier showing. Tag comes from preparaEstilo, which must
// therefore run before the dialog is shown: 1 means the search panel is visible and its text,
// selected whole, is replaced by the first key typed; otherwise the list takes the focus.
void TF_PesquisaBase::FormShow(QObject*) {
    linhaEscolhida_ = false;
    if (property("Tag").toInt() == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        Grid->setFocus();
    }
}

// Gives the dialog its keys whichever of its widgets has the focus. Returning true consumes the
// key, so the widget never sees it; false lets it go on as usual.
bool TF_PesquisaBase::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return TCF_Dialog_Form7::eventFilter(watched, e);
    auto* w = qobject_cast<QWidget*>(watched);
    // Keys of another window, such as a message box above the dialog, are left to that window.
    if (!w || w->window() != this || !isVisible()) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // Enter on the numeric pad arrives with KeypadModifier, so that one is allowed; with Shift,
    // Ctrl or Alt the key stays with the widget.
    if (k->modifiers() & ~Qt::KeypadModifier) return false;
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In the search text Enter searches, unless a row was just chosen there with the arrows;
        // anywhere else it accepts.
        guarded([&] { w == Word_Search && !linhaEscolhida_ ? Localizar1Click(w) : OK1Click(w); });
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The list's row moves while the user stays in the search text, as in any picker.
        if (w != Word_Search || !CDS_Pesquisa->Active() || CDS_Pesquisa->IsEmpty()) return false;
        guarded([&] { CDS_Pesquisa->MoveBy(k->key() == Qt::Key_Up ? -1 : 1); });
        // From here Enter in the search text accepts this row, until an edit or a new showing
        // clears the flag.
        linhaEscolhida_ = true;
        return true;
    case Qt::Key_Escape:
        guarded([&] { Cancela1Click(w); });
        return true;
    case Qt::Key_F3:
        guarded([&] { Localizar1Click(w); });
        return true;
    default:
        return false;
    }
}

// Keeps lines_ and the query's text in step. The rewrites find their markers in lines_, so
// changing the query's SQL directly would leave them working on stale text.
void TF_PesquisaBase::setLines(const QStringList& lines) {
    lines_ = lines;
    Q_Pesquisa->SetSQL(lines_.join(u'\n'));
}

// For a SELECT S sorted by NOME the entries are 0 "SELECT * FROM (", 1 S, 2 the closing alias, 3
// the WHERE marker, 4 the ORDER BY marker and 5 the ORDER BY itself. S stays one entry even if it
// spans several lines. Wrapping it lets the outer WHERE and ORDER BY name its aliases as plain
// columns, whatever clauses S has of its own.
QStringList TF_PesquisaBase::textoPesquisa(const QString& sql, const QString& orderField) const {
    // PostgreSQL wants the derived table named; the other engines read this line as ")".
    QStringList l{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral("){ALIAS PESQUISA}"), kMarcaWhere,
                  kMarcaOrderBy};
    if (!orderField.trimmed().isEmpty()) l << QStringLiteral("ORDER BY ") + aspas(orderField.trimmed());
    return l;
}

// Searches from the end because the caller's SELECT comes before the markers: the same text inside
// it is not taken for the marker.
int TF_PesquisaBase::marca(const QString& marker) const {
    for (int i = int(lines_.size()) - 1; i >= 0; --i)
        if (lines_[i].contains(marker)) return i;
    return -1;
}

// Must agree with the Upper or Lower that pesquisaServidor puts around the column, or the two
// sides of the comparison would differ in case.
QString TF_PesquisaBase::valorCaixa() const {
    const QString t = Word_Search->Text();
    if (RadioButton1->isChecked()) return t.toUpper();
    if (RadioButton2->isChecked()) return t.toLower();
    return t;
}

// Handles DatabaseError alone; other exceptions reach the caller. A failure is not returned, so
// code that goes on to read rows has to test Active() first.
void TF_PesquisaBase::abre() {
    try {
        CDS_Pesquisa->Open();
    } catch (const DatabaseError& e) {
        // The list stays empty until a search or a sort succeeds.
        CDS_Pesquisa->Close();
        showMessage(MessageKind::Error, QCoreApplication::applicationName(), e.message());
    }
}

// With "Maiúsculas" checked, "Contendo" and the text "abc" on NOME, the entry written is WHERE
// Upper("NOME") LIKE :PESQUISA, quoted as the engine wants, and the bound value is "%ABC%".
void TF_PesquisaBase::pesquisaServidor(const QString& column) {
    Ampulheta ampulheta;
    QString expr = aspas(column);
    if (RadioButton1->isChecked())
        expr = QStringLiteral("Upper(") + expr + u')';
    else if (RadioButton2->isChecked())
        expr = QStringLiteral("Lower(") + expr + u')';
    const TPredicado p = Predicado(ComboBox2->Text(), valorCaixa());

    // Works on a copy; the positions from marca hold for it because it still equals lines_.
    QStringList l = lines_;
    const int w = marca(kMarcaWhere);
    const int o = marca(kMarcaOrderBy);
    if (w >= 0) {
        // The block runs up to the ORDER BY marker, or to the end without one. On a first search w
        // is 3 and o is 4, so just the marker goes and comes back with a WHERE at 4. On the next,
        // o is 5 and the old WHERE is erased too, so conditions replace each other instead of
        // piling up.
        const int end = o > w ? o : int(l.size());
        l.erase(l.begin() + w, l.begin() + end);
        l.insert(w, kMarcaWhere);
        l.insert(w + 1, QStringLiteral("WHERE ") + expr + u' ' + p.Condicao);
    }
    // The old result is closed before its statement and parameters change; abre then runs the new
    // text.
    CDS_Pesquisa->Close();
    setLines(l);
    CDS_Pesquisa->ClearParams();
    CDS_Pesquisa->SetParam(kParametro, p.Valor);
    abre();
}

// The parameters are deliberately left alone here: a WHERE entry from an earlier search stays in
// the statement and still needs its bound value.
void TF_PesquisaBase::ordenaServidor(const QString& orderBy) {
    Ampulheta ampulheta;
    QStringList l = lines_;
    const int o = marca(kMarcaOrderBy);
    // After a search the marker sits at 5, so entries 0 to 4, the WHERE among them, survive the
    // cut.
    if (o >= 0) l.erase(l.begin() + o, l.end());
    l << kMarcaOrderBy;
    if (!orderBy.isEmpty()) l << QStringLiteral("ORDER BY ") + orderBy;
    CDS_Pesquisa->Close();
    setLines(l);
    abre();
}

// Must run after the column names are known and before the dialog is shown, since FormShow reads
// the Tag set here.
void TF_PesquisaBase::preparaEstilo(pgStyle style, const QStringList& campos, int defaultField,
                                    int defaultOperator) {
    if (style == pgWordSearch) {
        B_Localiza->show();
        Panel1->show();
        Localizar1->setEnabled(true);
        ComboBox1->SetItems(campos);
        // The position counts the full column list, before ROWID is taken out below: with ROWID,
        // CODIGO and NOME, a default of 3 picks NOME.
        ComboBox1->SetItemIndex(defaultField - 1);
        for (int i = ComboBox1->count() - 1; i >= 0; --i) {
            if (ComboBox1->itemText(i).compare(u"ROWID", Qt::CaseInsensitive) == 0) {
                ComboBox1->removeItem(i);
                break;
            }
        }
        ComboBox2->SetItemIndex(defaultOperator - 1);
        setProperty("Tag", 1);
    } else {
        B_Localiza->hide();
        Panel1->hide();
        Localizar1->setEnabled(false);
        setProperty("Tag", 0);
    }
}

// --- the global dialog ---------------------------------------------------------------------------

TF_PesquisaGlobal7::TF_PesquisaGlobal7(QWidget* parent) : TF_PesquisaBase(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    SetCaption(QStringLiteral("Pesquisa "));
    Label1->hide();
    Label2->hide();
    Label3->hide();
    resize(506, 360 + Panel_ToolBar->sizeHint().height());
    if (session::Global_Library) Grid->setGridStyleSheet(session::Global_Library->Default);
    titulos_.FontName = QStringLiteral("Tahoma");
    titulos_.Bold = true;
    titulos_.Color = QColor(0xD4, 0xD0, 0xC8);
    titulos_.TextColor = Qt::black;
    // The style sheet refers to its styles by pointer, which is why titulos_ is a member and not a
    // local. Only this copy of the sheet gets the new header, so the library's Default keeps its
    // own.
    TcxGridStyleSheet sheet = Grid->gridStyleSheet();
    sheet.Header = &titulos_;
    Grid->setGridStyleSheet(sheet);

    // A title click orders on the server, always ascending; the grid's own in-memory sort is off.
    QHeaderView* h = Grid->horizontalHeader();
    disconnect(h, &QHeaderView::sortIndicatorChanged, Grid, nullptr);
    h->setSortIndicatorShown(false);
    h->setHighlightSections(true);
    Grid->setMouseTracking(true);
    connect(h, &QHeaderView::sectionClicked, this, [this](int c) { guarded([&] { DBGrid1TitleClick(c); }); });
    // Runs on the reopening after a search or sort as well as on the first open.
    CDS_Pesquisa->AfterOpen = [this](DataSet&) { colunas(); };
}

TF_PesquisaGlobal7::~TF_PesquisaGlobal7() {
    // The handler calls into this class, whose part of the object is already gone when the base
    // destructor deletes the data set.
    CDS_Pesquisa->AfterOpen = nullptr;
    // Another instance being destroyed leaves the global pointer as it is.
    if (F_PesquisaGlobal7 == this) F_PesquisaGlobal7 = nullptr;
}

// Keeps the grid when the field names and their order are unchanged, as after a search or sort,
// and otherwise swaps in a new one. Code must read Grid again after an open, because the pointer
// may have changed.
void TF_PesquisaGlobal7::colunas() {
    QStringList nomes;
    for (int i = 0; i < CDS_Pesquisa->FieldCount(); ++i)
        nomes << CDS_Pesquisa->Fields(i)->FieldName();
    QStringList atuais;
    for (int i = 0; i < Grid->columnCountAll(); ++i)
        atuais << Grid->column(i).FieldName();
    if (nomes != atuais) {
        // Another statement: a grid with this one's columns.
        auto* layout = ClientArea->layout();
        auto* novo = new GridView(ClientArea);
        novo->setObjectName(QStringLiteral("Grid"));
        novo->SetEditing(false);
        novo->setGridStyleSheet(Grid->gridStyleSheet());
        // Repeats the header and double-click wiring of the constructors; a change there has to be
        // made here too.
        QHeaderView* h = novo->horizontalHeader();
        disconnect(h, &QHeaderView::sortIndicatorChanged, novo, nullptr);
        h->setSortIndicatorShown(false);
        connect(h, &QHeaderView::sectionClicked, this,
                [this](int c) { guarded([&] { DBGrid1TitleClick(c); }); });
        novo->OnDblClick = [this](QObject* s) { OK1Click(s); };
        for (const QString& n : nomes)
            novo->addColumn(n, n);
        // The layout hands back the old grid's item; it is ours to free.
        delete layout->replaceWidget(Grid, novo);
        Grid->setDataSource(nullptr);
        // Deletion waits for the event loop, so a handler of the old grid still running does not
        // lose its object. Until then the old grid would remain visible, hence the hide.
        Grid->deleteLater();
        Grid->hide();
        Grid = novo;
        Grid->setDataSource(DTS_Pesquisa);
    }
    // ROWID is hidden but remains a field, so it still counts in ResultField.
    for (int i = 0; i < Grid->columnCountAll(); ++i)
        Grid->column(i).SetVisible(Grid->column(i).FieldName().compare(u"ROWID", Qt::CaseInsensitive) != 0);
    // Each column as wide as its caption and the values of the first screenfuls, within reason: a
    // description cut after a dozen letters is no help in picking it.
    const QFontMetrics fm(Grid->font());
    // Measuring stops at 200 rows, so a large result does not slow the opening.
    const int linhas = std::min(CDS_Pesquisa->RecordCount(), 200);
    for (int i = 0; i < Grid->columnCountAll(); ++i) {
        GridColumn& c = Grid->column(i);
        const int campo = CDS_Pesquisa->FieldByName(c.FieldName())->Index();
        // In pixels: a caption 60 wide asks for 84, a value 100 wide raises that to 112, and a
        // value 500 wide would ask for 512 but is held to 420.
        int largura = fm.horizontalAdvance(c.Caption()) + 24;
        for (int r = 0; r < linhas; ++r)
            largura =
                std::max(largura, fm.horizontalAdvance(CDS_Pesquisa->valueAt(r, campo).toString()) + 12);
        c.SetWidth(std::min(largura, 420));
    }
}

// Each call starts afresh with a closed data set and no parameters, because the same instance
// serves many statements.
QVariant TF_PesquisaGlobal7::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField) {
    if (session::Global_Library) Q_Pesquisa->SetConnection(&session::Global_Library->DBXConnection);
    CDS_Pesquisa->Close();
    CDS_Pesquisa->ClearParams();
    // Clears any statement held by the data set, so the text given to the query by setLines is the
    // one that runs.
    CDS_Pesquisa->SetCommandText({});
    setLines(textoPesquisa(SQL, OrderField));
    abre();
    // The names exist only once the statement has been opened, so the field combo is filled after
    // abre.
    QStringList campos;
    for (int i = 0; i < CDS_Pesquisa->FieldCount(); ++i)
        campos << CDS_Pesquisa->Fields(i)->FieldName();
    preparaEstilo(Style, campos, DefaultField, DefaultOperator);

    QVariant result;
    // ResultField counts from 1 and Fields from 0. A position out of range, an empty list or a
    // failed open leaves the result Null even after OK.
    if (showModal(this) == mrOk && CDS_Pesquisa->Active() && !CDS_Pesquisa->IsEmpty() && ResultField >= 1 &&
        ResultField <= CDS_Pesquisa->FieldCount())
        result = CDS_Pesquisa->Fields(ResultField - 1)->Value();
    CDS_Pesquisa->Close();
    return result;
}

// A search that finds exactly one row accepts it at once. The loop stops at the second row, so a
// long result is not walked through: with one row n ends at 1 and the dialog closes; with more, n
// reaches 2 and the user chooses, starting from the first.
void TF_PesquisaGlobal7::B_LocalizaClick(QObject*) {
    pesquisaServidor(ComboBox1->Text());
    if (!CDS_Pesquisa->Active() || CDS_Pesquisa->IsEmpty()) return;
    CDS_Pesquisa->First();
    int n = 0;
    while (!CDS_Pesquisa->Eof()) {
        if (++n == 2) {
            CDS_Pesquisa->First();
            return;
        }
        CDS_Pesquisa->Next();
    }
    // The loop has run past the end; Open reads the current row, so the cursor must return to it
    // before accepting.
    CDS_Pesquisa->First();
    B_OKClick(this);
}

// Sorts by field name through ordenaServidor, so a column index outside the grid is ignored.
void TF_PesquisaGlobal7::DBGrid1TitleClick(int column) {
    if (column < 0 || column >= Grid->columnCountAll()) return;
    ordenaServidor(aspas(Grid->column(column).FieldName()));
}

} // namespace components
