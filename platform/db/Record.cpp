#include "platform/db/Record.h"

#include "platform/db/WallClock.h"

#include <QDateTime>
#include <new>

namespace platform::db {

Record* Record::allocate(size_t bytes) {
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return static_cast<Record*>(p);
}

Record* Record::clone() const {
    Record* r = allocate(size_);
    std::memcpy(static_cast<void*>(r), this, size_);
    return r;
}

void RecordBuilder::begin(int columns) {
    columns_ = columns;
    const size_t fixed = header() + size_t(columns) * 8 + size_t((columns + 7) / 8);
    buf_.assign(fixed, 0);
    // Every column starts null; setters clear the bit.
    std::memset(buf_.data() + header() + size_t(columns) * 8, 0xFF, size_t((columns + 7) / 8));
}

void RecordBuilder::setNull(int i) {
    std::memset(buf_.data() + header() + size_t(i) * 8, 0, 8);
    buf_[header() + size_t(columns_) * 8 + (i >> 3)] |= (1u << (i & 7));
}

void RecordBuilder::setBytes(int i, std::string_view bytes) {
    const uint32_t off = uint32_t(buf_.size());
    const uint32_t len = uint32_t(bytes.size());
    buf_.insert(buf_.end(), bytes.begin(), bytes.end());
    std::memcpy(buf_.data() + header() + size_t(i) * 8, &off, 4);
    std::memcpy(buf_.data() + header() + size_t(i) * 8 + 4, &len, 4);
    clearNull(i);
}

void RecordBuilder::setVariant(int i, FieldType t, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return setNull(i);
    switch (t) {
    case FieldType::Float:
        return setDouble(i, v.toDouble());
    case FieldType::Integer:
        return setInt64(i, v.toLongLong());
    case FieldType::DateTime:
        return setInt64(i, toWallMs(v.toDateTime()));
    case FieldType::Blob: {
        const QByteArray b = v.toByteArray();
        return setBytes(i, std::string_view(b.constData(), size_t(b.size())));
    }
    default: {
        const QByteArray u = v.toString().toUtf8();
        return setBytes(i, std::string_view(u.constData(), size_t(u.size())));
    }
    }
}

void RecordBuilder::copyFrom(const Record& r, int i, bool packed) {
    if (r.isNull(i)) return setNull(i);
    if (packed) return setBytes(i, r.asBytes(i));
    std::memcpy(buf_.data() + header() + size_t(i) * 8, r.slot(i), 8);
    clearNull(i);
}

RecordPtr RecordBuilder::finish() const {
    Record* r = Record::allocate(buf_.size());
    std::memcpy(static_cast<void*>(r), buf_.data(), buf_.size());
    r->size_ = uint32_t(buf_.size());
    r->columns_ = uint32_t(columns_);
    return RecordPtr(r);
}

bool sameRecordValue(const Record* a, const Record* b, int i, FieldType t) {
    const bool an = a->isNull(i), bn = b->isNull(i);
    if (an || bn) return an == bn;
    switch (t) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::Unknown:
        return a->asBytes(i) == b->asBytes(i);
    case FieldType::Float:
        return a->asDouble(i) == b->asDouble(i);
    default:
        return a->asInt64(i) == b->asInt64(i);
    }
}

} // namespace platform::db
