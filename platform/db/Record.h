#pragma once
// One row held by a client data set: a single block holding a null bitmap, a bitmap of the
// columns packed as bytes, an 8-byte slot for each number or date that is not null, the end offset
// of each text or binary value that is not null, and those values as UTF-8 bytes. Null columns
// take no slot, so a row costs little more than its values. Values become QVariant/QString only
// when a control or a statement asks for them.
#include "platform/db/Types.h"

#include <QByteArray>
#include <QVariant>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace platform::db {

class RecordArena;

class Record {
public:
    static void release(Record* r) {
        if (!(r->flags_ & kInArena)) std::free(r);
    }
    // A copy of its own on the heap.
    Record* clone() const;

    uint32_t byteSize() const { return size_; }
    uint32_t columnCount() const { return columns_; }
    bool isNull(int i) const { return (nullBits()[i >> 3] >> (i & 7)) & 1; }
    double asDouble(int i) const {
        double v;
        std::memcpy(&v, fixedSlot(i), sizeof v);
        return v;
    }
    qint64 asInt64(int i) const {
        qint64 v;
        std::memcpy(&v, fixedSlot(i), sizeof v);
        return v;
    }
    std::string_view asBytes(int i) const;
    // The same values in the same layout, wherever each record was allocated.
    bool sameContent(const Record& o) const;

private:
    friend class RecordBuilder;
    static constexpr uint8_t kInArena = 1;  // freed with its arena, not on its own
    static constexpr uint8_t kWideEnds = 2; // text ends take 4 bytes (more than 64 KiB of text)

    const unsigned char* base() const { return reinterpret_cast<const unsigned char*>(this); }
    size_t bitmapBytes() const { return (size_t(columns_) + 7) / 8; }
    const unsigned char* nullBits() const { return base() + sizeof(Record); }
    const unsigned char* packedBits() const { return nullBits() + bitmapBytes(); }
    const unsigned char* fixedArea() const { return packedBits() + bitmapBytes(); }
    const unsigned char* endsArea() const { return fixedArea() + size_t(fixed_) * 8; }
    size_t endWidth() const { return (flags_ & kWideEnds) ? 4 : 2; }
    uint32_t endAt(int k) const;
    // How many columns before i are not null and packed (or not packed).
    int rank(int i, bool packed) const;
    const unsigned char* fixedSlot(int i) const { return fixedArea() + size_t(rank(i, false)) * 8; }

    uint32_t size_;
    uint16_t columns_;
    uint16_t fixed_;  // slots of numbers and dates
    uint16_t packed_; // text and binary values
    uint8_t flags_;
    uint8_t unused_;
};
static_assert(sizeof(Record) == 12);

struct RecordDeleter {
    void operator()(Record* r) const { Record::release(r); }
};
using RecordPtr = std::unique_ptr<Record, RecordDeleter>;

// Rows fetched together live in large blocks freed together: no allocator header per row and no
// call to the allocator per row. A record taken from an arena must not outlive it.
class RecordArena {
public:
    RecordArena() = default;
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;
    // Room for a record of bytes bytes, aligned for one; nullptr for a record too large to share
    // a block (it then goes to the heap on its own).
    void* take(size_t bytes);
    void clear() { blocks_.clear(), used_ = kBlock; }

private:
    static constexpr size_t kBlock = 64 * 1024;
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    size_t used_ = kBlock;
};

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
    // column.
    void copyFrom(const Record& r, int i, bool packed);
    // The record on the heap, or in the arena when one is given.
    RecordPtr finish(RecordArena* arena = nullptr) const;

private:
    enum Kind : unsigned char { Null, Fixed, Packed };
    // Moves column i to kind k and keeps the counts finish() lays the record out by: a column
    // set twice is counted once.
    void setKind(int i, Kind k) {
        unsigned char& was = kinds_[size_t(i)];
        if (was == Packed) textBytes_ -= slots_[size_t(i)] >> 32;
        --counts_[was];
        ++counts_[k];
        was = k;
    }
    template <class T> void writeSlot(int i, T v) {
        setKind(i, Fixed);
        std::memcpy(&slots_[size_t(i)], &v, sizeof v);
    }
    // Per column: its 8 bytes (a number, or the offset and length of bytes in text_) and its kind.
    std::vector<uint64_t> slots_;
    std::vector<unsigned char> kinds_;
    std::vector<char> text_;
    int columns_ = 0;
    int counts_[3] = {};     // columns of each kind
    uint64_t textBytes_ = 0; // bytes of the packed values held now
    // Whether text_ holds the packed values in column order and nothing else, as a fetch
    // writes them: finish then copies it in one piece.
    bool inOrder_ = true;
    int lastPacked_ = -1;
};

// Whether column i holds the same value in both records (Null equals only Null).
bool sameRecordValue(const Record* a, const Record* b, int i, FieldType t);

} // namespace platform::db
