#include "vehicles/AbaListas.h"

#include "assets/ControlesDetalhe.h"
#include "components/C_PesquisaGlobal7.h"
#include "framework/C_Global_Form7.h"
#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"
#include "session/ArquivoTemporario.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"
#include "vehicles/RegrasVeiculo.h"

#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QMimeData>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vehicles {

using namespace platform::ui;
using assets::controles::named;
using assets::controles::speed;
using platform::db::DataSet;
using platform::db::DataSetState;

namespace {

QString titulo() {
    return QCoreApplication::applicationName();
}

void postaEEdita(platform::db::DataSet& ds) {
    auto& v = dynamic_cast<platform::db::ClientDataSet&>(ds);
    if (!v.InEditMode()) return;
    v.Post();
    v.Edit();
}

// A panel shows the JPEG picture fitted into it; nothing for no picture.
void pinta(QLabel* l, const QByteArray& jpeg) {
    QImage img;
    img.loadFromData(jpeg, "JPEG");
    if (img.isNull()) {
        l->clear();
        return;
    }
    l->setPixmap(QPixmap::fromImage(
        img.scaled(l->size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QHBoxLayout* barra(QVBoxLayout* v, TSpeedButton* a, TSpeedButton* b) {
    auto* bar = new QHBoxLayout;
    a->SetGlyph(framework::glyph(QStringLiteral("Novo")).pixmap(20, 20));
    b->SetGlyph(framework::glyph(QStringLiteral("Exclui")).pixmap(20, 20));
    bar->addWidget(a);
    bar->addWidget(b);
    bar->addStretch();
    v->addLayout(bar);
    return bar;
}

} // namespace

// --- tools ----------------------------------------------------------------------------------

TAbaFerramentas::TAbaFerramentas(platform::db::DataSource& veiculo, QWidget* parent)
    : QWidget(parent), Q_Ferramenta(&session::mainConnection(), QStringLiteral("Q_Ferramenta")),
      DSP_Ferramenta(&Q_Ferramenta, QStringLiteral("DSP_Ferramenta")),
      CDS_Ferramenta(QStringLiteral("CDS_Ferramenta")), DTS_Ferramenta(&CDS_Ferramenta), veiculo_(veiculo) {
    setObjectName(QStringLiteral("AbaFerramentas"));
    auto* v = new QVBoxLayout(this);
    SpeedButton5 = speed(QStringLiteral("SpeedButton5"), QStringLiteral("Inclui"), QString(), this);
    SpeedButton7 = speed(QStringLiteral("SpeedButton7"), QStringLiteral("Exclui"), QString(), this);
    barra(v, SpeedButton5, SpeedButton7);
    cxGridDBTableView3 = named(new GridView(this), QStringLiteral("cxGridDBTableView3"));
    cxGridDBTableView3->setDataSource(&DTS_Ferramenta);
    GridColumn& ferramenta =
        cxGridDBTableView3->addColumn(QStringLiteral("CODIGO_FERRAMENTA"), QStringLiteral("Ferramenta"));
    ferramenta.SetWidth(100);
    ferramenta.OnButtonClick = [this] { PesquisaFerramenta(); };
    cxGridDBTableView3->addColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")).SetReadOnly(true);
    cxGridDBTableView3->horizontalHeader()->setStretchLastSection(true);
    if (session::Global_Library) cxGridDBTableView3->setGridStyleSheet(session::Global_Library->Default);
    v->addWidget(cxGridDBTableView3, 1);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    MenuItem4 = PopupMenu2->addAction(QStringLiteral("&Adiciona"));
    MenuItem4->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    MenuItem5 = PopupMenu2->addAction(QStringLiteral("&Modifica"));
    MenuItem5->setVisible(false);
    MenuItem6 = PopupMenu2->addAction(QStringLiteral("&Exclui"));
    MenuItem6->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    QObject::connect(MenuItem4, &QAction::triggered, this, [this] {
        if (SpeedButton5->isEnabled()) SpeedButton5->Click();
    });
    QObject::connect(MenuItem6, &QAction::triggered, this, [this] {
        if (SpeedButton7->isEnabled()) SpeedButton7->Click();
    });
    cxGridDBTableView3->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(cxGridDBTableView3, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& at) { PopupMenu2->popup(cxGridDBTableView3->mapToGlobal(at)); });

    Q_Ferramenta.SetSQL(QStringLiteral("SELECT /*PRG# 7691*/ E.CODIGO_FERRAMENTA,\n"
                                       "       F.DESCRICAO,\n"
                                       "       E.CODIGO_EQUIPAMENTO\n"
                                       "  FROM VELDO_FRO.FERRAMENTA_EQUIPAMENTO E,\n"
                                       "       VELDO_FRO.FERRAMENTA F\n"
                                       " WHERE E.CODIGO_FERRAMENTA = F.CODIGO_FERRAMENTA\n"
                                       "   AND E.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO"));
    Q_Ferramenta.ParamByName(QStringLiteral("CODIGO_EQUIPAMENTO"))
        .SetDataType(platform::db::FieldType::Float);
    DSP_Ferramenta.UpdateTable = QStringLiteral("VELDO_FRO.FERRAMENTA_EQUIPAMENTO");
    CDS_Ferramenta.SetProvider(&DSP_Ferramenta);
    CDS_Ferramenta.SetPacketRecords(-1);
    CDS_Ferramenta.AfterOpen = [this](DataSet& ds) {
        platform::db::SetFlagKey(ds,
                                 {QStringLiteral("CODIGO_FERRAMENTA"), QStringLiteral("CODIGO_EQUIPAMENTO")});
        platform::db::SetFlagField(ds, {QStringLiteral("DESCRICAO")}, {});
        // A code typed in the cell or picked brings its description; a code that does not exist
        // is refused as the search refuses it, before it reaches the database.
        platform::db::Field* codigo = ds.FieldByName(QStringLiteral("CODIGO_FERRAMENTA"));
        codigo->OnValidate = [this](platform::db::Field& f) {
            descricao_ = f.IsNull() ? QVariant()
                                    : session::RetornaCampo(
                                          QStringLiteral("VELDO_FRO.FERRAMENTA"), QStringLiteral("DESCRICAO"),
                                          QStringLiteral("CODIGO_FERRAMENTA"), QString(), f.AsFloat());
            if (!f.IsNull() && descricao_.isNull()) {
                showMessage(MessageKind::Error, titulo(), QStringLiteral("Ferramenta Não Encontrada"));
                platform::db::Abort();
            }
        };
        codigo->OnChange = [this](platform::db::Field&) {
            if (descrevendo_) return;
            descrevendo_ = true;
            CDS_Ferramenta.FieldByName(QStringLiteral("DESCRICAO"))->SetValue(descricao_);
            descrevendo_ = false;
        };
    };
    CDS_Ferramenta.AfterInsert = [this](DataSet& ds) {
        ds.FieldByName(QStringLiteral("CODIGO_EQUIPAMENTO"))->SetAsFloat(codigoEquipamento_);
    };
    CDS_Ferramenta.BeforePost = [this](DataSet& ds) {
        if (ds.State() == DataSetState::Insert &&
            ds.FieldByName(QStringLiteral("CODIGO_FERRAMENTA"))->IsNull()) {
            // Whoever asked for the post (leaving the row, "+", closing) stops here, silently.
            CDS_Ferramenta.Cancel();
            platform::db::Abort();
        }
        gravaVeiculo();
    };
    CDS_Ferramenta.BeforeDelete = [this](DataSet&) { gravaVeiculo(); };
    CDS_Ferramenta.AfterPost = [this](DataSet&) {
        if (CDS_Ferramenta.ApplyUpdates(-1) > 0) platform::db::Abort();
    };
    CDS_Ferramenta.AfterDelete = [this](DataSet&) { CDS_Ferramenta.ApplyUpdates(-1); };

    vdDataControl1 = new components::TvdDataControl(this);
    vdDataControl1->setObjectName(QStringLiteral("vdDataControl1"));
    vdDataControl1->SetMainTable(&CDS_Ferramenta);
    // Run by the data control once the new row is there: the user types its code at once.
    SpeedButton5->OnClick = [this](QObject*) { focaNovaLinha(); };
    vdDataControl1->SetButtonPostInsert(SpeedButton5);
    vdDataControl1->SetButtonDelete(SpeedButton7);
    // An empty new row is dropped before the control posts what is pending.
    SpeedButton5->OnClick = [this, controle = SpeedButton5->OnClick](QObject* sender) {
        DescartaVazia();
        if (controle) controle(sender);
    };
}

void TAbaFerramentas::DescartaVazia() {
    if (CDS_Ferramenta.Active() && CDS_Ferramenta.State() == DataSetState::Insert &&
        CDS_Ferramenta.FieldByName(QStringLiteral("CODIGO_FERRAMENTA"))->IsNull())
        CDS_Ferramenta.Cancel();
}

void TAbaFerramentas::focaNovaLinha() {
    if (CDS_Ferramenta.State() != DataSetState::Insert) return;
    GridView* g = cxGridDBTableView3;
    const QModelIndex celula = g->model()->index(g->gridModel().currentRow(), 0);
    g->setFocus(Qt::OtherFocusReason);
    g->setCurrentIndex(celula);
    g->edit(celula);
}

TAbaFerramentas::~TAbaFerramentas() {
    CDS_Ferramenta.AfterOpen = nullptr;
    CDS_Ferramenta.Close();
}

void TAbaFerramentas::gravaVeiculo() {
    postaEEdita(*veiculo_.dataSet());
}

void TAbaFerramentas::Abre(double codigoEquipamento) {
    codigoEquipamento_ = codigoEquipamento;
    CDS_Ferramenta.Close();
    CDS_Ferramenta.SetParam(QStringLiteral("CODIGO_EQUIPAMENTO"), codigoEquipamento);
    CDS_Ferramenta.Open();
}

void TAbaFerramentas::PesquisaFerramenta() {
    const QVariant codigo = components::F_PesquisaGlobal7->Open(
        QStringLiteral("SELECT /*PRG# 7691*/ DESCRICAO \"Descrição\", CODIGO_FERRAMENTA \"Código\"\n"
                       "  FROM VELDO_FRO.FERRAMENTA"),
        2, 1, 3, components::pgWordSearch, QString());
    if (!codigo.isValid() || codigo.isNull()) return;
    if (!CDS_Ferramenta.InEditMode()) CDS_Ferramenta.Edit();
    CDS_Ferramenta.FieldByName(QStringLiteral("CODIGO_FERRAMENTA"))->SetAsFloat(codigo.toDouble());
}

void TAbaFerramentas::GravaPendente() {
    DescartaVazia();
    if (CDS_Ferramenta.Active() && CDS_Ferramenta.InEditMode()) CDS_Ferramenta.Post();
}

// --- photos ---------------------------------------------------------------------------------

TAbaFotos::TAbaFotos(platform::db::DataSource& veiculo, QWidget* parent)
    : QWidget(parent), Q_Foto(&session::mainConnection(), QStringLiteral("Q_Foto")),
      DSP_Foto(&Q_Foto, QStringLiteral("DSP_Foto")), CDS_Foto(QStringLiteral("CDS_Foto")),
      DTS_Foto(&CDS_Foto), veiculo_(veiculo) {
    setObjectName(QStringLiteral("AbaFotos"));
    auto* v = new QVBoxLayout(this);
    btnFoto = speed(QStringLiteral("btnFoto"), QStringLiteral("Inclui Motorista"), QString(), this);
    btnExcluirFoto =
        speed(QStringLiteral("btnExcluirFoto"), QStringLiteral("Exclui Motorista"), QString(), this);
    barra(v, btnFoto, btnExcluirFoto);
    auto* rolagem = new QScrollArea(this);
    rolagem->setWidgetResizable(true);
    ctrlFotos = named(new QWidget(rolagem), QStringLiteral("ctrlFotos"));
    grade_ = new QGridLayout(ctrlFotos);
    grade_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    rolagem->setWidget(ctrlFotos);
    v->addWidget(rolagem, 1);

    OPPicture = [](QWidget* p) {
        return QFileDialog::getOpenFileName(
            p, QString(), QString(),
            QStringLiteral(
                "JPEG (*.jpg *.jpeg);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmap (*.bmp)"));
    };
    AbreArquivo = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    SDPicture = [](QWidget* p, const QString& sugestao) {
        return QFileDialog::getSaveFileName(p, QString(), sugestao, QStringLiteral("JPEG (*.jpg *.jpeg)"));
    };

    PopupFoto = new QMenu(this);
    PopupFoto->setObjectName(QStringLiteral("PopupFoto"));
    // Only the menu reaches these: the panels take no keyboard focus, so no shortcut is shown.
    const auto item = [this](const QString& caption, void (TAbaFotos::*acao)()) {
        QAction* a = PopupFoto->addAction(caption);
        QObject::connect(a, &QAction::triggered, this, [this, acao] { guarded([&] { (this->*acao)(); }); });
        return a;
    };
    Recortar1 = item(QStringLiteral("Recor&tar"), &TAbaFotos::RecortarFoto);
    Copiar1 = item(QStringLiteral("&Copiar"), &TAbaFotos::CopiarFoto);
    Colar1 = item(QStringLiteral("C&olar"), &TAbaFotos::ColarFoto);
    Excluir1 = item(QStringLiteral("&Excluir"), &TAbaFotos::ExcluirFoto);
    PopupFoto->addSeparator();
    Salvar1 = item(QStringLiteral("&Salvar Como..."), &TAbaFotos::SalvarFoto);

    Q_Foto.SetSQL(QStringLiteral("SELECT E.ID_EQUIPAMENTO_FOTO,\n"
                                 "       E.FOTO,\n"
                                 "       E.DESCRICAO,\n"
                                 "       E.CODIGO_EQUIPAMENTO\n"
                                 "  FROM VELDO_FRO.EQUIPAMENTO_FOTO E\n"
                                 " WHERE E.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO"));
    Q_Foto.ParamByName(QStringLiteral("CODIGO_EQUIPAMENTO")).SetDataType(platform::db::FieldType::Float);
    DSP_Foto.UpdateTable = QStringLiteral("VELDO_FRO.EQUIPAMENTO_FOTO");
    CDS_Foto.SetProvider(&DSP_Foto);
    CDS_Foto.SetPacketRecords(-1);
    CDS_Foto.AfterOpen = [](DataSet& ds) {
        platform::db::SetFlagKey(ds, {QStringLiteral("ID_EQUIPAMENTO_FOTO")});
    };
    CDS_Foto.AfterInsert = [this](DataSet& ds) {
        ds.FieldByName(QStringLiteral("ID_EQUIPAMENTO_FOTO"))
            ->SetAsFloat(session::ProximoSequencial(QStringLiteral("VELDO_FRO.SQ_EQUIPAMENTO_FOTO")));
        ds.FieldByName(QStringLiteral("CODIGO_EQUIPAMENTO"))->SetAsFloat(codigoEquipamento_);
    };
    CDS_Foto.AfterPost = [this](DataSet&) {
        if (CDS_Foto.ApplyUpdates(-1) > 0) platform::db::Abort();
        mostraFotos();
    };
    CDS_Foto.AfterDelete = [this](DataSet&) {
        CDS_Foto.ApplyUpdates(-1);
        mostraFotos();
    };
    btnFoto->OnClick = [this](QObject*) { btnFotoClick(); };
    btnExcluirFoto->OnClick = [this](QObject*) { btnExcluirFotoClick(); };
}

TAbaFotos::~TAbaFotos() {
    CDS_Foto.AfterOpen = nullptr;
    CDS_Foto.Close();
}

void TAbaFotos::Abre(double codigoEquipamento) {
    codigoEquipamento_ = codigoEquipamento;
    CDS_Foto.Close();
    CDS_Foto.SetParam(QStringLiteral("CODIGO_EQUIPAMENTO"), codigoEquipamento);
    CDS_Foto.Open();
    mostraFotos();
}

void TAbaFotos::mostraFotos() {
    // A panel may be the one whose click or menu is being handled (leaving a photo being
    // changed stores it, and the panels are drawn again): it goes once that is over.
    for (QLabel* l : imgFoto) {
        l->hide();
        grade_->removeWidget(l);
        l->removeEventFilter(this);
        l->deleteLater();
    }
    imgFoto.clear();
    if (!CDS_Foto.Active()) return;
    // Two panels a row, as the control grid showed them.
    const int atual = CDS_Foto.RecNo();
    int i = 0;
    for (CDS_Foto.First(); !CDS_Foto.Eof(); CDS_Foto.Next(), ++i) {
        auto* l = named(new QLabel(ctrlFotos), QStringLiteral("imgFoto%1").arg(i + 1));
        l->setFixedSize(300, 220);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::StyledPanel);
        l->setToolTip(CDS_Foto.FieldByName(QStringLiteral("DESCRICAO"))->AsString());
        pinta(l, CDS_Foto.FieldByName(QStringLiteral("FOTO"))->AsBytes());
        l->setProperty("linha", i + 1);
        l->installEventFilter(this);
        grade_->addWidget(l, i / 2, i % 2);
        l->show();
        imgFoto << l;
    }
    // The panels' room is taken now, not when the layout's request is next handled: the scroll
    // area scrolls over all of them, and none is drawn over another meanwhile.
    ctrlFotos->setMinimumSize(grade_->totalMinimumSize());
    if (atual > 0) CDS_Foto.SetRecNo(atual);
}

bool TAbaFotos::eventFilter(QObject* watched, QEvent* e) {
    auto* l = qobject_cast<QLabel*>(watched);
    if (!l || !imgFoto.contains(l)) return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Moving off a photo being changed stores it, which may be refused: then nothing else.
        const int linha = l->property("linha").toInt();
        if (!guarded([&] { CDS_Foto.SetRecNo(linha); })) return true;
        if (e->type() == QEvent::MouseButtonDblClick) guarded([this] { imgFotoDblClick(); });
        return true;
    }
    case QEvent::ContextMenu: {
        const int linha = l->property("linha").toInt();
        if (!guarded([&] { CDS_Foto.SetRecNo(linha); })) return true;
        // What changes the photo only while the page may be changed; what reads it always.
        const bool tem = !CDS_Foto.FieldByName(QStringLiteral("FOTO"))->AsBytes().isEmpty();
        const bool altera = btnFoto->isEnabled();
        Recortar1->setEnabled(altera && tem);
        Copiar1->setEnabled(tem);
        Colar1->setEnabled(altera &&
                           (!QGuiApplication::clipboard()->image().isNull() || !arquivoColado().isEmpty()));
        Excluir1->setEnabled(altera && tem);
        Salvar1->setEnabled(tem);
        PopupFoto->popup(static_cast<QContextMenuEvent*>(e)->globalPos());
        return true;
    }
    default:
        return QWidget::eventFilter(watched, e);
    }
}

