#pragma once
// The dialog every client data set of the module answers a refused row with: the database's
// message, the row's values (tried, original, now in the database), and the action to take.
#include "platform/db/ClientDataSet.h"

#include <QDialog>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QRadioButton;

namespace framework {

using platform::db::DatabaseError;
using platform::db::DataSet;
using platform::db::Field;
using platform::db::ReconcileAction;
using platform::db::UpdateKind;

struct TFieldData {
    Field* field = nullptr;
    QString NewValue;
    QString OldValue;
    QString CurValue;
    QString EditValue;
    bool Edited = false;
};

class TReconcileErrorForm : public QDialog {
public:
    // CreateForm: keeps the three values and lays the dialog out for the row.
    TReconcileErrorForm(DataSet* dataSet, UpdateKind updateKind, const DatabaseError& error,
                        QWidget* parent = nullptr);
    ~TReconcileErrorForm() override;

    // The action chosen in ActionGroup.
    ReconcileAction action() const;
    // Fills UpdateData for the chosen action and check boxes.
    void DisplayFieldValues();
    const std::vector<TFieldData>& FDataFields() const { return fields_; }
    // Grid columns of each value kind, 0 when absent.
    int FNewColIdx = 0, FCurColIdx = 0, FOldColIdx = 0;

    QLabel* UpdateType;
    QPlainTextEdit* ErrorMsg;
    QTableWidget* UpdateData;
    QButtonGroup* ActionGroup;
    QCheckBox* ConflictsOnly;
    QCheckBox* ChangedOnly;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void collect();
    void shareWidths();
    void cellChanged(int row, int column);
    DataSet* dataSet_;
    UpdateKind kind_;
    std::vector<TFieldData> fields_;
    bool filling_ = false;
};

// Caption of a kind of change and of each action, as the dialog shows them.
QString updateKindCaption(UpdateKind k);
QString actionCaption(ReconcileAction a);

// The answer to a refused row: shows the dialog modally; anything but OK aborts the sending.
// With "Corrigir", the typed values become the row's new values first.
ReconcileAction TrataErroReconciliacao(DataSet& dataSet, UpdateKind updateKind, const DatabaseError& error);

// Makes the dialog the answer of every client data set that has no handler of its own.
void installReconcileDialog();

} // namespace framework
