#include "platform/db/Record.h"

#include "platform/db/WallClock.h"

#include <QDateTime>
#include <climits>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace platform::db {

static_assert(std::endian::native == std::endian::little, "the bitmaps are read as little-endian words");

namespace {

// The baseline x86-64 has no population count instruction, and std::popcount then calls a
// library routine; this stays inline.
inline int bitCount(uint64_t v) {
    v -= (v >> 1) & 0x5555555555555555ull;
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((v * 0x0101010101010101ull) >> 56);
}

void* allocateOnHeap(size_t bytes) {
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

} // namespace

Record* Record::clone() const {
    auto* r = static_cast<Record*>(allocateOnHeap(size_));
    std::memcpy(static_cast<void*>(r), this, size_);
    r->flags_ &= uint8_t(~kInArena);
    return r;
}

int Record::rank(int i, bool packed) const {
    const unsigned char* nb = nullBits();
    const unsigned char* pb = packedBits();
    const size_t whole = size_t(i) >> 3;
    int count = 0;
    size_t byte = 0;
    for (; byte + 8 <= whole; byte += 8) {
        uint64_t n, p;
        std::memcpy(&n, nb + byte, 8);
        std::memcpy(&p, pb + byte, 8);
        count += bitCount(~n & (packed ? p : ~p));
    }
    // At most seven whole bytes and the bits of column i's own byte below it: 63 bits. A whole
    // word is read where the record goes on past it (the bits above are masked off); a short
    // record near its end is read byte by byte.
    uint64_t n = 0, p = 0;
    if (bitmapBytes() + byte + 8 <= size_ - sizeof(Record)) {
        std::memcpy(&n, nb + byte, 8);
        std::memcpy(&p, pb + byte, 8);
    } else {
        const size_t rest = whole - byte + ((i & 7) ? 1 : 0);
        for (size_t k = 0; k < rest; ++k) {
            n |= uint64_t(nb[byte + k]) << (8 * k);
            p |= uint64_t(pb[byte + k]) << (8 * k);
        }
    }
    const uint64_t below = (uint64_t(1) << ((whole - byte) * 8 + size_t(i & 7))) - 1;
    return count + bitCount(~n & (packed ? p : ~p) & below);
}

uint32_t Record::endAt(int k) const {
    const unsigned char* at = endsArea() + size_t(k) * endWidth();
    if (flags_ & kWideEnds) {
        uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

std::string_view Record::asBytes(int i) const {
    const int k = rank(i, true);
    const uint32_t start = k ? endAt(k - 1) : 0;
    const unsigned char* text = endsArea() + size_t(packed_) * endWidth();
    return {reinterpret_cast<const char*>(text) + start, endAt(k) - start};
}

bool Record::sameContent(const Record& o) const {
    return size_ == o.size_ && columns_ == o.columns_ && fixed_ == o.fixed_ && packed_ == o.packed_ &&
           (flags_ & kWideEnds) == (o.flags_ & kWideEnds) &&
           std::memcmp(base() + sizeof(Record), o.base() + sizeof(Record), size_ - sizeof(Record)) == 0;
}

void* RecordArena::take(size_t bytes) {
    bytes = (bytes + alignof(Record) - 1) & ~(alignof(Record) - 1);
    if (bytes > kBlock / 8) return nullptr;
    if (used_ + bytes > kBlock) {
        blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(kBlock));
        used_ = 0;
    }
    void* p = blocks_.back().get() + used_;
    used_ += bytes;
    return p;
}

void RecordBuilder::begin(int columns) {
    columns_ = columns;
    slots_.resize(size_t(columns));
    // Every column starts null; setters change that.
    kinds_.assign(size_t(columns), Null);
    counts_[Null] = columns;
    counts_[Fixed] = counts_[Packed] = 0;
    textBytes_ = 0;
    text_.clear();
    inOrder_ = true;
    lastPacked_ = -1;
}

void RecordBuilder::setNull(int i) {
    setKind(i, Null);
}

void RecordBuilder::setBytes(int i, std::string_view bytes) {
    if (i <= lastPacked_) inOrder_ = false;
    lastPacked_ = i;
    setKind(i, Packed);
    const uint64_t off = text_.size();
    text_.insert(text_.end(), bytes.begin(), bytes.end());
    slots_[size_t(i)] = off | (uint64_t(bytes.size()) << 32);
    textBytes_ += bytes.size();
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
    setInt64(i, r.asInt64(i)); // the slot's bits, a double's included
}

RecordPtr RecordBuilder::finish(RecordArena* arena) const {
    const size_t n = size_t(columns_);
    const size_t bitmap = (n + 7) / 8;
    const size_t fixed = size_t(counts_[Fixed]), packed = size_t(counts_[Packed]), text = size_t(textBytes_);
    const bool wide = text > 0xFFFF;
    const size_t width = wide ? 4 : 2;
    const size_t bytes = sizeof(Record) + 2 * bitmap + fixed * 8 + packed * width + text;
    if (bytes > UINT32_MAX) throw std::length_error("row too large");
    void* p = arena ? arena->take(bytes) : nullptr;
    const bool inArena = p != nullptr;
    if (!p) p = allocateOnHeap(bytes);

    auto* r = static_cast<Record*>(p);
    r->size_ = uint32_t(bytes);
    r->columns_ = uint16_t(n);
    r->fixed_ = uint16_t(fixed);
    r->packed_ = uint16_t(packed);
    r->flags_ = uint8_t((inArena ? Record::kInArena : 0) | (wide ? Record::kWideEnds : 0));
    r->unused_ = 0;
    auto* out = static_cast<unsigned char*>(p) + sizeof(Record);
    unsigned char* nullOut = out;
    unsigned char* packedOut = out + bitmap;
    std::memset(out, 0, 2 * bitmap);
    unsigned char* fixedOut = out + 2 * bitmap;
    unsigned char* endsOut = fixedOut + fixed * 8;
    unsigned char* textOut = endsOut + packed * width;
    // Values overwritten or set out of order are gathered one by one.
    const bool gather = !(inOrder_ && text == text_.size());
    if (!gather && text) std::memcpy(textOut, text_.data(), text);
    uint32_t end = 0;
    for (size_t c = 0; c < n; ++c) {
        if (kinds_[c] == Null) {
            nullOut[c >> 3] |= uint8_t(1u << (c & 7));
        } else if (kinds_[c] == Packed) {
            packedOut[c >> 3] |= uint8_t(1u << (c & 7));
            const uint32_t len = uint32_t(slots_[c] >> 32);
            if (gather && len) std::memcpy(textOut + end, text_.data() + uint32_t(slots_[c]), len);
            end += len;
            if (wide) {
                std::memcpy(endsOut, &end, 4);
            } else {
                const uint16_t e = uint16_t(end);
                std::memcpy(endsOut, &e, 2);
            }
            endsOut += width;
        } else {
            std::memcpy(fixedOut, &slots_[c], 8);
            fixedOut += 8;
        }
    }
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
