#pragma once
// The tab "Agregados" of the asset detail form: the assets aggregated to this one.
#include "assets/AbaBemDetalhe.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Grid.h"

namespace assets {

class TAbaAgregados : public TAbaBemDetalhe {
public:
    TAbaAgregados(TF_BemDetalhe& form, platform::ui::TTabSheet* tabAgregado);

    void Abre(const QVariant& idBem) override;
    void Fecha() override;

    platform::ui::GridView* DBTVBemAgregado;
    platform::ui::TSpeedButton* B_AdicionaAgregado;
    platform::ui::TSpeedButton* B_ExcluiAgregado;

    platform::db::Query Q_Agregado;
    platform::db::Provider DSP_Agregado;
    platform::db::ClientDataSet CDS_Agregado;
    platform::db::DataSource DTS_Agregado;
};

} // namespace assets
