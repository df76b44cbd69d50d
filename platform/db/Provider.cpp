#include "platform/db/Provider.h"

#include "platform/db/WallClock.h"

#include <QRegularExpression>
#include <cstring>

namespace platform::db {

namespace {

DatabaseError changedByAnotherUser(const QString& table) {
    return DatabaseError(QStringLiteral("O registro foi alterado ou excluído por outro usuário"), 0, table);
}

bool comparable(FieldType t) {
    return t != FieldType::Blob && t != FieldType::Memo;
}

void bindRecordValue(Statement& st, int n, const Record* r, int i, FieldType t) {
    if (r->isNull(i)) return st.bindNull(n);
    switch (t) {
    case FieldType::Float:
        return st.bindDouble(n, r->asDouble(i));
    case FieldType::Integer:
        return st.bindInt64(n, r->asInt64(i));
    case FieldType::DateTime:
        return st.bindDateTime(n, fromWallMs(r->asInt64(i)));
    case FieldType::Blob: {
        const auto b = r->asBytes(i);
        return st.bindBlob(n, QByteArray(b.data(), qsizetype(b.size())));
    }
    default: {
        const auto b = r->asBytes(i);
        return st.bindText(n, QString::fromUtf8(b.data(), qsizetype(b.size())));
    }
    }
}

// Per field, how it takes part in a statement; rows with the same shape share one statement.
enum Role : char { kNone = 0, kSet = 1, kWhere = 2, kWhereNull = 4 };

} // namespace

Provider::Provider(Query* dataSet, QString name) : query_(dataSet), name_(std::move(name)) {}

Provider::~Provider() {
    endApply();
}

Connection& Provider::connection() const {
    if (!query_ || !query_->connection())
        throw DatabaseError(QStringLiteral("%1: provedor sem consulta ou conexão").arg(name_));
    return *query_->connection();
}

QString Provider::tableName() {
    QString table = UpdateTable;
    if (table.isEmpty() && OnGetTableName && query_) OnGetTableName(*this, *query_, table);
    if (table.isEmpty() && query_) {
        // The first table named after a FROM of the outermost statement.
        static const QRegularExpression from(
            QStringLiteral("\\bFROM\\s+([A-Za-z_][A-Za-z0-9_$#]*(?:\\.[A-Za-z_][A-Za-z0-9_$#]*)*)"),
            QRegularExpression::CaseInsensitiveOption);
        const auto m = from.match(query_->SQL());
        if (m.hasMatch()) table = m.captured(1);
    }
    if (table.isEmpty())
        throw DatabaseError(
            QStringLiteral("%1: não foi possível determinar a tabela de atualização").arg(name_));
    return table;
}

void Provider::openSource(const QString& commandText, const QList<Param>& params,
                          std::source_location where) {
    if (!query_) throw DatabaseError(QStringLiteral("%1: provedor sem consulta").arg(name_));
    if (!commandText.isEmpty()) {
        if (!AllowCommandText)
            throw DatabaseError(QStringLiteral("%1: o provedor não aceita comandos do cliente").arg(name_));
        if (commandText != query_->SQL()) query_->SetSQL(commandText, where);
    }
    query_->Close();
    for (const Param& p : params)
        query_->ParamByName(p.Name()) = p;
    query_->Open();
}

bool Provider::readRows(Query& q, int count, const std::function<void(RecordBuilder&)>& take,
                        const std::function<bool()>& settled) {
    Statement& st = *q.prepared_.statement;
    for (int n = 0; (count < 0 || n < count) && !q.eof_; ++n) {
        q.readRecord(builder_);
        take(builder_);
        q.eof_ = !q.step(st);
        if (!q.eof_) {
            ++q.recNo_;
            if (q.settleTypes() && !settled()) return false;
        }
    }
    return true;
}

bool Provider::fetch(int count, const std::function<void(RecordBuilder&)>& take) {
    if (!sourceOpen()) return false;
    Query& q = *query_;
    readRows(q, count, take, [&] {
        if (onTypeSettled) {
            for (int i = 0; i < q.FieldCount(); ++i)
                onTypeSettled(i, q.Fields(i)->DataType());
        }
        return true;
    });
    if (q.eof_) {
        // Every row is here: let the statement go, so it holds no read lock.
        closeSource();
        return false;
    }
    return true;
}

void Provider::closeSource() {
    if (query_) query_->Close();
}

QString Provider::sourceText(const QString& commandText) const {
    return commandText.isEmpty() && query_ ? query_->SQL() : commandText;
}

QString Provider::engineText(const QString& text) const {
    const Dialect& d = connection().dialect();
    return parseParameters(d.expand(text), d).text;
}

bool Provider::fetchKeyed(const QString& text, const QList<Param>& params, const QString& keyField,
                          const QVariantList& keys, const std::vector<Field*>& fields,
                          const std::function<void(RecordBuilder&)>& take) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    if (!query_ || keys.isEmpty() || !plain.match(keyField).hasMatch()) return false;
    // The module's statements carry their program number right after SELECT; so does the one around.
    static const QRegularExpression head(QStringLiteral("^\\s*SELECT\\s*(/\\*.*?\\*/)"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    const auto m = head.match(text);
    QString sql = QStringLiteral("SELECT ") + (m.hasMatch() ? m.captured(1) + u' ' : QString()) +
                  QStringLiteral("* FROM (\n") + text.trimmed() + QStringLiteral("\n) KEYED_ WHERE KEYED_.") +
                  keyField + QStringLiteral(" IN (");
    // As many places as the next power of two, the last key repeated: a few texts serve every count.
    qsizetype places = 1;
    while (places < keys.size())
        places *= 2;
    for (qsizetype i = 0; i < places; ++i)
        sql += (i ? QStringLiteral(", :KEYED_") : QStringLiteral(":KEYED_")) + QString::number(i + 1);
    sql += u')';
    if (!keyed_) keyed_ = std::make_unique<Query>(query_->connection(), name_ + QStringLiteral("_keyed"));
    Query& q = *keyed_;
    q.Close();
    q.SetSQL(sql, query_->sqlWhere_);
    q.declaredTypes_ = query_->declaredTypes_;
    for (const Param& p : params)
        if (Param* mine = q.params().FindParam(p.Name())) *mine = p;
    for (qsizetype i = 0; i < places; ++i) {
        Param& p = q.ParamByName(QStringLiteral("KEYED_") + QString::number(i + 1));
        const QVariant& key = keys[std::min(i, keys.size() - 1)];
        if (key.typeId() == QMetaType::QString)
            p.SetAsString(key.toString());
        else
            p.SetAsFloat(key.toDouble());
    }
    const auto typedAlike = [&] {
        if (size_t(q.FieldCount()) != fields.size()) return false;
        for (int i = 0; i < q.FieldCount(); ++i)
            if (q.Fields(i)->DataType() != fields[size_t(i)]->DataType() ||
                q.Fields(i)->FieldName() != fields[size_t(i)]->FieldName())
                return false;
        return true;
    };
    q.Open();
    // With no row the columns' types may still be open: then nothing is handed, and none matters.
    const bool alike = (q.eof_ || typedAlike()) && readRows(q, -1, take, typedAlike);
    q.Close();
    return alike;
}

Connection::Prepared& Provider::statementFor(const QByteArray& key,
                                             const std::function<QString(const Dialect&)>& buildSql) {
    auto it = active_.find(key);
    if (it != active_.end()) return it->second;
    auto sqlIt = sqlByShape_.find(key);
    if (sqlIt == sqlByShape_.end()) {
        sqlIt = sqlByShape_.insert(key, buildSql(connection().dialect()));
        if (recordingStatements()) {
            const QString oracle = buildSql(Dialect(Engine::Oracle));
            recordStatement(oracle, {query_ ? query_->source().where : std::source_location::current(),
                                     name_ + u' ' + oracle.section(u' ', 0, 0)});
        }
    }
    return active_.emplace(key, connection().acquire(*sqlIt)).first->second;
}

void Provider::endApply() {
    if (active_.empty()) return;
    const bool live = query_ && query_->connection() && query_->connection()->Connected();
    for (auto& entry : active_)
        if (live) query_->connection()->recycle(std::move(entry.second));
    active_.clear();
}

void Provider::applyChange(UpdateKind kind, const std::vector<Field*>& fields, const Record* oldRec,
                           const Record* newRec) {
    Statement* st = bindChange(kind, fields, oldRec, newRec);
    if (!st) return;
    try {
        while (st->step()) {
        }
    } catch (...) {
        st->reset();
        throw;
    }
    const qint64 affected = st->rowsAffected();
    st->reset();
    checkAnswer(kind, RowAnswer{affected, std::nullopt});
}

void Provider::checkAnswer(UpdateKind kind, const RowAnswer& answer) {
    if (answer.error) throw *answer.error;
    if (kind != UpdateKind::Insert && answer.affected == 0) throw changedByAnotherUser(tableName());
}

Statement* Provider::bindChange(UpdateKind kind, const std::vector<Field*>& fields, const Record* oldRec,
                                const Record* newRec) {
    const int n = int(fields.size());
    QByteArray key(n + 1, kNone);
    key[n] = char('0' + int(kind));
    bool anySet = false, anyWhere = false;
    for (int i = 0; i < n; ++i) {
        const Field& f = *fields[size_t(i)];
        const TProviderFlags fl = f.ProviderFlags();
        char role = kNone;
        if (kind == UpdateKind::Insert) {
            if ((fl & pfInUpdate) && !newRec->isNull(i)) role = kSet;
        } else {
            if (kind == UpdateKind::Modify && (fl & pfInUpdate) &&
                !sameRecordValue(oldRec, newRec, i, f.DataType()))
                role = kSet;
            bool where = false;
            switch (updateMode) {
            case UpdateMode::WhereKeyOnly:
                where = fl & pfInKey;
                break;
            case UpdateMode::WhereAll:
                where = (fl & (pfInWhere | pfInKey)) && comparable(f.DataType());
                break;
            case UpdateMode::WhereChanged:
                where = (fl & pfInKey) || (role == kSet && comparable(f.DataType()));
                break;
            }
            if (where) role = char(role | (oldRec->isNull(i) ? kWhereNull : kWhere));
        }
        anySet |= (role & kSet) != 0;
        anyWhere |= (role & (kWhere | kWhereNull)) != 0;
        key[i] = role;
    }
    if (kind == UpdateKind::Modify && !anySet) return nullptr; // nothing the table holds was changed
    if (kind != UpdateKind::Insert && !anyWhere)
        throw DatabaseError(QStringLiteral("%1: não há campos chave para localizar o registro").arg(name_));
    if (kind == UpdateKind::Insert && !anySet)
        throw DatabaseError(QStringLiteral("%1: não há valores para incluir").arg(name_));
    if (kind == UpdateKind::Modify && RefuseOverwrites) {
        // Gone rows are left to the UPDATE, which finds none and says so. The row is read locked,
        // so that no other user's write slips in between this comparison and the UPDATE.
        // A column another user already set to the value this write brings loses nothing.
        if (const RecordPtr now = readCurrent(fields, oldRec, true)) {
            for (int i = 0; i < n; ++i) {
                const FieldType t = fields[size_t(i)]->DataType();
                if ((key[i] & kSet) && !sameRecordValue(oldRec, now.get(), i, t) &&
                    !sameRecordValue(newRec, now.get(), i, t))
                    throw changedByAnotherUser(tableName());
            }
        }
    }

    Connection::Prepared& p = statementFor(key, [&](const Dialect& dialect) {
        const QString table = tableName();
        QStringList set, where;
        for (int i = 0; i < n; ++i) {
            const QString name = dialect.quoteName(fields[size_t(i)]->FieldName());
            if (key[i] & kSet) set << name;
            if (key[i] & kWhere) where << name + QStringLiteral(" = ?");
            if (key[i] & kWhereNull) where << name + QStringLiteral(" IS NULL");
        }
        if (kind == UpdateKind::Insert) {
            QStringList marks;
            for (int i = 0; i < set.size(); ++i)
                marks << QStringLiteral(":P%1").arg(i + 1);
            return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, set.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        int m = 0;
        for (QString& s : set)
            s += QStringLiteral(" = :P%1").arg(++m);
        for (QString& w : where)
            if (w.endsWith(u'?')) w.chop(1), w += QStringLiteral(":P%1").arg(++m);
        if (kind == UpdateKind::Modify)
            return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                .arg(table, set.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
        return QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where.join(QStringLiteral(" AND ")));
    });

    Statement& st = *p.statement;
    int b = 0;
    for (int i = 0; i < n; ++i)
        if (key[i] & kSet) bindRecordValue(st, ++b, newRec, i, fields[size_t(i)]->DataType());
    for (int i = 0; i < n; ++i)
        if (key[i] & kWhere) bindRecordValue(st, ++b, oldRec, i, fields[size_t(i)]->DataType());
    return &st;
}

RecordPtr Provider::readCurrent(const std::vector<Field*>& fields, const Record* oldRec, bool lock) {
    try {
        const int n = int(fields.size());
        QByteArray key(n + 1, kNone);
        key[n] = lock ? 'L' : 'R';
        bool haveKey = false;
        for (int i = 0; i < n; ++i)
            if ((fields[size_t(i)]->ProviderFlags() & pfInKey)) haveKey = true;
        for (int i = 0; i < n; ++i) {
            const TProviderFlags fl = fields[size_t(i)]->ProviderFlags();
            char role = (fl & (pfInUpdate | pfInKey)) ? kSet : kNone;
            const bool where =
                haveKey ? (fl & pfInKey) : ((fl & pfInWhere) && comparable(fields[size_t(i)]->DataType()));
            if (where) role = char(role | (oldRec->isNull(i) ? kWhereNull : kWhere));
            key[i] = role;
        }
        Connection::Prepared& p = statementFor(key, [&](const Dialect& dialect) {
            QStringList cols, where;
            int m = 0;
            for (int i = 0; i < n; ++i) {
                const QString name = dialect.quoteName(fields[size_t(i)]->FieldName());
                if (key[i] & kSet) cols << name;
                if (key[i] & kWhere) where << name + QStringLiteral(" = :P%1").arg(++m);
                if (key[i] & kWhereNull) where << name + QStringLiteral(" IS NULL");
            }
            return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                       .arg(cols.join(QStringLiteral(", ")), tableName(),
                            where.join(QStringLiteral(" AND "))) +
                   (lock ? dialect.lockRowsClause() : QString());
        });
        Statement& st = *p.statement;
        int b = 0;
        for (int i = 0; i < n; ++i)
            if (key[i] & kWhere) bindRecordValue(st, ++b, oldRec, i, fields[size_t(i)]->DataType());
        RecordPtr out;
        if (st.step()) {
            RecordBuilder rb;
            rb.begin(n);
            int col = 0;
            for (int i = 0; i < n; ++i) {
                if (!(key[i] & kSet)) continue;
                const QVariant v =
                    readColumn(st, col++, fields[size_t(i)]->DataType(), fields[size_t(i)]->FieldName());
                rb.setVariant(i, fields[size_t(i)]->DataType(), v);
            }
            out = rb.finish();
        }
        st.reset();
        return out;
    } catch (const DatabaseError& e) {
        // A row read to be written is read under the same bounds as the write itself.
        if (lock && e.transient()) throw;
        // The reconcile shows no current values then; the refusal itself is what matters.
        return nullptr;
    }
}

} // namespace platform::db