void TAbaFotos::mostraFotoAtual() {
    for (QLabel* l : imgFoto)
        if (l->property("linha").toInt() == CDS_Foto.RecNo())
            pinta(l, CDS_Foto.FieldByName(QStringLiteral("FOTO"))->AsBytes());
}

QString TAbaFotos::arquivoColado() {
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    if (!m || !m->hasUrls() || m->urls().isEmpty()) return {};
    const QString arquivo = m->urls().constFirst().toLocalFile();
    return !arquivo.isEmpty() && QFileInfo(arquivo).isFile() && !QImageReader::imageFormat(arquivo).isEmpty()
               ? arquivo
               : QString();
}

void TAbaFotos::CopiarFoto() {
    if (!CDS_Foto.Active() || CDS_Foto.IsEmpty()) return;
    QImage img;
    img.loadFromData(CDS_Foto.FieldByName(QStringLiteral("FOTO"))->AsBytes(), "JPEG");
    if (!img.isNull()) QGuiApplication::clipboard()->setImage(img);
}

void TAbaFotos::RecortarFoto() {
    if (!CDS_Foto.Active() || CDS_Foto.IsEmpty()) return;
    CopiarFoto();
    ExcluirFoto();
}

void TAbaFotos::ExcluirFoto() {
    // The photo goes with its row, as "Exclui" takes it: a row without its picture is no photo.
    btnExcluirFotoClick();
}

