#pragma once
// The past changes of an asset's location data (location, cost object, responsible, notes), as
// the database records them; read only.
#include "framework/C_Single_Form.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/ui/Grid.h"

namespace assets {

class TF_BemDetalheHistoricoLocalizacao : public framework::TCF_Single_Form7 {
public:
    explicit TF_BemDetalheHistoricoLocalizacao(QWidget* parent = nullptr);
    ~TF_BemDetalheHistoricoLocalizacao() override;

    platform::ui::GridView* DBGridHistorico;
    platform::db::Query Q_Historico;
    platform::db::Provider DSP_Historico;
    platform::db::ClientDataSet CDS_Historico;
    platform::db::DataSource DS_Historico;

    // Re-reads the history of the asset.
    void Abre(double idBem);

    static const QString& HistoricoSql();
};

// The open history form, for as long as it lives.
extern TF_BemDetalheHistoricoLocalizacao* F_BemDetalheHistoricoLocalizacao;

// Opens the history of the asset modally over owner and frees it afterwards, also after an error.
void MostraHistoricoLocalizacao(QWidget* owner, double idBem);

} // namespace assets
