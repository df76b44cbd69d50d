#pragma once
// The asset detail form: one asset created, edited or examined after its write-off, with its
// kind (vehicle, equipment), acquisition, depreciation, location, photo, write-off, CIAP,
// aggregates and revaluations. It has no asset data set of its own: every asset control edits
// the current row of the list's data set in place.
#include "assets/AbaAgregados.h"
#include "assets/AbaBemDetalhe.h"
#include "assets/AbaCiap.h"
#include "assets/AbaDepreciacao.h"
#include "assets/DadosTipoBem.h"
#include "assets/U_Bem.h"
#include "components/vdPesquisa.h"
#include "framework/C_DetailGrid7.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Grid.h"

#include <QFileDialog>
#include <QLabel>
#include <QRadioButton>
#include <functional>
#include <memory>
#include <vector>

namespace assets {

// The kind selector's items. Plain radio buttons are not touched by HabilitaControles, so a
// written-off asset can still switch kind to open its existing vehicle or equipment data.
class TRadioButton : public platform::ui::TWinControl<QRadioButton> {
public:
    explicit TRadioButton(const QString& caption = {}, QWidget* parent = nullptr);
    bool Checked() const { return isChecked(); }
    // Unchecking by code is allowed, as it is for the module's radio buttons: the kind starts
    // unselected on an asset without vehicle or equipment data.
    void SetChecked(bool c);
};

// Shows whether vehicle or equipment rows exist; the columns behind them are computed by the
// list statement, so the user never toggles them.
class TKindCheckBox : public platform::ui::TDBCheckBox {
public:
    using TDBCheckBox::TDBCheckBox;

protected:
    bool allowUserToggle() override { return false; }
};

class TF_BemDetalhe : public framework::TCF_DetailGrid7, public TBemDetailForm {
public:
    // asset and assetSource: the list's Main_CDS and Main_DTS.
    TF_BemDetalhe(platform::db::ClientDataSet& asset, platform::db::DataSource& assetSource,
                  QWidget* parent = nullptr);
    ~TF_BemDetalhe() override;

    // TBemDetailForm
    QWidget* window() override { return this; }
    void ReloadPhoto(double idBem) override;
    void ShowModal() override;
    bool AtivacaoVisivel() const override;
    bool VeiculoSelecionado() const override;
    int BuscaFlagCategoriaPodeDeixarDataAtivacaoNull() override;
    void GravaFoto() override;
    // Shows the message, brings the tab it names (or the one holding its field) to the front and
    // focuses the field's control.
    void MostraRecusa(const TRecusa& recusa) override { MostraRecusa(recusa, nullptr); }
    // The same for a refusal of a row of another data source (the vehicle or equipment row): a
    // field of that row is focused on its control; any other field is the asset's.
    void MostraRecusa(const TRecusa& recusa, const platform::db::DataSource* fonte);

    platform::db::ClientDataSet& AssetCDS() const { return asset_; }
    platform::db::DataSource& AssetDTS() const { return assetSource_; }

    // --- header ---------------------------------------------------------------------------
    QLabel* Label14;
    platform::ui::TDBEdit* DBEdit14; // CODIGO_EMPRESA
    components::TvdPesquisa* vdPesquisa1;
    platform::ui::TDBText* DBText_Empresa;
    QLabel* Label1;
    platform::ui::TDBEdit* DBEdit1; // CODIGO_BEM
    QLabel* Label3;
    platform::ui::TDBEdit* DBEdit3; // DESCRICAO
    QLabel* Label2;
    platform::ui::TDBEdit* DBEdit2; // CODIGO_MARCA_BEM
    components::TvdPesquisa* vdPesquisa3;
    platform::ui::TDBText* DBText_Marca;
    QLabel* Label4;
    platform::ui::TDBEdit* DBEdit4; // CODIGO_MODELO_BEM
    components::TvdPesquisa* vdPesquisa4;
    platform::ui::TDBText* DBText_Modelo;
    QLabel* Label5;
    platform::ui::TDBEdit* DBEdit5; // NUMERO_SERIE
    QLabel* Label7;
    platform::ui::TDBEdit* DBEdit7; // ID_CATEGORIA
    components::TvdPesquisa* vdPesquisa2;
    platform::ui::TDBText* DBText_Categoria;
    QLabel* Label_Complemento;
    platform::ui::TDBMemo* DBMemo1; // COMPLEMENTO
    QLabel* Label19;
    platform::ui::TDBEdit* DBEdit19; // NUMERO_PLACA_REGISTRO
    QLabel* lblAnoFabricacao;
    platform::ui::TDBEdit* edtAnoFabricacao; // ANO_FABRICACAO
    platform::ui::TPanel* PanelAtivacao;
    platform::ui::TcxDBDateEdit* cxDBDateEdit3; // DATA_ATIVACAO

