#include "platform/db/Query.h"

#include "platform/db/WallClock.h"
#include "platform/text/Formats.h"

#include <charconv>
#include <cmath>

namespace platform::db {

namespace {

constexpr qint64 kJulianDayOfEpoch = 2440588;

[[noreturn]] void badColumn(const QString& field, std::string_view text, const char* what) {
    throw DatabaseError(
        QStringLiteral("Valor '%1' da coluna %2 não é %3")
            .arg(QString::fromUtf8(text.data(), qsizetype(text.size())), field, QLatin1String(what)));
}

bool parseNumber(std::string_view s, double* out) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// One conversion of an engine value to a field's type, shared by the row a query shows and the
// record a client data set keeps.
template <class Sink>
void readValue(const Statement& st, int i, FieldType t, const QString& name, Sink& sink) {
    const Storage s = st.storage(i);
    if (s == Storage::Null) return sink.null();
    switch (t) {
    case FieldType::Integer:
        if (s == Storage::Text) {
            double d;
            if (!parseNumber(st.columnText(i), &d)) badColumn(name, st.columnText(i), "um número");
            return sink.i64(qint64(d));
        }
        return sink.i64(st.columnInt64(i));
    case FieldType::Float:
        if (s == Storage::Text) {
            double d;
            const std::string_view txt = st.columnText(i);
            if (!parseNumber(txt, &d)) {
                if (txt.empty()) return sink.null();
                badColumn(name, txt, "um número");
            }
            return sink.dbl(d);
        }
        if (s == Storage::Blob) badColumn(name, "(BLOB)", "um número");
        return sink.dbl(st.columnDouble(i));
    case FieldType::DateTime: {
        if (s == Storage::Integer || s == Storage::Float) {
            // SQLite's other date convention: a Julian day number.
            const double jd = st.columnDouble(i);
            return sink.date(qint64(std::llround((jd - 0.5 - double(kJulianDayOfEpoch)) * 86400000.0)));
        }
        qint64 ms;
        const std::string_view txt = st.columnText(i);
        if (txt.empty()) return sink.null();
        if (!parseIsoDateTime(txt, &ms)) badColumn(name, txt, "uma data");
        return sink.date(ms);
    }
    case FieldType::Blob:
        return sink.bytes(st.columnBlob(i));
    default:
        return sink.bytes(st.columnText(i));
    }
}

struct VariantSink {
    FieldType type;
    QVariant out;
    void null() { out = QVariant(); }
    void i64(qint64 v) { out = QVariant::fromValue(qlonglong(v)); }
    void dbl(double v) { out = v; }
    void date(qint64 ms) { out = fromWallMs(ms); }
    void bytes(std::string_view b) {
        if (type == FieldType::Blob)
            out = QByteArray(b.data(), qsizetype(b.size()));
        else
            out = QString::fromUtf8(b.data(), qsizetype(b.size()));
    }
};

struct RecordSink {
    RecordBuilder& b;
    int i;
    void null() { b.setNull(i); }
    void i64(qint64 v) { b.setInt64(i, v); }
    void dbl(double v) { b.setDouble(i, v); }
    void date(qint64 ms) { b.setInt64(i, ms); }
    void bytes(std::string_view v) { b.setBytes(i, v); }
};

} // namespace

QVariant readColumn(const Statement& st, int i, FieldType t, const QString& fieldName) {
    VariantSink sink{t, {}};
    readValue(st, i, t, fieldName, sink);
    return sink.out;
}

QVariant Param::boundValue() const {
    if (IsNull() || type_ == FieldType::Unknown) return value_;
    ColumnInfo c;
    c.name = name_;
    c.type = type_;
    Field f(nullptr, 0, c);
    return f.convert(value_);
}

Param& Params::ParamByName(const QString& name) {
    if (Param* p = FindParam(name)) return *p;
    throw DatabaseError(QStringLiteral("Parâmetro '%1' não encontrado").arg(name));
}

Param* Params::FindParam(const QString& name) {
    for (Param& p : list_)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

void Params::rebuild(const QStringList& names) {
    QList<Param> next;
    for (const QString& n : names) {
        const Param* old = FindParam(n);
        next.append(old ? *old : Param(n));
    }
    list_ = std::move(next);
}

void Params::assignValues(const Params& other) {
    for (const Param& p : other.list_)
        if (Param* mine = FindParam(p.Name())) *mine = p;
}

Query::Query(Connection* connection, QString name) : DataSet(std::move(name)), connection_(connection) {}

Query::~Query() {
    release();
}

void Query::SetConnection(Connection* c) {
    Close();
    connection_ = c;
}

void Query::SetSQL(const QString& sql, std::source_location where) {
    Close();
    sql_ = sql;
    sqlWhere_ = where;
    params_.rebuild(parameterNames(sql));
}

void Query::release() {
    if (prepared_.statement && connection_ && connection_->Connected())
        connection_->recycle(std::move(prepared_));
    prepared_ = {};
}

void Query::bindParams(Statement& st, const QStringList& names) {
    for (int i = 0; i < names.size(); ++i) {
        const Param* p = params_.FindParam(names[i]);
        bindValue(st, i + 1, p ? p->boundValue() : QVariant());
    }
}

void Query::Open() {
    if (Active()) return;
    if (!connection_) throw DatabaseError(QStringLiteral("%1: sem conexão").arg(Name()));
    fire(BeforeOpen);
    if (recordingStatements()) recordStatement(sql_, source());
    Connection::Prepared p = connection_->acquire(sql_);
    bool hasRow = false;
    try {
        bindParams(*p.statement, p.params);
        hasRow = p.statement->step();
    } catch (...) {
        connection_->recycle(std::move(p));
        throw;
    }
    prepared_ = std::move(p);
    Statement& st = *prepared_.statement;
    const int n = st.columnCount();
    std::vector<ColumnInfo> columns;
    columns.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        columns.push_back(st.column(i));
    const bool same = int(fields_.size()) == n && [&] {
        for (int i = 0; i < n; ++i)
            if (fields_[size_t(i)]->FieldName() != columns[size_t(i)].name) return false;
        return true;
    }();
    if (!same) {
        clearFields();
        for (const ColumnInfo& c : columns)
            addField(c);
    }
    guessed_.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        Field& f = *fields_[size_t(i)];
        f.column_ = columns[size_t(i)];
        f.size_ = columns[size_t(i)].size;
        f.type_ = columns[size_t(i)].type == FieldType::Unknown ? FieldType::String : columns[size_t(i)].type;
        guessed_[size_t(i)] = columns[size_t(i)].type == FieldType::Unknown;
        if (const auto t = declaredTypes_.constFind(columns[size_t(i)].name.toUpper());
            t != declaredTypes_.constEnd()) {
            f.type_ = *t;
            guessed_[size_t(i)] = 0;
        }
    }
    eof_ = !hasRow;
    recNo_ = hasRow ? 1 : 0;
    settleTypes();
    setState(DataSetState::Browse);
    fire(AfterOpen);
}

bool Query::settleTypes() {
    if (eof_ || !prepared_.statement) return false;
    bool changed = false;
    const Statement& st = *prepared_.statement;
    for (size_t i = 0; i < guessed_.size(); ++i) {
        if (!guessed_[i]) continue;
        const Storage s = st.storage(int(i));
        if (s == Storage::Null) continue;
        FieldType t = FieldType::String;
        qint64 ms;
        if (s == Storage::Integer || s == Storage::Float)
            t = FieldType::Float;
        else if (s == Storage::Blob)
            t = FieldType::Blob;
        else if (parseIsoDateTime(st.columnText(int(i)), &ms))
            t = FieldType::DateTime;
        fields_[i]->type_ = t;
        guessed_[i] = 0;
        changed = true;
    }
    return changed;
}

void Query::Close() {
    if (!Active()) return;
    fire(BeforeClose);
    release();
    eof_ = true;
    recNo_ = 0;
    setState(DataSetState::Inactive);
    fire(AfterClose);
}

qint64 Query::ExecSQL() {
    if (!connection_) throw DatabaseError(QStringLiteral("%1: sem conexão").arg(Name()));
    Close();
    if (recordingStatements()) recordStatement(sql_, source());
    Connection::Prepared p = connection_->acquire(sql_);
    try {
        bindParams(*p.statement, p.params);
        while (p.statement->step()) {
        }
    } catch (...) {
        connection_->recycle(std::move(p));
        throw;
    }
    rowsAffected_ = p.statement->rowsAffected();
    connection_->recycle(std::move(p));
    return rowsAffected_;
}

void Query::First() {
    if (!Active() || recNo_ <= 1) return;
    fire(BeforeScroll);
    Statement& st = *prepared_.statement;
    st.reset();
    eof_ = !st.step();
    recNo_ = eof_ ? 0 : 1;
    notify(DataEvent::Scroll);
    fire(AfterScroll);
}

void Query::Next() {
    if (!Active() || eof_) return;
    fire(BeforeScroll);
    eof_ = !prepared_.statement->step();
    if (!eof_) {
        ++recNo_;
        settleTypes();
    }
    notify(DataEvent::Scroll);
    fire(AfterScroll);
}

QVariant Query::fieldValue(int i) const {
    if (eof_ || !prepared_.statement) return {};
    const Field& f = *fields_[size_t(i)];
    return readColumn(*prepared_.statement, i, f.DataType(), f.FieldName());
}

bool Query::fieldIsNull(int i) const {
    return eof_ || !prepared_.statement || prepared_.statement->storage(i) == Storage::Null;
}

void Query::readRecord(RecordBuilder& b) const {
    const Statement& st = *prepared_.statement;
    const int n = int(fields_.size());
    b.begin(n);
    for (int i = 0; i < n; ++i) {
        RecordSink sink{b, i};
        readValue(st, i, fields_[size_t(i)]->type_, fields_[size_t(i)]->name_, sink);
    }
}

} // namespace platform::db
