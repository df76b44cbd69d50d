#pragma once
// The page "Conjunto" of the vehicle form: the vehicles coupled to this one (at most three,
// written as soon as they are added or removed), the vehicle's driver and bonus-goal category
// (columns of the vehicle row, saved with it), and on a second page the recorded history of rig,
// driver and category changes over a period.
#include "components/vdDataControl.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Grid.h"

#include <QLabel>
#include <QMenu>
#include <functional>

namespace vehicles {

class TAbaConjunto : public QWidget {
public:
    // veiculo: the detail form's vehicle row; idBem: the asset shown, asked when it is needed.
    TAbaConjunto(platform::db::DataSource& veiculo, std::function<double()> idBem, QWidget* parent);
    ~TAbaConjunto() override;

    // Showing: the rig re-read for the vehicle, the history period set (server's date back 180
    // days to the server's date), the driver's name and the category's description shown.
    void Abre(double codigoEquipamento, const QDate& hoje);
    void MostraMotoristaECategoria();
    // The "Conjunto" page came to the front: it always starts on "Atual".
    void Entra();

    void btnNovoVeiculoClick();
    void btnExcluirVeiculoClick();
    void BTN_MotoristaClick();
    void edtMotoristaExit();
    void BTN_CategoriaMetaClick();
    void edtCategoriaMetaBonusExit();
    void edtPeriodoExit();
    void PageControl2Change();
    void ReabreHistorico();

    platform::ui::TPageControl* PageControl2;
    platform::ui::TTabSheet* TabAtual;
    platform::ui::TTabSheet* TabHistorico;

    platform::ui::TDBEdit* edtMotorista; // ID_ENTIDADE_MOTORISTA
    platform::ui::TSpeedButton* BTN_Motorista;
    QLabel* txtMotorista;
    platform::ui::TDBEdit* edtCategoriaMetaBonus; // ID_CATEGORIA_META
    platform::ui::TSpeedButton* BTN_CategoriaMeta;
    QLabel* txtCategoriaMeta;
    platform::ui::TSpeedButton* btnNovoVeiculo;
    platform::ui::TSpeedButton* btnExcluirVeiculo;
    platform::ui::GridView* cxGridConjunto;
    QMenu* PopupMenu3;
    QAction* Adiciona3;
    QAction* Exclui3;

    platform::db::Query qryConjunto;
    platform::db::Provider dspConjunto;
    platform::db::ClientDataSet cdsConjunto;
    platform::db::DataSource dsConjunto;
    components::TvdDataControl* vdConjunto;

    platform::ui::TcxDateEdit* edtPeriodoInicial;
    platform::ui::TcxDateEdit* edtPeriodoFinal;
    platform::ui::GridView* cxGridHistorico;
    platform::db::Query Q_HistoricoConjunto;
    platform::db::Provider DSP_HistoricoConjunto;
    platform::db::ClientDataSet CDS_HistoricoConjunto;
    platform::db::DataSource DS_HistoricoConjunto;

private:
    platform::db::ClientDataSet& veiculo() const;
    // A pending vehicle row goes to the database before a rig row that names it.
    void gravaVeiculo();
    platform::db::DataSource& veiculo_;
    std::function<double()> idBem_;
    double codigoEquipamento_ = 0;
};

} // namespace vehicles
