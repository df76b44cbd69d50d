#include "framework/UReconcilie.h"

#include "platform/text/Formats.h"
#include "platform/ui/Modal.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace framework {

using namespace platform::db;

namespace {

const QString kUnchanged = QStringLiteral("<Inalterado>");
const QString kNoRecords = QStringLiteral("<Sem Registros>");

// A value as the dialog shows it; nullopt is a value that is not there.
QString valueText(const Field& f, const std::optional<QVariant>& v) {
    if (!v) return kUnchanged;
    if (f.DataType() == FieldType::Blob) return QStringLiteral("(Binary)");
    const QVariant& x = *v;
    if (!x.isValid() || x.isNull()) return QString();
    switch (f.DataType()) {
    case FieldType::Float:
        return Field::floatText(x.toDouble());
    case FieldType::DateTime:
        return platform::text::formatDateTime(x.toDateTime());
    default:
        return x.toString();
    }
}

// Reading a value may itself fail; the dialog then shows why, in the cell.
template <class F> QString safely(F&& read) {
    try {
        return read();
    } catch (const DatabaseError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

QString updateKindCaption(UpdateKind k) {
    switch (k) {
    case UpdateKind::Modify:
        return QStringLiteral("Alteração");
    case UpdateKind::Insert:
        return QStringLiteral("Inclusão");
    case UpdateKind::Delete:
        return QStringLiteral("Exclusão");
    }
    return {};
}

QString actionCaption(ReconcileAction a) {
    switch (a) {
    case ReconcileAction::Skip:
        return QStringLiteral("Pular");
    case ReconcileAction::Abort:
        return QStringLiteral("Abortar");
    case ReconcileAction::Merge:
        return QStringLiteral("Juntar");
    case ReconcileAction::Correct:
        return QStringLiteral("Corrigir");
    case ReconcileAction::Cancel:
        return QStringLiteral("Cancelar");
    case ReconcileAction::Refresh:
        return QStringLiteral("Atualizar");
    }
    return {};
}

TReconcileErrorForm::TReconcileErrorForm(DataSet* dataSet, UpdateKind updateKind, const DatabaseError& error,
                                         QWidget* parent)
    : QDialog(parent), dataSet_(dataSet), kind_(updateKind) {
    setObjectName(QStringLiteral("ReconcileErrorForm"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("Tipo de Atualização:"), this));
    UpdateType = new QLabel(this);
    UpdateType->setObjectName(QStringLiteral("UpdateType"));
    QFont bold = UpdateType->font();
    bold.setBold(true);
    UpdateType->setFont(bold);
    kindRow->addWidget(UpdateType);
    kindRow->addStretch();
    texts->addLayout(kindRow);
    texts->addWidget(new QLabel(QStringLiteral("Mensagem de Erro:"), this));
    ErrorMsg = new QPlainTextEdit(this);
    ErrorMsg->setObjectName(QStringLiteral("ErrorMsg"));
    ErrorMsg->setReadOnly(true);
    ErrorMsg->setMaximumHeight(60);
    texts->addWidget(ErrorMsg);
    top->addLayout(texts, 1);
    layout->addLayout(top);

    UpdateData = new QTableWidget(this);
    UpdateData->setObjectName(QStringLiteral("UpdateData"));
    UpdateData->verticalHeader()->hide();
    UpdateData->setSelectionMode(QAbstractItemView::SingleSelection);
    UpdateData->setEditTriggers(QAbstractItemView::AllEditTriggers);
    layout->addWidget(UpdateData, 1);

    auto* bottom = new QHBoxLayout;
    auto* actionBox = new QGroupBox(QStringLiteral("Ação"), this);
    actionBox->setObjectName(QStringLiteral("ActionGroup"));
    auto* actionLayout = new QHBoxLayout(actionBox);
    ActionGroup = new QButtonGroup(this);
    bottom->addWidget(actionBox, 1);
    auto* checks = new QVBoxLayout;
    ConflictsOnly = new QCheckBox(QStringLiteral("Mostrar somente campos conflitantes"), this);
    ConflictsOnly->setObjectName(QStringLiteral("ConflictsOnly"));
    ChangedOnly = new QCheckBox(QStringLiteral("Mostrar todos campos alterados"), this);
    ChangedOnly->setObjectName(QStringLiteral("ChangedOnly"));
    checks->addWidget(ConflictsOnly);
    checks->addWidget(ChangedOnly);
    bottom->addLayout(checks);
    auto* buttons = new QVBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancelar"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);

    connect(OKBtn, &QPushButton::clicked, this, [this] { platform::ui::endModal(this, platform::ui::mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this,
            [this] { platform::ui::endModal(this, platform::ui::mrCancel); });

    if (!dataSet_) return;
    collect();

    // Columns: the field name, then the values this kind of change has.
    QStringList headers{QStringLiteral("Nome do Campo")};
    const bool conflicts = std::any_of(fields_.begin(), fields_.end(),
                                       [](const TFieldData& f) { return f.CurValue != kUnchanged; });
    if (kind_ == UpdateKind::Delete) {
        headers << QStringLiteral("Valor Original");
        FOldColIdx = 1;
    } else {
        headers << updateKindCaption(kind_) + QStringLiteral(" do Valor");
        FNewColIdx = 1;
    }
    if (conflicts) {
        FCurColIdx = int(headers.size());
        headers << QStringLiteral("Valor Conflitante");
    }
    if (kind_ == UpdateKind::Modify) {
        FOldColIdx = int(headers.size());
        headers << QStringLiteral("Valor Original");
    }
    UpdateData->setColumnCount(int(headers.size()));
    UpdateData->setHorizontalHeaderLabels(headers);

    setWindowTitle(QStringLiteral("Erro na Atualização - %1").arg(dataSet_->Name()));
    UpdateType->setText(updateKindCaption(kind_));
    ErrorMsg->setPlainText(error.context().isEmpty() ? error.message()
                                                     : error.message() + u'\n' + error.context());

    ConflictsOnly->setEnabled(FCurColIdx != 0);
    ConflictsOnly->setChecked(FCurColIdx != 0);
    ChangedOnly->setEnabled(FNewColIdx != 0);

    QList<ReconcileAction> offered{ReconcileAction::Skip, ReconcileAction::Cancel, ReconcileAction::Correct};
    if (FCurColIdx != 0) offered << ReconcileAction::Refresh << ReconcileAction::Merge;
    for (const ReconcileAction a : offered) {
        auto* b = new QRadioButton(actionCaption(a), actionBox);
        b->setObjectName(QStringLiteral("Action_") + actionCaption(a));
        ActionGroup->addButton(b, int(a));
        actionLayout->addWidget(b);
    }
    ActionGroup->button(int(ReconcileAction::Skip))->setChecked(true);

    UpdateData->verticalHeader()->setDefaultSectionSize(QFontMetrics(UpdateData->font()).height() + 7);
    auto refill = [this] {
        if (isVisible()) DisplayFieldValues();
    };
    connect(ActionGroup, &QButtonGroup::idClicked, this, refill);
    connect(ConflictsOnly, &QCheckBox::clicked, this, refill);
    connect(ChangedOnly, &QCheckBox::clicked, this, refill);
    connect(UpdateData, &QTableWidget::cellChanged, this, [this](int r, int c) { cellChanged(r, c); });
    resize(560, 360);
}

TReconcileErrorForm::~TReconcileErrorForm() = default;

void TReconcileErrorForm::collect() {
    for (int i = 0; i < dataSet_->FieldCount(); ++i) {
        Field* f = dataSet_->Fields(i);
        TFieldData d;
        d.field = f;
        d.NewValue =
            kind_ == UpdateKind::Delete ? kUnchanged : safely([&] { return valueText(*f, f->NewValue()); });
        d.CurValue = safely([&] { return valueText(*f, f->CurValue()); });
        d.OldValue =
            kind_ == UpdateKind::Insert ? kUnchanged : safely([&] { return valueText(*f, f->OldValue()); });
        fields_.push_back(d);
    }
}

ReconcileAction TReconcileErrorForm::action() const {
    return ReconcileAction(ActionGroup->checkedId());
}

void TReconcileErrorForm::DisplayFieldValues() {
    filling_ = true;
    const ReconcileAction a = action();
    const auto readOnlyItem = [](const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        return item;
    };
    UpdateData->clearContents();
    UpdateData->setRowCount(1);
    UpdateData->setItem(0, 0, readOnlyItem(kNoRecords));
    for (int c = 1; c < UpdateData->columnCount(); ++c)
        UpdateData->setItem(0, c, readOnlyItem(QString()));
    int row = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const TFieldData& d = fields_[i];
        if (ConflictsOnly->isChecked() && d.CurValue == kUnchanged) continue;
        if (ChangedOnly->isChecked() && d.NewValue == kUnchanged) continue;
        if (row >= UpdateData->rowCount()) UpdateData->setRowCount(row + 1);
        UpdateData->setItem(row, 0, readOnlyItem(d.field->DisplayLabel()));
        if (FNewColIdx) {
            QString v = d.NewValue;
            if (a == ReconcileAction::Correct && d.Edited)
                v = d.EditValue;
            else if (a == ReconcileAction::Cancel || a == ReconcileAction::Refresh)
                v = kUnchanged;
            auto* item = new QTableWidgetItem(v);
            item->setData(Qt::UserRole, int(i));
            if (a != ReconcileAction::Correct) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            UpdateData->setItem(row, FNewColIdx, item);
        }
        if (FCurColIdx) UpdateData->setItem(row, FCurColIdx, readOnlyItem(d.CurValue));
        if (FOldColIdx) {
            const bool current =
                (a == ReconcileAction::Merge || a == ReconcileAction::Refresh) && d.CurValue != kUnchanged;
            UpdateData->setItem(row, FOldColIdx, readOnlyItem(current ? d.CurValue : d.OldValue));
        }
        ++row;
    }
    if (UpdateData->columnCount() > 1) UpdateData->setCurrentCell(0, 1);
    shareWidths();
    filling_ = false;
}

void TReconcileErrorForm::cellChanged(int row, int column) {
    if (filling_ || column != FNewColIdx || FNewColIdx == 0 || action() != ReconcileAction::Correct) return;
    const QTableWidgetItem* item = UpdateData->item(row, column);
    if (!item || !item->data(Qt::UserRole).isValid()) return;
    TFieldData& d = fields_[size_t(item->data(Qt::UserRole).toInt())];
    d.EditValue = item->text();
    d.Edited = true;
}

void TReconcileErrorForm::shareWidths() {
    const int columns = UpdateData->columnCount();
    if (columns < 2) return;
    // Never narrower than its header: "Valor Conflitante" cut short says nothing. The names'
    // column is as wide as its longest name, or its header.
    const QFontMetrics fm(UpdateData->horizontalHeader()->font());
    UpdateData->resizeColumnToContents(0);
    if (const QTableWidgetItem* h = UpdateData->horizontalHeaderItem(0))
        UpdateData->setColumnWidth(
            0, std::max(UpdateData->columnWidth(0), fm.horizontalAdvance(h->text()) + 20));
    const int share = (UpdateData->viewport()->width() - UpdateData->columnWidth(0)) / (columns - 1) - 1;
    for (int c = 1; c < columns; ++c) {
        const QTableWidgetItem* h = UpdateData->horizontalHeaderItem(c);
        const int header = h ? fm.horizontalAdvance(h->text()) + 20 : 40;
        UpdateData->setColumnWidth(c, std::max({share, header, 40}));
    }
}

void TReconcileErrorForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    DisplayFieldValues();
}

void TReconcileErrorForm::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    shareWidths();
}

ReconcileAction TrataErroReconciliacao(DataSet& dataSet, UpdateKind updateKind, const DatabaseError& error) {
    TReconcileErrorForm form(&dataSet, updateKind, error);
    if (platform::ui::showModal(&form) != platform::ui::mrOk) return ReconcileAction::Abort;
    const ReconcileAction a = form.action();
    if (a == ReconcileAction::Correct)
        for (const TFieldData& d : form.FDataFields())
            if (d.Edited) d.field->SetNewValue(d.EditValue);
    return a;
}

void installReconcileDialog() {
    ClientDataSet::SetDefaultReconcileHandler([](ClientDataSet& ds, const DatabaseError& e, UpdateKind k) {
        return TrataErroReconciliacao(ds, k, e);
    });
}

} // namespace framework
