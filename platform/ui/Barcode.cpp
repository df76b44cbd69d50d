#include "platform/ui/Barcode.h"

#include <QPainter>
#include <cstring>
#include <memory>
#include <zint.h>

namespace platform::ui {

Barcode::Barcode(BarcodeKind kind, const QByteArray& data) : kind_(kind) {
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> s(ZBarcode_Create(), ZBarcode_Delete);
    if (!s) {
        error_ = QStringLiteral("Sem memória para o código de barras");
        return;
    }
    s->symbology = kind == BarcodeKind::Code128 ? BARCODE_CODE128 : BARCODE_QRCODE;
    s->input_mode = UNICODE_MODE;
    s->show_hrt = 0;
    s->scale = 1;
    // The quiet zones a reader needs: ten modules beside a linear code, four around a matrix one.
    if (kind == BarcodeKind::Code128) {
        s->whitespace_width = 10;
        s->height = 1;
    } else {
        s->whitespace_width = 4;
        s->whitespace_height = 4;
        s->option_1 = 2; // error correction M
    }
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        s.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    if (rc >= ZINT_ERROR) {
        error_ = QString::fromUtf8(s->errtxt);
        return;
    }
    // Vector units are half-modules wide for scale 1 in this version; normalised to modules by
    // the symbol's own width.
    const double unit = s->vector->width / (s->width + 2.0 * s->whitespace_width);
    width_ = s->vector->width / unit;
    height_ = kind == BarcodeKind::Code128 ? 1 : s->vector->height / unit;
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) continue; // background and coloured boxes
        rects_.push_back({r->x / unit, kind == BarcodeKind::Code128 ? 0 : r->y / unit, r->width / unit,
                          kind == BarcodeKind::Code128 ? 1 : r->height / unit});
    }
}

Barcode::~Barcode() = default;

void Barcode::Paint(QPainter& p, const QRectF& target) const {
    if (error_ || width_ <= 0 || height_ <= 0 || target.isEmpty()) return;
    double sx = target.width() / width_;
    double sy = target.height() / height_;
    QPointF origin = target.topLeft();
    if (kind_ == BarcodeKind::QrCode) {
        sx = sy = std::min(sx, sy);
        origin += QPointF((target.width() - width_ * sx) / 2, (target.height() - height_ * sy) / 2);
    }
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const Rect& r : rects_)
        p.drawRect(QRectF(origin.x() + r.x * sx, origin.y() + r.y * sy, r.w * sx, r.h * sy));
    p.restore();
}

} // namespace platform::ui
