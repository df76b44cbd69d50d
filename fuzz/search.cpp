// Text typed into the search dialogs and the search button's code edit, as it becomes a
// condition: the operator's predicate and its bound value on the server, the in-memory filter
// when every row is at hand, and the code converted to the type of the column it is looked up in.
#include "FuzzSupport.h"

#include "components/C_PesquisaGlobal_vd.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"

#include <QRegularExpression>
#include <cmath>
#include <fuzzer/FuzzedDataProvider.h>

using namespace platform::db;
using components::TF_PesquisaBase;
using components::TF_PesquisaGlobal_vd;

namespace {

const QString kSelect =
    QStringLiteral("SELECT CODIGO \"Código\", NOME \"Nome\", VALOR \"Valor\", DATA \"Data\" FROM FUZZ_ITEM");

struct World {
    Connection connection;
    TF_PesquisaGlobal_vd* memory = nullptr;  // every row fetched, searched in memory
    TF_PesquisaGlobal_vd* packets = nullptr; // rows in packets, searched on the server
};

World& world() {
    static World* w = [] {
        fuzz::ensureApplication();
        auto* w = new World;
        w->connection.DatabaseName = QStringLiteral(":memory:");
        w->connection.Params[QStringLiteral("OpenMode")] = QStringLiteral("Create");
        w->connection.Open();
        w->connection.ExecSQL(QStringLiteral(
            "CREATE TABLE FUZZ_ITEM (CODIGO INTEGER, NOME VARCHAR(40), VALOR NUMBER(12,2), DATA DATE)"));
        const char* rows[] = {
            "1, 'Parafuso sextavado', 12.5, '2024-01-31 00:00:00'",
            "2, 'PARAFUSO', -3, '2023-12-01 10:20:30'",
            "3, 'Porca 50% off_x', 0, NULL",
            "4, NULL, NULL, '1999-02-28 00:00:00'",
            "5, 'Ação çedilha ÁÉÍ', 1234567.89, '2024-02-29 00:00:00'",
            "10, 'z', 0.01, '2049-12-31 23:59:59'",
        };
        for (const char* r : rows)
            w->connection.ExecSQL(QStringLiteral("INSERT INTO FUZZ_ITEM VALUES (%1)").arg(QLatin1String(r)));
        platform::ui::setModalDriver([](QWidget*) { return platform::ui::mrOk; });
        w->memory = new TF_PesquisaGlobal_vd;
        w->memory->Q_Pesquisa->SetConnection(&w->connection);
        w->memory->Open(kSelect, 1, 2, 3, components::pgWordSearch, -1, {});
        w->packets = new TF_PesquisaGlobal_vd;
        w->packets->Q_Pesquisa->SetConnection(&w->connection);
        w->packets->Open(kSelect, 1, 2, 3, components::pgWordSearch, 2, {});
        return w;
    }();
    return *w;
}

void setUp(TF_PesquisaGlobal_vd* d, int column, int op, int caseOption) {
    d->ComboBox1->SetItemIndex(column);
    d->ComboBox2->SetItemIndex(op);
    (caseOption == 0   ? d->RadioButton1
     : caseOption == 1 ? d->RadioButton2
                       : d->RadioButton3)
        ->setChecked(true);
}

QString typedAs(const QString& t, int caseOption) {
    return caseOption == 0 ? t.toUpper() : caseOption == 1 ? t.toLower() : t;
}

// Which names of the in-memory rows the text operators keep, written out plainly.
bool keeps(const QVariant& name, const QString& op, const QString& v) {
    if (name.isNull()) return false;
    const QString n = name.toString();
    const QByteArray nb = n.toUtf8(), vb = v.toUtf8();
    if (op == u"Contendo") return n.contains(v);
    if (op == u"Iniciado") return n.startsWith(v);
    if (op == u"Finalizado") return n.endsWith(v);
    if (op == u"=") return n == v;
    if (op == u"<>") return n != v;
    if (op == u"<") return nb < vb;
    if (op == u"<=") return nb <= vb;
    if (op == u">") return nb > vb;
    return nb >= vb;
}

void searchInMemory(World& w, int column, int op, int caseOption, const QString& text) {
    TF_PesquisaGlobal_vd* d = w.memory;
    ClientDataSet* cds = d->CDS_Pesquisa;
    if (!cds->Active()) cds->Open();
    setUp(d, column, op, caseOption);
    d->Word_Search->setText(text);
    try {
        d->B_LocalizaClick(d);
    } catch (const DatabaseError&) {
        // Text that is no number or date, typed against one: refused with the data layer's message.
        return;
    }
    const QString valor = typedAs(text, caseOption);
    const QString v = valor.trimmed();
    if (column != 1 || v.isEmpty()) return;
    const QString opName = TF_PesquisaBase::kOperadores[op];
    int expected = 0;
    {
        // Every row, read without the filter.
        Query q(&w.connection);
        q.SetSQL(QStringLiteral("SELECT NOME FROM FUZZ_ITEM"));
        q.Open();
        for (; !q.Eof(); q.Next())
            expected += keeps(q.Fields(0)->Value(), opName, v);
    }
    FUZZ_CHECK(
        cds->RecordCount() == expected,
        QStringLiteral("%1 '%2': %3 rows, expected %4").arg(opName, v).arg(cds->RecordCount()).arg(expected));
}

void searchOnServer(World& w, int column, int op, int caseOption, const QString& text) {
    TF_PesquisaGlobal_vd* d = w.packets;
    setUp(d, column, op, caseOption);
    d->Word_Search->setText(text);
    fuzz::resetMessages();
    d->B_LocalizaClick(d);
    // The text is bound, never written into the statement: whatever it is, the statement runs.
    FUZZ_CHECK(fuzz::messagesShown() == 0, text);
    static const QRegularExpression where(
        QStringLiteral("^WHERE (Upper\\(|Lower\\()?\"(\"\"|[^\"])+\"\\)? (LIKE|=|<|<=|>|>=|<>) :PESQUISA$"));
    bool found = false;
    for (const QString& line : d->SQLLines())
        found = found || where.match(line).hasMatch();
    FUZZ_CHECK(found, d->SQLLines().join(u'\n'));
}

// The code typed into a search button's edit, converted to the type of the code column.
void codeAsColumnType(const QString& text) {
    for (const FieldType t : {FieldType::String, FieldType::Integer, FieldType::Float, FieldType::DateTime}) {
        Param p(QStringLiteral("campo"));
        p.SetDataType(t);
        p.SetValue(text);
        QVariant v;
        try {
            v = p.boundValue();
        } catch (const DatabaseError&) {
            continue;
        }
        if (!v.isValid()) continue;
        switch (t) {
        case FieldType::Integer:
            FUZZ_CHECK(v.typeId() == QMetaType::LongLong, text);
            break;
        case FieldType::Float:
            FUZZ_CHECK(v.typeId() == QMetaType::Double && std::isfinite(v.toDouble()), text);
            break;
        case FieldType::DateTime:
            FUZZ_CHECK(v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid(), text);
            break;
        default:
            FUZZ_CHECK(v.typeId() == QMetaType::QString && !v.toString().isEmpty(), text);
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    FuzzedDataProvider in(data, size);
    const int column = in.ConsumeIntegralInRange(0, 3);
    const int op = in.ConsumeIntegralInRange(0, int(TF_PesquisaBase::kOperadores.size()) - 1);
    const int caseOption = in.ConsumeIntegralInRange(0, 2);
    const QString text = QString::fromUtf8(in.ConsumeRemainingBytesAsString().c_str());

    // Any operator name: only the dialog's own reach the statement.
    const components::TPredicado p = TF_PesquisaBase::Predicado(text, text);
    FUZZ_CHECK(p.Condicao == QStringLiteral("= :PESQUISA") || TF_PesquisaBase::kOperadores.contains(text),
               p.Condicao);
    const components::TPredicado typed = TF_PesquisaBase::Predicado(TF_PesquisaBase::kOperadores[op], text);
    FUZZ_CHECK(typed.Valor.contains(text.trimmed()), typed.Valor);

    searchInMemory(w, column, op, caseOption, text);
    searchOnServer(w, column, op, caseOption, text);
    codeAsColumnType(text);
    return 0;
}
