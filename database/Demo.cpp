#include "database/Demo.h"

#include "database/StandIn.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/WallClock.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace database {

namespace {

using platform::db::Connection;
using platform::db::DatabaseError;

// ---- randomness and calendar ------------------------------------------------------------------

// splitmix64: the same numbers on every compiler and library, unlike std:: distributions.
class Rng {
public:
    explicit Rng(quint64 seed) : s_(seed) {}
    quint64 next() {
        quint64 z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double real(double lo, double hi) { return lo + (hi - lo) * unit(); }
    bool chance(double p) { return unit() < p; }
    template <class T, std::size_t N> const T& pick(const T (&a)[N]) { return a[below(int(N))]; }
    template <class C> auto& of(C& c) { return c[std::size_t(below(int(c.size())))]; }

private:
    quint64 s_;
};

// Each part of the fill draws from its own stream, so that adding rows to one part leaves the
// others as they were for the same seed.
Rng stream(quint32 seed, quint64 part) {
    Rng r(quint64(seed) * 0x100000001B3ull ^ (part * 0x9E3779B97F4A7C15ull));
    r.next();
    return r;
}

// Days since 1970-01-01 and back.
int dayOf(int y, int m, int d) {
    return int(platform::db::daysFromCivil(y, unsigned(m), unsigned(d)));
}

struct Ymd {
    int y, m, d;
};

Ymd ymdOf(int z) {
    const platform::db::CivilDate c = platform::db::civilFromDays(z);
    return {c.year, int(c.month), int(c.day)};
}

std::string stamp(int day, int seconds = 0) {
    const Ymd t = ymdOf(day);
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", t.y % 10000, t.m, t.d, (seconds / 3600) % 24,
                  (seconds / 60) % 60, seconds % 60);
    return b;
}

int monthOf(int day) {
    const Ymd t = ymdOf(day);
    return t.y * 12 + t.m - 1;
}
int firstDay(int month) {
    return dayOf(month / 12, month % 12 + 1, 1);
}

// The demo's "today": fixed, so that a seed always gives the same database.
const int kToday = dayOf(2026, 12, 1);
// The month the system started posting depreciation; earlier depreciation came in as
// "accumulated before entry".
const int kLedgerStart = 2024 * 12 + 6;
const int kEarliest = dayOf(2011, 1, 1);

double cents(double v) {
    return std::round(v * 100.0) / 100.0;
}

template <class... A> std::string fmt(const char* f, A... a) {
    char b[256];
    std::snprintf(b, sizeof b, f, a...);
    return b;
}

// ---- statements -------------------------------------------------------------------------------

using Db = platform::db::DriverConnection;

void run(Db* db, const std::string& sql) {
    db->exec(QString::fromStdString(sql));
}

// The rows of a statement without parameters, as whole numbers or text.
template <class F> void each(Db* db, const char* sql, F&& row) {
    const auto st = db->prepare(QString::fromLatin1(sql));
    while (st->step())
        row(*st);
}

// One table's rows, written value by value in the order of its columns and ended with go().
class Ins {
public:
    Ins(Db* db, const char* table, const char* columns)
        : load_(db->bulkLoad(QString::fromLatin1(table),
                             QString::fromLatin1(columns).split(QStringLiteral(", ")))) {}

    Ins& i(qint64 v) {
        load_->addInt64(v);
        return *this;
    }
    Ins& d(double v) {
        load_->addDouble(v);
        return *this;
    }
    Ins& t(const std::string& v) {
        load_->addText(v);
        return *this;
    }
    Ins& t(const char* v) {
        if (!v) return null();
        load_->addText(v);
        return *this;
    }
    Ins& b(const QByteArray& v) {
        load_->addBlob(std::string_view(v.constData(), size_t(v.size())));
        return *this;
    }
    Ins& null() {
        load_->addNull();
        return *this;
    }
    // Keys and codes of 0 or less mean "none".
    Ins& key(qint64 v) { return v > 0 ? i(v) : null(); }
    Ins& day(int d, int seconds = 0) { return d > 0 ? t(stamp(d, seconds)) : null(); }
    Ins& opt(const std::string& v) { return v.empty() ? null() : t(v); }

    void go() { load_->endRow(); }

private:
    std::unique_ptr<platform::db::BulkLoad> load_;
};

// ---- fixed reference data ---------------------------------------------------------------------

const char* const kFirstNames[] = {
    "JOÃO",    "JOSÉ",     "ANTÔNIO",  "FRANCISCO", "CARLOS",    "PAULO",     "PEDRO",   "LUCAS",
    "MARCOS",  "LUIZ",     "GABRIEL",  "RAFAEL",    "DANIEL",    "MARCELO",   "BRUNO",   "EDUARDO",
    "FELIPE",  "RODRIGO",  "MARIA",    "ANA",       "FRANCISCA", "ANTÔNIA",   "ADRIANA", "JULIANA",
    "MÁRCIA",  "FERNANDA", "PATRÍCIA", "ALINE",     "SANDRA",    "CAMILA",    "AMANDA",  "BRUNA",
    "JÉSSICA", "LETÍCIA",  "JÚLIA",    "LUCIANA",   "VALDIR",    "ROSÂNGELA", "CLEBER",  "GILMAR"};
const char* const kSurnames[] = {"SILVA",   "SANTOS",   "OLIVEIRA",  "SOUZA",   "RODRIGUES",  "FERREIRA",
                                 "ALVES",   "PEREIRA",  "LIMA",      "GOMES",   "COSTA",      "RIBEIRO",
                                 "MARTINS", "CARVALHO", "ALMEIDA",   "LOPES",   "SOARES",     "FERNANDES",
                                 "VIEIRA",  "BARBOSA",  "ROCHA",     "DIAS",    "NASCIMENTO", "ANDRADE",
                                 "MOREIRA", "NUNES",    "MARQUES",   "MACHADO", "MENDES",     "FREITAS",
                                 "CARDOSO", "RAMOS",    "GONÇALVES", "SANTANA", "TEIXEIRA",   "BATISTA"};
const char* const kCities[][2] = {{"RIO VERDE", "GO"},    {"JATAÍ", "GO"},          {"GOIÂNIA", "GO"},
                                  {"RONDONÓPOLIS", "MT"}, {"SORRISO", "MT"},        {"UBERLÂNDIA", "MG"},
                                  {"CAMPINAS", "SP"},     {"RIBEIRÃO PRETO", "SP"}, {"CASCAVEL", "PR"},
                                  {"MARINGÁ", "PR"},      {"CHAPECÓ", "SC"},        {"PASSO FUNDO", "RS"}};

struct CompanyDef {
    const char* name;
    const char* tradeName;
    double share;   // of the assets
    bool permitted; // the demo user may use it
    int considera;  // CONSIDERA_DEPRECIACAO_ACUM
    int cte;        // OBRIGATORIO_VEICULO_CTE
};

// Every company has its asset parameters: without them its list stays empty, and a demo
// is for trying the register, not for meeting that set-up gap on the first company chosen.
const CompanyDef kCompanies[] = {
    {"AGROPECUÁRIA SANTA FÉ LTDA", "SANTA FÉ AGRO", 0.34, true, 0, 0},
    {"TRANSPORTADORA RIO VERDE LTDA", "RIO VERDE LOG", 0.32, true, 1, 1},
    {"INDÚSTRIA METALÚRGICA SÃO JORGE S.A.", "METALÚRGICA SÃO JORGE", 0.20, true, 0, 0},
    {"COMERCIAL BOA VISTA DE ALIMENTOS LTDA", "BOA VISTA ALIMENTOS", 0.14, false, 0, 0},
};
constexpr int kCompanyCount = int(std::size(kCompanies));

struct CategoryDef {
    const char* name;
    int calc;
    double rate;
    double life;
    int noActivation;
};
enum Cat {
    cMoveis = 1,
    cInformatica,
    cMaquinas,
    cVeiculos,
    cCaminhoes,
    cImplementos,
    cAgricolas,
    cEdificacoes,
    cTerrenos,
    cFerramentas,
    cInstalacoes,
    cComodato
};
const CategoryDef kCategories[] = {
    {"MÓVEIS E UTENSÍLIOS", 1, 10, 10, 0},
    {"COMPUTADORES E PERIFÉRICOS", 1, 20, 5, 0},
    {"MÁQUINAS E EQUIPAMENTOS", 1, 10, 10, 0},
    {"VEÍCULOS DE PASSEIO E UTILITÁRIOS", 1, 20, 5, 0},
    {"CAMINHÕES E ÔNIBUS", 1, 25, 4, 0},
    {"IMPLEMENTOS RODOVIÁRIOS", 1, 20, 5, 0},
    {"TRATORES E MÁQUINAS AGRÍCOLAS", 1, 25, 4, 0},
    {"EDIFICAÇÕES", 1, 4, 25, 0},
    {"TERRENOS", 0, 0, 0, 1},
    {"FERRAMENTAS", 1, 15, 6.67, 0},
    {"INSTALAÇÕES", 1, 10, 10, 0},
    {"BENS RECEBIDOS EM COMODATO", 0, 0, 0, 1},
};

// Fleet types: TIPO selects the tyre diagram.
struct FleetTypeDef {
    const char* name;
    int diagram;
};
enum Fleet {
    fMoto = 1,
    fCarro,
    fCaminhonete,
    fToco,
    fTruck,
    fCavalo4x2,
    fCavalo6x2,
    fCavalo6x4,
    fSemi2,
    fSemi3,
    fOnibus,
    fTrator,
    fEmpilhadeira,
    fBitrem
};
const FleetTypeDef kFleetTypes[] = {
    {"MOTOCICLETA", 0},           {"AUTOMÓVEL", 1},
    {"CAMINHONETE", 2},           {"CAMINHÃO TOCO", 3},
    {"CAMINHÃO TRUCK", 4},        {"CAVALO MECÂNICO 4X2", 11},
    {"CAVALO MECÂNICO 6X2", 6},   {"CAVALO MECÂNICO 6X4", 12},
    {"SEMIRREBOQUE 2 EIXOS", 19}, {"SEMIRREBOQUE 3 EIXOS", 20},
    {"MICRO-ÔNIBUS", 23},         {"TRATOR AGRÍCOLA", 22},
    {"EMPILHADEIRA", 1},          {"CAMINHÃO BITRUCK", 8},
};

// The positions each diagram draws, in the order the vehicle form lists them.
std::vector<std::string> positionsOf(int diagram) {
    if (diagram == 0) return {"1U", "2U"};
    const char* axles = "";
    int spares = 2;
    switch (diagram) {
    case 1:
        axles = "SS", spares = 1;
        break;
    case 2:
    case 22:
        axles = "SS";
        break;
    case 3:
    case 11:
    case 23:
        axles = "ST";
        break;
    case 4:
    case 12:
    case 24:
        axles = "STT";
        break;
    case 5:
    case 13:
    case 26:
        axles = "STS";
        break;
    case 6:
    case 25:
        axles = "SST";
        break;
    case 7:
        axles = "STTT";
        break;
    case 8:
    case 15:
    case 27:
        axles = "SSTT";
        break;
    case 9:
    case 14:
    case 29:
        axles = "SSTS";
        break;
    case 10:
    case 28:
        axles = "SSST";
        break;
    case 16:
        axles = "T";
        break;
    case 17:
        axles = "TT";
        break;
    case 18:
        axles = "TTT";
        break;
    case 19:
        axles = "TT", spares = 0;
        break;
    case 20:
        axles = "TTT", spares = 0;
        break;
    case 21:
        axles = "TTTT", spares = 0;
        break;
    default:
        return {};
    }
    std::vector<std::string> out;
    for (int a = 0; axles[a]; ++a) {
        const std::string n = std::to_string(a + 1);
        if (axles[a] == 'S') {
            out.push_back(n + "E");
            out.push_back(n + "D");
        } else {
            for (const char* s : {"EE", "EI", "DE", "DI"})
                out.push_back(n + s);
        }
    }
    if (spares >= 1) out.push_back("0ET1");
    if (spares >= 2) out.push_back("0ET2");
    return out;
}

enum Kind { kPlain, kVehicle, kEquipment, kBoth };

// What an asset is: its description, category, the brand/model pairs it comes in ("!" in front
// of a model keeps it out of the fleet or maintenance module), and for vehicles the fleet data.
struct TemplateDef {
    Kind kind;
    const char* name;
    int category;
    double minValue, maxValue;
    std::array<double, 4> weight;    // per company
    std::vector<const char*> models; // "BRAND|MODEL"
    std::vector<int> fleetTypes = {};
    int denomination = 0;          // VELDO_FRO.DENOMINACAO
    int group = 0;                 // VELDO_FRO.GRUPO
    const char* manType = nullptr; // VELDO_MAN.TIPO code
    bool component = false;        // equipment that sits inside another one
};

enum Denom {
    dCaminhao = 1,
    dCavalo,
    dSemi,
    dCaminhonete,
    dAutomovel,
    dMoto,
    dOnibus,
    dTrator,
    dEmpilhadeira
};
enum Group { gLeves = 1, gPesados, gImplementos, gAgricolas, gMovimentacao };
// CT-e codes each denomination imposes (-1: left to the vehicle), as in VELDO_FRO.DENOMINACAO.
const int kDenomRodado[] = {-1, -1, 3, 6, 5, 6, 6, 4, 6, 6};
const int kDenomCarroceria[] = {-1, -1, 0, -1, 1, 0, 0, 2, 0, 0};

const std::vector<TemplateDef>& templates() {
    static const std::vector<TemplateDef> list = {
        // plain assets
        {kPlain,
         "CADEIRA GIRATÓRIA",
         cMoveis,
         380,
         1900,
         {1, 1, 1, 1},
         {"FLEXFORM|CADEIRA PRESIDENTE TELA", "CAVALETTI|CADEIRA START 35101",
          "FLEXFORM|CADEIRA DIRETOR UNO"}},
        {kPlain,
         "MESA DE ESCRITÓRIO",
         cMoveis,
         450,
         2600,
         {1, 1, 1, 1},
         {"CAVALETTI|MESA EM L 1,60 M", "PANDIN|MESA RETA 1,20 M"}},
        {kPlain,
         "ARMÁRIO DE AÇO",
         cMoveis,
         700,
         2200,
         {1, 1, 1, 1},
         {"PANDIN|ARMÁRIO ALTO 2 PORTAS", "PANDIN|ROUPEIRO 8 PORTAS"}},
        {kPlain, "ARQUIVO DE AÇO", cMoveis, 600, 1500, {0.6, 0.6, 0.6, 0.6}, {"PANDIN|ARQUIVO 4 GAVETAS"}},
        {kPlain, "ESTANTE DE AÇO", cMoveis, 250, 900, {0.8, 1, 1, 1.2}, {"PANDIN|ESTANTE 6 PRATELEIRAS"}},
        {kPlain,
         "COMPUTADOR DESKTOP",
         cInformatica,
         2800,
         7200,
         {1, 1, 1, 1},
         {"DELL|OPTIPLEX 7010", "LENOVO|THINKCENTRE M70Q", "HP|ELITEDESK 800 G9"}},
        {kPlain,
         "NOTEBOOK",
         cInformatica,
         3500,
         9800,
         {1, 1, 1, 1},
         {"DELL|LATITUDE 5440", "LENOVO|THINKPAD E14", "HP|PROBOOK 440"}},
        {kPlain,
         "IMPRESSORA MULTIFUNCIONAL",
         cInformatica,
         900,
         4200,
         {0.6, 0.6, 0.6, 0.6},
         {"HP|LASERJET PRO M428", "EPSON|ECOTANK L6270", "BROTHER|DCP-L5652DN"}},
        {kPlain,
         "MONITOR",
         cInformatica,
         700,
         1800,
         {0.8, 0.8, 0.8, 0.8},
         {"SAMSUNG|T35F 24 POL", "DELL|P2422H 24 POL"}},
        {kPlain,
         "SERVIDOR",
         cInformatica,
         18000,
         52000,
         {0.1, 0.1, 0.1, 0.1},
         {"DELL|POWEREDGE T150", "HP|PROLIANT ML30 G10"}},
        {kPlain,
         "AR CONDICIONADO SPLIT",
         cInstalacoes,
         2400,
         7800,
         {0.5, 0.5, 0.6, 0.7},
         {"SPRINGER|XTREME SAVE 24000 BTUS", "ELGIN|ECO INVERTER 12000 BTUS"}},
        {kPlain,
         "FURADEIRA DE IMPACTO",
         cFerramentas,
         350,
         1400,
         {0.4, 0.5, 0.8, 0.2},
         {"BOSCH|GSB 20-2", "MAKITA|HP2070"}},
        {kPlain,
         "ESMERILHADEIRA ANGULAR",
         cFerramentas,
         450,
         1600,
         {0.3, 0.4, 0.8, 0.1},
         {"BOSCH|GWS 22-230", "MAKITA|GA9020"}},
        {kPlain,
         "MÁQUINA DE SOLDA",
         cFerramentas,
         1800,
         9500,
         {0.2, 0.3, 0.8, 0},
         {"ESAB|BANTAM 250", "ESAB|ORIGO MIG 322"}},
        {kPlain,
         "BALANÇA RODOVIÁRIA",
         cInstalacoes,
         85000,
         160000,
         {0.05, 0.05, 0, 0.02},
         {"TOLEDO|BALANÇA 80 T 18 M"}},
        {kPlain,
         "SILO METÁLICO",
         cInstalacoes,
         120000,
         450000,
         {0.06, 0, 0, 0},
         {"KEPLER WEBER|SILO 8.000 SC"}},
        {kPlain,
         "GALPÃO",
         cEdificacoes,
         250000,
         1800000,
         {0.03, 0.03, 0.03, 0.03},
         {"SEM MARCA DEFINIDA|ESTRUTURA METÁLICA", "SEM MARCA DEFINIDA|ALVENARIA"}},
        {kPlain,
         "TERRENO",
         cTerrenos,
         180000,
         2500000,
         {0.02, 0.01, 0.01, 0.01},
         {"SEM MARCA DEFINIDA|TERRENO"}},
        {kPlain,
         "FREEZER HORIZONTAL EM COMODATO",
         cComodato,
         1800,
         4200,
         {0, 0, 0, 0.4},
         {"METALFRIO|DA420"}},
        {kPlain, "BEBEDOURO INDUSTRIAL", cMoveis, 700, 1900, {0.2, 0.2, 0.4, 0.3}, {"IBBL|BAG 40 INOX"}},
        // a van the fleet module does not know: its vehicle data cannot be added
        {kPlain,
         "VAN DE PASSAGEIROS",
         cVeiculos,
         190000,
         320000,
         {0.02, 0.03, 0.02, 0.02},
         {"MERCEDES-BENZ|!SPRINTER 416 VAN"}},
        // vehicles
        {kVehicle,
         "CAMINHÃO TRATOR",
         cCaminhoes,
         420000,
         890000,
         {0.8, 4, 0, 0.3},
         {"VOLVO|FH 540 6X4", "VOLVO|FH 460 6X2", "SCANIA|R 450 6X2", "MERCEDES-BENZ|ACTROS 2651 6X4",
          "SCANIA|!R 500 A6X4 XT"},
         {fCavalo6x2, fCavalo6x4, fCavalo4x2},
         dCavalo,
         gPesados},
        {kVehicle,
         "SEMIRREBOQUE",
         cImplementos,
         120000,
         290000,
         {0.4, 4, 0, 0},
         {"RANDON|GRANELEIRO 3 EIXOS", "LIBRELATO|SIDER 3 EIXOS", "FACCHINI|BAÚ FRIGORÍFICO 2 EIXOS",
          "RANDON|BASCULANTE 2 EIXOS"},
         {fSemi3, fSemi2},
         dSemi,
         gImplementos},
        {kVehicle,
         "CAMINHÃO",
         cCaminhoes,
         260000,
         520000,
         {1.2, 1.5, 0.8, 1.5},
         {"VOLVO|VM 270 4X2", "MERCEDES-BENZ|ATEGO 2430", "MERCEDES-BENZ|ACCELO 1016",
          "VOLKSWAGEN CAMINHÕES|DELIVERY 11.180", "IVECO|TECTOR 240E28"},
         {fToco, fTruck, fBitrem},
         dCaminhao,
         gPesados},
        {kVehicle,
         "CAMINHONETE",
         cVeiculos,
         130000,
         320000,
         {1.5, 0.6, 0.6, 1},
         {"TOYOTA|HILUX SRV 4X4", "CHEVROLET|S10 LTZ", "FIAT|TORO VOLCANO", "FIAT|STRADA FREEDOM",
          "VOLKSWAGEN|SAVEIRO ROBUST"},
         {fCaminhonete},
         dCaminhonete,
         gLeves},
        {kVehicle,
         "AUTOMÓVEL",
         cVeiculos,
         70000,
         170000,
         {0.8, 0.6, 1, 1},
         {"TOYOTA|COROLLA XEI", "CHEVROLET|ONIX LT", "FIAT|MOBI LIKE", "VOLKSWAGEN|GOL 1.0"},
         {fCarro},
         dAutomovel,
         gLeves},
        {kVehicle,
         "MOTOCICLETA",
         cVeiculos,
         14000,
         24000,
         {0.6, 0.2, 0.2, 0.5},
         {"HONDA|CG 160 FAN", "HONDA|NXR 160 BROS"},
         {fMoto},
         dMoto,
         gLeves},
        {kVehicle,
         "MICRO-ÔNIBUS",
         cCaminhoes,
         380000,
         560000,
         {0.3, 0, 0.4, 0},
         {"MARCOPOLO|VOLARE W9 FLY"},
         {fOnibus},
         dOnibus,
         gPesados},
        {kVehicle,
         "TRATOR AGRÍCOLA",
         cAgricolas,
         190000,
         780000,
         {3, 0, 0, 0},
         {"JOHN DEERE|6110J", "JOHN DEERE|7230J", "MASSEY FERGUSON|MF 4707", "MASSEY FERGUSON|MF 6713",
          "NEW HOLLAND|T7.245"},
         {fTrator},
         dTrator,
         gAgricolas},
        // equipment
        {kEquipment,
         "TORNO CNC",
         cMaquinas,
         180000,
         620000,
         {0, 0, 2, 0},
         {"ROMI|GL 240", "ROMI|C 420"},
         {},
         0,
         0,
         "TOR"},
        {kEquipment,
         "CENTRO DE USINAGEM",
         cMaquinas,
         420000,
         1100000,
         {0, 0, 1, 0},
         {"ROMI|D 800"},
         {},
         0,
         0,
         "USI"},
        {kEquipment,
         "PRENSA HIDRÁULICA",
         cMaquinas,
         95000,
         380000,
         {0, 0, 1.2, 0},
         {"NEWTON|PHH 100 T", "NEWTON|PHH 200 T"},
         {},
         0,
         0,
         "PRE"},
        {kEquipment,
         "COMPRESSOR DE AR",
         cMaquinas,
         18000,
         160000,
         {0.6, 0.8, 1.2, 0.6},
         {"SCHULZ|SRP 3030", "SCHULZ|MSV 40", "ATLAS COPCO|!GA 37"},
         {},
         0,
         0,
         "CMP"},
        {kEquipment,
         "GRUPO GERADOR",
         cMaquinas,
         60000,
         260000,
         {0.6, 0.6, 0.6, 1},
         {"STEMAC|GRUPO 180 KVA", "WEG|GTA 250 KVA"},
         {},
         0,
         0,
         "GER"},
        {kEquipment,
         "MOTOR ELÉTRICO",
         cMaquinas,
         6000,
         48000,
         {0.8, 0.3, 2, 0.8},
         {"WEG|W22 50 CV", "WEG|W22 15 CV"},
         {},
         0,
         0,
         "MOT",
         true},
        {kEquipment,
         "BOMBA CENTRÍFUGA",
         cMaquinas,
         5000,
         38000,
         {1, 0.2, 1, 0.6},
         {"KSB|MEGANORM 50-200"},
         {},
         0,
         0,
         "BOM",
         true},
        {kEquipment,
         "COLHEITADEIRA",
         cAgricolas,
         980000,
         2400000,
         {1.4, 0, 0, 0},
         {"JOHN DEERE|S550"},
         {},
         0,
         0,
         "COL"},
        {kEquipment,
         "CÂMARA FRIGORÍFICA",
         cInstalacoes,
         45000,
         190000,
         {0, 0, 0, 2},
         {"MIPAL|CÂMARA 20 M3", "MIPAL|CÂMARA 60 M3"},
         {},
         0,
         0,
         "REF"},
        // both: in the fleet and in maintenance
        {kBoth,
         "EMPILHADEIRA",
         cMaquinas,
         95000,
         260000,
         {1, 1, 1, 1},
         {"HYSTER|H50FT", "STILL|RX 70-25"},
         {fEmpilhadeira},
         dEmpilhadeira,
         gMovimentacao,
         "EMP"},
    };
    return list;
}

struct ModelRef {
    int brand;          // index in brands, 1-based id
    int id;             // ID_MODELO_BEM
    bool fleet = false; // listed in VELDO_FRO.MODELO
    bool maint = false; // listed in VELDO_MAN.MODELO
    std::string name;
    int fleetCode = 0;  // VELDO_FRO.MODELO.CODIGO_MODELO
    int manKey = 0;     // VELDO_MAN.MODELO.SEQUENCIAL_MODELO
    bool hours = false; // the fleet reads it by hour meter
};

struct Catalogue {
    std::vector<std::string> brands; // ID_MARCA_BEM = index + 1
    std::vector<bool> brandInFleet;
    std::vector<ModelRef> models;             // ID_MODELO_BEM = index + 1
    std::vector<std::vector<int>> byTemplate; // model ids each template comes in
};

Catalogue buildCatalogue() {
    Catalogue c;
    std::map<std::string, int> brandIds, modelIds;
    const auto& list = templates();
    c.byTemplate.resize(list.size());
    for (std::size_t t = 0; t < list.size(); ++t) {
        for (const char* entry : list[t].models) {
            const std::string s(entry);
            const auto bar = s.find('|');
            const std::string brand = s.substr(0, bar);
            std::string model = s.substr(bar + 1);
            const bool hidden = !model.empty() && model[0] == '!';
            if (hidden) model.erase(0, 1);
            if (!brandIds.count(brand)) {
                c.brands.push_back(brand);
                c.brandInFleet.push_back(false);
                brandIds[brand] = int(c.brands.size());
            }
            const int b = brandIds[brand];
            const std::string key = brand + "|" + model;
            if (!modelIds.count(key)) {
                c.models.push_back({b, int(c.models.size()) + 1, false, false, model});
                modelIds[key] = int(c.models.size());
            }
            ModelRef& m = c.models[std::size_t(modelIds[key] - 1)];
            const Kind k = list[t].kind;
            if (!hidden && (k == kVehicle || k == kBoth)) m.fleet = true;
            if (!hidden && (k == kEquipment || k == kBoth)) m.maint = true;
            if (list[t].denomination == dTrator || list[t].denomination == dEmpilhadeira) m.hours = true;
            c.byTemplate[t].push_back(m.id);
        }
    }
    int fleetCode = 0, manKey = 0;
    for (ModelRef& m : c.models) {
        if (m.fleet) {
            m.fleetCode = ++fleetCode;
            c.brandInFleet[std::size_t(m.brand - 1)] = true;
        }
        if (m.maint) m.manKey = ++manKey;
    }
    return c;
}

// ---- generated people and documents ------------------------------------------------------------

std::string cnpj(Rng& r) {
    int d[14];
    for (int k = 0; k < 8; ++k)
        d[k] = r.below(10);
    d[8] = 0, d[9] = 0, d[10] = 0, d[11] = 1;
    auto digit = [&](int n) {
        static const int w13[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        int s = 0;
        for (int k = 0; k < n; ++k)
            s += d[k] * w13[k + 13 - n];
        const int rest = s % 11;
        return rest < 2 ? 0 : 11 - rest;
    };
    d[12] = digit(12);
    d[13] = digit(13);
    return fmt("%d%d.%d%d%d.%d%d%d/%d%d%d%d-%d%d", d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9],
               d[10], d[11], d[12], d[13]);
}

// The 44-digit access key of a supplier's NF-e (model 55) issued in Goiás: the state, year and
// month, the issuer's tax number (made up from the supplier code), model, series, number, the
// emission type, a code and the modulo-11 check digit.
std::string nfeKey(const Ymd& issued, int supplier, int series, int number, int code) {
    std::string key = fmt("52%02d%02d%08d0001", issued.y % 100, issued.m, 10000000 + supplier);
    for (int round = 0; round < 2; ++round) { // the tax number's own two check digits
        int s = 0, w = 2;
        for (auto it = key.rbegin(); it != key.rbegin() + long(key.size() - 6); ++it) {
            s += (*it - '0') * w;
            w = w == 9 ? 2 : w + 1;
        }
        key += char('0' + (s % 11 < 2 ? 0 : 11 - s % 11));
    }
    key += fmt("55%03d%09d1%08d", series, number, code % 100000000);
    int s = 0, w = 2;
    for (auto it = key.rbegin(); it != key.rend(); ++it) {
        s += (*it - '0') * w;
        w = w == 9 ? 2 : w + 1;
    }
    return key + char('0' + (s % 11 < 2 ? 0 : 11 - s % 11));
}

std::string cpf(Rng& r) {
    int d[11];
    for (int k = 0; k < 9; ++k)
        d[k] = r.below(10);
    for (int n = 9; n <= 10; ++n) {
        int s = 0;
        for (int k = 0; k < n; ++k)
            s += d[k] * (n + 1 - k);
        const int rest = (s * 10) % 11;
        d[n] = rest == 10 ? 0 : rest;
    }
    return fmt("%d%d%d.%d%d%d.%d%d%d-%d%d", d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9],
               d[10]);
}

