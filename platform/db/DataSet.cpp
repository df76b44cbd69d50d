#include "platform/db/DataSet.h"

#include "platform/db/DataSource.h"
#include "platform/db/WallClock.h"
#include "platform/text/Formats.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace platform::db {

bool isTextType(FieldType t) {
    return t == FieldType::String || t == FieldType::Memo;
}
bool isNumericType(FieldType t) {
    return t == FieldType::Float || t == FieldType::Integer;
}

QString fieldTypeName(FieldType t) {
    switch (t) {
    case FieldType::Integer:
        return QStringLiteral("Integer");
    case FieldType::Float:
        return QStringLiteral("Float");
    case FieldType::String:
        return QStringLiteral("String");
    case FieldType::Memo:
        return QStringLiteral("Memo");
    case FieldType::DateTime:
        return QStringLiteral("DateTime");
    case FieldType::Blob:
        return QStringLiteral("Blob");
    case FieldType::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

namespace {

[[noreturn]] void badValue(const Field& f, const QString& text, const QString& what) {
    throw DatabaseError(QStringLiteral("'%1' não é %2 para o campo '%3'").arg(text, what, f.DisplayLabel()));
}

// The digits of a typed number ("1.234,50") that carry its value: leading zeros and the zeros
// closing its fraction aside. A double keeps fifteen of them; a longer number would be stored as
// another one.
int significantDigits(const QString& typed) {
    const qsizetype comma = typed.indexOf(u',');
    QString digits;
    for (const QChar c : typed.left(comma < 0 ? typed.size() : comma))
        if (c.isDigit()) digits += c;
    QString fraction;
    if (comma >= 0)
        for (const QChar c : typed.mid(comma + 1))
            if (c.isDigit()) fraction += c;
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    digits += fraction;
    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == u'0')
        ++first;
    return int(digits.size() - first);
}

QString trimTrailingBlanks(QString s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    s.truncate(n);
    return s;
}

bool isNumberVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

QString floatToString(double v) {
    // As the system's FloatToStr: shortest exact digits, ',' for decimals, no grouping.
    QString s = QString::number(v, 'g', 15);
    if (s.contains(u'e'))
        s = QString::number(v, 'f', 15).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    return s.replace(u'.', u',');
}

} // namespace

QString Field::floatText(double v) {
    return floatToString(v);
}

Field::Field(DataSet* owner, int index, const ColumnInfo& column)
    : owner_(owner), index_(index), name_(column.name), type_(column.type), size_(column.size),
      column_(column) {
    if (type_ == FieldType::Unknown) type_ = FieldType::String;
}

QVariant Field::Value() const {
    return owner_->fieldValue(index_);
}
bool Field::IsNull() const {
    return owner_->fieldIsNull(index_);
}

QVariant Field::convert(const QVariant& v) const {
    if (!v.isValid() || v.isNull()) return {};
    switch (type_) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Unknown: {
        QString s;
        if (v.typeId() == QMetaType::QDateTime)
            s = text::formatDateTime(v.toDateTime());
        else if (v.typeId() == QMetaType::Double)
            s = floatToString(v.toDouble());
        else
            s = v.toString();
        s = trimTrailingBlanks(std::move(s));
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FieldType::Float:
    case FieldType::Integer: {
        double d = 0;
        if (isNumberVariant(v)) {
            d = v.toDouble();
        } else if (v.typeId() == QMetaType::Bool) {
            d = v.toBool() ? 1 : 0;
        } else if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) return {};
            bool ok = false;
            d = text::parseFloat(s, &ok);
            if (!ok) badValue(*this, s, QStringLiteral("um valor numérico válido"));
            if (significantDigits(s) > 15)
                throw DatabaseError(
                    QStringLiteral("'%1' tem mais de 15 algarismos significativos e não pode ser "
                                   "guardado exatamente no campo '%2'")
                        .arg(s, DisplayLabel()));
        } else {
            badValue(*this, v.toString(), QStringLiteral("um valor numérico válido"));
        }
        if (!std::isfinite(d)) badValue(*this, v.toString(), QStringLiteral("um valor numérico válido"));
        if (type_ == FieldType::Float) return d;
        if (d != std::floor(d) || std::fabs(d) > 9.2e18)
            badValue(*this, floatToString(d), QStringLiteral("um inteiro válido"));
        return QVariant::fromValue(qlonglong(d));
    }
    case FieldType::DateTime: {
        QDateTime dt;
        if (v.typeId() == QMetaType::QDateTime) {
            dt = v.toDateTime();
        } else if (v.typeId() == QMetaType::QDate) {
            dt = QDateTime(v.toDate(), QTime(0, 0));
        } else if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) return {};
            const QDate d = text::parseDate(s.left(10));
            if (d.isValid() && s.size() <= 10) {
                dt = QDateTime(d, QTime(0, 0));
            } else if (d.isValid()) {
                const QTime t = QTime::fromString(s.mid(11), QStringLiteral("HH:mm:ss"));
                if (t.isValid() && s.at(10) == u' ') dt = QDateTime(d, t);
            } else {
                qint64 ms = 0;
                const QByteArray u = s.toUtf8();
                if (parseIsoDateTime(std::string_view(u.constData(), size_t(u.size())), &ms))
                    dt = fromWallMs(ms);
            }
            if (!dt.isValid()) badValue(*this, s, QStringLiteral("uma data válida"));
        } else {
            badValue(*this, v.toString(), QStringLiteral("uma data válida"));
        }
        if (!dt.isValid()) badValue(*this, v.toString(), QStringLiteral("uma data válida"));
        // Dates keep whole seconds, as the database does; otherwise the row read back differs.
        const QTime t = dt.time();
        return QDateTime(dt.date(), QTime(t.hour(), t.minute(), t.second()));
    }
    case FieldType::Blob:
        if (v.typeId() == QMetaType::QByteArray) return v.toByteArray().isEmpty() ? QVariant() : v;
        if (v.typeId() == QMetaType::QString)
            return v.toString().isEmpty() ? QVariant() : QVariant(v.toString().toUtf8());
        badValue(*this, v.toString(), QStringLiteral("um valor binário válido"));
    }
    return {};
}

