#pragma once
// The data control a form drops beside a detail grid: it takes over the grid's small toolbar
// buttons (insert, edit, delete, post, post-and-insert) for one client data set and opens the
// dialog that edits one row. A button keeps the click handler the form gave it: the control
// runs it before or after its own work, so a form adds steps to a standard button.
#include "framework/C_Global_Form7.h"
#include "platform/db/ClientDataSet.h"
#include "platform/ui/Controls.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace components {

using platform::ui::TNotifyEvent;
using platform::ui::TSpeedButton;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
// A close handler that may keep its window open (caNone).
using TCloseEvent = std::function<void(QObject* Sender, TCloseAction& Action)>;

// The detail dialogs are named by class, as the resources name them; C++ cannot make an object
// from a class name, so each dialog class registers how it is made.
using TFormFactory = std::function<framework::TCF_Global_Form7*()>;
void RegisterFormClass(const QString& className, TFormFactory factory);
bool FormClassRegistered(const QString& className);

// Registers the dialog class T under its class name at load time:
//   static const bool registered = components::RegisterForm<TF_Dialog>("TF_Dialog");
template <class T> bool RegisterForm(const QString& className) {
    RegisterFormClass(className, [] { return new T(); });
    return true;
}

struct TTransactionDesc {
    quint32 TransactionID;
    quint32 GlobalID;
    platform::db::IsolationLevel IsolationLevel;
    quint32 CustomIsolation;
};

class TvdDataControl : public QObject {
public:
    explicit TvdDataControl(QObject* owner = nullptr);
    ~TvdDataControl() override;

    platform::db::ClientDataSet* MainTable() const { return FMainTable; }
    void SetMainTable(platform::db::ClientDataSet* t) { FMainTable = t; }
    const QString& FormDetail() const { return FFormDetail; }
    void SetFormDetail(const QString& className);
    TSpeedButton* ButtonInsert() const { return FButtonInsert; }
    void SetButtonInsert(TSpeedButton* b);
    TSpeedButton* ButtonEdit() const { return FButtonEdit; }
    void SetButtonEdit(TSpeedButton* b);
    TSpeedButton* ButtonDelete() const { return FButtonDelete; }
    void SetButtonDelete(TSpeedButton* b);
    TSpeedButton* ButtonPost() const { return FButtonPost; }
    void SetButtonPost(TSpeedButton* b);
    TSpeedButton* ButtonPostInsert() const { return FButtonPostInsert; }
    void SetButtonPostInsert(TSpeedButton* b);
    QWidget* FirstTabField() const { return FFirstTabField; }
    void SetFirstTabField(QWidget* w) { FFirstTabField = w; }

    // A component of the detail dialog, written "FormName.ComponentName": bound through the
    // setter above as soon as the dialog is created; never bound if it never is.
    void SetButtonPost(const QString& reference) { pendingPost_ = reference; }
    void SetButtonPostInsert(const QString& reference) { pendingPostInsert_ = reference; }
    void SetFirstTabField(const QString& reference) { pendingFirstTabField_ = reference; }

    // The question asked before a deletion; a form may put its own.
    QString DeleteQuestion = QStringLiteral("Deseja excluir registro?");

    void OpenDataSet();
    void Insert(bool ShowFormDetail);
    void Edit();
    void Delete();
    void Post();
    void CreateFormDetail();
    void FirstFucus();
    void FormDetailClose(QObject* Sender, TCloseAction& Action);

    void ButtonInsertClick(QObject* Sender);
    void ButtonEditClick(QObject* Sender);
    void ButtonDeleteClick(QObject* Sender);
    void ButtonPostClick(QObject* Sender);
    void ButtonPostInsertClick(QObject* Sender);

    // The detail dialog, once created.
    framework::TCF_Global_Form7* DetailForm() const { return vFormDetail; }
    const TTransactionDesc& TransactionDesc() const { return FTD; }

private:
    using Hook = void (TvdDataControl::*)(QObject*);
    void takeOver(QPointer<TSpeedButton>& slot, TSpeedButton* b, TNotifyEvent& saved, Hook hook);
    void installCloseHook();
    void bindPending();
    bool editing() const;

    platform::db::ClientDataSet* FMainTable = nullptr;
    QString FFormDetail;
    QPointer<TSpeedButton> FButtonInsert, FButtonEdit, FButtonDelete, FButtonPost, FButtonPostInsert;
    // A guarded pointer plays the part of the removal notification: a destroyed first field
    // leaves the property empty.
    QPointer<QWidget> FFirstTabField;

    TCloseEvent FOnFormClose;
    TNotifyEvent FOnClick_ButtonInsert, FOnClick_ButtonEdit, FOnClick_ButtonDelete, FOnClick_ButtonPost,
        FOnClick_ButtonPostInsert;
    const TTransactionDesc FTD;
    QPointer<framework::TCF_Global_Form7> vFormDetail;

    QString pendingPost_, pendingPostInsert_, pendingFirstTabField_;
};

} // namespace components