std::string personName(Rng& r) {
    std::string n = r.pick(kFirstNames);
    n += ' ';
    n += r.pick(kSurnames);
    if (r.chance(0.6)) {
        n += ' ';
        n += r.pick(kSurnames);
    }
    return n;
}

std::string plate(Rng& r) {
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return fmt("%c%c%c%d%c%d%d", letters[r.below(26)], letters[r.below(26)], letters[r.below(26)],
               r.below(10), letters[r.below(10)], r.below(10), r.below(10));
}

std::string digits(Rng& r, int n) {
    std::string s;
    s.reserve(std::size_t(n));
    for (int k = 0; k < n; ++k)
        s += char('0' + r.below(10));
    return s;
}

std::string serial(Rng& r) {
    const char* abc = "ABCDEFGHJKLMNPRSTUVWXYZ";
    return fmt("%c%c%s", abc[r.below(23)], abc[r.below(23)], digits(r, 8).c_str());
}

// A handful of tiny pictures, reused by every photo: the demo database stays small.
std::vector<QByteArray> pictures() {
    std::vector<QByteArray> out;
    const QRgb colours[][2] = {{qRgb(230, 230, 235), qRgb(200, 30, 30)},
                               {qRgb(210, 225, 240), qRgb(30, 90, 170)},
                               {qRgb(235, 230, 210), qRgb(40, 130, 60)},
                               {qRgb(225, 225, 225), qRgb(60, 60, 60)}};
    for (const auto& c : colours) {
        QImage img(48, 32, QImage::Format_RGB32);
        img.fill(c[0]);
        for (int y = 8; y < 22; ++y)
            for (int x = 6; x < 42; ++x)
                img.setPixel(x, y, c[1]);
        for (int cx : {14, 34})
            for (int y = 20; y < 30; ++y)
                for (int x = cx - 5; x <= cx + 5; ++x)
                    if ((x - cx) * (x - cx) + (y - 25) * (y - 25) <= 20) img.setPixel(x, y, qRgb(20, 20, 20));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (img.save(&buffer, "JPEG", 60) && !bytes.isEmpty()) out.push_back(bytes);
    }
    return out;
}

// ---- the assets, decided before anything is written ---------------------------------------------

enum WriteOff { wNone, wManual, wInvoice, wReturn };

struct Asset {
    int id = 0;
    int company = 0; // 1-based
    int code = 0;
    int tmpl = 0;
    int model = 0;
    int category = 0;
    int acquired = 0;
    int activated = 0; // 0: none
    double value = 0;
    double base = 0;
    double rate = 0;
    double life = 0;
    double before = 0; // accumulated before entry
    bool origemN = false;
    int supplier = 0;
    int invoice = 0;    // NOTA_ENTRADA key
    int item = 0;       // ITEM_ENTRADA key
    int itemNumber = 0; // the item's number on its invoice
    std::string invoiceNumber;
    int local = 0;
    int costObject = 0;
    int responsible = 0; // employee code
    WriteOff writeOff = wNone;
    int writtenOff = 0;
    int writeOffType = 0;
    bool vehicle = false;
    bool equipment = false;
    double ciapBase = 0;
    int ciapCount = 0;
    double ciapOriginal = 0;
    int depreciatedOn = 0;   // day it became fully depreciated
    int parentEquipment = 0; // asset id of the parent equipment
    int aggregateOf = 0;     // asset id this one is aggregated to
    std::string serial;
    std::string plate;
    std::string description;
};

struct Employee {
    int code;
    std::string name;
    bool active;
    bool driver;
};

struct Context {
    Db* db;
    quint32 seed;
    std::string user; // upper case, as USER() returns it
    Catalogue cat;
    std::vector<Asset> assets;
    std::vector<Employee> employees;
    std::vector<int> suppliers; // CODIGO_FORNECEDOR
    std::vector<int> customers; // ID_ENTIDADE
    std::vector<QByteArray> photos;
    int vehicles = 0;
    int equipment = 0;
};

const char* const kLocals[] = {"ESCRITÓRIO ADMINISTRATIVO",
                               "RECEPÇÃO",
                               "SALA DE REUNIÕES",
                               "SALA DE SERVIDORES",
                               "ALMOXARIFADO CENTRAL",
                               "OFICINA MECÂNICA",
                               "PÁTIO DE VEÍCULOS",
                               "GALPÃO DE MÁQUINAS",
                               "LINHA DE PRODUÇÃO 1",
                               "LINHA DE PRODUÇÃO 2",
                               "LABORATÓRIO DE QUALIDADE",
                               "REFEITÓRIO",
                               "ARMAZÉM DE GRÃOS",
                               "SEDE DA FAZENDA",
                               "BARRACÃO DE INSUMOS",
                               "CENTRO DE DISTRIBUIÇÃO",
                               "FILIAL RONDONÓPOLIS",
                               "FILIAL UBERLÂNDIA",
                               "CÂMARAS FRIAS",
                               "PORTARIA"};
// Location index (1-based) -> cost object it is tied to (0: any).
const int kLocalCost[] = {0, 0, 0, 10, 0, 4, 2, 3, 3, 3, 11, 0, 5, 0, 5, 8, 0, 0, 12, 0};
const char* const kCostObjects[] = {"ADMINISTRAÇÃO",
                                    "FROTA PRÓPRIA",
                                    "PRODUÇÃO INDUSTRIAL",
                                    "MANUTENÇÃO",
                                    "AGRICULTURA - SOJA",
                                    "AGRICULTURA - MILHO",
                                    "PECUÁRIA DE CORTE",
                                    "LOGÍSTICA",
                                    "COMERCIAL",
                                    "TECNOLOGIA DA INFORMAÇÃO",
                                    "QUALIDADE",
                                    "ARMAZENAGEM REFRIGERADA",
                                    "PROJETO EXPANSÃO 2019",
                                    "FILIAL GOIÂNIA (ENCERRADA)"};
constexpr int kActiveCostObjects = 12;

// ---- filling, one part at a time -----------------------------------------------------------------

