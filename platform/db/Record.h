#pragma once
// One row held by a client data set: a single heap block with an 8-byte slot per column, a
// null bitmap and the text and binary values packed behind them as UTF-8 bytes. Values become
// QVariant/QString only when a control or a statement asks for them.
#include "platform/db/Types.h"

#include <QByteArray>
#include <QVariant>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace platform::db {

class Record {
public:
    static Record* allocate(size_t bytes);
    static void release(Record* r) { std::free(r); }
    Record* clone() const;

    uint32_t byteSize() const { return size_; }
    uint32_t columnCount() const { return columns_; }
    bool isNull(int i) const { return (nullBits()[i >> 3] >> (i & 7)) & 1; }
    double asDouble(int i) const { return readSlot<double>(i); }
    qint64 asInt64(int i) const { return readSlot<qint64>(i); }
    std::string_view asBytes(int i) const {
        uint32_t off, len;
        std::memcpy(&off, slot(i), 4);
        std::memcpy(&len, slot(i) + 4, 4);
        return {reinterpret_cast<const char*>(this) + off, len};
    }

private:
    friend class RecordBuilder;
    template <class T> T readSlot(int i) const {
        T v;
        std::memcpy(&v, slot(i), sizeof v);
        return v;
    }
    const unsigned char* base() const { return reinterpret_cast<const unsigned char*>(this); }
    const unsigned char* slot(int i) const { return base() + sizeof(Record) + size_t(i) * 8; }
    const unsigned char* nullBits() const { return base() + sizeof(Record) + size_t(columns_) * 8; }

    uint32_t size_;
    uint32_t columns_;
};

struct RecordDeleter {
    void operator()(Record* r) const { Record::release(r); }
};
using RecordPtr = std::unique_ptr<Record, RecordDeleter>;

// Builds records column by column in a reusable scratch buffer; finish() makes the one
// allocation of the row.
class RecordBuilder {
public:
    void begin(int columns);
    void setNull(int i);
    void setDouble(int i, double v) { writeSlot(i, v); }
    void setInt64(int i, qint64 v) { writeSlot(i, v); }
    void setBytes(int i, std::string_view bytes);
    // A value already converted to the field's type (Field::convert); empty is Null.
    void setVariant(int i, FieldType t, const QVariant& v);
    // Copies column i of another record with the same layout; packed tells a text or binary
    // column, whose bytes live behind the slots.
    void copyFrom(const Record& r, int i, bool packed);
    RecordPtr finish() const;

private:
    template <class T> void writeSlot(int i, T v) {
        std::memcpy(buf_.data() + header() + size_t(i) * 8, &v, sizeof v);
        clearNull(i);
    }
    size_t header() const { return sizeof(Record); }
    void clearNull(int i) { buf_[header() + size_t(columns_) * 8 + (i >> 3)] &= ~(1u << (i & 7)); }
    std::vector<unsigned char> buf_;
    int columns_ = 0;
};

// Whether column i holds the same value in both records (Null equals only Null).
bool sameRecordValue(const Record* a, const Record* b, int i, FieldType t);

} // namespace platform::db
