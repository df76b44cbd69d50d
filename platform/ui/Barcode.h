#pragma once
// Bar codes drawn as vectors (Debian's libzint encodes them): crisp on paper and in a PDF at any
// size, each module an exact rectangle.
#include <QByteArray>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

class QPainter;

namespace platform::ui {

enum class BarcodeKind { Code128, QrCode };

// The encoded symbol: its modules as rectangles in module units.
class Barcode {
public:
    // Encodes data; Error() says why when it cannot be (characters the symbology has no place
    // for, data too long for it).
    Barcode(BarcodeKind kind, const QByteArray& data);
    ~Barcode();
    Barcode(const Barcode&) = delete;
    Barcode& operator=(const Barcode&) = delete;

    const std::optional<QString>& Error() const { return error_; }
    // Width and height in modules, quiet zones included (height 1 for a linear code: it stretches).
    double ModulesWide() const { return width_; }
    double ModulesHigh() const { return height_; }
    // Paints the symbol into target: a linear code fills its height, a matrix code keeps square
    // modules, centred. Nothing when the data could not be encoded.
    void Paint(QPainter& p, const QRectF& target) const;

private:
    struct Rect {
        double x, y, w, h;
    };
    BarcodeKind kind_;
    std::optional<QString> error_;
    double width_ = 0, height_ = 0;
    std::vector<Rect> rects_;
};

} // namespace platform::ui