void fillOrganisation(Context& c) {
    Rng r = stream(c.seed, 1);
    auto* db = c.db;
    run(db, "INSERT INTO VELDO.CONFIG_VELDO (ID_CONFIG, ATIVAR_BEM_AQUISICAO) VALUES (1, 0)"
            " ON CONFLICT (ID_CONFIG) DO UPDATE SET ATIVAR_BEM_AQUISICAO = EXCLUDED.ATIVAR_BEM_AQUISICAO");

    Ins empresa(db, "VELDO_FIS.EMPRESA", "CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ");
    Ins param(db, "VELDO_FIS.PARAMETRO_PATRIMONIO", "CODIGO_EMPRESA, CONSIDERA_DEPRECIACAO_ACUM");
    Ins vendas(db, "VELDO_VEN.PARAMETROS", "CODIGO_EMPRESA, OBRIGATORIO_VEICULO_CTE");
    Ins perm(db, "VELDO.USUARIO_EMPRESA", "USUARIO, CODIGO_EMPRESA");
    Ins meta(db, "VELDO_VEN.PARAMETROS_USU_ALT_META_COMB", "USUARIO, CODIGO_EMPRESA");
    for (int k = 0; k < kCompanyCount; ++k) {
        const CompanyDef& co = kCompanies[k];
        empresa.i(k + 1).t(co.name).t(co.tradeName).t(cnpj(r)).go();
        param.i(k + 1).i(co.considera).go();
        vendas.i(k + 1).i(co.cte).go();
        if (co.permitted) perm.t(c.user).i(k + 1).go();
        if (co.permitted && k < 2) meta.t(c.user).i(k + 1).go();
    }
    // Other users of the system, for trying the visibility flags and the prohibitions.
    struct OtherUser {
        const char* name;
        int companies; // bit mask
    };
    const OtherUser others[] = {{"GERENTE", 0xF}, {"FROTA", 0x3}, {"MANUTENCAO", 0x5}, {"CONSULTA", 0x7}};
    for (const OtherUser& u : others) {
        if (c.user == u.name) continue;
        for (int k = 0; k < kCompanyCount; ++k)
            if (u.companies & (1 << k)) perm.t(u.name).i(k + 1).go();
    }
    if (c.user != "CONSULTA")
        run(db,
            "INSERT INTO VELDO.USUARIO_RESTRICAO (USUARIO, CODIGO_EMPRESA, NO_INSERT, NO_UPDATE, NO_DELETE)"
            " VALUES ('CONSULTA', 0, 1, 1, 1)");
    if (c.user != "FROTA")
        run(db,
            "INSERT INTO VELDO.USUARIO_RESTRICAO (USUARIO, CODIGO_EMPRESA, NO_INSERT, NO_UPDATE, NO_DELETE)"
            " VALUES ('FROTA', 2, 0, 0, 1)");

    // Employees are entities too, under entity ids of their own: a screen that takes one number
    // for the other shows the wrong person, so the two never coincide here.
    Ins entidade(db, "VELDO_VEN.ENTIDADE", "ID_ENTIDADE, NOME, CPF_CNPJ, TIPO_PESSOA, ATIVA");
    Ins func(db, "VELDO_RH.FUNCIONARIO",
             "CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE, USERNAME, SITUACAO, VISUALIZA_BENS_PATRIMONIAIS, "
             "VISUALIZA_BENS_VEICULOS, VISUALIZA_BENS_EQUIPAMENTOS");
    const int staff = std::min(400, 40 + int(c.assets.size()) / 400);
    constexpr int kEmployeeEntities = 500; // below the suppliers' 1001
    struct Login {
        const char* user;
        int flags[3];
    };
    const Login logins[] = {{nullptr, {1, 1, 1}},
                            {"GERENTE", {1, 1, 1}},
                            {"FROTA", {0, 1, 0}},
                            {"MANUTENCAO", {0, 0, 1}},
                            {"CONSULTA", {1, 0, 0}}};
    std::map<std::string, bool> usedNames;
    for (int k = 1; k <= staff; ++k) {
        std::string name;
        do
            name = personName(r);
        while (usedNames[name]);
        usedNames[name] = true;
        const bool active = k <= 5 || !r.chance(0.08);
        const bool driver = k > 5 && r.chance(0.35);
        const int entity = kEmployeeEntities + k;
        entidade.i(entity).t(name).t(cpf(r)).t("F").i(active ? 1 : 0).go();
        const Login* login = k <= 5 ? &logins[k - 1] : nullptr;
        std::string username;
        if (login) username = login->user ? login->user : c.user;
        if (login && k > 1 && username == c.user) username.clear(); // the demo user has one row only
        func.i(k).t(name).i(entity).opt(username).t(active ? "A" : "D");
        for (int f = 0; f < 3; ++f)
            func.i(login && !username.empty() ? login->flags[f] : 0);
        func.go();
        c.employees.push_back({k, name, active, driver});
    }

    // Suppliers and customers.
    const char* const supplierNames[] = {
        "DISTRIBUIDORA DE MÁQUINAS GOIÁS LTDA",
        "CONCESSIONÁRIA VOLVO CENTRO-OESTE LTDA",
        "SCANIA VEÍCULOS RIO VERDE LTDA",
        "AGRÍCOLA TRÊS MARIAS COMÉRCIO DE MÁQUINAS LTDA",
        "INFORMÁTICA PONTO COM LTDA",
        "MÓVEIS PARA ESCRITÓRIO CENTRAL LTDA",
        "WEG EQUIPAMENTOS ELÉTRICOS S.A.",
        "ROMI MÁQUINAS INDUSTRIAIS S.A.",
        "RANDON IMPLEMENTOS E PARTICIPAÇÕES S.A.",
        "LIBRELATO IMPLEMENTOS RODOVIÁRIOS S.A.",
        "TOYOTA SUL VEÍCULOS LTDA",
        "FERRAGENS E FERRAMENTAS SÃO PAULO LTDA",
        "REFRIGERAÇÃO POLAR LTDA",
        "CONSTRUTORA ALICERCE LTDA",
        "COMPRESSORES SCHULZ DISTRIBUIDORA LTDA",
        "HONDA MOTOS GOIÁS LTDA",
        "AUTO PEÇAS CAMINHONEIRO LTDA",
        "ELETRO INDUSTRIAL MINAS LTDA",
        "JOHN DEERE BRASIL LTDA",
        "STEMAC S.A. GRUPOS GERADORES",
    };
    Ins forn(db, "VELDO_MAT.FORNECEDOR", "CODIGO_FORNECEDOR, RAZAO_SOCIAL, NOME_FANTASIA, CGC, ID_ENTIDADE");
    const int nSuppliers = std::min(200, 20 + int(c.assets.size()) / 1000);
    for (int k = 0; k < nSuppliers; ++k) {
        const int entity = 1001 + k;
        std::string name = supplierNames[k % std::size(supplierNames)];
        if (k >= int(std::size(supplierNames)))
            name += fmt(" - FILIAL %d", k / int(std::size(supplierNames)) + 1);
        const std::string tax = cnpj(r);
        // A few suppliers have closed down: their entity is inactive.
        entidade.i(entity).t(name).t(tax).t("J").i(k % 9 == 8 ? 0 : 1).go();
        forn.i(k + 1).t(name).t(name.substr(0, name.find(' '))).t(tax).i(entity).go();
        c.suppliers.push_back(k + 1);
    }
    for (int k = 0; k < 20; ++k) {
        const int entity = 2001 + k;
        if (k % 2 == 0)
            entidade.i(entity)
                .t(fmt("%s COMÉRCIO DE SUCATAS E USADOS LTDA", r.pick(kSurnames)))
                .t(cnpj(r))
                .t("J")
                .i(1)
                .go();
        else
            entidade.i(entity).t(personName(r)).t(cpf(r)).t("F").i(1).go();
        c.customers.push_back(entity);
    }
}