    // --- kind ------------------------------------------------------------------------------
    platform::ui::TGroupBox* gbTiposEntidade;
    TRadioButton* rbVeiculo;
    TRadioButton* rbEquipamento;
    TKindCheckBox* cbVeiculo;
    TKindCheckBox* cbEquipamento;
    platform::ui::TButton* B_DetalhesInserir;
    platform::ui::TButton* B_DetalhesAlterar;
    platform::ui::TButton* B_Excluir;

    // --- pages ------------------------------------------------------------------------------
    platform::ui::TPageControl* PageControl1;

    platform::ui::TTabSheet* TabAquisicao;
    platform::ui::TcxDBDateEdit* cxDBDateEdit1; // DATA_AQUISICAO
    platform::ui::TDBEdit* DBEdit12;            // VALOR_AQUISICAO
    platform::ui::TDBEdit* DBEdit6;             // CODIGO_FORNECEDOR
    components::TvdPesquisa* vdPesquisa5;
    platform::ui::TDBText* DBText_Fornecedor;
    platform::ui::TDBEdit* DBEdit11; // NUMERO_NOTA or NOTA_ENTRADA
    platform::ui::TDBEdit* DBEdit13; // VALOR_MERCADO

    platform::ui::TTabSheet* TabDepreciacao;

    platform::ui::TTabSheet* TabSheet3;
    platform::ui::TDBEdit* DBEdit8; // CODIGO_OBJETO_CUSTO
    components::TvdPesquisa* vdPesquisa6;
    platform::ui::TDBText* DBText_ObjetoCusto;
    platform::ui::TDBEdit* DBEdit9; // ID_LOCAL
    components::TvdPesquisa* vdPesquisa7;
    platform::ui::TDBText* DBText_Local;
    platform::ui::TDBEdit* DBEdit17; // RESPONSAVEL
    platform::ui::TSpeedButton* b_responsabel;
    platform::ui::TDBMemo* DBMemo2; // OBSERVACAO_LOCAL
    platform::ui::TButton* b_HistoricoLocalizacao;

    platform::ui::TTabSheet* TabFoto;
    platform::ui::TDBImage* imgFoto;
    platform::ui::TSpeedButton* B_Nova_Foto;
    platform::ui::TSpeedButton* B_Altera_Foto;
    platform::ui::TSpeedButton* B_Exclui_Foto;

    platform::ui::TTabSheet* TabSheet4;
    platform::ui::TDBEdit* DBEdit18; // ID_TIPO_BAIXA_BEM
    components::TvdPesquisa* vdPesquisa8;
    platform::ui::TDBText* DBText_TipoBaixa;
    platform::ui::TcxDBDateEdit* cxDBDateEdit2; // DATA_BAIXA
    platform::ui::TDBMemo* DBMemo3;             // OBSERVACAO_BAIXA
    platform::ui::TDBText* DBText_NotaSaida;

    platform::ui::TTabSheet* TabCiap;

    platform::ui::TTabSheet* TabAgregado;

    platform::ui::TTabSheet* TabReavaliacao;

    // The tabs that own data, in page order.
    std::unique_ptr<TAbaDepreciacao> Depreciacao; // "Depreciação" and "Reavaliação"
    std::unique_ptr<TAbaCiap> Ciap;
    std::unique_ptr<TAbaAgregados> Agregados;

    // The vehicle and equipment rows of the asset (CDS_Veiculo, DTS_Veiculo, CDS_Equipamento,
    // DTS_Equipamento), which the vehicle and equipment forms edit.
    std::unique_ptr<TDadosTipoBem> Tipos;

