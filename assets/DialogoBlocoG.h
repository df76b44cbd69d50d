#pragma once
// "Gerar Bloco G (CIAP)…": the company and the month whose CIAP block is written.
#include <QDate>
#include <QDialog>
#include <QKeyEvent>
#include <QString>
#include <utility>
#include <vector>

class QComboBox;
class QDateEdit;

namespace platform::ui {
class TSpeedButton;
}

namespace assets {

class TF_BemBlocoG : public QDialog {
public:
    // empresas: code and name (as the list's company box shows it) of each company offered; the
    // one with code atual is chosen first, and the month of hoje.
    TF_BemBlocoG(const std::vector<std::pair<double, QString>>& empresas, double atual, const QDate& hoje,
                 QWidget* parent = nullptr);
    QComboBox* cbEmpresa;
    QDateEdit* deMes;
    platform::ui::TSpeedButton* B_Gerar;
    platform::ui::TSpeedButton* B_Cancela;
    // The chosen company's code (0 when none) and the first day of the chosen month.
    double Empresa() const;
    QDate Mes() const;

protected:
    // Enter, wherever the focus is, does what Gerar does: the dialog has no push button to be its
    // default.
    void keyPressEvent(QKeyEvent* e) override;
};

} // namespace assets
