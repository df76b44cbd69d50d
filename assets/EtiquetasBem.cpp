#include "assets/EtiquetasBem.h"

#include "assets/ControlesDetalhe.h"
#include "platform/db/Query.h"
#include "platform/ui/Barcode.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>

namespace assets {

using platform::ui::Barcode;
using platform::ui::BarcodeKind;

namespace {

constexpr double kMargemMm = 1.5;
// The narrowest bar a common scanner still reads from a printed label.
constexpr double kMenorModuloMm = 0.25;

// The parts of a label, in millimetres from its top left corner.
struct Partes {
    QRectF texto, barras, qr;
};

Partes partes(const QSizeF& etiqueta) {
    // The QR code square, leaving the bar code most of the width: short codes, long bars.
    const double q = std::min(etiqueta.height() - 2 * kMargemMm, etiqueta.width() * 0.35);
    Partes p;
    p.qr = QRectF(etiqueta.width() - kMargemMm - q, (etiqueta.height() - q) / 2, q, q);
    const double largura = p.qr.left() - 2 * kMargemMm;
    const double barras = std::max(5.0, etiqueta.height() * 0.3);
    p.texto = QRectF(kMargemMm, kMargemMm, largura, etiqueta.height() - 2 * kMargemMm - barras - 0.5);
    p.barras = QRectF(kMargemMm, etiqueta.height() - kMargemMm - barras, largura, barras);
    return p;
}

QRectF escala(const QRectF& mm, const QPointF& origem, double pxPorMm) {
    return QRectF(origem.x() + mm.x() * pxPorMm, origem.y() + mm.y() * pxPorMm, mm.width() * pxPorMm,
                  mm.height() * pxPorMm);
}

} // namespace

const std::vector<TLayoutEtiqueta>& LayoutsEtiqueta() {
    static const std::vector<TLayoutEtiqueta> layouts = {
        {QStringLiteral("A4 3×10 (70 × 29,7 mm)"), {210, 297}, {0, 0}, {70, 29.7}, {70, 29.7}, 3, 10},
        {QStringLiteral("A4 3×8 (63,5 × 33,9 mm)"),
         {210, 297},
         {7.25, 12.9},
         {63.5, 33.9},
         {66.0, 33.9},
         3,
         8},
        {QStringLiteral("A4 2×7 (99,1 × 38,1 mm)"),
         {210, 297},
         {4.65, 15.15},
         {99.1, 38.1},
         {101.6, 38.1},
         2,
         7},
        {QStringLiteral("Impressora de etiquetas (100 × 50 mm)"),
         {100, 50},
         {0, 0},
         {100, 50},
         {100, 50},
         1,
         1},
    };
    return layouts;
}

QRectF RetanguloEtiqueta(const TLayoutEtiqueta& l, int n) {
    const int coluna = n % l.Colunas;
    const int linha = (n / l.Colunas) % l.Linhas;
    return QRectF(
        QPointF(l.OrigemMm.x() + coluna * l.PassoMm.width(), l.OrigemMm.y() + linha * l.PassoMm.height()),
        l.EtiquetaMm);
}

std::optional<QString> RecusaEtiquetas(const TLayoutEtiqueta& l, const std::vector<TEtiqueta>& etiquetas) {
    if (etiquetas.empty()) return QStringLiteral("Nenhum bem para imprimir etiquetas.");
    const double largura = partes(l.EtiquetaMm).barras.width();
    for (const TEtiqueta& e : etiquetas) {
        if (e.Codigo.trimmed().isEmpty())
            return QStringLiteral("Há bem sem código; nenhuma etiqueta foi impressa.");
        if (CodigoAproximado(e.Codigo))
            return QStringLiteral("O código %1 não pode ser impresso: o banco de dados guarda dele só um "
                                  "valor aproximado (um número de mais de 15 algarismos), e a etiqueta "
                                  "mostraria outro código. Corrija o código do bem.")
                .arg(e.Codigo);
        const Barcode barras(BarcodeKind::Code128, e.Codigo.toUtf8());
        if (barras.Error())
            return QStringLiteral("O código %1 não pode ser impresso em código de barras: %2")
                .arg(e.Codigo, *barras.Error());
        if (largura / barras.ModulesWide() < kMenorModuloMm)
            return QStringLiteral("O código %1 é longo demais para o código de barras da etiqueta %2; "
                                  "escolha uma etiqueta maior.")
                .arg(e.Codigo, l.Nome);
        const Barcode qr(BarcodeKind::QrCode, e.Codigo.toUtf8());
        if (qr.Error())
            return QStringLiteral("O código %1 não pode ser impresso em QR code: %2")
                .arg(e.Codigo, *qr.Error());
    }
    return std::nullopt;
}

void DesenhaEtiqueta(QPainter& p, const QRectF& r, const TEtiqueta& e, double pxPorMm) {
    const Partes mm = partes(r.size() / pxPorMm);
    const QRectF texto = escala(mm.texto, r.topLeft(), pxPorMm);
    p.save();
    p.setPen(Qt::black);
    // Four lines in the text block, the code the largest; sizes follow the label's height up to
    // what reads well at arm's length, so that a large label shows its texts whole.
    const double linha = std::min(texto.height() / 4.6, 3.2 * pxPorMm);
    double y = texto.top();
    const auto escreve = [&](const QString& s, double altura, bool negrito) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(std::max(1, int(altura * 0.8)));
        f.setBold(negrito);
        p.setFont(f);
        const QFontMetricsF fm(f, p.device());
        p.drawText(QRectF(texto.left(), y, texto.width(), altura), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(s, Qt::ElideRight, texto.width()));
        y += altura;
    };
    escreve(e.Empresa, linha, false);
    escreve(e.Codigo, linha * 1.6, true);
    escreve(e.Descricao, linha, false);
    escreve(e.Local, linha, false);
    Barcode(BarcodeKind::Code128, e.Codigo.toUtf8()).Paint(p, escala(mm.barras, r.topLeft(), pxPorMm));
    Barcode(BarcodeKind::QrCode, e.Codigo.toUtf8()).Paint(p, escala(mm.qr, r.topLeft(), pxPorMm));
    p.restore();
}

