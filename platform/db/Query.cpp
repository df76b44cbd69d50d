#include "platform/db/Query.h"

#include "platform/db/ValueRead.h"
#include "platform/db/WallClock.h"
#include "platform/text/Formats.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace platform::db {

namespace {

using valueread::readValue;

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

// A statement that only reads: running it again after a lost session changes nothing stored.
bool readsOnly(const QString& sql) {
    static const QRegularExpression lead(
        QStringLiteral("^(?:\\s+|--[^\\n]*\\n|/\\*.*?\\*/)*(SELECT|WITH)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return lead.match(sql).hasMatch();
}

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
    bool hasRow = false;
    prepared_ = connection_->recovering(readsOnly(sql_), [&] {
        Connection::Prepared p = connection_->acquire(sql_);
        try {
            bindParams(*p.statement, p.params);
            hasRow = p.statement->step();
        } catch (...) {
            connection_->recycle(std::move(p));
            throw;
        }
        return p;
    });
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
    openGuesses_ = int(std::count(guessed_.begin(), guessed_.end(), 1));
    eof_ = !hasRow;
    recNo_ = hasRow ? 1 : 0;
    settleTypes();
    planReads();
    setState(DataSetState::Browse);
    fire(AfterOpen);
}

bool Query::settleTypes() {
    if (eof_ || !prepared_.statement || openGuesses_ == 0) return false;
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
        --openGuesses_;
        changed = true;
    }
    if (changed) planReads();
    return changed;
}

// Rows already handed on cannot be read again from a new session: the loss is reported.
bool Query::step(Statement& st) {
    try {
        return st.step();
    } catch (const DatabaseError& e) {
        if (e.connectionLost()) throw connection_->recover(e);
        throw;
    }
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
    return connection_->recovering(readsOnly(sql_), [&] {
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
    });
}

void Query::First() {
    if (!Active() || recNo_ <= 1) return;
    fire(BeforeScroll);
    Statement& st = *prepared_.statement;
    st.reset();
    eof_ = !step(st);
    recNo_ = eof_ ? 0 : 1;
    notify(DataEvent::Scroll);
    fire(AfterScroll);
}

void Query::Next() {
    if (!Active() || eof_) return;
    fire(BeforeScroll);
    eof_ = !step(*prepared_.statement);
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

void Statement::readRow(RecordBuilder& b, const ColumnRead* cols, int n) const {
    valueread::readRowInto(*this, b, cols, n);
}

void Query::readRecord(RecordBuilder& b) const {
    prepared_.statement->readRow(b, reads_.data(), int(reads_.size()));
}

void Query::planReads() {
    reads_.clear();
    reads_.reserve(fields_.size());
    for (const auto& f : fields_)
        reads_.push_back({f->type_, &f->name_});
}

} // namespace platform::db