void fillLookups(Context& c) {
    auto* db = c.db;
    {
        Ins ins(db, "VELDO_FIS.CATEGORIA",
                "ID_CATEGORIA, DESCRICAO, CALCULAR_DEPRECIACAO, TAXA_DEPRECIACAO, VIDA_UTIL, "
                "NAO_INFORMAR_DATA_ATIVACAO");
        for (int k = 0; k < int(std::size(kCategories)); ++k) {
            const CategoryDef& d = kCategories[k];
            ins.i(k + 1).t(d.name).i(d.calc).d(d.rate).d(d.life).i(d.noActivation).go();
        }
    }
    {
        Ins marca(db, "VELDO_FIS.MARCA_BEM", "ID_MARCA_BEM, CODIGO_MARCA_BEM, DESCRICAO");
        Ins modelo(db, "VELDO_FIS.MODELO_BEM", "ID_MODELO_BEM, CODIGO_MODELO_BEM, ID_MARCA_BEM, DESCRICAO");
        Ins froMarca(db, "VELDO_FRO.MARCA", "CODIGO_MARCA, DESCRICAO, ID_MARCA_BEM");
        Ins froModelo(db, "VELDO_FRO.MODELO", "CODIGO_MODELO, DESCRICAO, CODIGO_MARCA, ID_MODELO_BEM");
        Ins manModelo(db, "VELDO_MAN.MODELO", "SEQUENCIAL_MODELO, CODIGO_MODELO, DESCRICAO, ID_MODELO_BEM");
        for (std::size_t b = 0; b < c.cat.brands.size(); ++b) {
            marca.i(qint64(b) + 1).i(100 + qint64(b)).t(c.cat.brands[b]).go();
            if (c.cat.brandInFleet[b]) froMarca.i(qint64(b) + 1).t(c.cat.brands[b]).i(qint64(b) + 1).go();
        }
        // A fleet brand of trailers owned by third parties, not an asset brand.
        froMarca.i(qint64(c.cat.brands.size()) + 1).t("GUERRA").null().go();
        std::vector<int> perBrand(c.cat.brands.size() + 1, 0);
        for (const ModelRef& m : c.cat.models) {
            modelo.i(m.id).i(++perBrand[std::size_t(m.brand)]).i(m.brand).t(m.name).go();
            if (m.fleet) froModelo.i(m.fleetCode).t(m.name).i(m.brand).i(m.id).go();
            if (m.maint) manModelo.i(m.manKey).t(fmt("M%04d", m.id)).t(m.name).i(m.id).go();
        }
        froModelo.i(1000).t("GRANELEIRO 3 EIXOS").i(qint64(c.cat.brands.size()) + 1).null().go();
    }
    {
        Ins local(db, "VELDO_FIS.LOCAL", "ID_LOCAL, DESCRICAO, CODIGO_OBJETO_CUSTO");
        for (int k = 0; k < int(std::size(kLocals)); ++k)
            local.i(k + 1).t(kLocals[k]).key(kLocalCost[k]).go();
        Ins oc(db, "VELDO_GER.OBJETO_CUSTO", "CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO");
        for (int k = 0; k < int(std::size(kCostObjects)); ++k)
            oc.i(k + 1).t(kCostObjects[k]).i(k < kActiveCostObjects ? 1 : 0).go();
        Ins tb(db, "VELDO_FIS.TIPO_BAIXA_BEM", "ID_TIPO_BAIXA_BEM, DESCRICAO");
        const char* const types[] = {"VENDA",
                                     "SUCATEAMENTO",
                                     "PERDA / EXTRAVIO",
                                     "ROUBO / FURTO",
                                     "DOAÇÃO",
                                     "TRANSFERÊNCIA ENTRE EMPRESAS",
                                     "DEVOLUÇÃO AO FORNECEDOR"};
        for (int k = 0; k < int(std::size(types)); ++k)
            tb.i(k + 1).t(types[k]).go();
        run(db, "INSERT INTO VELDO_FIS.CATEGORIA_META (ID_CATEGORIA_META, DESCRICAO, VALOR_META) VALUES"
                " (1, 'OURO', 1500), (2, 'PRATA', 1000), (3, 'BRONZE', 600)");
        run(db, "INSERT INTO VELDO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                "CONTROLE_PATRIMONIAL,"
                " OPERACAO_CONTROLE_PATRIMONIAL) VALUES"
                " (1, 'VENDA DE MERCADORIAS', 0, NULL), (2, 'VENDA DE ATIVO IMOBILIZADO', 1, 'B'),"
                " (3, 'TRANSFERÊNCIA DE ATIVO IMOBILIZADO', 1, 'T'), (4, 'REMESSA PARA CONSERTO', 0, NULL),"
                " (5, 'DEVOLUÇÃO DE COMPRA', 0, NULL)");
        run(db, "INSERT INTO VELDO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, UNIDADE, TIPO_PRODUTO) VALUES"
                " (1, 'ÓLEO DIESEL S10', 'L', 'C'), (2, 'GASOLINA COMUM', 'L', 'C'), (3, 'ETANOL HIDRATADO', "
                "'L', 'C'),"
                " (4, 'ÓLEO LUBRIFICANTE 15W40', 'L', 'L'), (5, 'GRAXA DE LÍTIO EP2', 'KG', 'L'),"
                " (6, 'ÓLEO HIDRÁULICO ISO 68', 'L', 'L'), (7, 'ÓLEO PARA ENGRENAGENS 220', 'L', 'L'),"
                " (8, 'ROLAMENTO 6205 ZZ', 'UN', 'P'), (9, 'CORREIA EM V A-42', 'UN', 'P'),"
                " (10, 'FILTRO DE ÓLEO', 'UN', 'P'), (11, 'FILTRO DE AR', 'UN', 'P'), (12, 'RETENTOR "
                "40X62X8', 'UN', 'P'),"
                " (13, 'CONTATOR TRIPOLAR 25A', 'UN', 'P'), (14, 'FUSÍVEL NH 63A', 'UN', 'P'),"
                " (15, 'MANGUEIRA HIDRÁULICA 1/2', 'M', 'P'), (16, 'BEM DO ATIVO IMOBILIZADO', 'UN', 'I')");
    }
    // The fleet's own lookups.
    {
        Ins tf(db, "VELDO_FRO.TIPO_FROTA", "CODIGO_TIPO, DESCRICAO, TIPO");
        for (int k = 0; k < int(std::size(kFleetTypes)); ++k)
            tf.i(k + 1).t(kFleetTypes[k].name).i(kFleetTypes[k].diagram).go();
        run(db, "INSERT INTO VELDO_FRO.GRUPO (CODIGO_GRUPO, DESCRICAO) VALUES (1, 'LEVES'), (2, 'PESADOS'),"
                " (3, 'IMPLEMENTOS'), (4, 'AGRÍCOLAS'), (5, 'MOVIMENTAÇÃO INTERNA')");
        run(db, "INSERT INTO VELDO_FRO.DENOMINACAO (CODIGO_DENOMINACAO, DESCRICAO, TIPO_RODADO, "
                "TIPO_CARROCERIA) VALUES"
                " (1, 'CAMINHÃO', NULL, NULL), (2, 'CAVALO MECÂNICO', 3, 0), (3, 'SEMIRREBOQUE', 6, NULL),"
                " (4, 'CAMINHONETE', 5, 1), (5, 'AUTOMÓVEL', 6, 0), (6, 'MOTOCICLETA', 6, 0), (7, "
                "'MICRO-ÔNIBUS', 4, 2),"
                " (8, 'TRATOR', 6, 0), (9, 'EMPILHADEIRA', 6, 0)");
        run(db, "INSERT INTO VELDO_FRO.COR (CODIGO_COR, DESCRICAO) VALUES (1, 'BRANCO'), (2, 'PRATA'), (3, "
                "'PRETO'),"
                " (4, 'VERMELHO'), (5, 'AZUL'), (6, 'CINZA'), (7, 'AMARELO'), (8, 'VERDE')");
        Ins prop(db, "VELDO_FRO.PROPRIETARIO", "CODIGO_PROPRIETARIO, DESCRICAO, ID_ENTIDADE");
        for (int k = 0; k < kCompanyCount; ++k)
            prop.i(k + 1).t(kCompanies[k].name).null().go();
        prop.i(kCompanyCount + 1).t("TERCEIROS - AGREGADOS").i(c.customers.front()).go();
        run(db,
            "INSERT INTO VELDO_FRO.FERRAMENTA (CODIGO_FERRAMENTA, DESCRICAO) VALUES (1, 'MACACO HIDRÁULICO "
            "20 T'),"
            " (2, 'TRIÂNGULO DE SINALIZAÇÃO'), (3, 'EXTINTOR ABC 4 KG'), (4, 'CHAVE DE RODA'),"
            " (5, 'CABO DE AÇO PARA REBOQUE'), (6, 'KIT PRIMEIROS SOCORROS'), (7, 'CINTA DE AMARRAÇÃO 9 M'),"
            " (8, 'CALÇO DE RODA'), (9, 'LANTERNA RECARREGÁVEL'), (10, 'LONA DE COBERTURA')");
        run(db, "INSERT INTO VELDO_FRO.MARCA_PNEU (CODIGO_MARCA_PNEU, DESCRICAO) VALUES (1, 'MICHELIN'), (2, "
                "'PIRELLI'),"
                " (3, 'BRIDGESTONE'), (4, 'GOODYEAR'), (5, 'CONTINENTAL')");
        run(db,
            "INSERT INTO VELDO_FRO.MEDIDA (CODIGO_MEDIDA, DESCRICAO) VALUES (1, '295/80 R22.5'), (2, '275/80 "
            "R22.5'),"
            " (3, '215/75 R17.5'), (4, '265/70 R16'), (5, '195/55 R16'), (6, '100/90-18'), (7, '18.4-34'),"
            " (8, '6.50-10')");
        run(db, "INSERT INTO VELDO_FRO.TIPO_PNEU (CODIGO_TIPO_PNEU, DESCRICAO) VALUES (1, 'RADIAL LISO'),"
                " (2, 'RADIAL BORRACHUDO'), (3, 'DIAGONAL'), (4, 'MACIÇO')");
        run(db, "INSERT INTO VELDO_FRO.ESTADO_PNEU (CODIGO_ESTADO, DESCRICAO) VALUES (1, 'NOVO'), (2, "
                "'RECAPADO'),"
                " (3, 'SUCATA')");
        run(db, "INSERT INTO VELDO_FRO.LOCALIZACAO (CODIGO_LOCALIZACAO, DESCRICAO) VALUES (1, 'EM USO'),"
                " (2, 'ESTOQUE'), (3, 'RECAPAGEM'), (4, 'SUCATA'), (5, 'CONSERTO EXTERNO')");
        run(db, "INSERT INTO VELDO_FRO.BORRACHA (CODIGO_BORRACHA, DESCRICAO) VALUES (1, 'BANDAG BDR-HG'),"
                " (2, 'VIPAL VT110'), (3, 'TIPLER TRS')");
        run(db, "INSERT INTO VELDO_FRO.DESENHO_BANDA (CODIGO_DESENHO, DESCRICAO) VALUES (1, 'LISO'),"
                " (2, 'BORRACHUDO'), (3, 'MISTO')");
        run(db, "INSERT INTO VELDO_FRO.MOTIVO_RETIRADA_PNEU (CODIGO_MOTIVO, DESCRICAO) VALUES (1, 'DESGASTE "
                "NORMAL'),"
                " (2, 'RODÍZIO'), (3, 'AVARIA'), (4, 'FURO')");
        run(db, "INSERT INTO VELDO_FRO.CAUSA_RETIRADA_PNEU (CODIGO_CAUSA, DESCRICAO) VALUES (1, 'SULCO "
                "ABAIXO DO MÍNIMO'),"
                " (2, 'CORTE LATERAL'), (3, 'DESGASTE IRREGULAR'), (4, 'BOLHA NA BANDA')");
        run(db, "INSERT INTO VELDO_FRO.SUCATEAMENTO_PNEU (CODIGO_SUCATEAMENTO, DESCRICAO) VALUES"
                " (1, 'CARCAÇA CONDENADA'), (2, 'ESTOURO'), (3, 'FIM DE VIDA ÚTIL')");
        run(db, "INSERT INTO VELDO_FRO.TIPO_SERVICO (CODIGO_SERVICO, DESCRICAO) VALUES (1, 'RECAPAGEM'),"
                " (2, 'CONSERTO DE FURO'), (3, 'VULCANIZAÇÃO'), (4, 'RECAUCHUTAGEM')");
        run(db, "INSERT INTO VELDO_FRO.PREVENTIVA_TIPO (CODIGO_PREVENTIVA, DESCRICAO, GATILHO, "
                "UNIDADE_MEDIDA) VALUES"
                " (1, 'TROCA DE ÓLEO DO MOTOR', 1, 'KM'), (2, 'REVISÃO GERAL', 1, 'KM'),"
                " (3, 'LUBRIFICAÇÃO DO CHASSI', 3, 'DIAS'), (4, 'INSPEÇÃO DE FREIOS', 3, 'DIAS'),"
                " (5, 'TROCA DE FILTROS', 1, 'HS'), (6, 'INSPEÇÃO NA ENTRADA DA OFICINA', 2, NULL),"
                " (7, 'ALINHAMENTO E BALANCEAMENTO', 0, NULL)");
        // Positions: every abbreviation any diagram draws.
        Ins pos(db, "VELDO_FRO.POSICAO", "CODIGO_POSICAO, SIGLA_POSICAO, DESCRICAO_POSICAO, NR_EIXO");
        int code = 0;
        pos.i(++code).t("1U").t("EIXO 1 ÚNICO").i(1).go();
        pos.i(++code).t("2U").t("EIXO 2 ÚNICO").i(2).go();
        for (int a = 1; a <= 4; ++a) {
            pos.i(++code).t(fmt("%dE", a)).t(fmt("EIXO %d ESQUERDO", a)).i(a).go();
            pos.i(++code).t(fmt("%dD", a)).t(fmt("EIXO %d DIREITO", a)).i(a).go();
            pos.i(++code).t(fmt("%dEE", a)).t(fmt("EIXO %d ESQUERDO EXTERNO", a)).i(a).go();
            pos.i(++code).t(fmt("%dEI", a)).t(fmt("EIXO %d ESQUERDO INTERNO", a)).i(a).go();
            pos.i(++code).t(fmt("%dDE", a)).t(fmt("EIXO %d DIREITO EXTERNO", a)).i(a).go();
            pos.i(++code).t(fmt("%dDI", a)).t(fmt("EIXO %d DIREITO INTERNO", a)).i(a).go();
        }
        pos.i(++code).t("0ET1").t("ESTEPE 1").i(0).go();
        pos.i(++code).t("0ET2").t("ESTEPE 2").i(0).go();
    }
    // Maintenance lookups.
    run(db,
        "INSERT INTO VELDO_MAN.TIPO (SEQUENCIAL_TIPO, CODIGO_TIPO, DESCRICAO) VALUES (1, 'TOR', 'TORNOS'),"
        " (2, 'USI', 'CENTROS DE USINAGEM'), (3, 'PRE', 'PRENSAS'), (4, 'CMP', 'COMPRESSORES'),"
        " (5, 'GER', 'GRUPOS GERADORES'), (6, 'MOT', 'MOTORES ELÉTRICOS'), (7, 'BOM', 'BOMBAS'),"
        " (8, 'COL', 'COLHEITADEIRAS'), (9, 'REF', 'REFRIGERAÇÃO'), (10, 'EMP', 'EMPILHADEIRAS')");
    run(db, "INSERT INTO VELDO_MAN.RISCO_SERVICO_OS (SEQUENCIAL_RISCO, CODIGO_RISCO, DESCRICAO) VALUES"
            " (1, 'A', 'RISCO ALTO'), (2, 'M', 'RISCO MÉDIO'), (3, 'B', 'RISCO BAIXO')");
    run(db, "INSERT INTO VELDO_MAN.PRIORIDADE_SERVICO_OS (SEQUENCIAL_PRIORIDADE, CODIGO_PRIORIDADE, "
            "DESCRICAO) VALUES"
            " (1, '1', 'EMERGENCIAL'), (2, '2', 'URGENTE'), (3, '3', 'PROGRAMADA')");
    run(db, "INSERT INTO VELDO_MAN.SEGURANCA_OS (SEQUENCIAL_SEGURANCA, CODIGO_SEGURANCA, DESCRICAO) VALUES"
            " (1, 'EPI', 'USO OBRIGATÓRIO DE EPI'), (2, 'LOTO', 'BLOQUEIO E ETIQUETAGEM'),"
            " (3, 'PT', 'PERMISSÃO DE TRABALHO')");
    run(db,
        "INSERT INTO VELDO_MAN.PROVIDENCIA_OS (SEQUENCIAL_PROVIDENCIA, CODIGO_PROVIDENCIA, DESCRICAO) VALUES"
        " (1, 'PAR', 'PARAR O EQUIPAMENTO'), (2, 'MON', 'MONITORAR'), (3, 'SUB', 'SUBSTITUIR')");
    run(db, "INSERT INTO VELDO_MAN.PROCEDIMENTO_PADRAO (SEQUENCIAL_PROCEDIMENTO_PADRAO, "
            "CODIGO_PROCEDIMENTO_PADRAO,"
            " DESCRICAO) VALUES (1, 'POP-001', 'LUBRIFICAÇÃO GERAL'), (2, 'POP-002', 'INSPEÇÃO ELÉTRICA'),"
            " (3, 'POP-003', 'TROCA DE ROLAMENTOS'), (4, 'POP-004', 'LIMPEZA TÉCNICA')");
    run(db,
        "INSERT INTO VELDO_MAN.CARACTERISTICA_GERAL (ID_CARACTERISTICA_GERAL, CODIGO_CARACTERISTICA_GERAL, "
        "DESCRICAO)"
        " VALUES (1, 'POT', 'POTÊNCIA'), (2, 'TEN', 'TENSÃO'), (3, 'COR', 'CORRENTE NOMINAL'), (4, 'ROT', "
        "'ROTAÇÃO'),"
        " (5, 'PES', 'PESO'), (6, 'CAP', 'CAPACIDADE'), (7, 'PRE', 'PRESSÃO MÁXIMA'), (8, 'VAZ', 'VAZÃO'),"
        " (9, 'DIA', 'DIÂMETRO MÁXIMO TORNEÁVEL'), (10, 'CUR', 'CURSO')");
    // Characteristics of each type: (type, general, unit).
    run(db, "INSERT INTO VELDO_MAN.CARACTERISTICA (SEQUENCIAL_CARACTERISTICA, SEQUENCIAL_TIPO, "
            "ID_CARACTERISTICA_GERAL,"
            " UNIDADE_MEDIDA) VALUES (1, 1, 1, 'CV'), (2, 1, 9, 'MM'), (3, 1, 5, 'KG'), (4, 2, 1, 'CV'), (5, "
            "2, 10, 'MM'),"
            " (6, 2, 4, 'RPM'), (7, 3, 6, 'T'), (8, 3, 10, 'MM'), (9, 3, 7, 'BAR'), (10, 4, 8, 'PCM'), (11, "
            "4, 7, 'BAR'),"
            " (12, 4, 1, 'CV'), (13, 5, 1, 'KVA'), (14, 5, 2, 'V'), (15, 6, 1, 'CV'), (16, 6, 2, 'V'), (17, "
            "6, 3, 'A'),"
            " (18, 6, 4, 'RPM'), (19, 7, 8, 'M3/H'), (20, 7, 1, 'CV'), (21, 8, 1, 'CV'), (22, 8, 6, 'L'),"
            " (23, 9, 6, 'M3'), (24, 9, 2, 'V'), (25, 10, 6, 'KG'), (26, 10, 5, 'KG')");
    run(db, "INSERT INTO VELDO_MAN.VERIFICACAO_GERAL (SEQUENCIAL_VERIFICACAO_GERAL, CODIGO_VERIFICACAO, "
            "DESCRICAO) VALUES"
            " (1, 'V01', 'VERIFICAR NÍVEL DE ÓLEO'), (2, 'V02', 'VERIFICAR VAZAMENTOS'),"
            " (3, 'V03', 'VERIFICAR RUÍDOS ANORMAIS'), (4, 'V04', 'VERIFICAR TEMPERATURA DE OPERAÇÃO'),"
            " (5, 'V05', 'LIMPEZA GERAL'), (6, 'V06', 'VERIFICAR APERTO DE PARAFUSOS'),"
            " (7, 'V07', 'VERIFICAR TENSÃO DAS CORREIAS'), (8, 'V08', 'TESTAR DISPOSITIVOS DE SEGURANÇA')");
    {
        Ins ver(db, "VELDO_MAN.VERIFICACAO",
                "SEQUENCIAL_VERIFICACAO, SEQUENCIAL_TIPO, SEQUENCIAL_VERIFICACAO_GERAL");
        int key = 0;
        for (int type = 1; type <= 10; ++type)
            for (int g = 1; g <= 8; ++g)
                if ((g + type) % 3 != 0 || g == 8) ver.i(++key).i(type).i(g).go();
    }
    run(db,
        "INSERT INTO VELDO_MAN.FERRAMENTA (SEQUENCIAL_FERRAMENTA, CODIGO_FERRAMENTA, DESCRICAO) VALUES"
        " (1, 101, 'JOGO DE CHAVES DE BOCA 6-32 MM'), (2, 102, 'TORQUÍMETRO 40-200 NM'), (3, 103, "
        "'MULTÍMETRO DIGITAL'),"
        " (4, 104, 'ALICATE AMPERÍMETRO'), (5, 105, 'EXTRATOR DE ROLAMENTOS'), (6, 106, 'GRAXEIRA MANUAL'),"
        " (7, 107, 'PAQUÍMETRO 150 MM'), (8, 108, 'RELÓGIO COMPARADOR')");
    run(db, "INSERT INTO VELDO_MAN.LUBRIFICANTE (SEQUENCIAL_LUBRIFICANTE, CODIGO_LUBRIFICANTE, "
            "CODIGO_MATERIAL) VALUES"
            " (1, 10, 4), (2, 20, 5), (3, 30, 6), (4, 40, 7)");
    run(db, "INSERT INTO VELDO_MAN.PONTO_LUBRIFICACAO (SEQUENCIAL_PONTO_LUBRIFICACAO, "
            "CODIGO_PONTO_LUBRIFICACAO, DESCRICAO)"
            " VALUES (1, 1, 'MANCAL DIANTEIRO'), (2, 2, 'MANCAL TRASEIRO'), (3, 3, 'CAIXA DE ENGRENAGENS'),"
            " (4, 4, 'BARRAMENTO'), (5, 5, 'RESERVATÓRIO HIDRÁULICO'), (6, 6, 'CÁRTER')");
    run(db, "INSERT INTO VELDO_MAN.TIPO_CLASSIFICACAO (SEQUENCIAL_TIPO_CLASSIFICACAO, "
            "CODIGO_TIPO_CLASSIFICACAO, DESCRICAO)"
            " VALUES (1, 1, 'CRITICIDADE A'), (2, 2, 'CRITICIDADE B'), (3, 3, 'CRITICIDADE C'),"
            " (4, 12, 'MÁQUINA SUJEITA À NR-12'), (5, 13, 'VASO DE PRESSÃO NR-13')");
    run(db, "INSERT INTO VELDO_MAN.TIPO_PARAMETRO (SEQUENCIAL_TIPO_PARAMETRO, CODIGO_TIPO_PARAMETRO, "
            "DESCRICAO) VALUES"
            " (1, 1, 'TEMPERATURA'), (2, 2, 'PRESSÃO'), (3, 3, 'VELOCIDADE'), (4, 4, 'VIBRAÇÃO')");
    run(db, "INSERT INTO VELDO_MAN.PROCESSO (SEQUENCIAL_PROCESSO, CODIGO_PROCESSO, DESCRICAO) VALUES (1, 1, "
            "'USINAGEM'),"
            " (2, 2, 'CONFORMAÇÃO'), (3, 3, 'AR COMPRIMIDO'), (4, 4, 'GERAÇÃO DE ENERGIA'), (5, 5, "
            "'BOMBEAMENTO'),"
            " (6, 6, 'REFRIGERAÇÃO')");
    run(db,
        "INSERT INTO VELDO_MAN.PARAMETRO_PROCESSO (SEQUENCIAL_PARAMETRO_PROCESSO, NUMERO_PARAMETRO_PROCESSO,"
        " DESCRICAO, SEQUENCIAL_TIPO_PARAMETRO, SEQUENCIAL_PROCESSO) VALUES"
        " (1, 101, 'TEMPERATURA DO FLUIDO DE CORTE', 1, 1), (2, 102, 'ROTAÇÃO DO EIXO ÁRVORE', 3, 1),"
        " (3, 201, 'PRESSÃO DE TRABALHO DA PRENSA', 2, 2), (4, 301, 'PRESSÃO DA LINHA DE AR', 2, 3),"
        " (5, 302, 'TEMPERATURA DO ÓLEO DO COMPRESSOR', 1, 3), (6, 401, 'TEMPERATURA DA ÁGUA DO MOTOR', 1, "
        "4),"
        " (7, 501, 'PRESSÃO DE RECALQUE', 2, 5), (8, 502, 'VIBRAÇÃO DO MANCAL', 4, 5),"
        " (9, 601, 'TEMPERATURA DA CÂMARA', 1, 6), (10, 402, 'VIBRAÇÃO DO GERADOR', 4, 4)");
}

// Decides every asset: company, kind, dates, values, origin, write-off.
void planAssets(Context& c, int count) {
    Rng r = stream(c.seed, 2);
    const auto& list = templates();
    c.assets.resize(std::size_t(count));
    // Per company and kind, the template weights.
    std::vector<std::vector<int>> byKind(4);
    for (int t = 0; t < int(list.size()); ++t)
        byKind[list[t].kind].push_back(t);
    auto chooseTemplate = [&](int company, Kind k) {
        double total = 0;
        for (int t : byKind[k])
            total += list[std::size_t(t)].weight[std::size_t(company - 1)];
        if (total <= 0) return byKind[k].front();
        double x = r.unit() * total;
        for (int t : byKind[k]) {
            x -= list[std::size_t(t)].weight[std::size_t(company - 1)];
            if (x < 0) return t;
        }
        return byKind[k].back();
    };
    for (int n = 0; n < count; ++n) {
        Asset& a = c.assets[std::size_t(n)];
        a.id = n + 1;
        a.code = 1000 + n + 1;
        double x = r.unit();
        a.company = kCompanyCount;
        for (int k = 0; k < kCompanyCount; ++k) {
            x -= kCompanies[k].share;
            if (x < 0) {
                a.company = k + 1;
                break;
            }
        }
        const double kindRoll = r.unit();
        Kind kind = kindRoll < 0.15 ? kVehicle : kindRoll < 0.25 ? kEquipment : kPlain;
        if (kind == kEquipment && r.chance(0.08)) kind = kBoth;
        a.tmpl = chooseTemplate(a.company, kind);
        const TemplateDef& t = list[std::size_t(a.tmpl)];
        a.vehicle = t.kind == kVehicle || t.kind == kBoth;
        a.equipment = t.kind == kEquipment || t.kind == kBoth;
        // Vehicles and equipment take a model their module knows; plain assets any.
        std::vector<int> models;
        for (int m : c.cat.byTemplate[std::size_t(a.tmpl)]) {
            const ModelRef& ref = c.cat.models[std::size_t(m - 1)];
            if ((a.vehicle && !ref.fleet) || (a.equipment && !ref.maint)) continue;
            models.push_back(m);
        }
        // A model the module does not know makes a plain asset of a vehicle or equipment kind.
        const auto& all = c.cat.byTemplate[std::size_t(a.tmpl)];
        if (models.size() < all.size() && r.chance(0.04)) {
            for (int m : all)
                if (std::find(models.begin(), models.end(), m) == models.end()) a.model = m;
            a.vehicle = a.equipment = false;
        } else {
            a.model = r.of(models);
        }
        a.category = t.category;
        const CategoryDef& cat = kCategories[a.category - 1];

        // Recent years weigh more: the register keeps growing.
        const double age = std::pow(r.unit(), 1.8);
        a.acquired = kToday - 1 - int(age * double(kToday - 1 - kEarliest));
        a.value = cents(r.real(t.minValue, t.maxValue));
        a.rate = cat.rate;
        a.life = cat.life;
        a.base = cat.calc ? a.value : 0;
        if (!cat.noActivation || r.chance(0.5)) a.activated = std::min(kToday - 1, a.acquired + r.below(30));
        a.origemN = r.chance(0.22);
        if (a.origemN || r.chance(0.6)) a.supplier = r.of(c.suppliers);
        a.local = r.range(1, int(std::size(kLocals)));
        a.costObject = kLocalCost[a.local - 1] ? kLocalCost[a.local - 1] : r.range(1, kActiveCostObjects);
        if (r.chance(0.8)) a.responsible = r.of(c.employees).code;
        if (a.vehicle || a.equipment || a.category == cInformatica || r.chance(0.4)) a.serial = serial(r);
        if (a.vehicle) a.plate = plate(r);
        a.description = t.name;
        a.description += ' ';
        a.description += c.cat.models[std::size_t(a.model - 1)].name;
        // Depreciation accumulated before the system posted any.
        if (cat.calc && a.activated && monthOf(a.activated) < kLedgerStart) {
            const int months = kLedgerStart - monthOf(a.activated);
            a.before = std::min(a.base, cents(a.base * a.rate / 1200.0 * months));
        }
        // CIAP credit on machines and vehicles bought with ICMS.
        if ((a.vehicle || a.equipment || a.category == cMaquinas || a.category == cAgricolas) &&
            r.chance(0.45)) {
            static const double aliquots[] = {0.07, 0.12, 0.17, 0.18};
            const double aliquot = r.pick(aliquots);
            a.ciapOriginal = cents(a.value * aliquot);
            a.ciapCount = r.chance(0.8) ? 48 : r.range(6, 47);
            a.ciapBase = a.ciapCount == 48 ? a.ciapOriginal : cents(a.ciapOriginal * a.ciapCount / 48.0);
            if (a.ciapCount == 48) a.ciapOriginal = 0;
        }
        // Write-offs: manual, by a sale or transfer invoice, or by returning it to the supplier.
        if (r.chance(0.15)) {
            const double w = r.unit();
            a.writeOff = a.origemN && w < 0.15 ? wReturn : w < 0.55 ? wManual : wInvoice;
            const int span = std::max(1, kToday - 1 - a.acquired);
            a.writtenOff =
                a.writeOff == wReturn ? a.acquired + r.range(3, 40) : a.acquired + 1 + r.below(span);
            a.writtenOff = std::min(a.writtenOff, kToday - 1);
            a.writeOffType = a.writeOff == wReturn ? 7 : a.writeOff == wManual ? r.range(2, 5) : 1;
        }
    }
}

