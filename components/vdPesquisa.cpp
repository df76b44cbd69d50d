#include "components/vdPesquisa.h"

#include "components/vdFiltro.h"
#include "platform/db/DataSource.h"
#include "platform/db/Dialect.h"
#include "platform/db/Errors.h"
#include "platform/db/WallClock.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Messages.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <cmath>

namespace components {

using platform::db::DatabaseError;
using platform::db::FieldType;
using platform::db::Param;
using platform::db::Query;
using namespace platform::ui;

namespace {

bool endsParamName(QChar c) {
    return c == u'\r' || c == u'\n' || c == u' ' || c == u'\t' || c == u')' || c == u',';
}

// Text parameters never reach the statement text: ExpandParams leaves their placeholder.
bool isBoundType(FieldType t) {
    return t == FieldType::String || t == FieldType::Memo;
}

qint64 dayNumber(const QDateTime& dt) {
    return qint64(std::nearbyint(platform::db::toSerialDate(dt)));
}

} // namespace

// --- TPersistent ------------------------------------------------------------------------------

void TPersistent::Assign(const TPersistent* source) {
    AssignError(source);
}

void TPersistent::AssignError(const TPersistent* source) const {
    const QString from = source ? source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Não é possível atribuir um %1 a um %2").arg(from, ClassName()));
}

// --- TTarvossa --------------------------------------------------------------------------------

TTarvossa::TTarvossa(TvdPesquisa* owner) : owner_(owner) {}

TTarvossa::~TTarvossa() {
    // The edit may outlive the button (children go in creation order); it must not call back.
    releaseReturn();
}

void TTarvossa::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TTarvossa*>(source);
    if (!other) return TPersistent::Assign(source);
    SetSQL(other->sql_, other->sqlWhere_);
    connection_ = other->connection_;
    default_ = other->default_;
    packetRecords_ = other->packetRecords_;
    description_ = other->description_;
    operator_ = other->operator_;
}

void TTarvossa::SetActive(bool a) {
    active_ = a;
    if (!a) return;
    // A design-time check of the statement: it only has to open.
    auto reset = qScopeGuard([this] { active_ = false; });
    Query q(connection_, QStringLiteral("Query"));
    q.SetSQL(sqlText(), sqlWhere_);
    q.Open();
    showMessage(MessageKind::Information, QCoreApplication::applicationName(),
                QStringLiteral("SQL Executado com Sucesso !"));
}

void TTarvossa::SetSQL(const QStringList& lines, std::source_location where) {
    sql_ = lines;
    sqlWhere_ = where;
    params_ = platform::db::Params();
    params_.rebuild(CollectParams(sqlText()));
    active_ = false;
}

void TTarvossa::SetReturn(TEdit* e) {
    if (e == return_) return;
    releaseReturn();
    return_ = e;
    if (!e) return;
    savedExit_ = e->OnExit;
    savedKeyDown_ = e->OnKeyDown;
    e->OnExit = [this](QObject* Sender) { ReturnExit(Sender); };
    e->OnKeyDown = [this](QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) {
        ReturnKeyDown(Sender, Key, Shift);
    };
    returnDestroyed_ = QObject::connect(e, &QObject::destroyed, owner_, [this] {
        return_ = nullptr;
        savedExit_ = nullptr;
        savedKeyDown_ = nullptr;
    });
}

void TTarvossa::releaseReturn() {
    QObject::disconnect(returnDestroyed_);
    if (return_) {
        return_->OnExit = savedExit_;
        return_->OnKeyDown = savedKeyDown_;
    }
    return_ = nullptr;
    savedExit_ = nullptr;
    savedKeyDown_ = nullptr;
}

void TTarvossa::ReturnKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) {
    if (savedKeyDown_) savedKeyDown_(Sender, Key, Shift);
    if (Key == Qt::Key_F3) owner_->Click();
}

void TTarvossa::ReturnExit(QObject* Sender) {
    if (!return_ || return_->Text().isEmpty()) return;
    LookupDescription();
    if (savedExit_) savedExit_(Sender);
}

QStringList TTarvossa::CollectParams(const QString& sql) {
    QStringList names;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql[i] != u':') continue;
        qsizetype end = i + 1;
        while (end < sql.size() && !endsParamName(sql[end]))
            ++end;
        const QString name = sql.mid(i + 1, end - i - 1).trimmed();
        // "::" casts and ":=" assignments name nothing.
        if (!name.isEmpty() && (name[0].isLetterOrNumber() || name[0] == u'_')) {
            names << name;
            i = end - 1;
        }
    }
    return names;
}

QString TTarvossa::ExpandParams(const QString& sql) const {
    QString out = sql;
    for (int i = 0; i < params_.Count(); ++i) {
        const Param& p = params_[i];
        if (p.IsNull()) continue;
        QString digits;
        switch (p.DataType()) {
        case FieldType::Integer:
        case FieldType::Float:
            digits = QString::number(qint64(std::nearbyint(p.boundValue().toDouble())));
            break;
        case FieldType::DateTime:
            digits = QString::number(dayNumber(p.boundValue().toDateTime()));
            break;
        default:
            // Text is bound; a parameter whose type no setter fixed is left alone.
            continue;
        }
        const QString placeholder = u':' + p.Name();
        const qsizetype at = out.indexOf(placeholder, 0, Qt::CaseInsensitive);
        if (at >= 0) out.replace(at, placeholder.size(), digits);
    }
    return out;
}

template <class Bind> void TTarvossa::bindTextParams(const QString& sql, Bind bind) const {
    const QStringList inText = platform::db::parameterNames(sql);
    for (int i = 0; i < params_.Count(); ++i) {
        const Param& p = params_[i];
        if (isBoundType(p.DataType()) && inText.contains(p.Name().toUpper())) bind(p);
    }
}

