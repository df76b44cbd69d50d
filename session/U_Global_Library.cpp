#include "session/U_Global_Library.h"

#include "platform/db/Query.h"
#include "platform/text/Formats.h"
#include "platform/ui/Messages.h"
#include "session/Settings.h"

#include <QPainter>
#include <QPainterPath>

namespace session {

using namespace platform::db;

TGlobal_Library* Global_Library = nullptr;

namespace {

const QString kRole = QStringLiteral("VELDO_USER");

QImage canvas() {
    QImage img(48, 70, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// A tyre seen from above: dark rubber with its tread; the second one is the tyre to be fitted.
QImage tyre(bool spare) {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 20, 20), 1.5));
    p.setBrush(spare ? QColor(120, 120, 120) : QColor(45, 45, 45));
    p.drawRoundedRect(QRectF(10, 4, 28, 62), 7, 7);
    p.setPen(QPen(spare ? QColor(200, 200, 200) : QColor(110, 110, 110), 2));
    for (int y = 10; y < 64; y += 7) {
        p.drawLine(QPointF(14, y), QPointF(22, y + 3));
        p.drawLine(QPointF(34, y), QPointF(26, y + 3));
    }
    return img;
}

// A vehicle seen from above: a truck with its cab, or a trailer.
QImage vehicle(bool trailer) {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 30, 60), 1.5));
    p.setBrush(QColor(205, 210, 220));
    p.drawRoundedRect(QRectF(8, trailer ? 4 : 22, 32, trailer ? 62 : 44), 3, 3);
    if (!trailer) {
        p.setBrush(QColor(10, 36, 106));
        p.drawRoundedRect(QRectF(9, 2, 30, 18), 5, 5);
        p.setBrush(QColor(170, 200, 230));
        p.drawRect(QRectF(13, 5, 22, 6));
    } else {
        p.setPen(QPen(QColor(30, 30, 60), 3));
        p.drawLine(QPointF(24, 0), QPointF(24, 4));
    }
    return img;
}

TcxStyle st(const char* bg, const char* fg, const char* font = "Verdana", int size = 8, bool bold = false) {
    return TcxStyle{QColor(QLatin1String(bg)), QColor(QLatin1String(fg)), QLatin1String(font), size, bold};
}

} // namespace

TGlobal_Library::TGlobal_Library() {
    // Colours of the "Windows Standard" sheets; the styles the sheets do not use repeat them in
    // Tahoma 10 pt for the forms that pick single styles.
    styles_ = {
        {QStringLiteral("cxStyle1"), st("#D4D0C8", "black", "Tahoma", 10)},
        {QStringLiteral("cxStyle2"), st("white", "black")},
        {QStringLiteral("cxStyle3"), st("#F1F0ED", "black")},
        {QStringLiteral("cxStyle4"), st("white", "black")},
        {QStringLiteral("cxStyle5"), st("#D4D0C8", "black")},
        {QStringLiteral("cxStyle6"), st("grey", "#D4D0C8")},
        {QStringLiteral("cxStyle7"), st("#3A6EA5", "white")},
        {QStringLiteral("cxStyle8"), st("#DEDEBC", "black")},
        {QStringLiteral("cxStyle9"), st("#0A246A", "white")},
        {QStringLiteral("cxStyle10"), st("#D4D0C8", "black")},
        {QStringLiteral("cxStyle11"), st("white", "#0A246A")},
        {QStringLiteral("cxStyle12"), st("#0A246A", "white")},
        {QStringLiteral("cxStyle13"), st("#D4D0C8", "black", "Tahoma", 10)},
        {QStringLiteral("cxStyle14"), st("#F1F0ED", "black", "Tahoma", 10)},
        {QStringLiteral("cxStyle15"), st("white", "black", "Tahoma", 10)},
        {QStringLiteral("cxStyle16"), st("#0A246A", "white", "Tahoma", 10, true)},
        {QStringLiteral("cxStyle17"), st("#DEDEBC", "black", "Tahoma", 10, true)},
        {QStringLiteral("cxStyle18"), st("#3A6EA5", "white", "Tahoma", 10)},
        {QStringLiteral("cxStyle19"), st("#3A6EA5", "white", "Tahoma", 10, true)},
        {QStringLiteral("cxStyle20"), st("grey", "#D4D0C8", "Tahoma", 10)},
        {QStringLiteral("cxStyle21"), st("white", "#0A246A", "Tahoma", 10)},
        {QStringLiteral("cxStyle22"), st("#D4D0C8", "black", "Tahoma", 10, true)},
        {QStringLiteral("cxStyle23"), st("white", "black", "Tahoma", 10, true)},
    };
    auto fill = [this](TcxGridStyleSheet& s) {
        s.Caption = QStringLiteral("Windows Standard");
        s.Content = &style(QStringLiteral("cxStyle2"));
        s.ContentEven = &style(QStringLiteral("cxStyle3"));
        s.ContentOdd = &style(QStringLiteral("cxStyle4"));
        s.Inactive = &style(QStringLiteral("cxStyle9"));
        s.Selection = &style(QStringLiteral("cxStyle12"));
        s.Footer = &style(QStringLiteral("cxStyle5"));
        s.Group = &style(QStringLiteral("cxStyle6"));
        s.GroupByBox = &style(QStringLiteral("cxStyle7"));
        s.Header = &style(QStringLiteral("cxStyle8"));
        s.Indicator = &style(QStringLiteral("cxStyle10"));
        s.Preview = &style(QStringLiteral("cxStyle11"));
    };
    fill(Default);
    fill(Default2);
    Default2.BandHeader = &style(QStringLiteral("cxStyle13"));

    ImageListPneus = {tyre(false), tyre(true)};
    ImageListVeiculos = {vehicle(false), vehicle(true)};

    DBXConnection.AfterConnect = [this](Connection& c) { DBXConnectionAfterConnect(c); };
    DBXConnection.OnRestored = [] {
        platform::ui::showMessage(platform::ui::MessageKind::Information, QStringLiteral("Atenção"),
                                  connectionRestoredNotice());
    };
    if (const int ms = statementTimeoutMs(); ms >= 0)
        DBXConnection.Params.insert(QStringLiteral("StatementTimeout"), QString::number(ms));
}