// Every way of writing an asset off appears at least once, whatever the size and seed, so the
// demo can show each of them.
void ensureEveryWriteOff(Context& c) {
    bool seen[4] = {};
    for (const Asset& a : c.assets)
        seen[a.writeOff] = true;
    auto first = [&](auto wanted) -> Asset* {
        for (Asset& a : c.assets)
            if (a.writeOff == wNone && wanted(a)) return &a;
        return nullptr;
    };
    auto writeOff = [](Asset* a, WriteOff how, int type) {
        if (!a) return;
        a->writeOff = how;
        a->writtenOff = std::min(kToday - 1, a->acquired + (how == wReturn ? 10 : 200));
        a->writeOffType = type;
    };
    if (!seen[wReturn]) writeOff(first([](const Asset& a) { return a.origemN; }), wReturn, 7);
    if (!seen[wInvoice]) writeOff(first([](const Asset& a) { return !a.origemN; }), wInvoice, 1);
    if (!seen[wManual]) writeOff(first([](const Asset& a) { return !a.origemN && !a.vehicle; }), wManual, 2);
}

// Links between assets: equipment hierarchies and aggregates.
void planLinks(Context& c) {
    Rng r = stream(c.seed, 3);
    const auto& list = templates();
    std::vector<std::vector<int>> equipmentOf(kCompanyCount + 1), plainOf(kCompanyCount + 1);
    for (Asset& a : c.assets) {
        if (a.equipment) {
            if (list[std::size_t(a.tmpl)].component && !equipmentOf[std::size_t(a.company)].empty() &&
                r.chance(0.6))
                a.parentEquipment = r.of(equipmentOf[std::size_t(a.company)]);
            equipmentOf[std::size_t(a.company)].push_back(a.id);
        }
    }
    // Aggregates: plain, active, "C" assets hung on a main asset of the same company.
    for (Asset& a : c.assets) {
        auto& pool = plainOf[std::size_t(a.company)];
        const bool candidate = !a.vehicle && !a.equipment && !a.origemN && a.writeOff == wNone &&
                               a.category != cTerrenos && a.category != cEdificacoes;
        if (candidate && !pool.empty() && r.chance(0.04)) {
            Asset& main = c.assets[std::size_t(r.of(pool) - 1)];
            if (main.writeOff == wNone || main.writeOff == wManual) {
                a.aggregateOf = main.id;
                // An aggregate follows its main asset's write-off.
                if (main.writeOff == wManual && main.writtenOff > a.acquired) {
                    a.writeOff = wManual;
                    a.writtenOff = main.writtenOff;
                    a.writeOffType = main.writeOffType;
                }
                continue;
            }
        }
        if (a.writeOff == wNone || a.writeOff == wManual) pool.push_back(a.id);
    }
}

// The first months of the ledger the asset gets, the last, and the month it was fully depreciated.
struct LedgerSpan {
    int first = 0, stop = -1;
    double monthly = 0;
};

LedgerSpan ledgerSpan(const Asset& a) {
    LedgerSpan s;
    if (!kCategories[a.category - 1].calc || !a.activated || a.base <= 0) return s;
    s.monthly = cents(a.base * a.rate / 1200.0);
    if (s.monthly <= 0) return s;
    const int lastMonth = monthOf(kToday) - 1;
    s.first = std::max(kLedgerStart, monthOf(a.activated) + 1);
    s.stop = a.writtenOff ? std::min(lastMonth, monthOf(a.writtenOff) - 1) : lastMonth;
    return s;
}

int fullyDepreciatedOn(const Asset& a) {
    if (a.base > 0 && a.before >= a.base) return firstDay(kLedgerStart) - 1;
    const LedgerSpan s = ledgerSpan(a);
    double total = a.before;
    for (int month = s.first; month <= s.stop && s.monthly > 0; ++month) {
        total = cents(total + std::min(s.monthly, cents(a.base - total)));
        if (total >= a.base) return firstDay(month + 1) - 1;
    }
    return 0;
}

void fillInvoicesAndAssets(Context& c) {
    Rng r = stream(c.seed, 4);
    auto* db = c.db;
    Ins nota(db, "VELDO_MAT.NOTA_ENTRADA",
             "SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, DATA_ENTRADA, CODIGO_FORNECEDOR, "
             "VALOR_TOTAL, MODELO, CHAVE_ACESSO");
    Ins item(db, "VELDO_MAT.ITEM_ENTRADA",
             "SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, QUANTIDADE, VALOR_UNITARIO, "
             "VALOR_TOTAL, NUMERO_ITEM");
    Ins itemBem(db, "VELDO_MAT.ITEM_ENTRADA_BEM", "ID_ITEM_ENTRADA_BEM, SEQUENCIAL_ITEM_ENTRADA, ID_BEM");
    // Purchase invoices: consecutive "N" assets of a company often share one.
    struct Open {
        int invoice = 0, day = 0, supplier = 0, items = 0;
        std::string number;
        double total = 0;
    };
    std::vector<Open> open(kCompanyCount + 1);
    std::vector<double> totals;                  // by invoice key - 1
    std::vector<std::array<qint64, 5>> invoices; // key, company, number, day, supplier
    int invoiceKey = 0, itemKey = 0, number = 4100;
    for (Asset& a : c.assets) {
        if (!a.origemN) {
            if (a.supplier) a.invoiceNumber = std::to_string(r.range(1000, 999999));
            continue;
        }
        Open& o = open[std::size_t(a.company)];
        if (o.invoice && o.items < 4 && r.chance(0.45) && a.writeOff != wReturn) {
            a.acquired = o.day;
            a.supplier = o.supplier;
            if (a.activated) a.activated = std::min(kToday - 1, a.acquired + r.below(20));
            if (a.writtenOff && a.writtenOff <= a.acquired) a.writtenOff = a.acquired + 1;
        } else {
            o = Open{++invoiceKey, a.acquired, a.supplier, 0, std::to_string(number += r.range(1, 40)), 0};
            invoices.push_back({o.invoice, a.company, number, a.acquired, a.supplier});
            totals.push_back(0);
        }
        a.itemNumber = ++o.items;
        a.invoice = o.invoice;
        a.item = ++itemKey;
        a.invoiceNumber = o.number;
        totals[std::size_t(o.invoice - 1)] += a.value;
    }
    for (std::size_t k = 0; k < invoices.size(); ++k) {
        const auto& v = invoices[k];
        nota.i(v[0]).i(v[1]).i(v[2]).t("1").day(int(v[3]), 9 * 3600).i(v[4]).d(cents(totals[k]));
        nota.t("55").t(nfeKey(ymdOf(int(v[3])), int(v[4]), 1, int(v[2]), int(v[0]))).go();
    }
    for (const Asset& a : c.assets) {
        if (!a.item) continue;
        item.i(a.item).i(a.invoice).i(16).i(1).d(a.value).d(a.value).i(a.itemNumber).go();
        itemBem.i(a.item).i(a.item).i(a.id).go();
    }

    Ins bem(db, "VELDO_FIS.BEM",
            "ID_BEM, CODIGO_EMPRESA, CODIGO_BEM, DESCRICAO, COMPLEMENTO, ID_CATEGORIA, ID_MARCA_BEM, "
            "ID_MODELO_BEM, NUMERO_SERIE, NUMERO_NOTA, CODIGO_FORNECEDOR, DATA_AQUISICAO, VALOR_AQUISICAO, "
            "VALOR_MERCADO, VALOR_BASE_DEPRECIACAO, VIDA_UTIL, TAXA_DEPRECIACAO, "
            "VALOR_DEPRECIACAO_ACUMULADA, DEPRECIADO, DATA_DEPRECIADO, CODIGO_OBJETO_CUSTO, ID_LOCAL, "
            "RESPONSAVEL, OBSERVACAO_LOCAL, DATA_BAIXA, USUARIO_BAIXA, ID_TIPO_BAIXA_BEM, OBSERVACAO_BAIXA, "
            "USUARIO_CRIACAO, DATA_CRIACAO, ORIGEM, SEQUENCIAL_ITEM_ENTRADA, VALOR_BASE_CIAP, "
            "NUMERO_PARCELA_CIAP, VALOR_ORIGINAL_CIAP, DATA_ATIVACAO, NUMERO_PLACA_REGISTRO, ANO_FABRICACAO, "
            "ID_INTEGRACAO_CONTABIL, DATA_INATIVACAO_CREDITO_PC, FOTO, ID_ITEM_NOTA_DEVOLUCAO");
    const char* const complements[] = {"PATRIMÔNIO ETIQUETADO", "COM NOTA FISCAL NA PASTA DO SETOR",
                                       "ADQUIRIDO PARA AMPLIAÇÃO", "GARANTIA DE 12 MESES",
                                       "TRANSFERIDO DA MATRIZ"};
    const char* const localNotes[] = {"PRÓXIMO À ENTRADA", "2º ANDAR", "SETOR DE COMPRAS", "BAIA 3",
                                      "AO LADO DO ALMOXARIFADO"};
    const char* const writeOffNotes[] = {
        "BEM INSERVÍVEL CONFORME LAUDO TÉCNICO", "BOLETIM DE OCORRÊNCIA REGISTRADO",
        "NÃO LOCALIZADO NO INVENTÁRIO ANUAL", "DOADO A ENTIDADE BENEFICENTE"};
    const std::string others[] = {"GERENTE", "CONSULTA"};
    for (Asset& a : c.assets) {
        // Invoice grouping may have moved the acquisition date.
        if (a.activated && a.activated < a.acquired) a.activated = a.acquired;
        if (a.writtenOff && a.writtenOff < a.acquired) a.writtenOff = a.acquired;
        a.depreciatedOn = fullyDepreciatedOn(a);
        const ModelRef& m = c.cat.models[std::size_t(a.model - 1)];
        const Ymd built = ymdOf(a.acquired);
        const bool photo = !c.photos.empty() && r.chance(0.08);
        bem.i(a.id).i(a.company).i(a.code).t(a.description);
        bem.t(r.chance(0.25) ? r.pick(complements) : nullptr);
        bem.i(a.category).i(m.brand).i(a.model).opt(a.serial);
        bem.opt(a.invoiceNumber).key(a.supplier).day(a.acquired);
        bem.d(a.value).d(r.chance(0.3) ? cents(a.value * r.real(0.4, 1.1)) : 0.0);
        bem.d(a.base).d(a.life).d(a.rate).d(a.before);
        bem.i(a.depreciatedOn ? 1 : 0).day(a.depreciatedOn);
        bem.key(a.costObject).key(a.local);
        if (a.responsible)
            bem.t(c.employees[std::size_t(a.responsible - 1)].name);
        else
            bem.null();
        bem.t(r.chance(0.15) ? r.pick(localNotes) : nullptr);
        if (a.writeOff != wNone) {
            bem.day(a.writtenOff).t(r.chance(0.7) ? c.user : others[r.below(2)]).i(a.writeOffType);
            bem.t(a.writeOff == wManual ? r.pick(writeOffNotes) : nullptr);
        } else {
            bem.null().null().null().null();
        }
        bem.t(a.id % 7 == 0 ? others[0] : c.user)
            .day(std::max(a.acquired, a.activated), 8 * 3600 + r.below(36000));
        bem.t(a.origemN ? "N" : "C").key(a.item);
        if (a.ciapBase > 0)
            bem.d(a.ciapBase).i(a.ciapCount).d(a.ciapOriginal);
        else
            bem.null().null().null();
        bem.day(a.activated).opt(a.plate);
        bem.opt(a.vehicle ? std::to_string(built.y - r.below(2)) : std::string());
        bem.key(monthOf(a.acquired) < kLedgerStart && r.chance(0.7) ? 500000 + a.id : 0);
        bem.day(r.chance(0.02) ? firstDay(monthOf(a.acquired) + 12) : 0);
        if (photo)
            bem.b(c.photos[std::size_t(a.id) % c.photos.size()]);
        else
            bem.null();
        bem.key(a.writeOff == wReturn ? a.id : 0); // the return item shares the asset's key
        bem.go();
    }
}

// Outgoing invoices that wrote assets off, and returns to suppliers.
void fillWriteOffDocuments(Context& c) {
    Rng r = stream(c.seed, 5);
    auto* db = c.db;
    Ins saida(db, "VELDO_MAT.NOTA_SAIDA",
              "SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, DATA_EMISSAO, ID_ENTIDADE, "
              "SEQUENCIAL_CATEGORIA_PEDIDO, VALOR_TOTAL, SITUACAO, VALOR_TRIBUTADO");
    Ins servico(db, "VELDO_MAT.ITEM_NOTA_SERVICO",
                "SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, ID_BEM, DESCRICAO, VALOR");
    Ins devolucao(db, "VELDO_MAT.NOTA_DEVOLUCAO",
                  "ID_NOTA_DEVOLUCAO, CODIGO_EMPRESA, SEQUENCIAL_NOTA_SAIDA, DATA_DEVOLUCAO");
    Ins entrada(db, "VELDO_MAT.ENTRADA_NOTA_DEVOLUCAO",
                "ID_ENTRADA_NOTA_DEVOLUCAO, ID_NOTA_DEVOLUCAO, SEQUENCIAL_NOTA_ENTRADA");
    Ins itemDev(
        db, "VELDO_MAT.ITEM_NOTA_DEVOLUCAO",
        "ID_ITEM_NOTA_DEVOLUCAO, ID_ENTRADA_NOTA_DEVOLUCAO, SEQUENCIAL_ITEM_ENTRADA, QUANTIDADE, VALOR");
    int key = 0, itemKey = 0, returnKey = 0;
    std::vector<int> number(kCompanyCount + 1, 20000);
    for (const Asset& a : c.assets) {
        const double price = cents(a.value * r.real(0.2, 0.9));
        if (a.writeOff == wInvoice) {
            const bool transfer = r.chance(0.25);
            const int entity = transfer ? c.customers[1] : r.of(c.customers);
            saida.i(++key)
                .i(a.company)
                .i(number[std::size_t(a.company)] += r.range(1, 30))
                .t("1")
                .day(a.writtenOff, 10 * 3600);
            saida.i(entity).i(transfer ? 3 : 2).d(price).t("N").null().go();
            servico.i(++itemKey).i(key).i(a.id).t(a.description.substr(0, 100)).d(price).go();
        } else if (a.writeOff == wManual && r.chance(0.1)) {
            // Sent for repair before it was given up: an invoice that does not count as a write-off.
            const int day = std::max(a.acquired, a.writtenOff - r.range(5, 60));
            saida.i(++key)
                .i(a.company)
                .i(number[std::size_t(a.company)] += r.range(1, 30))
                .t("1")
                .day(day, 10 * 3600);
            saida.i(r.of(c.customers)).i(4).d(price).t("N").null().go();
            servico.i(++itemKey).i(key).i(a.id).t(a.description.substr(0, 100)).d(price).go();
        } else if (a.writeOff == wReturn) {
            const int entity = 1000 + a.supplier;
            saida.i(++key)
                .i(a.company)
                .i(number[std::size_t(a.company)] += r.range(1, 30))
                .t("1")
                .day(a.writtenOff, 11 * 3600);
            saida.i(entity).i(5).d(a.value).t("N").d(a.value).go();
            devolucao.i(++returnKey).i(a.company).i(key).day(a.writtenOff).go();
            entrada.i(returnKey).i(returnKey).i(a.invoice).go();
            itemDev.i(a.id).i(returnKey).i(a.item).i(1).d(a.value).go();
        }
    }
    // A cancelled sale: no asset of it is written off.
    if (!c.assets.empty()) {
        saida.i(++key)
            .i(1)
            .i(19999)
            .t("1")
            .day(kToday - 40, 15 * 3600)
            .i(c.customers.front())
            .i(2)
            .d(1500)
            .t("C")
            .d(1500)
            .go();
    }
    // Each company's sales of goods in the demo's last month and on its "today", most of each
    // invoice taxed: the taxed and total outputs the CIAP block of those months reads. A stream of
    // their own, so that the rows above stay as they were.
    Rng v = stream(c.seed, 9);
    if (c.customers.empty()) return;
    for (int company = 1; company <= kCompanyCount; ++company) {
        for (int day = kToday - 29; day <= kToday; day += v.range(2, 6)) {
            const double total = cents(v.real(800, 25000));
            saida.i(++key).i(company).i(number[std::size_t(company)] += 1).t("1").day(day, 14 * 3600);
            saida.i(v.of(c.customers)).i(1).d(total).t("N").d(cents(total * v.real(0.6, 1.0))).go();
        }
        // Today's, so that the current month has outputs from its first day.
        const double total = cents(v.real(800, 25000));
        saida.i(++key).i(company).i(number[std::size_t(company)] += 1).t("1").day(kToday, 9 * 3600);
        saida.i(v.of(c.customers)).i(1).d(total).t("N").d(cents(total * 0.8)).go();
    }
}

