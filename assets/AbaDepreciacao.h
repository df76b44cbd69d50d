#pragma once
// The tabs "Depreciação" and "Reavaliação" of the asset detail form: the asset's depreciation
// parameters and summary, the PIS/COFINS stop date, and the asset's revaluations.
#include "assets/AbaBemDetalhe.h"
#include "assets/ValorNoTempo.h"
#include "components/vdDataControl.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Grid.h"

#include <QMenu>
#include <vector>

class QChartView;
class QLineSeries;
class QScatterSeries;

namespace assets {

class TAbaDepreciacao : public TAbaBemDetalhe {
public:
    // The form's pages "Depreciação" and "Reavaliação", filled here.
    TAbaDepreciacao(TF_BemDetalhe& form, platform::ui::TTabSheet* tabDepreciacao,
                    platform::ui::TTabSheet* tabReavaliacao);

    void Abre(const QVariant& idBem) override;
    void AposMostrar() override;
    void Entra(QWidget* pagina) override;
    void Fecha() override;

    // Leaving the category: what it imposes on the depreciation parameters and on the tab.
    void DBEdit7Exit();
    // Leaving the rate: the life that follows from it.
    void DBEdit16Exit();
    // The delete button follows the current revaluation.
    void HabilitaExclusaoReavaliacao();
    // The summary and the chart read again from the ledger and the revaluations.
    void AtualizaResumo();
    // After a revaluation is posted: sent at once and re-read, and the asset re-read with it.
    void CDS_ReavaliacaoAfterPost();

    // --- "Depreciação" ---
    platform::ui::TPageControl* PageControleDepreciacao;
    platform::ui::TTabSheet* tbDepreciacaoGeral;
    platform::ui::TDBEdit* DBEdit16; // TAXA_DEPRECIACAO
    platform::ui::TDBEdit* DBEdit15; // VALOR_BASE_DEPRECIACAO
    platform::ui::TDBText* DBText_TotalDepreciacao;
    platform::ui::TDBText* DBText_DataAcumulada;
    platform::ui::TDBText* DBText_ValorResidual;
    platform::ui::TDBEdit* DBEdit10; // VIDA_UTIL
    platform::ui::TDBText* DBText_TempoResidual;
    platform::ui::TDBEdit* DBVrDepreciacaoAcumulada;
    // What the asset is worth month by month, beside the summary; its last point is the residual
    // value the summary shows.
    QChartView* GraficoValor;
    QLineSeries* SerieValorContabil;
    QLineSeries* SerieComReavaliacoes;
    QScatterSeries* SerieResidualHoje;
    std::vector<TPontoValor> PontosValor;
    // Draws the chart again from the asset row and its ledger.
    void AtualizaGrafico();
    platform::ui::TTabSheet* CreditoPisCofins;
    platform::ui::TcxDBDateEdit* cxDBDateEdit4; // DATA_INATIVACAO_CREDITO_PC

    // --- "Reavaliação" ---
    platform::ui::GridView* DBTVBemReavaliacao;
    platform::ui::TSpeedButton* B_AdicionaReavaliacao;
    platform::ui::TSpeedButton* B_ModificaReavaliacao;
    platform::ui::TSpeedButton* B_ExcluiReavaliacao;
    QMenu* PopupMenu1;

    platform::db::Query Q_Reavaliacao;
    platform::db::Provider DSP_Reavaliacao;
    platform::db::ClientDataSet CDS_Reavaliacao;
    platform::db::DataSource DTS_Reavaliacao;
    // Declared after the data set: its dialog, bound to DTS_Reavaliacao, goes first.
    components::TvdDataControl MainData_Reavaliacao;

private:
    // Usable or not, with the colour that tells the user so.
    static void Libera(QWidget* w, bool usavel);
};

} // namespace assets
