#include "components/vdFiltro.h"

#include "platform/db/Errors.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/NumEdit.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <typeinfo>

namespace components {

using namespace platform::ui;
using platform::db::DatabaseError;

namespace {
QIcon paint(const std::function<void(QPainter&)>& f) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    f(p);
    return QIcon(pm);
}
} // namespace

TFrmVdImagem::TFrmVdImagem() {
    spdImagem = paint([](QPainter& p) {
        p.setPen(QPen(QColor(0, 0, 128), 2));
        p.drawEllipse(2, 2, 8, 8);
        p.drawLine(9, 9, 14, 14);
    });
    spdClear = paint([](QPainter& p) {
        p.setPen(QPen(QColor(160, 0, 0), 1));
        p.setBrush(QColor(240, 160, 160));
        p.drawPolygon(QPolygonF({QPointF(2, 10), QPointF(8, 4), QPointF(14, 10), QPointF(8, 15)}));
    });
    Image2 = spdImagem;
}

void TvdFiltroOptions::SetHintButton(const QString& h) {
    hintButton_ = h;
    owner_->Button->SetHint(h);
    owner_->BtnClear->SetHint(QStringLiteral("Limpar Filtro"));
}

TvdFiltro::TvdFiltro(QWidget* parent) : TFilterPanel(parent), TarvossaOptions(new TvdFiltroOptions(this)) {
    setObjectName(QStringLiteral("vdFiltro"));
    setFixedHeight(50);
    setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 2, 2);
    Inputs = new QWidget(this);
    Inputs->setObjectName(QStringLiteral("Inputs"));
    row->addWidget(Inputs, 1);

    Panel = new TPanel(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFrameShape(QFrame::Panel);
    Panel->setFrameShadow(QFrame::Sunken);
    Panel->setFixedWidth(29);
    auto* column = new QVBoxLayout(Panel);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addStretch(1);
    Button = new TSpeedButton(Panel);
    Button->setObjectName(QStringLiteral("Button"));
    BtnClear = new TSpeedButton(Panel);
    BtnClear->setObjectName(QStringLiteral("BtnClear"));
    for (TSpeedButton* b : {Button, BtnClear}) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        column->addWidget(b);
    }
    row->addWidget(Panel);
    // The list forms run these two from F9 and F10; a HintButton of the form's own replaces them.
    Button->SetHint(QStringLiteral("Localizar (F9)"));
    BtnClear->SetHint(QStringLiteral("Limpar Filtro (F10)"));
    Button->OnClick = [this](QObject*) { Param(); };
    BtnClear->OnClick = [this](QObject*) { Clear(); };
    // The pictures come from the picture form, made for the moment it takes to copy them.
    const TFrmVdImagem pictures;
    Button->setIcon(pictures.spdImagem);
    BtnClear->setIcon(pictures.spdClear);
}

TvdFiltro::~TvdFiltro() {
    delete TarvossaOptions;
}

void TvdFiltro::Param() {
    platform::db::ClientDataSet* table = TarvossaOptions->MainTable;
    if (!table) throw DatabaseError(QStringLiteral("Propriedade MainTable não Informada"));
    if (OnParam) OnParam(this);
    table->Close();
    table->Open();
    if (table->IsEmpty() && TarvossaOptions->ShowMessage) throw DatabaseError(TarvossaOptions->MsgNotFound);
}

void TvdFiltro::Clear() {
    if (TarvossaOptions->MainTable) TarvossaOptions->MainTable->Close();
    // Only the inputs placed right on the panel, and only the plain kinds: derived edits, check
    // boxes and lookups keep what they hold.
    QList<QWidget*> inputs = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    inputs += Inputs->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : inputs) {
        if (typeid(*w) == typeid(TEdit))
            static_cast<TEdit*>(w)->clear();
        else if (typeid(*w) == typeid(TNumEdit))
            static_cast<TNumEdit*>(w)->Clear();
        else if (auto* d = dynamic_cast<TcxDateEdit*>(w))
            d->Clear();
        else if (auto* c = dynamic_cast<QComboBox*>(w))
            c->setCurrentIndex(c->count() > 0 ? 0 : -1);
    }
}

} // namespace components