// Depreciation ledger, revaluations, CIAP plans, aggregates and location history.
void fillLedgers(Context& c) {
    Rng r = stream(c.seed, 6);
    auto* db = c.db;
    Ins dep(db, "VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO",
            "ID_CONTA_CORRENTE_DEPRECIACAO, ID_BEM, ID_BEM_REAVALIACAO, DATA_REFERENCIA, VALOR, "
            "ID_HISTORICO_DEPRECIACAO");
    Ins reav(db, "VELDO_FIS.BEM_REAVALIACAO",
             "ID_BEM_REAVALIACAO, ID_BEM, DATA_REAVALIACAO, DESCRICAO, VALOR_REAVALIACAO, "
             "TEMPO_REMANESCENTE, TAXA_REMANESCENTE, VALOR_BASE_DEPRECIACAO_BEM, VALOR_RESIDUAL_BEM, "
             "VIDA_UTIL_BEM, TAXA_DEPRECIACAO_BEM, VALOR_DEPRECIACAO_REAVALIACAO, TAXA_DEPRECIACAO_BEM_NOVO, "
             "USUARIO_CRIACAO, DATA_CRIACAO, VALOR_RESIDUAL_REAVALIACAOANT, VALOR_DEPRECIACAO_ACUMULADA");
    qint64 entry = 0;
    int revaluations = 0;
    for (const Asset& a : c.assets) {
        const LedgerSpan span = ledgerSpan(a);
        const double monthly = span.monthly;
        if (monthly <= 0) continue;
        double total = a.before;
        int month = span.first;
        const int stop = span.stop;
        // A revaluation halfway through the asset's posted months.
        int revalMonth = 0;
        double revalMonthly = 0;
        if (a.writeOff == wNone && stop - month > 8 && total < a.base * 0.7 && r.chance(0.05)) {
            revalMonth = month + (stop - month) / 2;
            const double posted = total + monthly * (revalMonth - month);
            const double residual = cents(a.base - posted);
            const double value = cents(residual * r.real(1.2, 1.7));
            const int remaining = r.range(3, 8);
            const double rate = cents(100.0 / remaining);
            const double increase = cents(value - residual);
            revalMonthly = cents(increase * rate / 1200.0);
            reav.i(++revaluations)
                .i(a.id)
                .day(firstDay(revalMonth))
                .t("REAVALIAÇÃO CONFORME LAUDO DE AVALIAÇÃO");
            reav.d(value).d(remaining).d(rate).d(a.base).d(residual).d(a.life).d(a.rate).d(increase).d(rate);
            reav.t(c.user).day(firstDay(revalMonth) + 2, 14 * 3600).d(0).d(0).go();
        }
        for (; month <= stop && total < a.base; ++month) {
            const double v = std::min(monthly, cents(a.base - total));
            total = cents(total + v);
            // Runs carry their history key; a few entries were posted by hand.
            const qint64 run = month - kLedgerStart + 1;
            dep.i(++entry).i(a.id).null().day(firstDay(month)).d(v);
            if (r.chance(0.02))
                dep.null();
            else
                dep.i(run);
            dep.go();
            if (revalMonth && month >= revalMonth) {
                dep.i(++entry).i(a.id).i(revaluations).day(firstDay(month)).d(revalMonthly).i(run).go();
            }
        }
    }

    // CIAP instalments from the acquisition month; those after a write-off are cancelled.
    Ins ciap(db, "VELDO_FIS.CONTA_CORRENTE_CIAP",
             "ID_CONTA_CORRENTE_CIAP, ID_BEM, NUMERO_PARCELA, ANO, MES, VALOR, ATIVO, DATA_REFERENCIA");
    Ins copy(db, "VELDO_MAT.ITEM_ENTRADA_BEM_CIAP",
             "ID_ITEM_ENTRADA_BEM_CIAP, SEQUENCIAL_ITEM_ENTRADA, NUMERO_PARCELA, VALOR");
    qint64 ciapKey = 0, copyKey = 0;
    for (const Asset& a : c.assets) {
        if (a.ciapBase <= 0) continue;
        const double each = cents(a.ciapBase / a.ciapCount);
        const int first = monthOf(a.acquired);
        for (int k = 1; k <= a.ciapCount; ++k) {
            const int month = first + k - 1;
            const double v = k < a.ciapCount ? each : cents(a.ciapBase - each * (a.ciapCount - 1));
            const bool cancelled = a.writtenOff && month > monthOf(a.writtenOff);
            ciap.i(++ciapKey).i(a.id).i(k).i(month / 12).i(month % 12 + 1).d(v).i(cancelled ? 0 : 1);
            ciap.day(firstDay(month)).go();
            if (a.item) copy.i(++copyKey).i(a.item).i(k).d(v).go();
        }
    }

    Ins agregado(db, "VELDO_FIS.BEM_AGREGADO",
                 "ID_BEM_AGREGADO, ID_BEM, ID_AGREGADO, DATA_ATIVACAO, VALOR_BASE_DEPRECIACAO, DATA_CRIACAO, "
                 "USUARIO_CRIACAO");
    int aggregateKey = 0;
    for (const Asset& a : c.assets) {
        if (!a.aggregateOf) continue;
        agregado.i(++aggregateKey).i(a.aggregateOf).i(a.id).day(a.activated).d(a.base);
        agregado.day(std::max(a.acquired, c.assets[std::size_t(a.aggregateOf - 1)].acquired) + 3, 9 * 3600);
        agregado.t(c.user).go();
    }

    // Location history: a few earlier places, people and cost objects ending in the current ones.
    Ins hist(db, "VELDO_FIS.HISTORICO_BEM",
             "ID_HISTORICO_BEM, ID_BEM, DATA, USUARIO, TIPO, NOME_CAMPO, VALOR_ANTERIOR, VALOR_ATUAL");
    qint64 histKey = 0;
    for (const Asset& a : c.assets) {
        if (!r.chance(0.25)) continue;
        const int start = std::max(a.acquired, a.activated) + 5;
        const int end = a.writtenOff ? a.writtenOff : kToday - 1;
        if (end - start < 30) continue;
        const int changes = r.range(1, 3);
        std::vector<int> days;
        for (int k = 0; k < changes; ++k)
            days.push_back(start + r.below(end - start));
        std::sort(days.begin(), days.end());
        // Walk back from the current values.
        int local = a.local;
        int cost = a.costObject;
        std::string person = a.responsible ? c.employees[std::size_t(a.responsible - 1)].name : std::string();
        std::vector<std::array<std::string, 3>> rows; // field, before, after, newest first
        for (int k = changes - 1; k >= 0; --k) {
            const int what = r.below(3);
            if (what == 0) {
                int earlier = r.range(1, int(std::size(kLocals)));
                if (earlier == local) earlier = earlier % int(std::size(kLocals)) + 1;
                rows.push_back({"ID_LOCAL", std::to_string(earlier), std::to_string(local)});
                local = earlier;
            } else if (what == 1) {
                std::string earlier = r.of(c.employees).name;
                if (earlier == person) earlier = c.employees.front().name;
                rows.push_back({"RESPONSAVEL", earlier, person});
                person = earlier;
            } else {
                int earlier = r.range(1, kActiveCostObjects);
                if (earlier == cost) earlier = earlier % kActiveCostObjects + 1;
                rows.push_back({"CODIGO_OBJETO_CUSTO", std::to_string(earlier), std::to_string(cost)});
                cost = earlier;
            }
        }
        for (int k = 0; k < changes; ++k) {
            const auto& row = rows[std::size_t(changes - 1 - k)];
            hist.i(++histKey).i(a.id).day(days[std::size_t(k)], 9 * 3600 + r.below(30000)).t(c.user).i(3);
            hist.t(row[0]).opt(row[1]).opt(row[2]).go();
        }
    }
}

