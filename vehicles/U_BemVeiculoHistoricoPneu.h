#pragma once
// Every movement of one tyre, newest first: mountings, removals, repairs and its scrapping;
// read only.
#include "framework/C_Dialog_Form7.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Grid.h"

namespace vehicles {

class TF_BemVeiculoHistoricoPneu : public framework::TCF_Dialog_Form7 {
public:
    explicit TF_BemVeiculoHistoricoPneu(QWidget* parent = nullptr);
    ~TF_BemVeiculoHistoricoPneu() override;

    platform::ui::TDBEdit* DBEditPneu;
    platform::ui::TDBEdit* DBEditKmHrAtual;
    platform::ui::GridView* cxGridHistoricoPneuDBTableView1;

    platform::db::Query Q_HistoricoPneu;
    platform::db::Provider DSP_HistoricoPneu;
    platform::db::ClientDataSet CDS_HistoricoPneu;
    platform::db::DataSource DS_HistoricoPneu;

    // Re-reads the movements of the tyre.
    void Abre(double codigoPneu);

    static const QString& HistoricoPneuSql();
};

} // namespace vehicles