void TTarvossa::LookupDescription() {
    if (pesquisaBanco_)
        lookupInDatabase();
    else
        lookupInLastDialog();
}

void TTarvossa::lookupInDatabase() {
    owner_->Param();
    const QString text = ExpandParams(sqlText());
    const QString select = QStringLiteral("SELECT * FROM (") + text + QStringLiteral("){ALIAS}");
    Query q(connection_, QStringLiteral("Query"));
    const auto bindInto = [&q](const Param& p) { q.ParamByName(p.Name()) = p; };

    // Opened empty, only to learn the code column's name and type.
    q.SetSQL(select + QStringLiteral(" WHERE {EMPTY}"), sqlWhere_);
    bindTextParams(q.SQL(), bindInto);
    q.Open();
    if (result_ < 1 || result_ > q.FieldCount())
        throw DatabaseError(QStringLiteral("Coluna %1 não existe na pesquisa").arg(result_));
    const QString column = q.Fields(result_ - 1)->FieldName();
    const FieldType type = q.Fields(result_ - 1)->DataType();
    q.Close();

    Param campo(QStringLiteral("campo"));
    if (type == FieldType::String || type == FieldType::Integer || type == FieldType::Float) {
        campo.SetDataType(type);
        campo.SetValue(return_ ? return_->Text() : QString());
        // Text that is no number cannot be a numeric code: nothing is found, as for any other.
        try {
            campo.SetValue(campo.boundValue());
        } catch (const std::exception&) {
            campo.Clear();
        }
    }
    // The column as the engine named it (PostgreSQL keeps unquoted names in lower case).
    q.SetSQL(select + QStringLiteral("WHERE ") + connection_->dialect().quoteName(column) +
                 QStringLiteral(" = :campo "),
             sqlWhere_);
    bindTextParams(q.SQL(), bindInto);
    q.ParamByName(campo.Name()) = campo;
    q.Open();
    if (!q.IsEmpty()) {
        if (resultDesc_ < 1 || resultDesc_ > q.FieldCount())
            throw DatabaseError(QStringLiteral("Coluna %1 não existe na pesquisa").arg(resultDesc_));
        if (description_) description_->setText(q.Fields(resultDesc_ - 1)->AsString());
        return;
    }
    q.Close();
    showMessage(MessageKind::Error, QCoreApplication::applicationName(), msgNotFound_);
    if (description_) description_->setText(msgNotFound_);
    if (return_) return_->setFocus(Qt::OtherFocusReason);
}

void TTarvossa::lookupInLastDialog() {
    auto done = qScopeGuard([this] {
        pesquisaBanco_ = true;
        if (lastDataSet_) {
            lastDataSet_->Close();
            lastDataSet_->SetIndexFieldNames(QString());
        }
    });
    if (!lastDataSet_) return;
    auto& ds = *lastDataSet_;
    ds.Open();
    if (result_ < 1 || result_ > ds.FieldCount() || resultDesc_ < 1 || resultDesc_ > ds.FieldCount())
        throw DatabaseError(QStringLiteral("Coluna fora da pesquisa"));
    ds.SetIndexFieldNames(ds.Fields(result_ - 1)->FieldName());
    ds.FindNearest({codigo_});
    if (description_) description_->setText(ds.Fields(resultDesc_ - 1)->AsString());
}

void TTarvossa::search() {
    owner_->Param();

    // Only the last dialog is kept: its rows still give the description of the code it returned.
    lastDataSet_ = nullptr;
    delete lastDialog_;
    auto* dialog = new TF_PesquisaGlobal_vd(owner_);
    lastDialog_ = dialog;
    dialog->resize(width_, dialog->height());
    dialog->Q_Pesquisa->SetConnection(connection_);

    const QString text = ExpandParams(sqlText());
    // The dialog rebuilds its statement around this text; a query keeps the values of the
    // parameters that survive a change of statement, so the text values bound here stay bound
    // through every search and sort of the dialog.
    dialog->Q_Pesquisa->SetSQL(text, sqlWhere_);
    bindTextParams(text, [dialog](const Param& p) { dialog->Q_Pesquisa->ParamByName(p.Name()) = p; });
    const QVariant picked =
        dialog->Open(text, result_, default_, int(operator_) + 1, pgWordSearch, packetRecords_, QString());
    if (!picked.isValid() || picked.isNull()) return;

    lastDataSet_ = dialog->CDS_Pesquisa;
    if (return_) {
        auto* dbEdit = dynamic_cast<TDBEdit*>(return_.data());
        platform::db::DataSource* source = dbEdit ? dbEdit->DataSource() : nullptr;
        if (source && source->dataSet()) {
            if (source->State() == platform::db::DataSetState::Browse) source->Edit();
            source->dataSet()->FieldByName(dbEdit->DataField())->SetValue(picked);
        } else {
            return_->SetText(picked.toString());
        }
    }
    codigo_ = picked;
    pesquisaBanco_ = false;
    LookupDescription();
    if (return_) return_->setFocus(Qt::OtherFocusReason);
}

// --- TvdPesquisa ------------------------------------------------------------------------------

TvdPesquisa::TvdPesquisa(QWidget* parent) : TSpeedButton(parent), options_(new TTarvossa(this)) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIcon(TFrmVdImagem().Image2);
}

TvdPesquisa::~TvdPesquisa() {
    delete options_;
}

void TvdPesquisa::Param() {
    if (OnParam) OnParam(this);
}

void TvdPesquisa::ValidaParam() {
    if (OnParam) OnParam(this);
}

void TvdPesquisa::doClick() {
    if (!guarded([this] { options_->search(); })) return;
    TSpeedButton::doClick();
}

} // namespace components