// Vehicles with everything the fleet pages show.
void fillFleet(Context& c) {
    Rng r = stream(c.seed, 7);
    auto* db = c.db;
    const auto& list = templates();
    Ins eq(db, "VELDO_FRO.EQUIPAMENTO",
           "CODIGO_EQUIPAMENTO, CODIGO_MATERIAL, CODIGO_OBJETO_CUSTO, CODIGO_DENOMINACAO, CODIGO_MARCA, "
           "CODIGO_MODELO, CODIGO_TIPO, CODIGO_GRUPO, CODIGO_PROPRIETARIO, CODIGO_COR, "
           "ID_ENTIDADE_MOTORISTA, ANO_MODELO, NUMERO_CHASSIS, CAPACIDADE_CARGA, NUMERO_PLACA, "
           "ATIVO_INATIVO, ODOMETRO_HORIMETRO, MEDIA_CONSUMO, CAPACIDADE_TANQUE, VIDA_UTIL, DATA_AQUISICAO, "
           "VALOR_AQUISICAO, OBSERVACAO, DATA_BAIXA, CONDICAO_EQUIPAMENTO, VALOR_DEPRECIACAO, "
           "TIPO_DEPRECIACAO, ULTIMO_ODOMETRO_HORIMETRO, ULTIMA_OPERACAO, SITUACAO, ORIGEM, NUMERO_MOTOR, "
           "NUMERO_SERIE, CAPACIDADE_M3, ID_BEM, UF_PLACA, CIDADE_PLACA, RNTRC, TARA_KG, RENAVAM, "
           "TIPO_RODADO, TIPO_CARROCERIA, ID_CATEGORIA_META, CARIMBO_RECEPCAO");
    struct Vehicle {
        int code;
        int company;
        int fleetType;
        int model; // fleet model code
        bool active;
        bool motor;
        double reading;
        int driver;
        int meta;
        int since; // day it entered the fleet
    };
    std::vector<Vehicle> fleet;
    std::vector<int> drivers;
    for (const Employee& e : c.employees)
        if (e.driver) drivers.push_back(e.code);
    if (drivers.empty()) drivers.push_back(1);
    const char* const vin = "9BWZZZ377VT004251";
    for (const Asset& a : c.assets) {
        if (!a.vehicle) continue;
        const TemplateDef& t = list[std::size_t(a.tmpl)];
        const ModelRef& m = c.cat.models[std::size_t(a.model - 1)];
        const int fleetType = r.of(t.fleetTypes);
        const bool trailer = t.denomination == dSemi;
        const bool hours = t.denomination == dTrator || t.denomination == dEmpilhadeira;
        const bool active = a.writeOff == wNone;
        const int years = std::max(0, monthOf(kToday) / 12 - ymdOf(a.acquired).y);
        const double reading = trailer ? 0
                               : hours ? r.range(300, 1500) * (years + 1)
                                       : r.range(20000, 110000) * (years + 1.0);
        const int driver = !trailer && !hours && r.chance(0.75) ? r.of(drivers) : 0;
        const int meta = driver && r.chance(0.5) ? r.range(1, 3) : 0;
        const int den = t.denomination;
        const bool cte = kCompanies[a.company - 1].cte || r.chance(0.5);
        const Ymd acq = ymdOf(a.acquired);
        const auto& city = r.pick(kCities);
        eq.i(a.code).key(trailer ? 0 : t.denomination == dAutomovel || t.denomination == dMoto ? 2 : 1);
        eq.key(a.costObject).i(den).i(m.brand).i(m.fleetCode).i(fleetType).i(t.group);
        eq.i(r.chance(0.9) ? a.company : kCompanyCount + 1).i(r.range(1, 8)).key(driver);
        eq.opt(cte || r.chance(0.5) ? fmt("%d/%d", acq.y - 1 + r.below(2), acq.y) : std::string());
        std::string chassis(vin);
        for (int k = 11; k < 17; ++k)
            chassis[std::size_t(k)] = char('0' + r.below(10));
        chassis[9] = "ABCDEFGHJKLMNPRSTVWXY"[std::max(0, acq.y - 2000) % 21];
        eq.t(chassis);
        eq.d(trailer            ? r.range(28, 40) * 1000.0
             : den == dCavalo   ? 0.0
             : den == dCaminhao ? r.range(6, 16) * 1000.0
                                : 0.0);
        eq.t(a.plate).t(active ? "A" : "I").t(trailer ? "N" : hours ? "H" : "O");
        eq.d(trailer                              ? 0.0
             : hours                              ? cents(r.real(6, 14))
             : den == dCavalo || den == dCaminhao ? cents(r.real(2.1, 3.2))
                                                  : cents(r.real(8, 13)));
        eq.d(trailer ? 0.0 : hours ? 180.0 : den == dCavalo ? 600.0 : den == dCaminhao ? 300.0 : 55.0);
        eq.d(a.life * 12).day(a.acquired).d(a.value).t(r.chance(0.1) ? "VEÍCULO COM RASTREADOR" : nullptr);
        eq.day(a.writtenOff)
            .t("P")
            .d(0)
            .t("N")
            .d(reading)
            .day(active ? kToday - 1 - r.below(20) : a.writtenOff);
        eq.t(active ? "A" : "B").t("P").opt(trailer ? std::string() : serial(r)).opt(a.serial).d(0).i(a.id);
        eq.t(city[1])
            .t(city[0])
            .opt(cte ? digits(r, 8) : std::string())
            .d(trailer ? r.range(6, 9) * 1000.0 : 0.0);
        eq.opt(cte ? digits(r, 11) : std::string());
        // Running gear and body: what the denomination imposes, else what fits the vehicle.
        const int rodado = kDenomRodado[den] >= 0 ? kDenomRodado[den] : fleetType == fToco ? 2 : 1;
        const int carroceria = kDenomCarroceria[den] >= 0 ? kDenomCarroceria[den] : r.range(1, 5);
        eq.i(rodado).i(carroceria).key(meta);
        eq.opt(r.chance(0.3) ? fmt("RC%07d", a.code) : std::string());
        eq.go();
        fleet.push_back({a.code, a.company, fleetType, m.fleetCode, active, !trailer, reading, driver, meta,
                         a.activated ? a.activated : a.acquired});
        ++c.vehicles;
    }
    // Third-party trailers that run in the rigs but are not assets.
    const int extra = std::max(2, int(fleet.size()) / 50);
    int nextCode = 1000 + int(c.assets.size()) + 1;
    for (int k = 0; k < extra; ++k) {
        const int code = nextCode++;
        eq.i(code)
            .null()
            .null()
            .i(dSemi)
            .i(qint64(c.cat.brands.size()) + 1)
            .i(1000)
            .i(fSemi3)
            .i(gImplementos);
        eq.i(kCompanyCount + 1)
            .i(1)
            .null()
            .t("2018/2019")
            .t(fmt("9ADG1243JKM%06d", code))
            .d(35000)
            .t(plate(r));
        eq.t("A").t("N").d(0).d(0).d(0).null().null().t("SEMIRREBOQUE DE TERCEIRO").null().t("P").d(0).t("N");
        eq.d(0).null().t("A").t("T").null().null().d(0).null().t("GO").t("RIO VERDE").t(digits(r, 8)).d(7500);
        eq.t(digits(r, 11)).i(6).i(3).null().null().go();
        fleet.push_back({code, 2, fSemi3, 1000, true, false, 0, 0, 0, kToday - 400});
    }

    // Tyres on their positions, with their lives and movements.
    Ins pneu(db, "VELDO_FRO.PNEU",
             "CODIGO_PNEU, CODIGO_MARCA_PNEU, CODIGO_MEDIDA, CODIGO_TIPO_PNEU, CODIGO_ESTADO, "
             "CODIGO_LOCALIZACAO, NR_SERIE, NR_LONAS, NUMERO_RAIA, ALTURA_PNEU, SULCO_MINIMO, "
             "PRESSAO_MINIMA, PRESSAO_MAXIMA, NR_VIDA_ATUAL, PNEU_ATIVO, DATA_SUCATEAMENTO");
    Ins montado(db, "VELDO_FRO.PNEU_EQUIPAMENTO",
                "CODIGO_PNEU, CODIGO_EQUIPAMENTO, CODIGO_POSICAO, DATA_MONTAGEM, KMHS_MONTAGEM");
    Ins vida(db, "VELDO_FRO.PNEUS_VIDAS",
             "CODIGO_PNEU, NR_VIDA, KMHS_ACUMULADO, VR_AQUIS_RECONS, DATA_AQUIS_RECONS, CODIGO_BORRACHA, "
             "CODIGO_DESENHO, GARANTIA, KMHS_PREVISTO, KM_AVISO, SULCO_MAXIMO, OBSERVACAO");
    Ins mov(db, "VELDO_FRO.CONTA_CORRENTE_PNEU",
            "SEQUENCIAL, CODIGO_PNEU, DATA_MOVIMENTO, TIPO_MOVIMENTO, CODIGO_LOCALIZACAO, "
            "CODIGO_EQUIPAMENTO, CODIGO_POSICAO, NR_VIDA, CODIGO_MOTIVO, CODIGO_CAUSA, CODIGO_SUCATEAMENTO, "
            "CODIGO_SERVICO, KMHS_MONTAGEM, KMHS_DESMONTAGEM, OBSERVACAO");
    Ins envio(db, "VELDO_FRO.MANUTENCAO_EXTERNA",
              "SEQUENCIAL_MANUTENCAO_EXTERNA, CODIGO_PNEU, DATA_ENVIO, CODIGO_SERVICO, OBSERVACAO");
    Ins retorno(db, "VELDO_FRO.RETORNO_MANUTENCAO_EXTERNA",
                "SEQUENCIAL_RETORNO, SEQUENCIAL_MANUTENCAO_EXTERNA, DATA_RETORNO");
    std::map<std::string, int> positionCode;
    each(db, "SELECT SIGLA_POSICAO, CODIGO_POSICAO FROM VELDO_FRO.POSICAO", [&](platform::db::Statement& st) {
        positionCode[std::string(st.columnText(0))] = int(st.columnInt64(1));
    });
    int tyreKey = 0, externalKey = 0, returnKey = 0;
    qint64 movKey = 0;
    auto sizeFor = [](int fleetType) {
        switch (fleetType) {
        case fMoto:
            return 6;
        case fCarro:
            return 5;
        case fCaminhonete:
            return 4;
        case fToco:
        case fOnibus:
            return 3;
        case fTrator:
            return 7;
        case fEmpilhadeira:
            return 8;
        case fSemi2:
        case fSemi3:
            return 2;
        default:
            return 1;
        }
    };
    auto newTyre = [&](int size, int lives, int location, int state, int scrapped) {
        const int key = ++tyreKey;
        const bool truck = size <= 3;
        pneu.i(key).i(r.range(1, 5)).i(size).i(size == 8 ? 4 : r.range(1, 3)).i(state).i(location);
        pneu.t(serial(r)).i(truck ? 16 : 8).i(truck ? r.range(3, 4) : 0).d(truck ? 1018 : 600);
        pneu.d(truck ? 3.0 : 1.6)
            .d(truck ? 100 : 30)
            .d(truck ? 120 : 36)
            .i(lives)
            .i(scrapped ? 0 : 1)
            .day(scrapped)
            .go();
        return key;
    };
    auto lifeRows = [&](int tyre, int lives, int firstDay_, double current, bool truck) {
        for (int v = 0; v <= lives; ++v) {
            const bool last = v == lives;
            vida.i(tyre).i(v).d(last ? current : r.range(55, 110) * 1000.0);
            vida.d(v == 0 ? (truck ? r.range(1900, 2800) : r.range(300, 900)) : r.range(600, 950));
            vida.day(firstDay_ + v * 200).key(v ? r.range(1, 3) : 0).key(v ? r.range(1, 3) : 0);
            vida.i(v == 0 ? 60 : 12).d(truck ? (v ? 80000 : 120000) : 50000).d(truck ? 70000 : 40000);
            vida.d(truck ? 18 : 8).t(v && r.chance(0.1) ? "RECAPAGEM REALIZADA EM GARANTIA" : nullptr).go();
        }
    };
    for (const Vehicle& v : fleet) {
        if (!v.active) continue;
        const int size = sizeFor(v.fleetType);
        const bool truck = size <= 3;
        for (const std::string& sigla : positionsOf(kFleetTypes[v.fleetType - 1].diagram)) {
            const bool spare = sigla[0] == '0';
            if (!r.chance(spare ? 0.6 : 0.92)) continue;
            const int lives = truck && !spare ? r.below(3) : 0;
            const int mounted = std::max(v.since, kToday - 30 - r.below(400));
            const double mountedAt = std::max(0.0, v.reading - r.range(0, 40000));
            const int tyre = newTyre(size, lives, 1, lives ? 2 : 1, 0);
            lifeRows(tyre, lives, mounted - 200 * lives - 60, v.reading - mountedAt, truck);
            // Earlier lives: mounted, removed, retreaded.
            for (int life = 0; life < lives; ++life) {
                const int d0 = mounted - 200 * (lives - life) - 60;
                mov.i(++movKey)
                    .i(tyre)
                    .day(d0, 8 * 3600)
                    .t("M")
                    .i(1)
                    .i(v.code)
                    .i(positionCode[sigla])
                    .i(life);
                mov.null().null().null().null().d(mountedAt - 60000.0 * (lives - life)).null().null().go();
                mov.i(++movKey)
                    .i(tyre)
                    .day(d0 + 150, 9 * 3600)
                    .t("D")
                    .i(3)
                    .i(v.code)
                    .i(positionCode[sigla])
                    .i(life);
                mov.i(r.range(1, 2))
                    .i(r.range(1, 3))
                    .null()
                    .null()
                    .null()
                    .d(mountedAt - 5000.0 * (lives - life));
                mov.null().go();
                mov.i(++movKey)
                    .i(tyre)
                    .day(d0 + 170, 10 * 3600)
                    .t("R")
                    .i(3)
                    .null()
                    .null()
                    .i(life)
                    .null()
                    .null();
                mov.null().i(1).null().null().t("RECAPAGEM").go();
            }
            mov.i(++movKey)
                .i(tyre)
                .day(mounted, 8 * 3600)
                .t("M")
                .i(1)
                .i(v.code)
                .i(positionCode[sigla])
                .i(lives);
            mov.null().null().null().null().d(mountedAt).null().null().go();
            montado.i(tyre).i(v.code).i(positionCode[sigla]).day(mounted, 8 * 3600).d(mountedAt).go();
            // Some tyres went out for repair: still out ones are not shown on the vehicle.
            if (r.chance(0.05)) {
                envio.i(++externalKey).i(tyre).day(kToday - r.range(1, 15)).i(2).t("FURO NA BANDA").go();
            } else if (r.chance(0.05)) {
                envio.i(++externalKey).i(tyre).day(mounted - 40).i(3).t("VULCANIZAÇÃO").go();
                retorno.i(++returnKey).i(externalKey).day(mounted - 35).go();
            }
        }
        // Stock and scrapped tyres of the same size.
        if (r.chance(0.15)) {
            const int tyre = newTyre(size, 0, 2, 1, 0);
            lifeRows(tyre, 0, kToday - r.range(10, 200), 0, truck);
        }
        if (truck && r.chance(0.1)) {
            const int pos0 = positionCode[positionsOf(kFleetTypes[v.fleetType - 1].diagram).front()];
            const int day = kToday - r.range(30, 600);
            const int tyre = newTyre(size, 1, 4, 3, day);
            lifeRows(tyre, 1, day - 500, r.range(40, 80) * 1000.0, truck);
            mov.i(++movKey).i(tyre).day(day - 150, 8 * 3600).t("M").i(1).i(v.code).i(pos0).i(1);
            mov.null().null().null().null().d(std::max(0.0, v.reading - 90000)).null().null().go();
            mov.i(++movKey)
                .i(tyre)
                .day(day - 1, 8 * 3600)
                .t("D")
                .i(4)
                .i(v.code)
                .i(pos0)
                .i(1)
                .i(3)
                .i(2)
                .null()
                .null();
            mov.null().d(std::max(0.0, v.reading - 30000)).null().go();
            mov.i(++movKey)
                .i(tyre)
                .day(day, 9 * 3600)
                .t("S")
                .i(4)
                .null()
                .null()
                .i(1)
                .null()
                .null()
                .i(r.range(1, 3));
            mov.null().null().null().t("CARCAÇA SEM CONDIÇÕES DE RECAPAGEM").go();
        }
    }

    // Fuel goals, newest by key last.
    Ins meta(db, "VELDO_FRO.META_COMBUSTIVEL", "ID_META_COMBUSTIVEL, CODIGO_EQUIPAMENTO, DATA, CONSUMO");
    int metaKey = 0;
    for (const Vehicle& v : fleet) {
        if (!v.motor || !r.chance(0.7)) continue;
        const int goals = r.range(1, 3);
        double consumo = v.fleetType == fCarro || v.fleetType == fCaminhonete || v.fleetType == fMoto
                             ? cents(r.real(8, 12))
                             : cents(r.real(2.2, 3.2));
        int day = std::max(v.since, kToday - 900);
        for (int k = 0; k < goals; ++k) {
            meta.i(++metaKey).i(v.code).day(day).d(consumo).go();
            day += r.range(60, 250);
            consumo = cents(consumo * r.real(1.0, 1.06));
            if (day >= kToday) break;
        }
    }

    // Rigs: tractor units coupled to trailers, and the history of rigs and drivers.
    Ins link(db, "VELDO_FRO.EQUIPAMENTO_VINCULADO",
             "ID_EQUIPAMENTO_VINCULADO, CODIGO_EQUIPAMENTO, CODIGO_EQUIPAMENTO_VINCULADO");
    std::vector<std::vector<const Vehicle*>> trailers(kCompanyCount + 1);
    for (const Vehicle& v : fleet)
        if (v.active && (v.fleetType == fSemi2 || v.fleetType == fSemi3))
            trailers[std::size_t(v.company)].push_back(&v);
    struct Coupling {
        const Vehicle* tractor;
        int trailer;
        int day;
    };
    std::vector<Coupling> rigs;
    int linkKey = 0;
    for (const Vehicle& v : fleet) {
        const bool tractor =
            v.fleetType == fCavalo4x2 || v.fleetType == fCavalo6x2 || v.fleetType == fCavalo6x4;
        if (!tractor || !v.active || !r.chance(0.75)) continue;
        auto& pool = trailers[std::size_t(v.company)];
        const int n = std::min<int>(int(pool.size()), r.range(1, 2));
        for (int k = 0; k < n; ++k) {
            const Vehicle* t = pool.back();
            pool.pop_back();
            link.i(++linkKey).i(v.code).i(t->code).go();
            rigs.push_back({&v, t->code, kToday - r.range(5, 300)});
        }
    }
    // The link trigger stamped its own history rows with today's date: the demo writes a
    // dated history instead.
    run(db, "DELETE FROM VELDO_FRO.EQUIPAMENTO_HISTORICO");
    Ins hist(db, "VELDO_FRO.EQUIPAMENTO_HISTORICO",
             "ID_EQUIPAMENTO_HISTORICO, CODIGO_EQUIPAMENTO, CODIGO_EQUIPAMENTO_CONJUNTO, DATA, USUARIO, "
             "ID_ENTIDADE_MOTORISTA, ID_CATEGORIA_META, ORIGEM, OBSERVACAO, OPERACAO");
    qint64 histKey = 0;
    std::vector<int> allTrailers;
    for (const Vehicle& v : fleet)
        if (v.fleetType == fSemi2 || v.fleetType == fSemi3) allTrailers.push_back(v.code);
    for (const Coupling& rig : rigs) {
        const Vehicle& v = *rig.tractor;
        if (r.chance(0.4) && !allTrailers.empty()) {
            const int before = r.of(allTrailers);
            const int d0 = rig.day - r.range(60, 300);
            hist.i(++histKey).i(v.code).i(before).day(d0, 7 * 3600).t(c.user).key(v.driver).key(v.meta);
            hist.t("CONJUNTO").null().t("I").go();
            hist.i(++histKey)
                .i(v.code)
                .i(before)
                .day(rig.day - 1, 17 * 3600)
                .t(c.user)
                .key(v.driver)
                .key(v.meta);
            hist.t("CONJUNTO").t("TROCA DE IMPLEMENTO").t("E").go();
        }
        hist.i(++histKey)
            .i(v.code)
            .i(rig.trailer)
            .day(rig.day, 7 * 3600 + 1800)
            .t(c.user)
            .key(v.driver)
            .key(v.meta);
        hist.t("CONJUNTO").null().t("I").go();
    }
    for (const Vehicle& v : fleet) {
        if (!v.driver || !r.chance(0.3)) continue;
        hist.i(++histKey)
            .i(v.code)
            .null()
            .day(kToday - r.range(10, 200), 12 * 3600)
            .t(c.user)
            .i(v.driver)
            .key(v.meta);
        hist.t("VEICULO").t(r.chance(0.5) ? "TROCA DE MOTORISTA" : nullptr).t("A").go();
    }

    // Tools, photos and maintenance plans.
    Ins tool(db, "VELDO_FRO.FERRAMENTA_EQUIPAMENTO", "CODIGO_FERRAMENTA, CODIGO_EQUIPAMENTO");
    Ins foto(db, "VELDO_FRO.EQUIPAMENTO_FOTO", "ID_EQUIPAMENTO_FOTO, CODIGO_EQUIPAMENTO, DESCRICAO, FOTO");
    int fotoKey = 0;
    for (const Vehicle& v : fleet) {
        if (r.chance(0.6)) {
            int first = r.range(1, 10);
            const int n = r.range(1, 4);
            for (int k = 0; k < n; ++k)
                tool.i((first + k * 3 - 1) % 10 + 1).i(v.code).go();
        }
        if (!c.photos.empty() && r.chance(0.3)) {
            const int n = r.range(1, 2);
            for (int k = 0; k < n; ++k) {
                const int id = ++fotoKey;
                foto.i(id).i(v.code).t(fmt(k ? "LATERAL_%d.JPG" : "FRENTE_%d.JPG", v.code));
                foto.b(c.photos[std::size_t(id) % c.photos.size()]).go();
            }
        }
    }
    Ins plano(
        db, "VELDO_FRO.PREVENTIVA_PLANO_MODELO",
        "ID_PREVENTIVA_PLANO_MODELO, CODIGO_PREVENTIVA, CODIGO_MODELO, PERIODICIDADE, PERIODICIDADE_ALERTA");
    Ins itemPlano(db, "VELDO_FRO.PREVENTIVA_PLANO_MODELO_ITEM",
                  "ID_PREVENTIVA_PLANO_MODELO_ITEM, ID_PREVENTIVA_PLANO_MODELO, CODIGO_EQUIPAMENTO, "
                  "SEQUENCIAL_ORDEM_SERVICO, KM_INICIAL, KM_ATUAL, KM_PROXIMA_ACAO, DATA_INICIAL, "
                  "DATA_PROXIMA_ACAO, UNIDADE_MEDIDA_INICIAL, UNIDADE_MEDIDA_ATUAL");
    Ins os(db, "VELDO_FRO.ORDEM_SERVICO",
           "SEQUENCIAL_ORDEM_SERVICO, CODIGO_EQUIPAMENTO, DATA_ABERTURA, DATA_ENCERRAMENTO, "
           "ODOMETRO_HORIMETRO, OBSERVACAO");
    // Plans per fleet model: (preventive type, period, alert).
    struct Plan {
        int key, type;
        double period;
    };
    std::map<int, std::vector<Plan>> plans;
    int planKey = 0;
    for (const ModelRef& m : c.cat.models) {
        if (!m.fleet) continue;
        const bool hours = m.hours;
        const std::vector<std::array<double, 3>> defs =
            hours ? std::vector<std::array<double, 3>>{{5, 250, 25}, {3, 30, 5}, {6, 0, 0}}
                  : std::vector<std::array<double, 3>>{
                        {1, 20000, 2000}, {2, 60000, 5000}, {4, 90, 10}, {7, 0, 0}};
        for (const auto& d : defs) {
            plano.i(++planKey).i(int(d[0])).i(m.fleetCode).d(d[1]).d(d[2]).go();
            plans[m.fleetCode].push_back({planKey, int(d[0]), d[1]});
        }
    }
    int itemKey = 0, osKey = 0;
    for (const Vehicle& v : fleet) {
        if (!v.motor || !v.active || !r.chance(0.6)) continue;
        for (const Plan& p : plans[v.model]) {
            const bool byTime = p.type == 3 || p.type == 4;
            const bool byReading = p.type == 1 || p.type == 2 || p.type == 5;
            const std::string unit = p.type == 5 ? "HS" : byReading ? "KM" : byTime ? "DIAS" : "";
            // The last execution, closed by a work order.
            if (r.chance(0.6)) {
                const int opened = kToday - r.range(20, 120);
                const double at = std::max(0.0, v.reading - r.range(1000, 15000));
                os.i(++osKey).i(v.code).day(opened, 8 * 3600).day(opened + r.range(0, 3), 17 * 3600).d(at);
                os.t("PREVENTIVA EXECUTADA").go();
                itemPlano.i(++itemKey)
                    .i(p.key)
                    .i(v.code)
                    .i(osKey)
                    .d(std::max(0.0, at - p.period))
                    .d(at)
                    .d(at);
                itemPlano.day(opened - int(byTime ? p.period : 120)).day(opened).opt(unit).opt(unit).go();
            }
            // The plan in force.
            const double start = std::max(0.0, v.reading - r.range(0, int(std::max(1.0, p.period * 0.8))));
            itemPlano.i(++itemKey).i(p.key).i(v.code).null();
            if (byReading)
                itemPlano.d(start).d(v.reading).d(start + p.period).null().null();
            else if (byTime)
                itemPlano.null()
                    .null()
                    .null()
                    .day(kToday - int(p.period / 2))
                    .day(kToday + int(p.period / 2));
            else
                itemPlano.null().null().null().day(kToday - 30).null();
            itemPlano.opt(unit).opt(unit).go();
        }
        if (r.chance(0.1))
            os.i(++osKey)
                .i(v.code)
                .day(kToday - r.range(1, 10), 8 * 3600)
                .null()
                .null()
                .t("CORRETIVA EM ANDAMENTO")
                .go();
    }
}