void TAbaFotos::ColarFoto() {
    if (!CDS_Foto.Active() || CDS_Foto.IsEmpty()) return;
    const QString arquivo = arquivoColado();
    const QImage img = QGuiApplication::clipboard()->image();
    if (arquivo.isEmpty() && img.isNull()) {
        showMessage(MessageKind::Warning, titulo(),
                    QStringLiteral("A área de transferência não tem uma imagem."));
        return;
    }
    postaEEdita(*veiculo_.dataSet());
    const bool editava = CDS_Foto.InEditMode();
    try {
        if (!editava) CDS_Foto.Edit();
        if (!arquivo.isEmpty()) {
            // A copied picture file comes in as a chosen one does: its name, converted alike.
            if (const auto recusa = TamanhoFoto(arquivo)) throw platform::db::DatabaseError(*recusa);
            CDS_Foto.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QFileInfo(arquivo).fileName());
            session::CarregaImagem(CDS_Foto, QStringLiteral("FOTO"), arquivo);
        } else {
            // A picture without a file: stored as every photo is, JPEG within a photo's size,
            // under a name that says where it came from.
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            if (!img.save(&buffer, "JPEG", 90))
                throw platform::db::DatabaseError(
                    QStringLiteral("Não foi possível converter a imagem para JPEG"));
            if (jpeg.size() > kMaiorFoto)
                throw platform::db::DatabaseError(
                    QStringLiteral("A imagem colada tem %1 MB; uma foto pode ter no máximo %2 MB")
                        .arg(double(jpeg.size()) / (1024 * 1024), 0, 'f', 1)
                        .arg(kMaiorFoto / (1024 * 1024)));
            CDS_Foto.FieldByName(QStringLiteral("DESCRICAO"))
                ->SetAsString(QStringLiteral("Imagem colada.jpg"));
            CDS_Foto.FieldByName(QStringLiteral("FOTO"))->SetAsBytes(jpeg);
        }
    } catch (const platform::db::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        if (!editava && CDS_Foto.InEditMode()) CDS_Foto.Cancel();
        const auto* erro = dynamic_cast<const platform::db::DatabaseError*>(&e);
        showMessage(MessageKind::Error, titulo(),
                    QStringLiteral("Erro na Imagem ") +
                        (erro ? erro->message() : QString::fromUtf8(e.what())));
        return;
    }
    mostraFotoAtual();
}

