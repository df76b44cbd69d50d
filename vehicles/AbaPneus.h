#pragma once
// The page "Pneus" of the vehicle form: the vehicle seen from above as axles and tyre positions,
// laid out by its fleet type, each position showing the tyre mounted on it or "Vazio". A right
// click on a position opens the details or the movement history of its tyre.
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"

#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QVariant>

namespace vehicles {

// What BuscaPosicao finds for a tyre button or label; Codigo is -1 when it names no position.
struct TPosicaoPneu {
    double Codigo = -1;
    QString Sigla;     // at most 4 characters
    QString Descricao; // at most 30 characters
};

// One drawn position: its abbreviation and the control that shows it.
template <class Control> struct TItemPosicao {
    QString Sigla;
    Control* Controle;
};

class TAbaPneus : public QWidget {
public:
    explicit TAbaPneus(QWidget* parent = nullptr);
    ~TAbaPneus() override;

    // The vehicle whose mounted tyres the page shows, read now; the diagram is drawn by MontaPneus.
    void AbrePneus(double codigoEquipamento);
    // The vehicle row's fleet type (TIPO of VELDO_FRO.TIPO_FROTA); MontaPneus lays out by it.
    // Null draws nothing, as a value outside 0 to 29 does.
    void SetTipoFrota(const QVariant& tipo) { tipoFrota_ = tipo; }
    const QVariant& TipoFrota() const { return tipoFrota_; }

    void MontaPneus();
    void MostraSilhueta();
    // The tyre button that is down; none when all are up.
    platform::ui::TSpeedButton* PneuSelecionado() const;
    // The position a tyre button or label stands for, as the database knows it. A drawn
    // abbreviation the database does not know is warned about and aborts silently.
    TPosicaoPneu BuscaPosicao(QObject* controle);

    void PopupPneuPopup(QObject* clicado);
    void Detalhes1Click();
    void Histrico1Click();

    // The statement of the mounted tyres of a vehicle (parameter CODIGO_EQUIPAMENTO).
    static const QString& PneusMontadosSql();

    QGroupBox* GroupBoxEixos;
    QGroupBox* GroupBoxSilhueta;
    QLabel* ImageSilhueta;
    // The 20 tyre buttons and their labels, the 8 axle bars (a wide and a narrow one per axle
    // row) and the 4 axle captions; each arrangement shows some of them.
    QList<platform::ui::TSpeedButton*> BotoesPneu;
    QList<QLabel*> LabelsPneu;
    QList<QFrame*> BarrasEixo;
    QList<QLabel*> LabelsEixo;

    QMenu* PopupPneu;
    QAction* Detalhes1;
    QAction* Histrico1;

    platform::db::Query Q_PneusMontados;

    // The drawn positions in drawing order; entry i of both lists is the same position.
    QList<TItemPosicao<platform::ui::TSpeedButton>> listaPneus;
    QList<TItemPosicao<QLabel>> listaCodPneus;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Montado {
        QString sigla;
        double codigoPneu;
        QString descricao;
    };
    // Re-reads the mounted tyres; the rows are kept for the menu's look-ups.
    void releMontados();
    const Montado* montadoEm(const QString& sigla) const;
    int indiceBotao(const QObject* o) const;
    int indiceLabel(const QObject* o) const;
    void abreMenu(QObject* controle, const QPoint& global);

    QVariant tipoFrota_;
    std::vector<Montado> montados_;
};

} // namespace vehicles
