#include "vehicles/AbaPneus.h"

#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"
#include "vehicles/U_BemVeiculoDetalhePneu.h"
#include "vehicles/U_BemVeiculoHistoricoPneu.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <cstring>
#include <iterator>
#include <memory>

namespace vehicles {

using platform::ui::TSpeedButton;

namespace {

// The diagram as it was designed, in pixels inside the "Eixos" box.
constexpr int kLarguraEixos = 415, kAlturaEixos = 420;
constexpr int kLarguraBotao = 53, kAlturaBotao = 72;
constexpr int kTopoLinha[5] = {34, 108, 183, 258, 332}; // axle rows 1 to 4, then the spares
constexpr int kTopoBarra[4] = {68, 140, 215, 290};
constexpr int kAlturaBarra = 12;
constexpr int kEsqExterna = 34, kEsqInterna = 89, kCentro = 189, kDirInterna = 286, kDirExterna = 341;

// The 20 buttons: per axle row left outer, left inner, right inner, right outer; then the two
// single-track positions of rows 1 and 2, then spare 1 and spare 2.
constexpr int kColunas[4] = {kEsqExterna, kEsqInterna, kDirInterna, kDirExterna};
enum : int { kEsqExt = 0, kEsqInt = 1, kDirInt = 2, kDirExt = 3 };
constexpr int kCentral = 16, kEstepe = 18;
int botaoDoEixo(int eixo, int coluna) {
    return eixo * 4 + coluna;
}

// Each fleet type's axles, axle 1 first: 'S' one tyre per side, 'T' twin tyres, 'U' a single
// track position in the centre (no bar, no caption); and how many spares it carries.
struct Arranjo {
    const char* eixos;
    int estepes;
};
constexpr Arranjo kArranjos[30] = {
    {"UU", 0},   {"SS", 1},   {"SS", 2},   {"ST", 2},   {"STT", 2},  {"STS", 2},  {"SST", 2},  {"STTT", 2},
    {"SSTT", 2}, {"SSTS", 2}, {"SSST", 2}, {"ST", 2},   {"STT", 2},  {"STS", 2},  {"SSTS", 2}, {"SSTT", 2},
    {"T", 2},    {"TT", 2},   {"TTT", 2},  {"TT", 0},   {"TTT", 0},  {"TTTT", 0}, {"SS", 2},   {"ST", 2},
    {"STT", 2},  {"SST", 2},  {"STS", 2},  {"SSTT", 2}, {"SSST", 2}, {"SSTS", 2},
};

QPixmap figura(const QList<QImage>& lista, int i) {
    return i >= 0 && i < lista.size() ? QPixmap::fromImage(lista.at(i)) : QPixmap();
}

void pintaTexto(QLabel* l, const QColor& cor) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    // A label is wider than the tyre under it and the tyre is dark: the text sits on a strip of
    // its own, dark under white and light under black, so it stays legible and keeps its bounds.
    const bool claro = cor.lightness() > 128;
    p.setColor(QPalette::Window, claro ? QColor(40, 40, 40) : QColor(235, 235, 235));
    l->setAutoFillBackground(true);
    l->setPalette(p);
}

// A fleet type seen from above, drawn from its axles: the body, the cab of a motor vehicle (its
// first axle steers on single tyres) or the coupling of a trailer, and one wheel or a pair of
// wheels on each side of every axle, each axle at the height of its row in the diagram.
QImage silhueta(const Arranjo& a) {
    constexpr int largura = 96, altura = 390, meio = largura / 2;
    QImage img(largura, altura, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int eixos = int(std::strlen(a.eixos));
    // The picture starts below the box's caption, as the diagram's buttons do.
    const auto yEixo = [](int eixo) { return kTopoBarra[eixo] + kAlturaBarra / 2 - 28; };
    const QPen contorno(QColor(30, 30, 60), 1.5);
    const QColor carroceria(205, 210, 220), cabine(10, 36, 106), vidro(170, 200, 230), roda(45, 45, 45);
    const auto rodaEm = [&](double x, int y, double w, double h) {
        p.setPen(QPen(QColor(20, 20, 20), 1));
        p.setBrush(roda);
        p.drawRoundedRect(QRectF(x - w / 2, y - h / 2, w, h), 2, 2);
    };
    if (a.eixos[0] == 'U') {
        // A single track: a narrow body over two wheels on its centre line, a handlebar ahead.
        const int topo = yEixo(0) - 30, fim = yEixo(eixos - 1) + 30;
        rodaEm(meio, yEixo(0), 10, 40);
        rodaEm(meio, yEixo(eixos - 1), 10, 40);
        p.setPen(contorno);
        p.setBrush(carroceria);
        p.drawRoundedRect(QRectF(meio - 9, topo + 18, 18, fim - topo - 36), 6, 6);
        p.setPen(QPen(QColor(30, 30, 60), 3));
        p.drawLine(QPointF(meio - 18, topo + 12), QPointF(meio + 18, topo + 12));
        return img;
    }
    const bool motor = a.eixos[0] == 'S';
    const int topo = yEixo(0) - (motor ? 48 : 30), fim = yEixo(eixos - 1) + 36;
    for (int e = 0; e < eixos; ++e) {
        const int y = yEixo(e);
        p.setPen(QPen(QColor(60, 60, 60), 3));
        p.drawLine(QPointF(14, y), QPointF(largura - 14, y));
        if (a.eixos[e] == 'S') {
            rodaEm(14, y, 10, 30);
            rodaEm(largura - 14, y, 10, 30);
        } else {
            for (const double x : {8.0, 19.0, largura - 19.0, largura - 8.0})
                rodaEm(x, y, 9, 30);
        }
    }
    p.setPen(contorno);
    p.setBrush(carroceria);
    p.drawRoundedRect(QRectF(24, topo, largura - 48, fim - topo), 3, 3);
    if (motor) {
        p.setBrush(cabine);
        p.drawRoundedRect(QRectF(22, topo - 2, largura - 44, 40), 6, 6);
        p.setBrush(vidro);
        p.drawRect(QRectF(28, topo + 4, largura - 56, 9));
    } else {
        p.setPen(QPen(QColor(30, 30, 60), 3));
        p.drawLine(QPointF(meio, topo - 14), QPointF(meio, topo));
    }
    return img;
}

} // namespace

const QString& TAbaPneus::PneusMontadosSql() {
    // A tyre sent out for repair is off the vehicle until its return is recorded.
    static const QString sql = QStringLiteral(
        "SELECT P.CODIGO_PNEU,\n"
        "       PE.CODIGO_EQUIPAMENTO,\n"
        "       PE.CODIGO_POSICAO,\n"
        "       PO.DESCRICAO_POSICAO POSICAO,\n"
        "       PO.SIGLA_POSICAO,\n"
        "       MA.DESCRICAO || '-' || ME.DESCRICAO || '-' || TP.DESCRICAO DESCRICAO,\n"
        "       P.NR_VIDA_ATUAL,\n"
        "       NVL(VELDO_FRO.KMHS_VIDA_PNEU(P.CODIGO_PNEU, P.NR_VIDA_ATUAL), 0) KMHS_VIDA,\n"
        "       VELDO_FRO.KMHS_ACUMULADOS_PNEUS(P.CODIGO_PNEU) ACUMULADO\n"
        "  FROM VELDO_FRO.PNEU P\n"
        "  JOIN VELDO_FRO.PNEU_EQUIPAMENTO PE ON PE.CODIGO_PNEU = P.CODIGO_PNEU\n"
        "  JOIN VELDO_FRO.POSICAO PO ON PO.CODIGO_POSICAO = PE.CODIGO_POSICAO\n"
        "  JOIN VELDO_FRO.MARCA_PNEU MA ON MA.CODIGO_MARCA_PNEU = P.CODIGO_MARCA_PNEU\n"
        "  JOIN VELDO_FRO.MEDIDA ME ON ME.CODIGO_MEDIDA = P.CODIGO_MEDIDA\n"
        "  JOIN VELDO_FRO.TIPO_PNEU TP ON TP.CODIGO_TIPO_PNEU = P.CODIGO_TIPO_PNEU\n"
        " WHERE PE.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO\n"
        "   AND P.DATA_SUCATEAMENTO IS NULL\n"
        "   AND NOT EXISTS (SELECT 1\n"
        "                     FROM VELDO_FRO.MANUTENCAO_EXTERNA ME2\n"
        "                    WHERE ME2.CODIGO_PNEU = P.CODIGO_PNEU\n"
        "                      AND NOT EXISTS (SELECT 1\n"
        "                                        FROM VELDO_FRO.RETORNO_MANUTENCAO_EXTERNA RME\n"
        "                                       WHERE RME.SEQUENCIAL_MANUTENCAO_EXTERNA =\n"
        "                                             ME2.SEQUENCIAL_MANUTENCAO_EXTERNA))\n"
        " ORDER BY PE.CODIGO_POSICAO");
    return sql;
}

TAbaPneus::TAbaPneus(QWidget* parent)
    : QWidget(parent), Q_PneusMontados(&session::mainConnection(), QStringLiteral("Q_PneusMontados")) {
    setObjectName(QStringLiteral("AbaPneus"));
    Q_PneusMontados.SetSQL(PneusMontadosSql());
    Q_PneusMontados.ParamByName(QStringLiteral("CODIGO_EQUIPAMENTO"))
        .SetDataType(platform::db::FieldType::Float);

    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(6, 6, 6, 6);
    GroupBoxEixos = new QGroupBox(QStringLiteral("Eixos"), this);
    GroupBoxEixos->setObjectName(QStringLiteral("GroupBoxEixos"));
    // The positions are placed by the pixel, as designed; the box keeps that size.
    GroupBoxEixos->setFixedSize(kLarguraEixos, kAlturaEixos);
    h->addWidget(GroupBoxEixos, 0, Qt::AlignTop);
    GroupBoxSilhueta = new QGroupBox(QStringLiteral("Silhueta"), this);
    GroupBoxSilhueta->setObjectName(QStringLiteral("GroupBoxSilhueta"));
    GroupBoxSilhueta->setFixedSize(120, kAlturaEixos);
    auto* s = new QVBoxLayout(GroupBoxSilhueta);
    ImageSilhueta = new QLabel(GroupBoxSilhueta);
    ImageSilhueta->setObjectName(QStringLiteral("ImageSilhueta"));
    ImageSilhueta->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    s->addWidget(ImageSilhueta);
    h->addWidget(GroupBoxSilhueta, 0, Qt::AlignTop);
    h->addStretch(1);

    // Created back to front: the bars under the tyres, the labels over them.
    for (int eixo = 0; eixo < 4; ++eixo) {
        for (const bool largo : {true, false}) {
            auto* b = new QFrame(GroupBoxEixos);
            b->setObjectName(QStringLiteral("ShapeEixo%1%2").arg(eixo + 1).arg(largo ? "Simples" : "Duplo"));
            b->setFrameShape(QFrame::Box);
            b->setAutoFillBackground(true);
            QPalette p = b->palette();
            p.setColor(QPalette::Window, QColor(90, 90, 90));
            p.setColor(QPalette::WindowText, QColor(30, 30, 30));
            b->setPalette(p);
            b->setGeometry(largo ? 83 : 138, kTopoBarra[eixo], largo ? 345 - 83 : 290 - 138, kAlturaBarra);
            b->hide();
            BarrasEixo << b;
        }
    }
    auto lugar = [](int i) {
        if (i < kCentral) return QPoint(kColunas[i % 4], kTopoLinha[i / 4]);
        if (i < kEstepe) return QPoint(kCentro, kTopoLinha[i - kCentral]);
        return QPoint(i == kEstepe ? kEsqInterna : kDirInterna, kTopoLinha[4]);
    };
    for (int i = 0; i < 20; ++i) {
        auto* b = new TSpeedButton(GroupBoxEixos);
        b->setObjectName(QStringLiteral("SpeedButtonPneu%1").arg(i + 1));
        b->setCheckable(true);
        b->setGeometry(QRect(lugar(i), QSize(kLarguraBotao, kAlturaBotao)));
        b->installEventFilter(this);
        // One group: pressing a position releases the one that was down; pressing the down
        // one again leaves none selected.
        connect(b, &QToolButton::toggled, this, [this, b](bool down) {
            if (!down) return;
            for (TSpeedButton* outro : BotoesPneu)
                if (outro != b) outro->setChecked(false);
        });
        b->hide();
        BotoesPneu << b;
    }
    QFont negrito = font();
    negrito.setBold(true);
    negrito.setPixelSize(10);
    for (int i = 0; i < 20; ++i) {
        auto* l = new QLabel(GroupBoxEixos);
        l->setObjectName(QStringLiteral("LabelPneu%1").arg(i + 1));
        l->setFont(negrito);
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(QRect(BotoesPneu[i]->geometry().topLeft() + QPoint(4, 30), QSize(45, 13)));
        pintaTexto(l, Qt::white);
        l->installEventFilter(this);
        l->hide();
        LabelsPneu << l;
    }
    for (int eixo = 0; eixo < 4; ++eixo) {
        auto* l = new QLabel(QStringLiteral("E%1").arg(eixo + 1), GroupBoxEixos);
        l->setObjectName(QStringLiteral("LabelEixo%1").arg(eixo + 1));
        l->setFont(negrito);
        l->setGeometry(7, kTopoBarra[eixo], 22, 13);
        l->hide();
        LabelsEixo << l;
    }

    PopupPneu = new QMenu(this);
    PopupPneu->setObjectName(QStringLiteral("PopupPneu"));
    Detalhes1 = PopupPneu->addAction(QStringLiteral("Detalhes"));
    Detalhes1->setObjectName(QStringLiteral("Detalhes1"));
    Histrico1 = PopupPneu->addAction(QStringLiteral("Histórico"));
    Histrico1->setObjectName(QStringLiteral("Histrico1"));
    connect(Detalhes1, &QAction::triggered, this,
            [this] { platform::ui::guarded([this] { Detalhes1Click(); }); });
    connect(Histrico1, &QAction::triggered, this,
            [this] { platform::ui::guarded([this] { Histrico1Click(); }); });
}

TAbaPneus::~TAbaPneus() {
    Q_PneusMontados.Close();
}

void TAbaPneus::AbrePneus(double codigoEquipamento) {
    Q_PneusMontados.Close();
    Q_PneusMontados.ParamByName(QStringLiteral("CODIGO_EQUIPAMENTO")).SetAsFloat(codigoEquipamento);
    releMontados();
}

void TAbaPneus::releMontados() {
    montados_.clear();
    Q_PneusMontados.Close();
    Q_PneusMontados.Open();
    for (; !Q_PneusMontados.Eof(); Q_PneusMontados.Next())
        montados_.push_back({Q_PneusMontados.FieldByName(QStringLiteral("SIGLA_POSICAO"))->AsString(),
                             Q_PneusMontados.FieldByName(QStringLiteral("CODIGO_PNEU"))->AsFloat(),
                             Q_PneusMontados.FieldByName(QStringLiteral("DESCRICAO"))->AsString()});
}

const TAbaPneus::Montado* TAbaPneus::montadoEm(const QString& sigla) const {
    for (const Montado& m : montados_)
        if (m.sigla.compare(sigla, Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

void TAbaPneus::MontaPneus() {
    bool ok = false;
    const int tipo = tipoFrota_.isNull() ? -1 : tipoFrota_.toInt(&ok);

    for (TSpeedButton* b : BotoesPneu)
        b->hide();
    for (QFrame* b : BarrasEixo)
        b->hide();
    for (QLabel* l : LabelsPneu)
        l->hide();
    for (QLabel* l : LabelsEixo)
        l->hide();
    listaPneus.clear();
    listaCodPneus.clear();

    auto adiciona = [this](const QString& sigla, int botao) {
        BotoesPneu[botao]->show();
        listaPneus.append({sigla, BotoesPneu[botao]});
        listaCodPneus.append({sigla, LabelsPneu[botao]});
    };
    if (ok && tipo >= 0 && tipo < 30) {
        const Arranjo& a = kArranjos[tipo];
        for (int eixo = 0; a.eixos[eixo]; ++eixo) {
            const QString n = QString::number(eixo + 1);
            switch (a.eixos[eixo]) {
            case 'U':
                adiciona(n + u'U', kCentral + eixo);
                continue;
            case 'S':
                adiciona(n + u'E', botaoDoEixo(eixo, kEsqExt));
                adiciona(n + u'D', botaoDoEixo(eixo, kDirExt));
                BarrasEixo[eixo * 2]->show();
                break;
            default:
                adiciona(n + QStringLiteral("EE"), botaoDoEixo(eixo, kEsqExt));
                adiciona(n + QStringLiteral("EI"), botaoDoEixo(eixo, kEsqInt));
                adiciona(n + QStringLiteral("DE"), botaoDoEixo(eixo, kDirExt));
                adiciona(n + QStringLiteral("DI"), botaoDoEixo(eixo, kDirInt));
                BarrasEixo[eixo * 2 + 1]->show();
            }
            LabelsEixo[eixo]->show();
        }
        if (a.estepes >= 1) adiciona(QStringLiteral("0ET1"), kEstepe);
        if (a.estepes >= 2) adiciona(QStringLiteral("0ET2"), kEstepe + 1);
    }

    const QList<QImage> semBiblioteca;
    const QList<QImage>& pneus =
        session::Global_Library ? session::Global_Library->ImageListPneus : semBiblioteca;
    for (int i = 0; i < listaPneus.size(); ++i) {
        TSpeedButton* b = listaPneus[i].Controle;
        b->setIcon(QIcon());
        b->setChecked(false);
        b->SetGlyph(figura(pneus, 1));
        b->SetHint(QString());
        QLabel* l = listaCodPneus[i].Controle;
        l->show();
        l->setText(QStringLiteral("Vazio"));
        pintaTexto(l, Qt::black);
    }

    if (Q_PneusMontados.Active()) {
        releMontados();
        for (const Montado& m : montados_) {
            for (int i = 0; i < listaPneus.size(); ++i) {
                if (listaPneus[i].Sigla.compare(m.sigla, Qt::CaseInsensitive) != 0) continue;
                TSpeedButton* b = listaPneus[i].Controle;
                const QString codigo = platform::db::Field::floatText(m.codigoPneu);
                b->SetGlyph(figura(pneus, 0));
                b->SetHint(codigo + QStringLiteral(" - ") + m.descricao);
                listaCodPneus[i].Controle->setText(codigo);
                pintaTexto(listaCodPneus[i].Controle, Qt::white);
                break;
            }
        }
        MostraSilhueta();
    }
    // The page shows the new layout at once, before whatever the caller does next.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TAbaPneus::MostraSilhueta() {
    ImageSilhueta->clear();
    bool ok = false;
    const int tipo = tipoFrota_.toInt(&ok);
    if (!ok || tipo < 0 || tipo >= int(std::size(kArranjos))) return;
    // Every fleet type has its own picture, drawn from the same axles as the diagram beside it.
    ImageSilhueta->setPixmap(QPixmap::fromImage(silhueta(kArranjos[tipo])));
}

TSpeedButton* TAbaPneus::PneuSelecionado() const {
    for (const auto& item : listaPneus)
        if (item.Controle->isChecked()) return item.Controle;
    return nullptr;
}

int TAbaPneus::indiceBotao(const QObject* o) const {
    for (int i = 0; i < listaPneus.size(); ++i)
        if (listaPneus[i].Controle == o) return i;
    return -1;
}

int TAbaPneus::indiceLabel(const QObject* o) const {
    for (int i = 0; i < listaCodPneus.size(); ++i)
        if (listaCodPneus[i].Controle == o) return i;
    return -1;
}

TPosicaoPneu TAbaPneus::BuscaPosicao(QObject* controle) {
    int i = controle ? indiceLabel(controle) : -1;
    if (i < 0 && controle) i = indiceBotao(controle);
    if (i < 0) return {};
    const QString sigla = listaPneus[i].Sigla;
    platform::db::Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT P.CODIGO_POSICAO, P.SIGLA_POSICAO, P.DESCRICAO_POSICAO \n"
                            "  FROM VELDO_FRO.POSICAO P \n"
                            " WHERE SIGLA_POSICAO = :SIGLA_POSICAO"));
    q.ParamByName(QStringLiteral("SIGLA_POSICAO")).SetAsString(sigla);
    q.Open();
    if (q.IsEmpty()) {
        platform::ui::showMessage(
            platform::ui::MessageKind::Warning, QCoreApplication::applicationName(),
            QStringLiteral("ATENÇÃO!  Não existe Posição do Pneu cadastrado para a Sigla "
                           "Posição (") +
                sigla + QStringLiteral(") .Por favor verifique."));
        platform::db::Abort();
    }
    return {q.FieldByName(QStringLiteral("CODIGO_POSICAO"))->AsFloat(),
            q.FieldByName(QStringLiteral("SIGLA_POSICAO"))->AsString().left(4),
            q.FieldByName(QStringLiteral("DESCRICAO_POSICAO"))->AsString().left(30)};
}

void TAbaPneus::PopupPneuPopup(QObject* clicado) {
    const int label = indiceLabel(clicado);
    const int i = label >= 0 ? label : indiceBotao(clicado);
    // Off the diagram nothing is about a tyre.
    bool montado = false;
    if (i >= 0) {
        listaPneus[i].Controle->setChecked(true);
        montado = montadoEm(listaPneus[i].Sigla) != nullptr;
    }
    Detalhes1->setEnabled(montado);
    Histrico1->setEnabled(montado);
}

void TAbaPneus::Detalhes1Click() {
    const TPosicaoPneu posicao = BuscaPosicao(PneuSelecionado());
    const Montado* m = montadoEm(posicao.Sigla);
    if (posicao.Codigo < 0 || !m) return;
    const auto dialogo = std::make_unique<TF_BemVeiculoDetalhePneu>(this);
    dialogo->Q_DetalhesPneu.Close();
    dialogo->Q_DetalhesPneu.ParamByName(QStringLiteral("CODIGO_PNEU")).SetAsFloat(m->codigoPneu);
    dialogo->Q_DetalhesPneu.Open();
    if (!dialogo->Q_DetalhesPneu.IsEmpty()) platform::ui::showModal(dialogo.get());
}

void TAbaPneus::Histrico1Click() {
    const TPosicaoPneu posicao = BuscaPosicao(PneuSelecionado());
    const Montado* m = montadoEm(posicao.Sigla);
    if (posicao.Codigo < 0 || !m) return;
    const auto dialogo = std::make_unique<TF_BemVeiculoHistoricoPneu>(this);
    dialogo->Abre(m->codigoPneu);
    platform::ui::showModal(dialogo.get());
}

void TAbaPneus::abreMenu(QObject* controle, const QPoint& global) {
    if (!platform::ui::guarded([&] { PopupPneuPopup(controle); })) return;
    // Not exec(): the menu lives on in the page's event loop, so a click on an item reaches it
    // as any other event.
    PopupPneu->popup(global);
}

bool TAbaPneus::eventFilter(QObject* watched, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::RightButton) {
            abreMenu(w, m->globalPosition().toPoint());
            return true;
        }
        // A label lies over its button: a click on it is a click on the position.
        const int i = indiceLabel(w);
        if (m->button() == Qt::LeftButton && i >= 0) {
            listaPneus[i].Controle->click();
            return true;
        }
        break;
    }
    case QEvent::ContextMenu: {
        // The right button has already opened the menu; the menu key has not.
        auto* c = static_cast<QContextMenuEvent*>(e);
        if (c->reason() != QContextMenuEvent::Mouse) abreMenu(w, w->mapToGlobal(w->rect().center()));
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace vehicles