void ConfiguraPagina(QPagedPaintDevice& device, const TLayoutEtiqueta& l) {
    const QPageSize tamanho = l.PaginaMm == QSizeF(210, 297) ? QPageSize(QPageSize::A4)
                                                             : QPageSize(l.PaginaMm, QPageSize::Millimeter,
                                                                         l.Nome, QPageSize::ExactMatch);
    device.setPageLayout(QPageLayout(tamanho, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
}

namespace {

// Paints page `pagina` of the labels on p, whose device has pxPorMm pixels a millimetre.
void desenhaPagina(QPainter& p, const TLayoutEtiqueta& l, const std::vector<TEtiqueta>& etiquetas, int pagina,
                   double pxPorMm) {
    const int primeira = pagina * l.PorPagina();
    const int ultima = std::min(int(etiquetas.size()), primeira + l.PorPagina());
    for (int i = primeira; i < ultima; ++i)
        DesenhaEtiqueta(p, escala(RetanguloEtiqueta(l, i - primeira), QPointF(), pxPorMm),
                        etiquetas[size_t(i)], pxPorMm);
}

} // namespace

bool DesenhaEtiquetas(QPagedPaintDevice& device, const TLayoutEtiqueta& l,
                      const std::vector<TEtiqueta>& etiquetas) {
    QPainter p;
    if (!p.begin(&device)) return false;
    // The page is the whole sheet: the stock's own margins are in its first label's position.
    const double pxPorMm = device.logicalDpiX() / 25.4;
    const QRectF pagina = device.pageLayout().fullRectPixels(device.logicalDpiX());
    const QPointF ajuste =
        -device.pageLayout().paintRectPixels(device.logicalDpiX()).topLeft() + pagina.topLeft();
    p.translate(ajuste);
    const int paginas = (int(etiquetas.size()) + l.PorPagina() - 1) / l.PorPagina();
    for (int i = 0; i < paginas; ++i) {
        if (i > 0 && !device.newPage()) return false;
        desenhaPagina(p, l, etiquetas, i, pxPorMm);
    }
    return p.end();
}

QImage PaginaEtiquetas(const TLayoutEtiqueta& l, const std::vector<TEtiqueta>& etiquetas, int pagina,
                       int dpi) {
    const double pxPorMm = dpi / 25.4;
    QImage img(QSize(int(l.PaginaMm.width() * pxPorMm + 0.5), int(l.PaginaMm.height() * pxPorMm + 0.5)),
               QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    img.fill(Qt::white);
    QPainter p(&img);
    desenhaPagina(p, l, etiquetas, pagina, pxPorMm);
    return img;
}

TF_BemEtiquetas::TF_BemEtiquetas(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_BemEtiquetas"));
    setWindowTitle(QStringLiteral("Etiquetas"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Etiqueta"), this));
    cbLayout = new QComboBox(this);
    cbLayout->setObjectName(QStringLiteral("cbLayout"));
    for (const TLayoutEtiqueta& l : LayoutsEtiqueta())
        cbLayout->addItem(l.Nome);
    v->addWidget(cbLayout);
    auto* quais = new QGroupBox(QStringLiteral("Imprimir"), this);
    auto* qv = new QVBoxLayout(quais);
    rbAtual = new QRadioButton(QStringLiteral("Somente o bem atual"), quais);
    rbAtual->setObjectName(QStringLiteral("rbAtual"));
    rbTodos = new QRadioButton(QStringLiteral("Todos os bens listados"), quais);
    rbTodos->setObjectName(QStringLiteral("rbTodos"));
    rbAtual->setChecked(true);
    qv->addWidget(rbAtual);
    qv->addWidget(rbTodos);
    v->addWidget(quais);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    B_Visualizar =
        controles::speed(QStringLiteral("B_Visualizar"), QString(), QStringLiteral("&Visualizar"), this);
    B_Cancela = controles::speed(QStringLiteral("B_Cancela"), QString(), QStringLiteral("&Cancela"), this);
    botoes->addWidget(B_Visualizar);
    botoes->addWidget(B_Cancela);
    v->addLayout(botoes);
    B_Visualizar->OnClick = [this](QObject*) { platform::ui::endModal(this, platform::ui::mrOk); };
    B_Cancela->OnClick = [this](QObject*) { platform::ui::endModal(this, platform::ui::mrCancel); };
}

const TLayoutEtiqueta& TF_BemEtiquetas::Layout() const {
    return LayoutsEtiqueta().at(size_t(std::max(0, cbLayout->currentIndex())));
}

void TF_BemEtiquetas::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return B_Visualizar->Click();
    QDialog::keyPressEvent(e);
}

bool CodigoAproximado(const QString& codigo) {
    static const QRegularExpression aproximado(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]*)?[eE][+-]?[0-9]+$"));
    return aproximado.match(codigo).hasMatch();
}

std::map<double, QString> CodigosDoBanco(const std::vector<double>& ids) {
    // Read in batches of a fixed size, so that the statement is always the same one; the places
    // of a last, shorter batch are left null.
    constexpr int kLote = 50;
    QStringList lugares;
    for (int i = 1; i <= kLote; ++i)
        lugares << QStringLiteral(":ID_%1").arg(i);
    platform::db::Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT /*PRG# 7686*/ ID_BEM, CAST(CODIGO_BEM AS VARCHAR(200)) CODIGO_TEXTO "
                            "FROM VELDO_FIS.BEM WHERE ID_BEM IN (%1)")
                 .arg(lugares.join(QStringLiteral(", "))));
    std::map<double, QString> codigos;
    for (std::size_t inicio = 0; inicio < ids.size(); inicio += kLote) {
        for (int i = 0; i < kLote; ++i) {
            platform::db::Param& p = q.ParamByName(QStringLiteral("ID_%1").arg(i + 1));
            p.SetDataType(platform::db::FieldType::Float);
            if (inicio + std::size_t(i) < ids.size())
                p.SetAsFloat(ids[inicio + std::size_t(i)]);
            else
                p.Clear();
        }
        q.Open();
        for (; !q.Eof(); q.Next())
            codigos[q.Fields(0)->AsFloat()] = q.Fields(1)->AsString();
        q.Close();
    }
    return codigos;
}

} // namespace assets
