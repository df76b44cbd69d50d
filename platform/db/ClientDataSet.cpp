#include "platform/db/ClientDataSet.h"

#include "platform/db/Waiting.h"
#include "platform/db/WallClock.h"
#include "platform/text/Formats.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace platform::db {

namespace {

const QString kApplySavepoint = QStringLiteral("CDS_APPLY");
const QString kRowSavepoint = QStringLiteral("CDS_ROW");
// A reconcile handler that keeps answering Correct or Merge for a row the database keeps
// refusing would otherwise never end.
constexpr int kMaxResend = 50;

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

bool asciiEqualCi(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// Needle already lower case.
bool asciiContainsCi(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return true;
    if (needle.size() > hay.size()) return false;
    const char first = needle[0];
    const size_t last = hay.size() - needle.size();
    for (size_t i = 0; i <= last; ++i) {
        if (lowerAscii(hay[i]) != first) continue;
        size_t k = 1;
        while (k < needle.size() && lowerAscii(hay[i + k]) == needle[k])
            ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

QString utf8(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

int compareValues(const Record* a, const Record* b, int i, FieldType t) {
    const bool an = a->isNull(i), bn = b->isNull(i);
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    switch (t) {
    case FieldType::Float: {
        const double x = a->asDouble(i), y = b->asDouble(i);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Integer:
    case FieldType::DateTime: {
        const qint64 x = a->asInt64(i), y = b->asInt64(i);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default: {
        const int c = a->asBytes(i).compare(b->asBytes(i));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
}

} // namespace

// A value to compare rows with, converted once to the field's own representation.
struct KeyValue {
    int field = 0;
    FieldType type = FieldType::String;
    bool null = true;
    double num = 0;
    qint64 i64 = 0;
    QByteArray bytes;      // UTF-8 as typed
    QByteArray lowerBytes; // lower-cased, for case-insensitive matching of ASCII text
    QString text;
    bool ascii = true;
};

struct ClientDataSet::CompiledCondition {
    KeyValue key;
    FilterCondition::Op op;
    bool ci;
    bool asText; // a text operation on a number or date: compare the text a user sees
};

namespace {

KeyValue makeKey(const Field& f, const QVariant& raw, bool asTypedText = false) {
    KeyValue k;
    k.field = f.Index();
    k.type = f.DataType();
    if (asTypedText) {
        if (!raw.isValid() || raw.isNull()) return k;
        k.null = false;
        k.text = raw.toString();
    } else {
        const QVariant v = f.convert(raw);
        if (!v.isValid()) return k;
        k.null = false;
        switch (k.type) {
        case FieldType::Float:
            k.num = v.toDouble();
            break;
        case FieldType::Integer:
            k.i64 = v.toLongLong();
            break;
        case FieldType::DateTime:
            k.i64 = toWallMs(v.toDateTime());
            break;
        case FieldType::Blob:
            k.bytes = v.toByteArray();
            return k;
        default:
            k.text = v.toString();
            break;
        }
    }
    k.bytes = k.text.toUtf8();
    k.lowerBytes = k.text.toLower().toUtf8();
    k.ascii = isAscii(std::string_view(k.bytes.constData(), size_t(k.bytes.size())));
    return k;
}

// Three-way comparison of a record's value with a key of the same field type.
int compareWithKey(const Record* r, const KeyValue& k) {
    const bool rn = r->isNull(k.field);
    if (rn || k.null) return rn == k.null ? 0 : (rn ? -1 : 1);
    switch (k.type) {
    case FieldType::Float: {
        const double x = r->asDouble(k.field);
        return x < k.num ? -1 : (x > k.num ? 1 : 0);
    }
    case FieldType::Integer:
    case FieldType::DateTime: {
        const qint64 x = r->asInt64(k.field);
        return x < k.i64 ? -1 : (x > k.i64 ? 1 : 0);
    }
    default: {
        const int c =
            r->asBytes(k.field).compare(std::string_view(k.bytes.constData(), size_t(k.bytes.size())));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
}

// Text of a record's value as the user reads it, for text conditions on numbers and dates.
QString shownText(const Record* r, const KeyValue& k) {
    if (r->isNull(k.field)) return {};
    switch (k.type) {
    case FieldType::Float:
        return Field::floatText(r->asDouble(k.field));
    case FieldType::Integer:
        return QString::number(r->asInt64(k.field));
    case FieldType::DateTime:
        return text::formatDateTime(fromWallMs(r->asInt64(k.field)));
    default:
        return utf8(r->asBytes(k.field));
    }
}

bool textMatches(std::string_view hay, const KeyValue& k, FilterCondition::Op op, bool ci) {
    const std::string_view needle(k.bytes.constData(), size_t(k.bytes.size()));
    if (!ci) {
        switch (op) {
        case FilterCondition::Contains:
            return hay.find(needle) != std::string_view::npos;
        case FilterCondition::StartsWith:
            return hay.substr(0, needle.size()) == needle;
        case FilterCondition::EndsWith:
            return hay.size() >= needle.size() && hay.substr(hay.size() - needle.size()) == needle;
        default:
            return hay == needle;
        }
    }
    if (k.ascii && isAscii(hay)) {
        const std::string_view low(k.lowerBytes.constData(), size_t(k.lowerBytes.size()));
        switch (op) {
        case FilterCondition::Contains:
            return asciiContainsCi(hay, low);
        case FilterCondition::StartsWith:
            return hay.size() >= low.size() && asciiEqualCi(hay.substr(0, low.size()), low);
        case FilterCondition::EndsWith:
            return hay.size() >= low.size() && asciiEqualCi(hay.substr(hay.size() - low.size()), low);
        default:
            return asciiEqualCi(hay, low);
        }
    }
    const QString h = utf8(hay);
    switch (op) {
    case FilterCondition::Contains:
        return h.contains(k.text, Qt::CaseInsensitive);
    case FilterCondition::StartsWith:
        return h.startsWith(k.text, Qt::CaseInsensitive);
    case FilterCondition::EndsWith:
        return h.endsWith(k.text, Qt::CaseInsensitive);
    default:
        return h.compare(k.text, Qt::CaseInsensitive) == 0;
    }
}

// The transaction an apply writes in: its own, or a savepoint inside the one the caller opened
// (the data control deletes that way), so that undoing the apply undoes only its own part.
class WriteScope {
public:
    WriteScope(Connection& c, const QString& savepoint)
        : c_(c), savepoint_(savepoint), own_(!c.InTransaction()) {
        own_ ? c_.StartTransaction() : c_.savepoint(savepoint_);
    }
    ~WriteScope() {
        if (done_) return;
        try {
            if (own_) {
                if (c_.InTransaction()) c_.Rollback();
            } else {
                c_.rollbackToSavepoint(savepoint_);
                c_.releaseSavepoint(savepoint_);
            }
        } catch (const DatabaseError&) {
            // The error that brought us here is the one worth reporting.
        }
    }
    void commit() {
        own_ ? c_.Commit() : c_.releaseSavepoint(savepoint_);
        done_ = true;
    }

private:
    Connection& c_;
    QString savepoint_;
    bool own_;
    bool done_ = false;
};

} // namespace

namespace {
ClientDataSet::ReconcileHandler& defaultReconcile() {
    static ClientDataSet::ReconcileHandler h;
    return h;
}
} // namespace

void ClientDataSet::SetDefaultReconcileHandler(ReconcileHandler h) {
    defaultReconcile() = std::move(h);
}

ClientDataSet::ClientDataSet(QString name) : DataSet(std::move(name)) {}

ClientDataSet::~ClientDataSet() {
    reconciling_.reset();
    if (provider_) provider_->onTypeSettled = nullptr;
}

void ClientDataSet::SetParam(const QString& name, const QVariant& value) {
    for (Param& p : params_)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0) return p.SetValue(value);
    Param p(name);
    p.SetValue(value);
    params_.append(p);
}

// --- rows -----------------------------------------------------------------------------------

QVariant ClientDataSet::recordValue(const Record* r, int i) const {
    if (!r || r->isNull(i)) return {};
    switch (fields_[size_t(i)]->type_) {
    case FieldType::Float:
        return r->asDouble(i);
    case FieldType::Integer:
        return QVariant::fromValue(qlonglong(r->asInt64(i)));
    case FieldType::DateTime:
        return fromWallMs(r->asInt64(i));
    case FieldType::Blob: {
        const auto b = r->asBytes(i);
        return QByteArray(b.data(), qsizetype(b.size()));
    }
    default:
        return utf8(r->asBytes(i));
    }
}

RecordPtr ClientDataSet::pack(const std::vector<QVariant>& values) {
    RecordBuilder b;
    const int n = int(values.size());
    b.begin(n);
    for (int i = 0; i < n; ++i)
        b.setVariant(i, fields_[size_t(i)]->type_, values[size_t(i)]);
    return b.finish();
}

RecordPtr ClientDataSet::takeOriginal(Row* r) {
    if (!r->original) return nullptr;
    const uint32_t at = r->original - 1;
    RecordPtr out = std::move(originals_[at]);
    freeOriginals_.push_back(at);
    r->original = 0;
    return out;
}

void ClientDataSet::setOriginal(Row* r, RecordPtr rec) {
    if (r->original) {
        originals_[r->original - 1] = std::move(rec);
        return;
    }
    if (freeOriginals_.empty()) {
        originals_.push_back(std::move(rec));
        r->original = uint32_t(originals_.size());
    } else {
        const uint32_t at = freeOriginals_.back();
        freeOriginals_.pop_back();
        originals_[at] = std::move(rec);
        r->original = at + 1;
    }
}

ClientDataSet::Row* ClientDataSet::newRow(RecordPtr rec) {
    pool_.emplace_back();
    Row* r = &pool_.back();
    r->cur = std::move(rec);
    return r;
}

std::vector<Field*> ClientDataSet::fieldList() const {
    std::vector<Field*> out;
    out.reserve(fields_.size());
    for (const auto& f : fields_)
        out.push_back(f.get());
    return out;
}

std::vector<int> ClientDataSet::fieldIndexes(const QString& names) const {
    std::vector<int> out;
    for (const QString& n : names.split(u';', Qt::SkipEmptyParts))
        out.push_back(FieldByName(n.trimmed())->Index());
    return out;
}

// --- open and close -------------------------------------------------------------------------

void ClientDataSet::Open() {
    if (Active()) return;
    if (!provider_) throw DatabaseError(QStringLiteral("%1: conjunto de dados sem provedor").arg(Name()));
    fire(BeforeOpen);
    startWatch();
    provider_->openSource(commandText_, params_, commandWhere_);
    try {
        Query& q = *provider_->DataSet();
        const int n = q.FieldCount();
        bool same = FieldCount() == n;
        for (int i = 0; same && i < n; ++i)
            same = fields_[size_t(i)]->FieldName() == q.Fields(i)->FieldName();
        if (!same) {
            clearFields();
            for (int i = 0; i < n; ++i)
                addField(q.Fields(i)->column());
        }
        for (int i = 0; i < n; ++i) {
            Field& mine = *fields_[size_t(i)];
            const Field& theirs = *q.Fields(i);
            mine.type_ = theirs.DataType();
            mine.size_ = theirs.Size();
            mine.column_ = theirs.column();
            mine.flags_ = theirs.ProviderFlags();
            mine.required_ = theirs.Required();
        }
        provider_->onTypeSettled = [this](int i, FieldType t) {
            if (i < FieldCount()) fields_[size_t(i)]->type_ = t;
        };
        clearRows();
        fetchMore(packetRecords_);
    } catch (...) {
        provider_->closeSource();
        clearRows();
        throw;
    }
    rebuildView(nullptr);
    watchKey();
    setState(DataSetState::Browse);
    fire(AfterOpen);
    if (!view_.empty()) fire(AfterScroll);
}

// The lists of rows first, the rows next, and the block their records live in last.
void ClientDataSet::clearRows() {
    view_.clear();
    rows_.clear();
    changeLog_.clear();
    pool_.clear();
    originals_.clear();
    freeOriginals_.clear();
    arena_.clear();
}

void ClientDataSet::Close() {
    if (!Active()) return;
    fire(BeforeClose);
    watch_.valid = false;
    if (provider_) provider_->closeSource();
    reconciling_.reset();
    buffer_.clear();
    modified_ = false;
    clearRows();
    cursor_ = 0;
    bof_ = eof_ = true;
    setState(DataSetState::Inactive);
    fire(AfterClose);
}

void ClientDataSet::Refresh() {
    if (!Active()) return;
    CheckBrowseMode();
    if (!changeLog_.empty())
        throw DatabaseError(
            QStringLiteral("%1: aplique as alterações pendentes antes de atualizar os dados").arg(Name()));
    const int rec = RecNo();
    Close();
    Open();
    if (rec > 1 && !view_.empty()) SetRecNo(std::min(rec, RecordCount()));
}

ChangeJournal* ClientDataSet::journal() const {
    Query* q = provider_ ? provider_->DataSet() : nullptr;
    if (!q || !q->connection() || !q->connection()->Connected()) return nullptr;
    return q->connection()->driver().changeJournal();
}

// The moment is taken before the statement runs: a change made while it reads is read again.
void ClientDataSet::startWatch() {
    watch_.valid = false;
    ChangeJournal* journal = rowsByKey_ ? this->journal() : nullptr;
    if (!journal) return;
    const QString text = provider_->sourceText(commandText_);
    if (watch_.text != text || watch_.text.isEmpty()) {
        watch_.text.clear();
        const auto tables = journal->tablesRead(provider_->engineText(text));
        if (!tables) return;
        watch_.text = text;
        watch_.tables = *tables;
    }
    watch_.mark = journal->mark(watch_.tables);
    watch_.params = params_;
    watch_.valid = true;
}

void ClientDataSet::watchKey() {
    if (!watch_.valid) return;
    watch_.keyField = -1;
    for (const auto& f : fields_) {
        if (!(f->flags_ & pfInKey)) continue;
        if (watch_.keyField >= 0) return void(watch_.valid = false); // one key field only
        watch_.keyField = f->index_;
    }
    if (watch_.keyField < 0) return void(watch_.valid = false);
    watch_.keyTable = provider_->tableName();
    journal()->watch(watch_.keyTable, fields_[size_t(watch_.keyField)]->FieldName());
}

namespace {

bool sameKey(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return false;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return a.toDouble() == b.toDouble();
}

bool sameParams(const QList<Param>& a, const QList<Param>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].Name() != b[i].Name() || a[i].DataType() != b[i].DataType() || a[i].Value() != b[i].Value())
            return false;
    return true;
}

} // namespace

bool ClientDataSet::RefreshChanged() {
    if (!Active() || State() != DataSetState::Browse || !changeLog_.empty() || moreToFetch() || !watch_.valid)
        return false;
    if (provider_->sourceText(commandText_) != watch_.text || !sameParams(params_, watch_.params))
        return false;
    ChangeJournal* journal = this->journal();
    if (!journal) return false;
    // Past a few hundred rows, reading them all in one pass costs less than asking for each.
    const auto keys = journal->changedKeys(watch_.mark, watch_.tables, watch_.keyTable, 256);
    if (!keys) return false;
    if (keys->empty()) return true;
    const ChangeJournal::Mark next = journal->mark(watch_.tables);
    const int key = watch_.keyField;
    std::vector<Row*> holders(keys->size(), nullptr);
    for (Row* r : rows_) {
        if (r->dropped || !r->cur) continue;
        const QVariant v = recordValue(r->cur.get(), key);
        for (size_t k = 0; k < keys->size(); ++k)
            if (sameKey(v, (*keys)[k])) holders[k] = r;
    }
    std::vector<RecordPtr> fresh;
    if (!provider_->fetchKeyed(watch_.text, params_, fields_[size_t(key)]->FieldName(),
                               QVariantList(keys->begin(), keys->end()), fieldList(),
                               [&](RecordBuilder& b) { fresh.push_back(b.finish(&arena_)); }))
        return false;
    std::vector<RecordPtr> byKey(keys->size());
    for (RecordPtr& rec : fresh) {
        const QVariant v = recordValue(rec.get(), key);
        size_t k = 0;
        while (k < keys->size() && !sameKey(v, (*keys)[k]))
            ++k;
        // A row the list did not hold has a place in its order that only a full read gives.
        if (k == keys->size() || byKey[k] || !holders[k]) return false;
        byKey[k] = std::move(rec);
    }
    Row* keep = current();
    for (size_t k = 0; k < keys->size(); ++k) {
        if (!holders[k]) continue;
        if (byKey[k])
            holders[k]->cur = std::move(byKey[k]);
        else
            dropRow(holders[k]);
    }
    purge();
    rebuildView(keep);
    watch_.mark = next;
    notify(DataEvent::DataSetChange);
    if (!view_.empty()) fire(AfterScroll);
    return true;
}

void ClientDataSet::fetchMore(int count) {
    if (!provider_) return;
    const bool plain = indexFields_.empty() && !filtered_;
    const size_t before = rows_.size();
    provider_->fetch(count < 0 ? -1 : count,
                     [this](RecordBuilder& b) { rows_.push_back(newRow(b.finish(&arena_))); });
    if (State() == DataSetState::Inactive) return; // the first packet; the view is built after
    if (plain) {
        view_.insert(view_.end(), rows_.begin() + qsizetype(before), rows_.end());
        eof_ = view_.empty();
    } else {
        rebuildView(current());
    }
}

int ClientDataSet::GetNextPacket() {
    if (!MorePackets() || engineWaiting()) return 0;
    const size_t before = rows_.size();
    fetchMore(packetRecords_);
    const int got = int(rows_.size() - before);
    if (got > 0) notify(DataEvent::DataSetChange);
    return got;
}

void ClientDataSet::fetchAll() {
    if (moreToFetch()) fetchMore(-1);
}

// --- the view -------------------------------------------------------------------------------

void ClientDataSet::rebuildView(Row* keep) {
    view_.clear();
    view_.reserve(rows_.size());
    const auto conds = filtered_ ? compileFilter() : std::vector<CompiledCondition>();
    for (Row* r : rows_)
        if (!r->dropped && r->status != UpdateStatus::Deleted && (conds.empty() || passes(*r, conds)))
            view_.push_back(r);
    if (!indexFields_.empty()) sortView();
    cursor_ = 0;
    if (keep) {
        const auto it = std::find(view_.begin(), view_.end(), keep);
        if (it != view_.end()) cursor_ = int(it - view_.begin());
    }
    bof_ = cursor_ == 0;
    eof_ = view_.empty();
}

void ClientDataSet::sortView() {
    std::vector<FieldType> types;
    for (int i : indexFields_)
        types.push_back(fields_[size_t(i)]->type_);
    std::stable_sort(view_.begin(), view_.end(), [&](const Row* a, const Row* b) {
        for (size_t k = 0; k < indexFields_.size(); ++k) {
            const int c = compareValues(a->cur.get(), b->cur.get(), indexFields_[k], types[k]);
            if (c) return indexDescending_[k] ? c > 0 : c < 0;
        }
        return false;
    });
}

std::vector<ClientDataSet::CompiledCondition> ClientDataSet::compileFilter() const {
    std::vector<CompiledCondition> out;
    for (const FilterCondition& c : filter_.conditions) {
        const Field& f = *FieldByName(c.field);
        const bool textOp = c.op == FilterCondition::Contains || c.op == FilterCondition::StartsWith ||
                            c.op == FilterCondition::EndsWith;
        const bool asText = textOp && !isTextType(f.DataType());
        // Text typed against a number must still be a number, even though it is matched as text.
        if (asText && isNumericType(f.DataType())) f.convert(c.value);
        CompiledCondition cc{makeKey(f, c.value, textOp), c.op, c.caseInsensitive, asText};
        out.push_back(std::move(cc));
    }
    // A filter of one condition and no rows to pass it still needs an answer per row.
    return out.empty() ? std::vector<CompiledCondition>() : out;
}

bool ClientDataSet::passes(const Row& row, const std::vector<CompiledCondition>& conds) const {
    const Record* r = row.cur.get();
    for (const CompiledCondition& c : conds) {
        bool ok = false;
        const bool isNull = r->isNull(c.key.field);
        switch (c.op) {
        case FilterCondition::IsNull:
            ok = isNull;
            break;
        case FilterCondition::IsNotNull:
            ok = !isNull;
            break;
        case FilterCondition::Contains:
        case FilterCondition::StartsWith:
        case FilterCondition::EndsWith:
            if (isNull) break;
            if (c.asText) {
                const QByteArray t = shownText(r, c.key).toUtf8();
                ok = textMatches(std::string_view(t.constData(), size_t(t.size())), c.key, c.op, c.ci);
            } else {
                ok = textMatches(r->asBytes(c.key.field), c.key, c.op, c.ci);
            }
            break;
        default: {
            if (c.key.null) {
                ok = (c.op == FilterCondition::Equal) == isNull;
                break;
            }
            if (isNull) break;
            int cmp;
            if (isTextType(c.key.type) && c.ci) {
                const auto hay = r->asBytes(c.key.field);
                if (c.op == FilterCondition::Equal || c.op == FilterCondition::NotEqual) {
                    const bool eq = textMatches(hay, c.key, FilterCondition::Equal, true);
                    ok = (c.op == FilterCondition::Equal) == eq;
                    break;
                }
                cmp = utf8(hay).compare(c.key.text, Qt::CaseInsensitive);
            } else {
                cmp = compareWithKey(r, c.key);
            }
            switch (c.op) {
            case FilterCondition::Equal:
                ok = cmp == 0;
                break;
            case FilterCondition::NotEqual:
                ok = cmp != 0;
                break;
            case FilterCondition::Less:
                ok = cmp < 0;
                break;
            case FilterCondition::LessOrEqual:
                ok = cmp <= 0;
                break;
            case FilterCondition::Greater:
                ok = cmp > 0;
                break;
            default:
                ok = cmp >= 0;
                break;
            }
        }
        }
        if (filter_.matchAll && !ok) return false;
        if (!filter_.matchAll && ok) return true;
    }
    return filter_.matchAll;
}

void ClientDataSet::SetFilter(const Filter& f) {
    // Compile first, so a condition on a missing field or a value of the wrong type is refused
    // with the filter left as it was.
    const Filter previous = filter_;
    filter_ = f;
    try {
        compileFilter();
    } catch (...) {
        filter_ = previous;
        throw;
    }
    if (filtered_ && Active()) {
        CheckBrowseMode();
        fetchAll();
        rebuildView(nullptr);
        notify(DataEvent::DataSetChange);
        if (!view_.empty()) fire(AfterScroll);
    }
}

void ClientDataSet::SetFiltered(bool f) {
    if (filtered_ == f) return;
    filtered_ = f;
    if (Active()) {
        CheckBrowseMode();
        if (f) fetchAll();
        rebuildView(f ? nullptr : current());
        notify(DataEvent::DataSetChange);
        if (!view_.empty()) fire(AfterScroll);
    }
}

void ClientDataSet::SetIndexFieldNames(const QString& names) {
    std::vector<int> idx;
    std::vector<bool> descending;
    static const QString kDesc = QStringLiteral(" DESC");
    for (QString n : names.split(u';', Qt::SkipEmptyParts)) {
        n = n.trimmed();
        const bool desc = n.endsWith(kDesc, Qt::CaseInsensitive);
        if (desc) n.chop(kDesc.size());
        idx.push_back(FieldByName(n.trimmed())->Index());
        descending.push_back(desc);
    }
    indexFieldNames_ = names;
    indexFields_ = idx;
    indexDescending_ = descending;
    if (Active()) {
        CheckBrowseMode();
        if (!idx.empty()) fetchAll();
        rebuildView(current());
        notify(DataEvent::DataSetChange);
    }
}

// --- navigation -----------------------------------------------------------------------------

void ClientDataSet::scrollTo(int index) {
    if (view_.empty()) {
        bof_ = eof_ = true;
        return;
    }
    index = std::clamp(index, 0, int(view_.size()) - 1);
    if (index == cursor_) return;
    fire(BeforeScroll);
    cursor_ = index;
    notify(DataEvent::Scroll);
    fire(AfterScroll);
}

void ClientDataSet::First() {
    if (!Active()) return;
    CheckBrowseMode();
    scrollTo(0);
    bof_ = true;
    eof_ = view_.empty();
}

void ClientDataSet::Next() {
    if (!Active()) return;
    CheckBrowseMode();
    if (view_.empty()) {
        eof_ = true;
        return;
    }
    if (cursor_ + 1 >= int(view_.size()) && moreToFetch()) fetchMore(packetRecords_);
    if (cursor_ + 1 >= int(view_.size())) {
        eof_ = true;
        return;
    }
    scrollTo(cursor_ + 1);
    bof_ = eof_ = false;
}

void ClientDataSet::Prior() {
    if (!Active()) return;
    CheckBrowseMode();
    if (cursor_ == 0) {
        bof_ = true;
        return;
    }
    scrollTo(cursor_ - 1);
    bof_ = eof_ = false;
}

void ClientDataSet::Last() {
    if (!Active()) return;
    CheckBrowseMode();
    fetchAll();
    scrollTo(int(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.size() <= 1;
}

int ClientDataSet::MoveBy(int n) {
    const int from = cursor_;
    for (; n > 0 && !eof_; --n)
        Next();
    for (; n < 0 && !bof_; ++n)
        Prior();
    return cursor_ - from;
}

void ClientDataSet::SetRecNo(int n) {
    if (!Active()) return;
    CheckBrowseMode();
    while (n > int(view_.size()) && moreToFetch())
        fetchMore(packetRecords_);
    scrollTo(n - 1);
    bof_ = eof_ = view_.empty();
}

// --- editing --------------------------------------------------------------------------------

void ClientDataSet::CheckBrowseMode() {
    if (State() == DataSetState::Edit || State() == DataSetState::Insert) {
        notify(DataEvent::UpdateRecord);
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void ClientDataSet::startEdit(DataSetState s, int insertAt) {
    if (!Active()) throw DatabaseError(QStringLiteral("%1: conjunto de dados fechado").arg(Name()));
    if (!CanModify())
        throw DatabaseError(QStringLiteral("%1: conjunto de dados somente leitura").arg(Name()));
    CheckBrowseMode();
    if (insertAt < 0) insertAt = int(view_.size());
    fire(BeforeInsert);
    fire(BeforeScroll);
    buffer_.assign(fields_.size(), QVariant());
    insertAt_ = std::min(insertAt, int(view_.size()));
    modified_ = false;
    setState(s);
    fire(OnNewRecord);
    modified_ = false;
    notify(DataEvent::DataSetChange);
    fire(AfterInsert);
    fire(AfterScroll);
}

void ClientDataSet::Insert() {
    startEdit(DataSetState::Insert, view_.empty() ? 0 : cursor_);
}
void ClientDataSet::Append() {
    startEdit(DataSetState::Insert, -1);
}

void ClientDataSet::Edit() {
    if (State() == DataSetState::Edit || State() == DataSetState::Insert) return;
    if (!Active()) throw DatabaseError(QStringLiteral("%1: conjunto de dados fechado").arg(Name()));
    if (!CanModify())
        throw DatabaseError(QStringLiteral("%1: conjunto de dados somente leitura").arg(Name()));
    if (view_.empty()) return Insert();
    fire(BeforeEdit);
    buffer_.resize(fields_.size());
    const Record* r = current()->cur.get();
    for (size_t i = 0; i < fields_.size(); ++i)
        buffer_[i] = recordValue(r, int(i));
    modified_ = false;
    setState(DataSetState::Edit);
    fire(AfterEdit);
}

void ClientDataSet::setFieldValue(int i, const QVariant& v) {
    if (State() != DataSetState::Edit && State() != DataSetState::Insert)
        throw DatabaseError(
            QStringLiteral("%1: o conjunto de dados não está em modo de edição ou inclusão").arg(Name()));
    Field& f = *fields_[size_t(i)];
    QVariant previous = std::move(buffer_[size_t(i)]);
    buffer_[size_t(i)] = v;
    if (f.OnValidate) {
        try {
            f.OnValidate(f);
        } catch (...) {
            buffer_[size_t(i)] = std::move(previous);
            throw;
        }
    }
    modified_ = true;
    notify(DataEvent::FieldChange, &f);
    if (f.OnChange) f.OnChange(f);
}

void ClientDataSet::logChange(Row* r) {
    if (r->logged) return;
    r->logged = true;
    changeLog_.push_back(r);
}

void ClientDataSet::dropRow(Row* r) {
    r->dropped = true;
    r->logged = false;
    r->cur.reset();
    takeOriginal(r);
}

void ClientDataSet::purge() {
    const auto gone = [](const Row* r) { return r->dropped; };
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), gone), rows_.end());
    view_.erase(std::remove_if(view_.begin(), view_.end(), gone), view_.end());
    compactLog();
}

void ClientDataSet::Post() {
    const DataSetState s = State();
    if (s != DataSetState::Edit && s != DataSetState::Insert) return;
    notify(DataEvent::UpdateRecord);
    fire(BeforePost);
    for (const auto& f : fields_)
        if (f->required_ && !buffer_[size_t(f->index_)].isValid())
            throw DatabaseError(QStringLiteral("Campo '%1' deve ter um valor").arg(f->DisplayLabel()));
    RecordPtr rec = pack(buffer_);
    Row* target = nullptr;
    if (s == DataSetState::Insert) {
        Row* r = newRow(std::move(rec));
        r->status = UpdateStatus::Inserted;
        logChange(r);
        if (insertAt_ < int(view_.size())) {
            const auto at = std::find(rows_.begin(), rows_.end(), view_[size_t(insertAt_)]);
            rows_.insert(at, r);
        } else {
            rows_.push_back(r);
        }
        view_.insert(view_.begin() + insertAt_, r);
        cursor_ = insertAt_;
        target = r;
    } else {
        Row* r = current();
        const bool same = rec->sameContent(*r->cur);
        if (!same) {
            if (r->status == UpdateStatus::Unmodified) {
                setOriginal(r, std::move(r->cur));
                r->status = UpdateStatus::Modified;
                logChange(r);
            }
            r->cur = std::move(rec);
        }
        target = r;
    }
    buffer_.clear();
    modified_ = false;
    insertAt_ = -1;
    if (!indexFields_.empty() || filtered_) rebuildView(target);
    bof_ = eof_ = false;
    setState(DataSetState::Browse);
    notify(DataEvent::DataSetChange);
    fire(AfterPost);
}

void ClientDataSet::Cancel() {
    const DataSetState s = State();
    if (s != DataSetState::Edit && s != DataSetState::Insert) return;
    fire(BeforeCancel);
    buffer_.clear();
    modified_ = false;
    insertAt_ = -1;
    eof_ = view_.empty();
    setState(DataSetState::Browse);
    notify(DataEvent::DataSetChange);
    fire(AfterCancel);
}

void ClientDataSet::Delete() {
    if (State() == DataSetState::Insert) return Cancel();
    if (!Active()) throw DatabaseError(QStringLiteral("%1: conjunto de dados fechado").arg(Name()));
    if (view_.empty())
        throw DatabaseError(
            QStringLiteral("Não é possível executar esta operação em um conjunto de dados vazio"));
    if (!CanModify())
        throw DatabaseError(QStringLiteral("%1: conjunto de dados somente leitura").arg(Name()));
    notify(DataEvent::UpdateRecord);
    fire(BeforeDelete);
    fire(BeforeScroll);
    buffer_.clear();
    modified_ = false;
    Row* r = current();
    view_.erase(view_.begin() + cursor_);
    if (r->status == UpdateStatus::Inserted) {
        dropRow(r);
        purge();
    } else {
        r->status = UpdateStatus::Deleted;
        logChange(r);
    }
    if (cursor_ >= int(view_.size())) cursor_ = std::max(0, int(view_.size()) - 1);
    eof_ = view_.empty();
    bof_ = cursor_ == 0;
    setState(DataSetState::Browse);
    notify(DataEvent::DataSetChange);
    fire(AfterDelete);
    fire(AfterScroll);
}

UpdateStatus ClientDataSet::updateStatus() const {
    const Row* r = current();
    return r ? r->status : UpdateStatus::Unmodified;
}

void ClientDataSet::revert(Row* r) {
    switch (r->status) {
    case UpdateStatus::Inserted:
        dropRow(r);
        return;
    case UpdateStatus::Modified:
    case UpdateStatus::Deleted:
        if (RecordPtr orig = takeOriginal(r)) r->cur = std::move(orig);
        break;
    case UpdateStatus::Unmodified:
        break;
    }
    r->status = UpdateStatus::Unmodified;
    r->logged = false;
}

void ClientDataSet::CancelUpdates() {
    if (!Active()) return;
    Cancel();
    Row* keep = current();
    const auto log = changeLog_;
    for (Row* r : log)
        revert(r);
    purge();
    rebuildView(keep && !keep->dropped ? keep : nullptr);
    notify(DataEvent::DataSetChange);
}

// --- applying -------------------------------------------------------------------------------

static UpdateKind kindOf(UpdateStatus s) {
    return s == UpdateStatus::Inserted
               ? UpdateKind::Insert
               : (s == UpdateStatus::Deleted ? UpdateKind::Delete : UpdateKind::Modify);
}

// A refusal of a known kind says which field, by its caption, in Portuguese; the engine's words
// stay as the detail. A value too long for a column the engine does not name is found by the
// fields' sizes.
static DatabaseError inUsersWords(const DatabaseError& e, const std::vector<Field*>& fields,
                                  const Record* row) {
    QString caption;
    for (Field* f : fields)
        if (!e.column().isEmpty() && f->FieldName().compare(e.column(), Qt::CaseInsensitive) == 0)
            caption = f->DisplayLabel();
    if (caption.isEmpty() && e.kind() == ErrorKind::TooLong && row) {
        for (size_t i = 0; i < fields.size() && caption.isEmpty(); ++i) {
            Field* f = fields[i];
            if (f->Size() > 0 && isTextType(f->DataType()) && !row->isNull(int(i)) &&
                QString::fromUtf8(row->asBytes(int(i))).size() > f->Size())
                caption = f->DisplayLabel();
        }
    }
    const QString said = refusalMessage(e, caption);
    if (said.isEmpty()) return e;
    // Worded now: whoever shows it later has nothing left to word.
    return DatabaseError(said, e.code(),
                         e.message() + (e.context().isEmpty() ? QString() : u'\n' + e.context()),
                         e.duplicateKey());
}

int ClientDataSet::ApplyUpdates(int maxErrors) {
    if (!Active()) throw DatabaseError(QStringLiteral("%1: conjunto de dados fechado").arg(Name()));
    CheckBrowseMode();
    if (changeLog_.empty()) return 0;
    if (!provider_) throw DatabaseError(QStringLiteral("%1: conjunto de dados sem provedor").arg(Name()));
    Connection& c = provider_->connection();
    const std::vector<Field*> fields = fieldList();
    const bool perRow = c.driver().errorAbortsTransaction();
    struct Failure {
        Row* row;
        UpdateKind kind;
        DatabaseError error;
    };
    std::vector<Failure> failures;
    std::vector<Row*> applied;
    bool tooMany = false;
    try {
        WriteScope scope(c, kApplySavepoint);
        struct EndApply {
            Provider* p;
            ~EndApply() { p->endApply(); }
        } endApply{provider_};
        // Where the driver can, rows go out without waiting for each answer; declared after the
        // scope, so that what is still on its way is dropped before the scope rolls back.
        const std::unique_ptr<RowBatch> batch = perRow ? c.driver().rowBatch() : nullptr;
        std::deque<std::pair<Row*, UpdateKind>> unanswered;
        const auto refuse = [&](Row* r, UpdateKind kind, const DatabaseError& e) {
            // Not the row's fault (another user's lock, a session lost, a statement cut short):
            // nothing of the apply is kept, every row stays pending, and the user hears why.
            if (e.transient()) throw e;
            failures.push_back({r, kind, inUsersWords(e, fields, r->cur.get())});
            tooMany = maxErrors >= 0 && int(failures.size()) > maxErrors;
        };
        // Takes the answers of the rows sent ahead, in their order; all of them with wait.
        const auto takeAnswers = [&](bool wait) {
            while (!tooMany && !unanswered.empty()) {
                const std::optional<RowAnswer> answer = batch->next(wait);
                if (!answer) return;
                const auto [r, kind] = unanswered.front();
                unanswered.pop_front();
                try {
                    provider_->checkAnswer(kind, *answer);
                    applied.push_back(r);
                } catch (const DatabaseError& e) {
                    refuse(r, kind, e);
                }
            }
        };
        for (Row* r : std::vector<Row*>(changeLog_)) {
            const UpdateKind kind = kindOf(r->status);
            const Record* oldRec = kind == UpdateKind::Insert ? nullptr : oldRecord(*r);
            const Record* newRec = kind == UpdateKind::Delete ? nullptr : r->cur.get();
            if (batch && provider_->sendsAhead(kind)) {
                std::optional<Statement*> st;
                try {
                    st = provider_->bindChange(kind, fields, oldRec, newRec);
                } catch (const DatabaseError& e) {
                    takeAnswers(true); // the rows before it are refused first, if at all
                    if (!tooMany) refuse(r, kind, e);
                }
                if (st && *st) {
                    batch->send(**st);
                    unanswered.emplace_back(r, kind);
                } else if (st) {
                    applied.push_back(r); // nothing to write
                }
                takeAnswers(false);
            } else {
                if (batch) takeAnswers(true);
                if (tooMany) break;
                try {
                    if (perRow) c.savepoint(kRowSavepoint);
                    provider_->applyChange(kind, fields, oldRec, newRec);
                    if (perRow) c.releaseSavepoint(kRowSavepoint);
                    applied.push_back(r);
                } catch (const DatabaseError& e) {
                    if (perRow && !e.connectionLost()) c.rollbackToSavepoint(kRowSavepoint);
                    refuse(r, kind, e);
                }
            }
            if (tooMany) break;
        }
        if (batch) takeAnswers(true);
        provider_->endApply();
        if (tooMany)
            applied.clear(); // the scope rolls back
        else
            scope.commit();
    } catch (const DatabaseError& e) {
        if (e.connectionLost()) throw c.recover(e);
        throw;
    }
    for (Row* r : applied)
        settle(r);
    purge();

    Row* keep = current();
    bool abort = false;
    for (Failure& f : failures) {
        if (abort) break;
        reconcile(f.row, f.kind, f.error, abort);
    }
    purge();
    rebuildView(keep && !keep->dropped ? keep : nullptr);
    notify(DataEvent::DataSetChange);
    return int(failures.size());
}

bool ClientDataSet::sendRow(Row* r, UpdateKind kind, DatabaseError* error) {
    try {
        WriteScope scope(provider_->connection(), kRowSavepoint);
        struct EndApply {
            Provider* p;
            ~EndApply() { p->endApply(); }
        } endApply{provider_};
        provider_->applyChange(kind, fieldList(), kind == UpdateKind::Insert ? nullptr : oldRecord(*r),
                               kind == UpdateKind::Delete ? nullptr : r->cur.get());
        scope.commit();
    } catch (const DatabaseError& e) {
        *error = e;
        return false;
    }
    settle(r);
    return true;
}

void ClientDataSet::settle(Row* r) {
    if (r->status == UpdateStatus::Deleted) return dropRow(r);
    takeOriginal(r);
    r->status = UpdateStatus::Unmodified;
    r->logged = false;
}

void ClientDataSet::compactLog() {
    changeLog_.erase(
        std::remove_if(changeLog_.begin(), changeLog_.end(), [](const Row* r) { return !r->logged; }),
        changeLog_.end());
}

void ClientDataSet::reconcile(Row* r, UpdateKind kind, DatabaseError error, bool& abort) {
    const std::vector<Field*> fields = fieldList();
    // The table's columns: what the provider reads back from the database.
    auto readBack = [&](int i) { return (fields[size_t(i)]->ProviderFlags() & (pfInUpdate | pfInKey)) != 0; };
    auto overlay = [&](const Record* base, const Record* over, const std::function<bool(int)>& takeOver) {
        RecordBuilder b;
        const int n = int(fields.size());
        b.begin(n);
        for (int i = 0; i < n; ++i) {
            const bool packed =
                isTextType(fields[size_t(i)]->DataType()) || fields[size_t(i)]->DataType() == FieldType::Blob;
            b.copyFrom(takeOver(i) ? *over : *base, i, packed);
        }
        return b.finish();
    };
    struct Reset {
        std::unique_ptr<Reconciling>& slot;
        ~Reset() { slot.reset(); }
    } reset{reconciling_};

    for (int attempt = 0; attempt < kMaxResend; ++attempt) {
        RecordPtr cur = kind == UpdateKind::Insert ? nullptr : provider_->readCurrent(fields, oldRecord(*r));
        provider_->endApply();
        reconciling_ = std::make_unique<Reconciling>(Reconciling{r, kind, std::move(cur)});
        const ReconcileHandler& handler = OnReconcileError ? OnReconcileError : defaultReconcile();
        const ReconcileAction action = handler ? handler(*this, error, kind) : ReconcileAction::Skip;
        const Record* dbRow = reconciling_->current.get();
        switch (action) {
        case ReconcileAction::Skip:
            return;
        case ReconcileAction::Abort:
            abort = true;
            return;
        case ReconcileAction::Cancel:
            revert(r);
            return;
        case ReconcileAction::Refresh:
            if (!dbRow) {
                dropRow(r);
                return;
            }
            {
                RecordPtr fresh = overlay(oldRecord(*r), dbRow, readBack);
                revert(r);
                if (!r->dropped) r->cur = std::move(fresh);
            }
            return;
        case ReconcileAction::Merge: {
            if (!dbRow) return;
            const Record* old = oldRecord(*r);
            if (kind == UpdateKind::Modify) {
                const Record* mine = r->cur.get();
                RecordPtr merged = overlay(mine, dbRow, [&](int i) {
                    return readBack(i) && sameRecordValue(old, mine, i, fields[size_t(i)]->DataType());
                });
                r->cur = std::move(merged);
            }
            setOriginal(r, overlay(old, dbRow, readBack));
            break;
        }
        case ReconcileAction::Correct:
            break;
        }
        if (sendRow(r, kind, &error)) return;
    }
}

// --- values ---------------------------------------------------------------------------------

QVariant ClientDataSet::fieldValue(int i) const {
    if (reconciling_) return recordValue(reconciling_->row->cur.get(), i);
    const DataSetState s = State();
    if (s == DataSetState::Edit || s == DataSetState::Insert) return buffer_[size_t(i)];
    const Row* r = current();
    return r ? recordValue(r->cur.get(), i) : QVariant();
}

bool ClientDataSet::fieldIsNull(int i) const {
    if (reconciling_) return reconciling_->row->cur->isNull(i);
    const DataSetState s = State();
    if (s == DataSetState::Edit || s == DataSetState::Insert) return !buffer_[size_t(i)].isValid();
    const Row* r = current();
    return !r || r->cur->isNull(i);
}

QVariant ClientDataSet::oldFieldValue(int i) const {
    if (reconciling_)
        return reconciling_->kind == UpdateKind::Insert ? QVariant()
                                                        : recordValue(oldRecord(*reconciling_->row), i);
    if (State() == DataSetState::Insert) return {};
    const Row* r = current();
    return r && r->status != UpdateStatus::Inserted ? recordValue(oldRecord(*r), i) : QVariant();
}

std::optional<QVariant> ClientDataSet::newFieldValue(int i) const {
    if (!reconciling_) return std::nullopt;
    const Row* r = reconciling_->row;
    switch (reconciling_->kind) {
    case UpdateKind::Delete:
        return std::nullopt;
    case UpdateKind::Insert:
        if (r->cur->isNull(i)) return std::nullopt;
        return recordValue(r->cur.get(), i);
    case UpdateKind::Modify:
        if (sameRecordValue(oldRecord(*r), r->cur.get(), i, fields_[size_t(i)]->type_)) return std::nullopt;
        return recordValue(r->cur.get(), i);
    }
    return std::nullopt;
}

std::optional<QVariant> ClientDataSet::curFieldValue(int i) const {
    if (!reconciling_ || !reconciling_->current) return std::nullopt;
    if (!(fields_[size_t(i)]->flags_ & (pfInUpdate | pfInKey))) return std::nullopt;
    const Record* db = reconciling_->current.get();
    if (sameRecordValue(oldRecord(*reconciling_->row), db, i, fields_[size_t(i)]->type_)) return std::nullopt;
    return recordValue(db, i);
}

void ClientDataSet::setNewFieldValue(int i, const QVariant& v) {
    if (!reconciling_) return DataSet::setNewFieldValue(i, v);
    Row* r = reconciling_->row;
    std::vector<QVariant> values(fields_.size());
    for (size_t k = 0; k < fields_.size(); ++k)
        values[k] = recordValue(r->cur.get(), int(k));
    values[size_t(i)] = v;
    r->cur = pack(values);
}

QVariant ClientDataSet::valueAt(int row, int field) const {
    if (row == cursor_ && State() == DataSetState::Edit) return buffer_[size_t(field)];
    if (row < 0 || row >= int(view_.size())) return {};
    return recordValue(view_[size_t(row)]->cur.get(), field);
}

// --- searching ------------------------------------------------------------------------------

int ClientDataSet::findRow(const QString& keyFields, const QVariant& keyValues, LocateOptions options) {
    const std::vector<int> idx = fieldIndexes(keyFields);
    const QVariantList values = idx.size() == 1 && keyValues.typeId() != QMetaType::QVariantList
                                    ? QVariantList{keyValues}
                                    : keyValues.toList();
    if (values.size() != qsizetype(idx.size()))
        throw DatabaseError(
            QStringLiteral("%1: número de valores diferente do número de campos da busca").arg(Name()));
    std::vector<KeyValue> keys;
    const bool ci = options & loCaseInsensitive, partial = options & loPartialKey;
    for (size_t k = 0; k < idx.size(); ++k) {
        const Field& f = *fields_[size_t(idx[k])];
        // Text keys are compared as typed: a partial key need not be a whole stored value.
        keys.push_back(makeKey(f, values[qsizetype(k)], isTextType(f.DataType())));
    }
    fetchAll();
    const FilterCondition::Op textOp = partial ? FilterCondition::StartsWith : FilterCondition::Equal;
    for (size_t row = 0; row < view_.size(); ++row) {
        const Record* r = view_[row]->cur.get();
        bool match = true;
        for (const KeyValue& k : keys) {
            if (isTextType(k.type) && !k.null)
                match = !r->isNull(k.field) && textMatches(r->asBytes(k.field), k, textOp, ci);
            else
                match = compareWithKey(r, k) == 0;
            if (!match) break;
        }
        if (match) return int(row);
    }
    return -1;
}

bool ClientDataSet::Locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options) {
    if (!Active()) return false;
    CheckBrowseMode();
    const int row = findRow(keyFields, keyValues, options);
    if (row < 0) return false;
    scrollTo(row);
    bof_ = eof_ = false;
    return true;
}

QVariant ClientDataSet::Lookup(const QString& keyFields, const QVariant& keyValues,
                               const QString& resultField) {
    if (!Active()) return {};
    const Field* result = FieldByName(resultField);
    const int row = findRow(keyFields, keyValues, 0);
    return row < 0 ? QVariant() : recordValue(view_[size_t(row)]->cur.get(), result->Index());
}

int ClientDataSet::compareKey(const Row* r, const std::vector<int>& idx, const QVariantList& values) const {
    for (size_t k = 0; k < idx.size() && k < size_t(values.size()); ++k) {
        const KeyValue key = makeKey(*fields_[size_t(idx[k])], values[qsizetype(k)]);
        const int c = compareWithKey(r->cur.get(), key);
        if (c) return c;
    }
    return 0;
}

void ClientDataSet::FindNearest(const QVariantList& values) {
    if (indexFields_.empty()) throw DatabaseError(QStringLiteral("%1: não há índice ativo").arg(Name()));
    CheckBrowseMode();
    std::vector<KeyValue> keys;
    for (size_t k = 0; k < indexFields_.size() && k < size_t(values.size()); ++k)
        keys.push_back(makeKey(*fields_[size_t(indexFields_[k])], values[qsizetype(k)]));
    const auto it = std::lower_bound(view_.begin(), view_.end(), 0, [&](const Row* r, int) {
        for (size_t k = 0; k < keys.size(); ++k)
            if (const int c = compareWithKey(r->cur.get(), keys[k]))
                return indexDescending_[k] ? c > 0 : c < 0;
        return false;
    });
    scrollTo(int(it - view_.begin()));
    bof_ = false;
    eof_ = view_.empty();
}

bool ClientDataSet::FindKey(const QVariantList& values) {
    FindNearest(values);
    const Row* r = current();
    return r && compareKey(r, indexFields_, values) == 0;
}

} // namespace platform::db
