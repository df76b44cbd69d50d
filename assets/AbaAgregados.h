#pragma once
// The tab "Agregados" of the asset detail form: the assets aggregated to this one.
#include "assets/AbaBemDetalhe.h"
#include "components/vdDataControl.h"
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
    void AposMostrar() override;
    void Fecha() override;

    // Picks an activated asset not aggregated anywhere yet and aggregates it to this one.
    void B_AdicionaAgregadoClick();
    // The statement of the assets that may be aggregated to the asset idBem of company empresa.
    static QString AgregaveisSql(double idBem, double empresa);
    // The delete button is usable while there is a row to delete on an active asset.
    void HabilitaExclusao();

    platform::ui::GridView* DBTVBemAgregado;
    platform::ui::TSpeedButton* B_AdicionaAgregado;
    platform::ui::TSpeedButton* B_ExcluiAgregado;

    platform::db::Query Q_Agregado;
    platform::db::Provider DSP_Agregado;
    platform::db::ClientDataSet CDS_Agregado;
    platform::db::DataSource DTS_Agregado;
    components::TvdDataControl* vdDataAgregado;

private:
    // After an aggregate was stored or deleted.
    void aposAlteracao();
    // The rows shown after the last read or change: a delete the user confirmed leaves fewer.
    int linhas_ = 0;
};

} // namespace assets
