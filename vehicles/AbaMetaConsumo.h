#pragma once
// The fuel-consumption goals of a vehicle, in their box on "Dados Técnicos": dated goals in
// litres per kilometre, newest first. Only users the company lists may change them, and only the
// newest goal can be changed or followed by a new one; each post or delete is written at once.
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Grid.h"

namespace vehicles {

class TAbaMetaConsumo : public QWidget {
public:
    // veiculo: the detail form's vehicle row, posted before a goal is.
    TAbaMetaConsumo(platform::db::DataSource& veiculo, QWidget* parent);
    ~TAbaMetaConsumo() override;

    // The goals of the vehicle re-read.
    void Abre(double codigoEquipamento);
    // Whether the user may change goals (read by the form as it is shown); the buttons follow.
    void SetPermissao(bool permitido);
    bool Permissao() const { return vUsuarioPermissaoMeta; }
    void HabilitaMeta();

    void btnInserirMetaClick();
    void btnExcluirMetaClick();

    platform::ui::TSpeedButton* btnInserirMeta;
    platform::ui::TSpeedButton* btnExcluirMeta;
    platform::ui::GridView* cxGridMetaConsumo;

    platform::db::Query qryMetaConsumo;
    platform::db::Provider dspMetaConsumo;
    platform::db::ClientDataSet cdsMetaConsumo;
    platform::db::DataSource dsMetaConsumo;

private:
    platform::db::DataSource& veiculo_;
    double codigoEquipamento_ = 0;
    bool vUsuarioPermissaoMeta = false;
    // Re-reading after a post moves the cursor; the buttons are set once it is done.
    bool relendo_ = false;
};

} // namespace vehicles