// Equipment rows and their nine lists.
void fillEquipment(Context& c) {
    Rng r = stream(c.seed, 8);
    auto* db = c.db;
    const auto& list = templates();
    Ins oi(db, "VELDO_MAN.OBJETO_INDUSTRIA",
           "SEQUENCIAL_OBJETO_INDUSTRIA, SEQUENCIAL_OBJETO_PAI, CODIGO_OBJETO_CUSTO, CODIGO_FORNECEDOR, "
           "CODIGO_CTE, DATA_AQUISICAO, NUMERO_SERIE, OBSERVACAO, SEQUENCIAL_MODELO, SEQUENCIAL_TIPO, "
           "VALOR_AQUISICAO, DESCRICAO, TIPO, EMPRESA, ESTADO, SEQUENCIAL_PROCEDIMENTO_PADRAO, "
           "SEQUENCIAL_SEGURANCA, SEQUENCIAL_PROVIDENCIA, SEQUENCIAL_PRIORIDADE, SEQUENCIAL_RISCO, ID_BEM, "
           "TAG, NUMERO_TAG, EXIGE_ATR, ITENS_SEGURANCA");
    std::map<std::string, int> typeKey = {{"TOR", 1}, {"USI", 2}, {"PRE", 3}, {"CMP", 4}, {"GER", 5},
                                          {"MOT", 6}, {"BOM", 7}, {"COL", 8}, {"REF", 9}, {"EMP", 10}};
    // Characteristic keys of each type, in the order of the lookup.
    std::map<int, std::vector<int>> characteristics, inspections;
    each(db, "SELECT SEQUENCIAL_TIPO, SEQUENCIAL_CARACTERISTICA FROM VELDO_MAN.CARACTERISTICA ORDER BY 2",
         [&](platform::db::Statement& st) {
             characteristics[int(st.columnInt64(0))].push_back(int(st.columnInt64(1)));
         });
    each(db, "SELECT SEQUENCIAL_TIPO, SEQUENCIAL_VERIFICACAO FROM VELDO_MAN.VERIFICACAO ORDER BY 2",
         [&](platform::db::Statement& st) {
             inspections[int(st.columnInt64(0))].push_back(int(st.columnInt64(1)));
         });
    std::map<int, int> keyOfAsset; // ID_BEM -> SEQUENCIAL_OBJETO_INDUSTRIA
    struct Row {
        int key, type;
        const Asset* asset;
    };
    std::vector<Row> rows;
    int key = 0;
    std::map<std::string, int> tagCount;
    for (const Asset& a : c.assets) {
        if (!a.equipment) continue;
        const TemplateDef& t = list[std::size_t(a.tmpl)];
        const ModelRef& m = c.cat.models[std::size_t(a.model - 1)];
        const int type = typeKey[t.manType];
        keyOfAsset[a.id] = ++key;
        const int parent = a.parentEquipment ? keyOfAsset[a.parentEquipment] : 0;
        const bool active = a.writeOff == wNone;
        oi.i(key).key(parent).key(a.costObject).i(a.supplier).t(std::to_string(a.code)).day(a.acquired);
        oi.opt(a.serial).t(r.chance(0.2) ? "EQUIPAMENTO COM MANUTENÇÃO PREVENTIVA CONTRATADA" : nullptr);
        oi.i(m.manKey).i(type).d(a.value).t(a.description).i(1).i(a.company).t(active ? "A" : "I");
        oi.key(r.chance(0.6) ? r.range(1, 4) : 0).key(r.chance(0.6) ? r.range(1, 3) : 0);
        oi.key(r.chance(0.5) ? r.range(1, 3) : 0).key(r.range(1, 3)).key(r.range(1, 3)).i(a.id);
        const std::string tag = fmt("%s-%04d", t.manType, ++tagCount[t.manType]);
        oi.t(tag).t(fmt("%06d", a.code)).i(r.chance(0.2) ? 1 : 0);
        oi.t(r.chance(0.3) ? "PROTEÇÃO DE PARTES MÓVEIS; BOTÃO DE EMERGÊNCIA; ATERRAMENTO" : nullptr).go();
        rows.push_back({key, type, &a});
        ++c.equipment;
    }

    Ins carac(db, "VELDO_MAN.OBJETO_INDUSTRIA_CARACTERISTIC",
              "SEQUENCIAL_OBJETO_CARACT, SEQUENCIAL_CARACTERISTICA, SEQUENCIAL_OBJETO_INDUSTRIA, VALOR");
    Ins verif(db, "VELDO_MAN.VERIFICACAO_OBJETO",
              "SEQUENCIAL_VERIFICACAO_OBJETO, SEQUENCIAL_OBJETO_INDUSTRIA, SEQUENCIAL_VERIFICACAO");
    Ins comp(db, "VELDO_MAN.COMPONENTE_OBJETO_INDUSTRIA",
             "SEQUENCIAL_COMPONENTE_OBJETO, SEQUENCIAL_OBJETO_INDUSTRIA, CODIGO_MATERIAL, QUANTIDADE");
    Ins prev(db, "VELDO_MAN.PARAMETROS_PREVENTIVA",
             "ID_PARAMETROS_PREVENTIVA, SEQUENCIAL_OBJETO_INDUSTRIA, DATA_BASE, PERIODO, ALERTA, TIPO, "
             "PERIODO_MES");
    Ins ferr(db, "VELDO_MAN.FERRAMENTA_OBJETO",
             "SEQUENCIAL_FERRAMENTA_OBJETO, SEQUENCIAL_OBJETO_INDUSTRIA, SEQUENCIAL_FERRAMENTA");
    Ins lub(db, "VELDO_MAN.LUBRIFICANTE_OBJETO",
            "SEQUENCIAL_LUBRIFICANTE_OBJETO, SEQUENCIAL_OBJETO_INDUSTRIA, SEQUENCIAL_LUBRIFICANTE, "
            "SEQUENCIAL_PONTO_LUBRIFICACAO, QUANTIDADE, DATA_BASE_TROCA, ULTIMA_TROCA, PERIODO_TROCA, "
            "DATA_BASE_VISTORIA, ULTIMA_VISTORIA, PERIODO_VISTORIA, ALERTA");
    Ins clas(db, "VELDO_MAN.CLASSIFICACAO_EQUIPAMENTO",
             "SEQUENCIAL_CLASSIFICACAO, SEQUENCIAL_OBJETO_INDUSTRIA, SEQUENCIAL_TIPO_CLASSIFICACAO");
    Ins proc(db, "VELDO_MAN.PROCESSO_OBJETO",
             "SEQUENCIAL_PROCESSO_OBJETO, SEQUENCIAL_OBJETO_INDUSTRIA, SEQUENCIAL_PARAMETRO_PROCESSO");
    Ins anexo(db, "VELDO_MAN.ANEXO_EQUIPAMENTO",
              "ID_ANEXO, SEQUENCIAL_OBJETO_INDUSTRIA, DATA_CRIACAO, USUARIO_CRIACAO, NOME_ARQUIVO, "
              "OBSERVACAO, ARQUIVO");
    const QByteArray manual =
        QByteArrayLiteral("MANUAL DE OPERAÇÃO RESUMIDO\r\n1. Verifique o nível de óleo.\r\n"
                          "2. Acione o botão verde.\r\n3. Em emergência, botão vermelho.\r\n");
    const QByteArray checklist =
        QByteArrayLiteral("ITEM;SITUACAO\r\nPROTECOES;OK\r\nATERRAMENTO;OK\r\nRUIDO;OK\r\n");
    const std::map<int, std::vector<int>> processParams = {
        {1, {1, 2}}, {2, {1, 2}}, {3, {3}}, {4, {4, 5}}, {5, {6, 10}},
        {6, {8}},    {7, {7, 8}}, {8, {6}}, {9, {9}},    {10, {6}}};
    int kc = 0, kv = 0, kcomp = 0, kp = 0, kf = 0, kl = 0, kcl = 0, kpr = 0, ka = 0;
    for (const Row& row : rows) {
        const Asset& a = *row.asset;
        for (int ch : characteristics[row.type])
            carac.i(++kc).i(ch).i(row.key).t(std::to_string(r.range(2, 60) * 5)).go();
        for (int v : inspections[row.type])
            if (r.chance(0.7)) verif.i(++kv).i(row.key).i(v).go();
        for (int k = 0, n = r.range(0, 4); k < n; ++k)
            comp.i(++kcomp).i(row.key).i(8 + (row.key + k * 3) % 8).d(r.range(1, 6)).go();
        for (int k = 0, n = r.range(0, 2); k < n; ++k)
            prev.i(++kp)
                .i(row.key)
                .day(kToday - r.range(10, 200))
                .d(30 * r.range(1, 6))
                .d(5 + r.below(6))
                .t(k ? "M" : "P")
                .i(r.range(1, 12))
                .go();
        for (int k = 0, n = r.range(0, 3); k < n; ++k)
            ferr.i(++kf).i(row.key).i((row.key + k * 3) % 8 + 1).go();
        for (int k = 0, n = r.range(0, 3); k < n; ++k) {
            const int base = kToday - r.range(30, 300);
            lub.i(++kl)
                .i(row.key)
                .i((row.key + k) % 4 + 1)
                .i((row.key + k * 2) % 6 + 1)
                .d(cents(r.real(0.2, 20)));
            lub.day(base)
                .day(base + r.range(0, 25))
                .d(90 * r.range(1, 2))
                .day(base)
                .day(base + r.range(0, 25));
            lub.d(15 * r.range(1, 2)).d(3 + 2 * r.below(2)).go();
        }
        for (int k = 0, n = r.range(0, 2); k < n; ++k)
            clas.i(++kcl).i(row.key).i(k == 0 ? r.range(1, 3) : r.range(4, 5)).go();
        const auto& params = processParams.at(row.type);
        for (int k = 0, n = r.range(0, int(params.size())); k < n; ++k)
            proc.i(++kpr).i(row.key).i(params[std::size_t(k)]).go();
        if (r.chance(0.2)) {
            const int n = r.range(1, 2);
            for (int k = 0; k < n; ++k) {
                const int kind = (row.key + k) % 3;
                anexo.i(++ka)
                    .i(row.key)
                    .day(std::max(a.acquired, kToday - r.range(1, 400)), 10 * 3600)
                    .t(c.user);
                anexo.t(kind == 0   ? "MANUAL_OPERACAO.TXT"
                        : kind == 1 ? "CHECKLIST_NR12.CSV"
                                    : "PLAQUETA.JPG");
                anexo.t(k ? "ATUALIZADO APÓS A ÚLTIMA REVISÃO" : nullptr);
                if (kind == 2 && c.photos.empty())
                    anexo.null();
                else
                    anexo.b(kind == 0 ? manual : kind == 1 ? checklist : c.photos.front());
                anexo.go();
            }
        }
    }
}

// Raised whenever the same seed and size give other rows than before (new tables, rows or
// rules), so that a demo built by an older generator is rebuilt instead of reused.
// 3: sales invoices of the last months, invoice models, keys and item numbers; 4: employees' entity
// ids apart from their codes
constexpr int kGenerator = 4;
// The record of a fill that began and has not finished; the stand-in's role check refuses a session
// on it (database/sqlite/Routines.cpp, database/postgresql/routines.sql).
constexpr int kUnfinished = 0;

// The demo's own record, beside the stand-in's tables: the wider system has no such table. A
// generator of 0 marks a fill begun and not finished (kUnfinished).
void recordBuild(Db* db, const QString& home, const DemoOptions& options, const std::string& user,
                 int generator = kGenerator) {
    const std::string table = home.toStdString() + ".DEMONSTRACAO";
    run(db, "CREATE TABLE IF NOT EXISTS " + table +
                " (BENS INTEGER NOT NULL, SEMENTE BIGINT NOT NULL, USUARIO VARCHAR(30) NOT NULL,"
                " GERADOR INTEGER NOT NULL)");
    run(db, "DELETE FROM " + table);
    Ins(db, table.c_str(), "BENS, SEMENTE, USUARIO, GERADOR")
        .i(options.assets)
        .i(options.seed)
        .t(user)
        .i(generator)
        .go();
}

} // namespace

DemoSummary fillDemo(const QString& database, const DemoOptions& options) {
    QElapsedTimer timer;
    timer.start();
    if (options.assets < 0 || options.assets > 5'000'000)
        throw DatabaseError(
            QStringLiteral("Dados de demonstração: número de bens fora do intervalo (0 a 5.000.000)"));
    if (!holdsStandIn(database)) {
        if (Connection::engineFor(database) == platform::db::Engine::SQLite)
            throw DatabaseError(QStringLiteral("A pasta %1 não contém uma base criada pelo sistema")
                                    .arg(QDir::toNativeSeparators(database)));
        // A server that cannot be reached says why.
        Connection probe;
        probe.DatabaseName = database;
        probe.Open();
        throw DatabaseError(
            QStringLiteral("O banco de dados indicado não contém uma base criada pelo sistema"));
    }
    const QString user = options.userName.trimmed().toUpper();
    if (user.isEmpty() || user.size() > 30)
        throw DatabaseError(QStringLiteral("Dados de demonstração: usuário inválido"));

    // As the stand-in's owner: the demo user's name goes into the rows, never into the login.
    Connection connection;
    connection.DatabaseName = database;
    connection.Open();
    Db* db = &connection.driver();

    Context c{db, options.seed, user.toStdString(), buildCatalogue(), {}, {}, {}, {}, pictures()};
    // Where no fill has finished yet: a mark committed before the fill and replaced by the build's
    // record in the fill's own transaction. A fill killed halfway (its rows undone, the tables left
    // empty) leaves the mark behind, and the database is refused as incomplete instead of passing
    // for an empty one. Over a finished demo the undone fill leaves that demo whole, and its record.
    if (!builtDemo(database)) recordBuild(db, homeSchema(connection.engine()), options, c.user, kUnfinished);
    {
        Rewrite rewrite(connection);
        // Employees and suppliers scale with the assets: plan those first.
        c.assets.resize(std::size_t(options.assets));
        fillOrganisation(c);
        fillLookups(c);
        planAssets(c, options.assets);
        ensureEveryWriteOff(c);
        planLinks(c);
        fillInvoicesAndAssets(c);
        fillWriteOffDocuments(c);
        fillLedgers(c);
        fillFleet(c);
        fillEquipment(c);
        recordBuild(db, homeSchema(connection.engine()), options, c.user);
        // New rows typed in the forms take their keys past everything written here. In the same
        // transaction: rows stored without their sequences would make every new row a duplicate.
        syncSequences(connection);
        rewrite.commit();
    }
    connection.Close();

    DemoSummary s;
    s.companies = kCompanyCount;
    s.assets = options.assets;
    s.vehicles = c.vehicles;
    s.equipment = c.equipment;
    s.seconds = double(timer.nsecsElapsed()) / 1e9;
    return s;
}

namespace {

bool isDatabaseFile(const QString& name) {
    static const QRegularExpression file(QStringLiteral("\\.sqlite(-journal|-wal|-shm|-mj[0-9A-Fa-f]+)?$"));
    return file.match(name).hasMatch();
}

void renameOrFail(const QString& from, const QString& to) {
    // rename(2) itself: it puts a folder in the place of an empty one, which Qt's rename refuses.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DatabaseError(QStringLiteral("Não foi possível renomear %1 para %2: %3")
                                .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                                     QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

DemoSummary buildDemo(const QString& database, const QString& rolePassword, const DemoOptions& options) {
    // Only a server's database is filled in place; anything else is a folder, a relative path
    // ("data/demo") too, which would otherwise read as an Oracle service name.
    if (Connection::engineFor(database) == platform::db::Engine::PostgreSQL) {
        createStandIn(database, rolePassword);
        return fillDemo(database, options);
    }
    const QFileInfo target(QDir::cleanPath(QDir(database).absolutePath()));
    const QDir parent = target.absoluteDir();
    if (!QDir().mkpath(parent.path()))
        throw DatabaseError(
            QStringLiteral("Não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(parent.path())));
    // What builds killed before they were done left beside the folder; nothing else has these names.
    const QString building = u'.' + target.fileName() + QStringLiteral(".nova-");
    const QString replaced = u'.' + target.fileName() + QStringLiteral(".antiga-");
    for (const QString& left : parent.entryList({building + u'*', replaced + u'*'},
                                                QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(parent.filePath(left)).removeRecursively();

    QTemporaryDir fresh(parent.filePath(building + QStringLiteral("XXXXXX")));
    if (!fresh.isValid())
        throw DatabaseError(QStringLiteral("Não foi possível criar uma pasta em %1: %2")
                                .arg(QDir::toNativeSeparators(parent.path()), fresh.errorString()));
    createStandIn(fresh.path(), rolePassword);
    const DemoSummary summary = fillDemo(fresh.path(), options);

    if (!target.exists()) {
        renameOrFail(fresh.path(), target.filePath());
        fresh.setAutoRemove(false);
        return summary;
    }
    // The old folder steps aside before the new one takes its name: between the two there is no
    // folder under the name, never a half-built one. What the old folder held besides the
    // database (a picture, a server's cluster) moves into the new one.
    QTemporaryDir aside(parent.filePath(replaced + QStringLiteral("XXXXXX")));
    if (!aside.isValid())
        throw DatabaseError(QStringLiteral("Não foi possível criar uma pasta em %1: %2")
                                .arg(QDir::toNativeSeparators(parent.path()), aside.errorString()));
    renameOrFail(target.filePath(), aside.path());
    try {
        renameOrFail(fresh.path(), target.filePath());
    } catch (...) {
        renameOrFail(aside.path(), target.filePath());
        aside.setAutoRemove(false);
        throw;
    }
    fresh.setAutoRemove(false);
    const QDir old(aside.path());
    for (const QString& entry :
         old.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!isDatabaseFile(entry))
            renameOrFail(old.filePath(entry), QDir(target.filePath()).filePath(entry));
    }
    return summary;
}

std::optional<DemoBuild> builtDemo(const QString& database) {
    if (!holdsStandIn(database)) return std::nullopt;
    try {
        Connection c;
        c.DatabaseName = database;
        c.Open();
        const auto st =
            c.driver().prepare(QStringLiteral("SELECT BENS, SEMENTE, USUARIO, GERADOR FROM %1.DEMONSTRACAO")
                                   .arg(homeSchema(c.engine())));
        if (!st->step()) return std::nullopt;
        const std::string_view user = st->columnText(2);
        return DemoBuild{int(st->columnInt64(0)), quint32(st->columnInt64(1)),
                         QString::fromUtf8(user.data(), qsizetype(user.size())), int(st->columnInt64(3))};
    } catch (const DatabaseError&) {
        // No record (never filled) or no way in: nothing to reuse either way.
        return std::nullopt;
    }
}

std::optional<QString> incompleteDemo(const QString& database) {
    Connection c;
    c.DatabaseName = database;
    c.Open();
    const QString home = homeSchema(c.engine());
    const bool recorded =
        c.engine() == platform::db::Engine::PostgreSQL
            ? c.driver()
                  .prepare(QStringLiteral("SELECT 1 WHERE TO_REGCLASS('public.demonstracao') IS NOT NULL"))
                  ->step()
            : c.driver()
                  .prepare(QStringLiteral("SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND "
                                          "UPPER(name) = 'DEMONSTRACAO'"))
                  ->step();
    const auto st =
        recorded ? c.driver().prepare(QStringLiteral("SELECT BENS, GERADOR FROM %1.DEMONSTRACAO").arg(home))
                 : nullptr;
    if (!st || !st->step())
        return QStringLiteral(
            "sem o registro da demonstração: o preenchimento não foi feito ou não terminou");
    if (st->columnInt64(1) == kUnfinished)
        return QStringLiteral("o preenchimento dos dados de demonstração começou e não terminou");
    const auto empty = [&](const char* table) {
        return !c.driver().prepare(QStringLiteral("SELECT 1 FROM %1").arg(QLatin1String(table)))->step();
    };
    if (empty("VELDO_FIS.EMPRESA")) return QStringLiteral("a tabela VELDO_FIS.EMPRESA está vazia");
    if (st->columnInt64(0) > 0 && empty("VELDO_FIS.BEM"))
        return QStringLiteral("a tabela VELDO_FIS.BEM está vazia");
    return std::nullopt;
}

bool demoMatches(const QString& database, const DemoOptions& options) {
    const std::optional<DemoBuild> built = builtDemo(database);
    return built && built->generator == kGenerator && built->assets == options.assets &&
           built->seed == options.seed && built->userName == options.userName.trimmed().toUpper();
}

} // namespace database
