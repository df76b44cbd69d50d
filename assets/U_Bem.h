#pragma once
// The asset register's entry window: the assets of one company by situation, from which the user
// creates, changes and deletes assets, cancels a manual write-off and prints the list. It owns the
// asset data set every other asset form works on.
#include "assets/EtiquetasBem.h"
#include "assets/Recusa.h"
#include "components/vdFiltro.h"
#include "framework/C_EntryGrid7.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Grid.h"

#include <QLabel>
#include <QSet>
#include <functional>

namespace assets {

class TF_Bem;

// The asset detail form as the list knows it. The detail form's unit registers a factory (see
// SetDetailFormFactory) so that the list builds and runs without it; with none registered, New
// and Change do nothing. The list deletes the object it was given, which frees its window.
class TBemDetailForm {
public:
    virtual ~TBemDetailForm() = default;
    virtual QWidget* window() = 0;
    // Before edit: reloads the photo data set for the current asset.
    virtual void ReloadPhoto(double idBem) = 0;
    // Shows the form modally over the row the list has put into insert or edit mode.
    virtual void ShowModal() = 0;

    // What the save rules ask of the form: whether it asks for the activation date, whether its
    // kind selector is on vehicle, the NAO_INFORMAR_DATA_ATIVACAO of the category code typed (0
    // when none), and the storing of a photo changed while the asset was edited.
    virtual bool AtivacaoVisivel() const { return false; }
    virtual bool VeiculoSelecionado() const { return false; }
    virtual int BuscaFlagCategoriaPodeDeixarDataAtivacaoNull() { return 0; }
    virtual void GravaFoto() {}
    // Shows why a save stopped and takes the user to what it names.
    virtual void MostraRecusa(const TRecusa& recusa);
};
using TBemDetailFormFactory = std::function<TBemDetailForm*(TF_Bem& owner)>;
void SetDetailFormFactory(TBemDetailFormFactory factory);

class TF_Bem : public framework::TCF_EntryGrid7 {
public:
    explicit TF_Bem(QWidget* parent = nullptr);
    ~TF_Bem() override;

    // Toolbar additions.
    QFrame* ToolButton1;
    platform::ui::TSpeedButton* b_CancelarBaixa;
    // Labels of the current asset or of every asset listed, through the print preview.
    platform::ui::TSpeedButton* B_Etiquetas;
    // The CIAP block of the EFD ICMS/IPI of a company and month, written to a text file.
    platform::ui::TSpeedButton* B_BlocoG;
    // Where the CIAP block goes; a test answers it instead of the file dialog.
    framework::SaveFileAsk SDBlocoG;

    // The filter panel with the company box and the two situation boxes.
    components::TvdFiltro* vdFiltro1;
    QLabel* Label1; // "Empresa"
    platform::ui::TComboBox* dblEmpresa;
    QLabel* Label2;                     // "Situação"
    platform::ui::TCheckBox* CheckBox1; // "Ativos"
    platform::ui::TCheckBox* CheckBox2; // "Baixados"

    // The companies the user may use; the current row of cdsEmpresa is the selected company.
    platform::db::Query qryEmpresa;
    platform::db::Provider dspEmpresa;
    platform::db::ClientDataSet cdsEmpresa;
    platform::db::DataSource dsEmpresa;

    platform::ui::GridView* cxGrid1;
    platform::ui::GridView* cxGrid1DBTableView1; // the same view, by the name the handlers use

    // The depreciation summary's query, prepared once for every asset the list edits.
    platform::db::Query Q_Depreciacao;

    // The detail form, created with the list; null when no detail form is registered.
    TBemDetailForm* F_BemDetalhe = nullptr;

    // The selected company ("Código" and "Nome" of cdsEmpresa's current row); 0 / empty: none.
    double EmpresaSelecionada() const;
    QString NomeEmpresaSelecionada() const;

    // Re-reads the list with the filter's values and returns to the current asset.
    void Atualizar();
    // Fills the current row's depreciation summary from the ledger; runs as the row enters edit
    // mode, so that every form editing the asset shows what was depreciated so far.
    void AtualizaDepreciacao();

    void FormCreate();
    void FormShow();
    void vdFiltro1Param(QObject* sender);
    void B_NovoClick();
    void B_AlteraClick();
    void B_ExcluiClick();
    void b_CancelarBaixaClick();
    void B_EtiquetasClick();
    void B_BlocoGClick();
    // Asks where and writes the company's CIAP block of the month there; says why when it cannot.
    void GravaArquivoBlocoG(double empresa, const QDate& mes);
    // The labels of the current asset, or of every asset listed, as the list shows them.
    std::vector<TEtiqueta> EtiquetasListadas(bool todos);
    // The print preview of the labels on the stock (owned by this form), or none when refused.
    QWidget* ImprimeEtiquetas(const TLayoutEtiqueta& layout, const std::vector<TEtiqueta>& etiquetas);
    void Main_CDSAfterScroll();
    void cxGrid1DBTableView1CustomDrawCell(platform::ui::GridView& view, int row,
                                           const platform::ui::GridColumn& column,
                                           platform::ui::CellStyle& style);

    // The list statement in its Oracle form with the dialect's escapes.
    static const QString& AssetListSql();
    // The asset statement's provider flags: ID_BEM the only key, every joined or derived column
    // neither written nor required.
    static void SetAssetFlags(platform::db::DataSet& ds);
    // The display formats of the asset data set's money, rate and period columns.
    static void SetAssetFormats(platform::db::DataSet& ds);
    // The names the user knows the asset columns by, as the detail form captions them.
    static void SetAssetLabels(platform::db::DataSet& ds);

private:
    // An empty list of a company without asset parameters says why, once per company.
    void AvisaSemParametros();
    QSet<double> avisadasSemParametros_;
};

// The open list, for as long as it lives.
extern TF_Bem* F_Bem;

} // namespace assets