TGlobal_Library::~TGlobal_Library() {
    DBXConnection.Close();
}

const TcxStyle& TGlobal_Library::style(const QString& name) const {
    const auto it = styles_.find(name);
    if (it == styles_.end()) throw DatabaseError(QStringLiteral("Estilo '%1' não existe").arg(name));
    return it->second;
}

double defaultCompany(const Connection& c) {
    bool ok = false;
    const double v = platform::text::parseFloat(c.Params.value(QStringLiteral("DEFAULT COMPANY")), &ok);
    return ok ? v : 0.0;
}

// The session set-up, in its order; a failing statement stops it.
static void sessionSetUp(Connection& c) {
    const QString password = rolePassword();
    checkRolePassword(password);
    Query q(&c);
    const Dialect::Statement role = c.dialect().enableRole(kRole, password);
    q.SetSQL(role.sql);
    for (auto it = role.params.constBegin(); it != role.params.constEnd(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    if (recordingStatements())
        // Oracle's text carries the password itself: it is recorded with a stand-in for it.
        recordStatement(Dialect(Engine::Oracle).enableRole(kRole, QStringLiteral("SENHA")).sql,
                        {std::source_location::current(), QStringLiteral("enableRole")});
    try {
        const StatementRecordPause recordedAbove;
        q.ExecSQL();
    } catch (const DatabaseError& e) {
        // Where the engine cannot bind it, the statement carries the password: keep only the message.
        throw DatabaseError(e.message(), e.code(), {}, {}, e.kind());
    }
    q.SetSQL(QStringLiteral("{CALL VELDO.SET_NLS_PARAMETERS}"));
    q.ExecSQL();
    q.SetSQL(QStringLiteral("{CALL VELDO.PKG_VELDO.SET_EMPRESA(:empresa)}"));
    q.ParamByName(QStringLiteral("empresa")).SetAsFloat(defaultCompany(c));
    q.ExecSQL();
}

void TGlobal_Library::DBXConnectionAfterConnect(Connection& c) {
    try {
        sessionSetUp(c);
    } catch (const DatabaseError& e) {
        // A database without the system's routines is not the system's database at all: the
        // engine's words would name a schema the user never heard of.
        if (!e.missingObject()) throw;
        throw DatabaseError(QStringLiteral("O banco de dados informado não é um banco de dados do VELDO: não "
                                           "contém o esquema e as rotinas do sistema (%1)")
                                .arg(e.message()),
                            e.code(), e.context());
    }
}

Connection& mainConnection() {
    if (!Global_Library) throw DatabaseError(QStringLiteral("A biblioteca de sessão não foi criada"));
    return Global_Library->DBXConnection;
}

} // namespace session