void Field::SetValue(const QVariant& v) {
    if (readOnly_) throw DatabaseError(QStringLiteral("O campo '%1' não pode ser modificado").arg(name_));
    owner_->setFieldValue(index_, convert(v));
}

QString Field::AsString() const {
    const QVariant v = Value();
    if (!v.isValid()) return {};
    switch (type_) {
    case FieldType::Float:
        return floatToString(v.toDouble());
    case FieldType::DateTime:
        return text::formatDateTime(v.toDateTime());
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

double Field::AsFloat() const {
    const QVariant v = Value();
    if (!v.isValid()) return 0;
    if (isNumericType(type_)) return v.toDouble();
    if (type_ == FieldType::DateTime) return toSerialDate(v.toDateTime());
    bool ok = false;
    const double d = text::parseFloat(v.toString(), &ok);
    if (!ok) badValue(*this, v.toString(), QStringLiteral("um valor numérico válido"));
    return d;
}

qint64 Field::AsInteger() const {
    const double d = AsFloat();
    return qint64(std::llround(d));
}

QDateTime Field::AsDateTime() const {
    const QVariant v = Value();
    if (!v.isValid()) return {};
    if (type_ == FieldType::DateTime) return v.toDateTime();
    return convert(v).toDateTime();
}

QByteArray Field::AsBytes() const {
    const QVariant v = Value();
    if (!v.isValid()) return {};
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return AsString().toUtf8();
}

QVariant Field::OldValue() const {
    return owner_->oldFieldValue(index_);
}
std::optional<QVariant> Field::NewValue() const {
    return owner_->newFieldValue(index_);
}
std::optional<QVariant> Field::CurValue() const {
    return owner_->curFieldValue(index_);
}
void Field::SetNewValue(const QVariant& v) {
    owner_->setNewFieldValue(index_, convert(v));
}

QString Field::DisplayText() const {
    return DisplayText(Value(), displayFormat_);
}

QString Field::DisplayText(const QVariant& v, const QString& format) const {
    if (!v.isValid()) return {};
    switch (type_) {
    case FieldType::Float:
        return format.isEmpty() ? floatToString(v.toDouble()) : text::formatFloat(format, v.toDouble());
    case FieldType::Integer:
        return format.isEmpty() ? v.toString() : text::formatFloat(format, v.toDouble());
    case FieldType::DateTime:
        return format.isEmpty() ? text::formatDateTime(v.toDateTime())
                                : text::formatDateTime(format, v.toDateTime());
    case FieldType::Blob:
        return QStringLiteral("(BLOB)");
    default:
        return v.toString();
    }
}

DataSet::DataSet(QString name) : name_(std::move(name)) {}

DataSet::~DataSet() {
    for (DataSource* s : sources_)
        s->dataSetDestroyed();
}

Field* DataSet::FindField(const QString& name) const {
    const auto it = byName_.constFind(name.toUpper());
    return it == byName_.constEnd() ? nullptr : fields_[size_t(*it)].get();
}

Field* DataSet::FieldByName(const QString& name) const {
    if (Field* f = FindField(name)) return f;
    throw DatabaseError(QStringLiteral("%1: Campo '%2' não encontrado")
                            .arg(name_.isEmpty() ? QStringLiteral("DataSet") : name_, name));
}

void DataSet::attach(DataSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}
void DataSet::detach(DataSource* s) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

void DataSet::setFieldValue(int i, const QVariant&) {
    throw DatabaseError(
        QStringLiteral("%1: o campo '%2' não pode ser modificado").arg(name_, Fields(i)->FieldName()));
}

void DataSet::Edit() {
    throw DatabaseError(
        QStringLiteral("%1: não é possível modificar um conjunto de dados somente leitura").arg(name_));
}

void DataSet::setNewFieldValue(int i, const QVariant&) {
    throw DatabaseError(QStringLiteral("%1: não há registro recusado para corrigir o campo '%2'")
                            .arg(name_, Fields(i)->FieldName()));
}

void DataSet::setState(DataSetState s) {
    if (state_ == s) return;
    const bool activeChange = (state_ == DataSetState::Inactive) != (s == DataSetState::Inactive);
    state_ = s;
    notify(activeChange ? DataEvent::ActiveChange : DataEvent::StateChange);
}

void DataSet::notify(DataEvent e, Field* f) {
    // A source may unlink itself while being told; walk a copy.
    const auto sources = sources_;
    for (DataSource* s : sources)
        s->dataEvent(e, f);
}

void DataSet::clearFields() {
    fields_.clear();
    byName_.clear();
}

Field* DataSet::addField(const ColumnInfo& c) {
    const int index = int(fields_.size());
    fields_.push_back(std::make_unique<Field>(this, index, c));
    byName_.insert(c.name.toUpper(), index);
    return fields_.back().get();
}

void SetFlagKey(DataSet& ds, const QStringList& keys) {
    for (int i = 0; i < ds.FieldCount(); ++i) {
        Field* f = ds.Fields(i);
        if (keys.contains(f->FieldName(), Qt::CaseSensitive))
            f->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
        else
            f->SetProviderFlags(f->ProviderFlags() & ~pfInWhere);
    }
}

void SetFlagField(DataSet& ds, const QStringList& fields, TProviderFlags flags) {
    for (const QString& name : fields) {
        Field* f = ds.FieldByName(name);
        f->SetProviderFlags(flags);
        f->SetRequired(false);
    }
}

} // namespace platform::db