void TAbaFotos::SalvarFoto() {
    if (!CDS_Foto.Active() || CDS_Foto.IsEmpty()) return;
    const QByteArray jpeg = CDS_Foto.FieldByName(QStringLiteral("FOTO"))->AsBytes();
    if (jpeg.isEmpty()) return;
    const QString arquivo =
        SDPicture(this, QFileInfo(CDS_Foto.FieldByName(QStringLiteral("DESCRICAO"))->AsString()).fileName());
    if (arquivo.isEmpty()) return;
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size() || !f.commit())
        throw platform::db::DatabaseError(
            QStringLiteral("Não foi possível gravar %1: %2").arg(arquivo, f.errorString()));
}

void TAbaFotos::btnFotoClick() {
    postaEEdita(*veiculo_.dataSet());
    bool inserida = false;
    try {
        const QString arquivo = OPPicture(this);
        if (arquivo.isEmpty()) return;
        // Refused before a byte is read: a photo that size is a mistake, not a picture.
        if (const auto recusa = TamanhoFoto(arquivo)) throw platform::db::DatabaseError(*recusa);
        CDS_Foto.Insert();
        inserida = true;
        CDS_Foto.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QFileInfo(arquivo).fileName());
        session::CarregaImagem(CDS_Foto, QStringLiteral("FOTO"), arquivo);
        CDS_Foto.Post();
    } catch (const platform::db::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // A row without its picture would be saved with the vehicle: it goes with the error.
        if (inserida && CDS_Foto.State() == DataSetState::Insert) CDS_Foto.Cancel();
        const auto* erro = dynamic_cast<const platform::db::DatabaseError*>(&e);
        showMessage(MessageKind::Error, titulo(),
                    QStringLiteral("Erro na Imagem ") +
                        (erro ? erro->message() : QString::fromUtf8(e.what())));
    }
}

