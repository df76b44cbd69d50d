#pragma once
#include <QString>
#include <cstdint>

namespace platform::db {

// Column types as the forms see them. Numbers are doubles, except the small exact integers of
// NUMBER(p) with p <= 8, which the connection's type mapping turns into integers.
enum class FieldType { Unknown, Integer, Float, String, Memo, DateTime, Blob };

bool isTextType(FieldType t);
bool isNumericType(FieldType t);
QString fieldTypeName(FieldType t);

// How the provider uses a field when it writes changes back.
enum ProviderFlag : unsigned {
    pfInUpdate = 1, // the column is written
    pfInWhere = 2,  // its old value finds the row in the all-columns update mode
    pfInKey = 4,    // part of the key, always used to find the row
};
using TProviderFlags = unsigned;
constexpr TProviderFlags pfDefault = pfInUpdate | pfInWhere;

enum class UpdateKind { Modify, Insert, Delete };
enum class UpdateStatus : unsigned char { Unmodified, Modified, Inserted, Deleted };

// The answer to a refused row, in the order of their values.
enum class ReconcileAction { Skip = 0, Abort = 1, Merge = 2, Correct = 3, Cancel = 4, Refresh = 5 };

// How the provider finds the row it updates or deletes.
enum class UpdateMode { WhereKeyOnly, WhereAll, WhereChanged };

enum LocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using LocateOptions = unsigned;

enum class IsolationLevel { ReadCommitted, RepeatableRead, Serializable };

} // namespace platform::db