    // --- the form's own data sets -------------------------------------------------------
    platform::db::Query Q_Foto;
    platform::db::Provider DSP_Foto;
    platform::db::ClientDataSet CDS_Foto;
    platform::db::DataSource DTS_Foto;

    // The picture chosen for the photo: the file name, empty when the user cancelled. Replaced
    // in tests; normally the open-picture dialog offering JPEG files.
    std::function<QString(QWidget* parent)> OPPicture;

    // The asset's ID_BEM when the form was last shown.
    double V_id_bem = 0;

    // --- behaviour ------------------------------------------------------------------------
    void FormShow();
    void Habilita_Botoes();
    bool VerificaPermissoesFuncionario(const QString& vTipoBem);
    // Posts the asset through the save rules and applies it; Abort() when a rule or the
    // database refuses. Nothing happens outside insert and edit mode.
    void SalvaBem();
    // SalvaBem, then the asset back into edit mode: before any dependent row is written.
    void SalvaBemEEdita();
    // The asset read again and back into edit mode, its summary recomputed: its own changes are
    // saved first (with the save rules) when there are any, otherwise nothing is checked.
    void RelerBemEEdita();
    // The vehicle row re-read from the database and put into edit mode (a new row with its
    // starting values when the asset has none, stored only if the vehicle form saves it): what an
    // aggregate change leaves.
    void ReabreVeiculoEmEdicao();
    // Moves the focus to the control of a field of the data source, selecting the tabs that hold
    // it, so that a message about the field leaves the user on it. Nothing when no usable control
    // shows it. Without a data source, the asset's.
    void FocaCampo(const QString& field, const platform::db::DataSource* source = nullptr);
    // Brings a page (of the form or of a tab's inner page control) to the front.
    void SelecionaAba(const QString& name);
    bool editando() const;
    bool baixado() const;
    // What is left to depreciate of the asset's latest revaluations up to the month of the date.
    double ValorResidualReavaliacao(const QVariant& vDataBase, double vIdBem) const;

    void B_DetalhesClick(QObject* Sender);
    void B_ExcluirClick();
    void B_NovoClick();
    void B_GravaClick();
    void B_SairClick();
    void PageControl1Change();
    void DBEdit2Exit();
    void DBEdit4Exit();
    void vdPesquisa4Param();
    void vdPesquisa7Param();
    void DBEdit8Change();
    void DBEdit9Change();
    void DBEdit6Exit();
    void DBEdit17Exit();
    void DBEdit17KeyDown(int& Key);
    void b_responsabelClick();
    void B_Nova_FotoClick();
    void B_Exclui_FotoClick();

    // The statements of the eight search buttons, in their Oracle form.
    static QStringList PesquisaSql(int button);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QVariant valor(const QString& field) const;
    // Every tab that owns data, in page order.
    std::vector<TAbaBemDetalhe*> abas() const;
    // Before Novo, Grava, Sair and closing: every tab may hold the form on the asset.
    bool abasPermitemSair();
    // The window's close box: true when the form may close, having saved the asset or dropped
    // its changes as the user answered.
    bool fechamentoConfirmado();
    // After the kind row was opened: the asset data set back on the asset shown.
    void voltaAoBem();
    // Whether the asset row holds a change of its own stored columns.
    bool bemAlterado() const;
    void setupDataSets();
    void setupSearches();
    // Closing by Sair must not stop at the CIAP check again, nor leave the row in its mode.
    bool saindo_ = false;

    platform::db::ClientDataSet& asset_;
    platform::db::DataSource& assetSource_;
};

// The open detail form, for as long as it lives.
extern TF_BemDetalhe* F_BemDetalhe;

// Makes the asset list create this form as its detail form; called once at library start-up.
void RegistraBemDetalhe();

// Creates the vehicle form owned by the detail form, over its vehicle row. The vehicle layer sits
// above this one, so it hands its form in at library start-up; until it does, the details button
// opens and releases the row without a form.
using TBemVeiculoFactory = std::function<QWidget*(TF_BemDetalhe& owner)>;
void SetVehicleFormFactory(TBemVeiculoFactory factory);

// The same for the equipment form, over the equipment row, handed in by the equipment layer.
using TBemEquipamentoFactory = std::function<QWidget*(TF_BemDetalhe& owner)>;
void SetEquipmentFormFactory(TBemEquipamentoFactory factory);

} // namespace assets
