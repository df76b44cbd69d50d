#pragma once
// Asset labels: the company, the asset's code, description and location, the code as a Code 128
// bar code and a QR code, laid out on A4 sheets of the common label stocks or one label a page
// for a label printer.
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <map>
#include <optional>
#include <vector>

class QComboBox;
class QPagedPaintDevice;
class QPainter;
class QRadioButton;

namespace platform::ui {
class TSpeedButton;
}

namespace assets {

struct TLayoutEtiqueta {
    QString Nome;
    QSizeF PaginaMm;
    QPointF OrigemMm; // the first label's top left corner on the page
    QSizeF EtiquetaMm;
    QSizeF PassoMm; // from a label to the next one across and down
    int Colunas = 1;
    int Linhas = 1;
    int PorPagina() const { return Colunas * Linhas; }
};

// The stocks offered, the label printer's last.
const std::vector<TLayoutEtiqueta>& LayoutsEtiqueta();

struct TEtiqueta {
    QString Empresa;
    QString Codigo;
    QString Descricao;
    QString Local;
};

// The codes of these assets (by ID_BEM) as the database keeps them, read as text: a code above
// 2^53 read as a number comes back as another one. A code the engine itself keeps only
// approximately (SQLite, past 19 digits) comes back in exponent form, which RecusaEtiquetas refuses.
std::map<double, QString> CodigosDoBanco(const std::vector<double>& ids);
// Whether a code read as text is a number in exponent form: what an engine that keeps a code as a
// floating-point number gives back for one too long for it, no longer the code that was stored.
bool CodigoAproximado(const QString& codigo);

// Where the n-th label of a page sits on it, in millimetres (n counted across, then down).
QRectF RetanguloEtiqueta(const TLayoutEtiqueta& l, int n);
// Why these labels cannot be printed on this stock (the first one that cannot); none when they can.
std::optional<QString> RecusaEtiquetas(const TLayoutEtiqueta& l, const std::vector<TEtiqueta>& etiquetas);
// The stock's page on the device.
void ConfiguraPagina(QPagedPaintDevice& device, const TLayoutEtiqueta& l);
// Every page of labels on the device, its page set by ConfiguraPagina; false when it cannot be painted.
bool DesenhaEtiquetas(QPagedPaintDevice& device, const TLayoutEtiqueta& l,
                      const std::vector<TEtiqueta>& etiquetas);
// One page as a picture at dpi dots per inch (page counted from 0).
QImage PaginaEtiquetas(const TLayoutEtiqueta& l, const std::vector<TEtiqueta>& etiquetas, int pagina,
                       int dpi);
// One label painted into r (device pixels), pxPorMm pixels a millimetre.
void DesenhaEtiqueta(QPainter& p, const QRectF& r, const TEtiqueta& e, double pxPorMm);

// The choice before printing: the stock, and the current asset or every asset listed.
class TF_BemEtiquetas : public QDialog {
public:
    explicit TF_BemEtiquetas(QWidget* parent = nullptr);
    QComboBox* cbLayout;
    QRadioButton* rbAtual;
    QRadioButton* rbTodos;
    platform::ui::TSpeedButton* B_Visualizar;
    platform::ui::TSpeedButton* B_Cancela;
    const TLayoutEtiqueta& Layout() const;

protected:
    // Enter, wherever the focus is, does what Visualizar does: the dialog has no push button to be its
    // default.
    void keyPressEvent(QKeyEvent* e) override;
};

} // namespace assets
