#include "components/vdDataControl.h"

#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"

#include <QCoreApplication>
#include <QHash>

namespace components {

using platform::db::DatabaseError;
using platform::db::DataSetState;
using platform::ui::MessageKind;
using platform::ui::MessageResult;
using platform::ui::showMessage;

namespace {
QHash<QString, TFormFactory>& formClasses() {
    static QHash<QString, TFormFactory> classes;
    return classes;
}

QString title() {
    return QCoreApplication::applicationName();
}
} // namespace

void RegisterFormClass(const QString& className, TFormFactory factory) {
    formClasses().insert(className, std::move(factory));
}

bool FormClassRegistered(const QString& className) {
    return formClasses().contains(className);
}

TvdDataControl::TvdDataControl(QObject* owner)
    : QObject(owner), FTD{1, 0, platform::db::IsolationLevel::ReadCommitted, 0} {}

TvdDataControl::~TvdDataControl() {
    delete vFormDetail.data();
}

void TvdDataControl::SetFormDetail(const QString& className) {
    if (className == FFormDetail) return;
    FFormDetail = className;
    if (vFormDetail) installCloseHook();
}

void TvdDataControl::takeOver(QPointer<TSpeedButton>& slot, TSpeedButton* b, TNotifyEvent& saved, Hook hook) {
    // Taking over the same button twice would save the control's own hook as the form's
    // handler, and the click would call itself for ever.
    if (b == slot) return;
    slot = b;
    if (!b) return;
    saved = b->OnClick;
    QPointer<TvdDataControl> self(this);
    b->OnClick = [self, hook](QObject* Sender) {
        if (self) (self.data()->*hook)(Sender);
    };
}

void TvdDataControl::SetButtonInsert(TSpeedButton* b) {
    takeOver(FButtonInsert, b, FOnClick_ButtonInsert, &TvdDataControl::ButtonInsertClick);
}
void TvdDataControl::SetButtonEdit(TSpeedButton* b) {
    takeOver(FButtonEdit, b, FOnClick_ButtonEdit, &TvdDataControl::ButtonEditClick);
}
void TvdDataControl::SetButtonDelete(TSpeedButton* b) {
    takeOver(FButtonDelete, b, FOnClick_ButtonDelete, &TvdDataControl::ButtonDeleteClick);
}
void TvdDataControl::SetButtonPost(TSpeedButton* b) {
    takeOver(FButtonPost, b, FOnClick_ButtonPost, &TvdDataControl::ButtonPostClick);
}
void TvdDataControl::SetButtonPostInsert(TSpeedButton* b) {
    takeOver(FButtonPostInsert, b, FOnClick_ButtonPostInsert, &TvdDataControl::ButtonPostInsertClick);
}

bool TvdDataControl::editing() const {
    return FMainTable &&
           (FMainTable->State() == DataSetState::Edit || FMainTable->State() == DataSetState::Insert);
}

void TvdDataControl::OpenDataSet() {
    if (!FMainTable->Active()) FMainTable->Open();
}

void TvdDataControl::Insert(bool ShowFormDetail) {
    OpenDataSet();
    FMainTable->Insert();
    if (ShowFormDetail) CreateFormDetail();
    FirstFucus();
}

void TvdDataControl::Edit() {
    if (FMainTable->Active() && !FMainTable->IsEmpty()) CreateFormDetail();
}

void TvdDataControl::Delete() {
    if (showMessage(MessageKind::YesNo, title(), DeleteQuestion) != MessageResult::Yes) return;
    platform::db::Connection& c = session::mainConnection();
    c.StartTransaction(FTD.IsolationLevel);
    bool applying = false;
    try {
        FMainTable->Delete();
        applying = true;
        FMainTable->ApplyUpdates(-1);
        c.Commit();
    } catch (...) {
        try {
            if (c.InTransaction()) c.Rollback();
        } catch (...) {
            // The first error is the one the user must see.
        }
        FMainTable->CancelUpdates();
        // Rows the apply had already sent were settled in memory, and the rollback took them
        // back out of the database (a refused commit even settles the deleted row): only a
        // re-read shows again what the database holds.
        if (applying) {
            try {
                FMainTable->Refresh();
            } catch (...) {
                // The rows stay as they are; the error below is what matters to the user.
            }
        }
        throw;
    }
}

void TvdDataControl::Post() {
    if (!editing()) return;
    FMainTable->Post();
    FMainTable->ApplyUpdates(-1);
}

void TvdDataControl::installCloseHook() {
    TNotifyEvent own = vFormDetail->OnClose;
    // The base forms keep a window open when their close handler aborts; the saved handler is
    // heard the same way.
    FOnFormClose = own ? TCloseEvent([own](QObject* Sender, TCloseAction& Action) {
        try {
            own(Sender);
        } catch (const platform::db::EAbort&) {
            Action = caNone;
        }
    })
                       : TCloseEvent();
    QPointer<TvdDataControl> self(this);
    vFormDetail->OnClose = [self](QObject* Sender) {
        if (!self) return;
        TCloseAction action = caHide;
        self->FormDetailClose(Sender, action);
        if (action == caNone) platform::db::Abort();
    };
}

void TvdDataControl::bindPending() {
    // A dialog that names itself answers to that name; otherwise to its class name without the
    // leading T, as the resources name a form.
    QString formName = vFormDetail->objectName();
    if (formName.isEmpty()) formName = FFormDetail.startsWith(u'T') ? FFormDetail.mid(1) : FFormDetail;
    auto find = [&](const QString& reference) -> QObject* {
        const qsizetype dot = reference.indexOf(u'.');
        if (dot < 0 || reference.left(dot).compare(formName, Qt::CaseInsensitive) != 0) return nullptr;
        return vFormDetail->findChild<QObject*>(reference.mid(dot + 1));
    };
    if (auto* b = dynamic_cast<TSpeedButton*>(find(pendingPost_))) {
        pendingPost_.clear();
        SetButtonPost(b);
    }
    if (auto* b = dynamic_cast<TSpeedButton*>(find(pendingPostInsert_))) {
        pendingPostInsert_.clear();
        SetButtonPostInsert(b);
    }
    if (auto* w = qobject_cast<QWidget*>(find(pendingFirstTabField_))) {
        pendingFirstTabField_.clear();
        SetFirstTabField(w);
    }
}

void TvdDataControl::CreateFormDetail() {
    if (!vFormDetail) {
        const auto factory = formClasses().constFind(FFormDetail);
        if (factory == formClasses().cend())
            throw DatabaseError(QStringLiteral("Classe de formulário não registrada: %1").arg(FFormDetail));
        vFormDetail = (*factory)();
        bindPending();
        FirstFucus();
        installCloseHook();
    } else {
        FirstFucus();
    }
    // Closed once more after the modal call, whatever became of it: the row is normally no
    // longer being edited by then, so the close hook only hides the dialog.
    struct CloseAfter {
        QPointer<framework::TCF_Global_Form7> form;
        ~CloseAfter() {
            if (form) form->close();
        }
    } closeAfter{vFormDetail};
    platform::ui::showModal(vFormDetail);
}

void TvdDataControl::FirstFucus() {
    if (FFirstTabField && vFormDetail && vFormDetail->focusWidget()) FFirstTabField->setFocus();
}

void TvdDataControl::FormDetailClose(QObject* Sender, TCloseAction& Action) {
    if (!editing()) {
        Action = caHide;
    } else {
        switch (showMessage(MessageKind::YesNoCancel, title(),
                            QStringLiteral("Deseja gravar os dados alterados ?"))) {
        case MessageResult::Yes:
            Post();
            break;
        case MessageResult::No:
            FMainTable->Cancel();
            break;
        default:
            Action = caNone;
            break;
        }
    }
    if (FOnFormClose) FOnFormClose(Sender, Action);
}

void TvdDataControl::ButtonInsertClick(QObject* Sender) {
    if (FOnClick_ButtonInsert) FOnClick_ButtonInsert(Sender);
    Insert(true);
}

void TvdDataControl::ButtonEditClick(QObject* Sender) {
    Edit();
    if (FOnClick_ButtonEdit) FOnClick_ButtonEdit(Sender);
}

void TvdDataControl::ButtonDeleteClick(QObject* Sender) {
    Delete();
    if (FOnClick_ButtonDelete) FOnClick_ButtonDelete(Sender);
}

void TvdDataControl::ButtonPostClick(QObject* Sender) {
    if (FOnClick_ButtonPost) FOnClick_ButtonPost(Sender);
    Post();
    if (vFormDetail) vFormDetail->close();
}

void TvdDataControl::ButtonPostInsertClick(QObject* Sender) {
    if (editing()) Post();
    Insert(false);
    if (FOnClick_ButtonPostInsert) FOnClick_ButtonPostInsert(Sender);
}

} // namespace components