void TAbaFotos::btnExcluirFotoClick() {
    if (!CDS_Foto.Active() || CDS_Foto.IsEmpty()) return;
    CDS_Foto.Delete();
}

void TAbaFotos::imgFotoDblClick() {
    if (!CDS_Foto.Active() || CDS_Foto.IsEmpty()) return;
    const QString caminho =
        session::EscreveArquivoTemporario(CDS_Foto.FieldByName(QStringLiteral("DESCRICAO"))->AsString(),
                                          CDS_Foto.FieldByName(QStringLiteral("FOTO"))->AsBytes());
    if (!AbreArquivo(QUrl::fromLocalFile(caminho)))
        showMessage(MessageKind::Error, titulo(),
                    QStringLiteral("Nenhuma aplicação associada com a determinada extensão de arquivo."));
}

// --- maintenance plans ----------------------------------------------------------------------

TAbaPlanos::TAbaPlanos(QWidget* parent)
    : QWidget(parent), Q_PlanoManutencao(&session::mainConnection(), QStringLiteral("Q_PlanoManutencao")),
      DSP_PlanoManutencao(&Q_PlanoManutencao, QStringLiteral("DSP_PlanoManutencao")),
      CDS_PlanoManutencao(QStringLiteral("CDS_PlanoManutencao")), dsPlanoManutencao(&CDS_PlanoManutencao) {
    setObjectName(QStringLiteral("AbaPlanos"));
    auto* v = new QVBoxLayout(this);
    cxGridPlanos = named(new GridView(this), QStringLiteral("cxGridPlanos"));
    cxGridPlanos->setDataSource(&dsPlanoManutencao);
    cxGridPlanos->SetEditing(false);
    cxGridPlanos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (session::Global_Library) cxGridPlanos->setGridStyleSheet(session::Global_Library->Default2);
    struct Coluna {
        const char* campo;
        const char* caption;
        int largura;
    };
    const auto banda = [this](const char* caption, std::initializer_list<Coluna> colunas, bool rodagem) {
        GridBand& b = cxGridPlanos->addBand(QString::fromUtf8(caption));
        static TcxStyle azul = [] {
            TcxStyle s;
            s.Color = QColor(230, 230, 255);
            return s;
        }();
        if (rodagem && session::Global_Library)
            b.Styles.Header = &session::Global_Library->style(QStringLiteral("cxStyle19"));
        for (const Coluna& c : colunas) {
            GridColumn& col =
                cxGridPlanos->addColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.caption));
            col.SetWidth(c.largura);
            col.SetBand(&b);
            if (rodagem) {
                col.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
                col.Styles.Content = &azul;
            }
        }
    };
    banda("Plano em Vigência",
          {{"CODIGO_PREVENTIVA", "Código", 55},
           {"DESCRICAO", "Plano", 170},
           {"DESCRICAO_GATILHO", "Gatilho", 110},
           {"PERIODICIDADE", "Periodicidade", 85},
           {"ALERTA", "Alerta", 70},
           {"UNIDADE_PLANO", "Und", 45}},
          false);
    banda("Dados de Rodagem",
          {{"INCIAL", "Inicial", 85},
           {"ATUAL", "Atual", 85},
           {"PROXIMA_ACAO", "Proxima Ação", 90},
           {"UNIDADE_MEDIDA_ATUAL", "Und", 45}},
          true);
    banda("Ultima Execução",
          {{"DATA_ULTIMA_ACAO", "Data", 85},
           {"ULTIMA_ACAO", "Leitura", 85},
           {"UNIDADE_MEDIDA_ACAO", "Und", 45}},
          false);
    v->addWidget(cxGridPlanos, 1);

    Q_PlanoManutencao.SetSQL(PlanosManutencaoSql());
    Q_PlanoManutencao.ParamByName(QStringLiteral("codigo_equipamento"))
        .SetDataType(platform::db::FieldType::Float);
    CDS_PlanoManutencao.SetProvider(&DSP_PlanoManutencao);
    CDS_PlanoManutencao.SetPacketRecords(-1);
    CDS_PlanoManutencao.SetReadOnly(true);
    CDS_PlanoManutencao.AfterOpen = [](DataSet& ds) {
        for (const char* campo : {"PERIODICIDADE", "ALERTA"})
            ds.FieldByName(QString::fromLatin1(campo))->SetDisplayFormat(QStringLiteral("##,###,##0.0"));
    };
}

TAbaPlanos::~TAbaPlanos() {
    CDS_PlanoManutencao.AfterOpen = nullptr;
    CDS_PlanoManutencao.Close();
}

void TAbaPlanos::Abre(double codigoEquipamento) {
    CDS_PlanoManutencao.Close();
    CDS_PlanoManutencao.SetParam(QStringLiteral("codigo_equipamento"), codigoEquipamento);
    CDS_PlanoManutencao.Open();
}

} // namespace vehicles
