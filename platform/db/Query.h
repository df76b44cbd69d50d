#pragma once
// A statement on a connection, read as it comes: lines of SQL in the Oracle form, named
// parameters, Open / ExecSQL, and the fields of the current row.
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Record.h"
#include "platform/db/StatementLog.h"

#include <QHash>
#include <QList>

namespace platform::db {

class Param {
public:
    explicit Param(QString name = {}) : name_(std::move(name)) {}
    const QString& Name() const { return name_; }
    // The type the value is bound with; Unknown binds it as it is.
    FieldType DataType() const { return type_; }
    void SetDataType(FieldType t) { type_ = t; }
    const QVariant& Value() const { return value_; }
    void SetValue(const QVariant& v) { value_ = v; }
    void SetAsFloat(double v) { type_ = FieldType::Float, value_ = v; }
    void SetAsInteger(qint64 v) { type_ = FieldType::Integer, value_ = QVariant::fromValue(v); }
    void SetAsString(const QString& v) { type_ = FieldType::String, value_ = v; }
    void SetAsDateTime(const QDateTime& v) { type_ = FieldType::DateTime, value_ = v; }
    void Clear() { value_ = QVariant(); }
    bool IsNull() const { return !value_.isValid() || value_.isNull(); }
    // The value converted to DataType (text typed for a number is read the Brazilian way).
    QVariant boundValue() const;

private:
    QString name_;
    FieldType type_ = FieldType::Unknown;
    QVariant value_;
};

class Params {
public:
    Param& ParamByName(const QString& name); // raises when absent
    Param* FindParam(const QString& name);
    int Count() const { return int(list_.size()); }
    Param& operator[](int i) { return list_[i]; }
    const Param& operator[](int i) const { return list_[i]; }
    // Keeps the values of parameters that survive a change of statement.
    void rebuild(const QStringList& names);
    void assignValues(const Params& other);

private:
    QList<Param> list_;
};

class Query : public DataSet {
public:
    explicit Query(Connection* connection = nullptr, QString name = {});
    ~Query() override;

    Connection* connection() const { return connection_; }
    void SetConnection(Connection* c);

    const QString& SQL() const { return sql_; }
    // where: the code that wrote the text, for the record of statements (StatementLog.h).
    void SetSQL(const QString& sql, std::source_location where = std::source_location::current());
    void AddSQL(const QString& line, std::source_location where = std::source_location::current()) {
        SetSQL(sql_.isEmpty() ? line : sql_ + u'\n' + line, where);
    }
    StatementSource source() const { return {sqlWhere_, Name()}; }
    Params& params() { return params_; }
    Param& ParamByName(const QString& name) { return params_.ParamByName(name); }

    void Open() override;
    void Close() override;
    // The type of a column the statement cannot tell (an expression such as CAST(NULL AS DATE),
    // which SQLite types by its first value and leaves text while every row is NULL), as the
    // form declares it; it wins over what the engine or the first value would say.
    void SetFieldType(const QString& name, FieldType type) { declaredTypes_.insert(name.toUpper(), type); }

    // Runs a statement that returns no rows; returns the rows affected.
    qint64 ExecSQL();
    qint64 RowsAffected() const { return rowsAffected_; }

    bool Eof() const override { return eof_; }
    bool Bof() const override { return recNo_ <= 1; }
    // A query reads forwards; First runs the statement again when the cursor has moved.
    void First() override;
    void Next() override;
    bool IsEmpty() const override { return eof_ && recNo_ == 0; }

    QVariant fieldValue(int i) const override;
    bool fieldIsNull(int i) const override;

    // For the provider: copies the current row into b, with the layout of the fields.
    void readRecord(RecordBuilder& b) const;
    // Columns whose type no declaration told are typed by their first value; true when a
    // type was settled by the current row.
    bool settleTypes();

private:
    friend class Provider;
    void bindParams(Statement& st, const QStringList& names);
    bool step(Statement& st);
    void release();
    Connection* connection_;
    QString sql_;
    std::source_location sqlWhere_;
    Params params_;
    Connection::Prepared prepared_;
    std::vector<char> guessed_; // per field: type still open
    int openGuesses_ = 0;       // fields whose type is still open: none, and a row checks nothing
    // How each column of a fetched row is read: the fields' types as settled.
    std::vector<ColumnRead> reads_;
    void planReads();
    QHash<QString, FieldType> declaredTypes_;
    bool eof_ = true;
    int recNo_ = 0;
    qint64 rowsAffected_ = 0;
};

// Reads column i of the statement's current row as a field of type t.
QVariant readColumn(const Statement& st, int i, FieldType t, const QString& fieldName);

} // namespace platform::db
