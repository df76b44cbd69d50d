#pragma once
// The vehicle form: the fleet data of an asset that is a vehicle. It owns no data set for the
// vehicle row: its header and its "Características" and "Dados Técnicos" controls edit the detail
// form's vehicle row (DTS_Veiculo), which the detail form has put into insert or edit mode before
// showing this form modally and reloads after it closes.
#include "components/vdPesquisa.h"
#include "framework/C_DetailGrid7.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "vehicles/AbaConjunto.h"
#include "vehicles/AbaListas.h"
#include "vehicles/AbaMetaConsumo.h"
#include "vehicles/AbaPneus.h"

#include <QLabel>
#include <QStringList>

namespace assets {
class TF_BemDetalhe;
}

namespace vehicles {

class TF_BemVeiculo : public framework::TCF_DetailGrid7 {
public:
    // owner: the detail form whose vehicle row this form edits.
    explicit TF_BemVeiculo(assets::TF_BemDetalhe& owner);
    ~TF_BemVeiculo() override;

    // --- header ---------------------------------------------------------------------------
    QLabel* Label1;
    platform::ui::TDBEdit* DBEdit2; // CODIGO_GRUPO
    components::TvdPesquisa* vdPesquisa1;
    platform::ui::TDBText* DBText_Grupo;
    QLabel* Label2;
    platform::ui::TDBEdit* DBEdit3; // CODIGO_DENOMINACAO
    components::TvdPesquisa* vdPesquisa2;
    platform::ui::TDBText* DBText_Denominacao;
    QLabel* Label3;
    platform::ui::TDBEdit* DBEdit7; // CODIGO_TIPO
    components::TvdPesquisa* vdPesquisa3;
    platform::ui::TDBText* DBText_Tipo;

    platform::ui::TPageControl* PageControl1;

    // --- "Características" ----------------------------------------------------------------
    platform::ui::TTabSheet* TabCaracteristicas;
    platform::ui::TDBEdit* DBEdit14; // CODIGO_COR
    components::TvdPesquisa* vdPesquisa4;
    platform::ui::TDBText* DBText_Cor;
    platform::ui::TDBEdit* DBEdit15; // CODIGO_PROPRIETARIO
    components::TvdPesquisa* vdPesquisa5;
    platform::ui::TDBText* DBText_Proprietario;
    platform::ui::TDBEdit* edtTipoRodado; // TIPO_RODADO
    components::TvdPesquisa* vdPesquisaTipoRodado;
    platform::ui::TDBText* DBText_TipoRodado;
    platform::ui::TDBEdit* edtTipoCarroceria; // TIPO_CARROCERIA
    components::TvdPesquisa* vdPesquisaTipoCarroceria;
    platform::ui::TDBText* DBText_TipoCarroceria;
    platform::ui::TDBEdit* edtAnoModelo;        // ANO_MODELO
    platform::ui::TDBEdit* edtPlaca;            // NUMERO_PLACA
    platform::ui::TDBEdit* edtChassis;          // NUMERO_CHASSIS
    platform::ui::TDBEdit* edtCapacidadeCarga;  // CAPACIDADE_CARGA
    platform::ui::TDBEdit* edtCapacidadeM3;     // CAPACIDADE_M3
    platform::ui::TDBEdit* edtNumeroPatrimonio; // NUMERO_PATRIMONIO
    platform::ui::TDBEdit* edtNumeroMotor;      // NUMERO_MOTOR
    platform::ui::TDBEdit* edtCidadePlaca;      // CIDADE_PLACA
    platform::ui::TDBEdit* edtUfPlaca;          // UF_PLACA
    platform::ui::TDBEdit* edtRntrc;            // RNTRC
    platform::ui::TDBEdit* edtTara;             // TARA_KG
    platform::ui::TDBEdit* edtRenavam;          // RENAVAM
    platform::ui::TDBEdit* edtCarimboRecepcao;  // CARIMBO_RECEPCAO

    // --- "Dados Técnicos" -----------------------------------------------------------------
    platform::ui::TTabSheet* TabDadosTecnicos;
    platform::ui::TDBEdit* DBEdit28; // CODIGO_MATERIAL
    components::TvdPesquisa* vdPesquisa6;
    platform::ui::TDBText* DBText_Material;
    platform::ui::TDBEdit* edtMediaConsumo;      // MEDIA_CONSUMO
    platform::ui::TDBEdit* edtPercentualRemonta; // PERCENTUAL_REMONTA
    platform::ui::TDBEdit* edtCapacidadeTanque;  // CAPACIDADE_TANQUE
    platform::ui::TDBEdit* edtVidaUtil;          // VIDA_UTIL
    platform::ui::TcxDBRadioGroup* rgMedidor;    // ODOMETRO_HORIMETRO
    platform::ui::TDBEdit* edtUltimaLeitura;     // ULTIMO_ODOMETRO_HORIMETRO
    platform::ui::TGroupBox* gbMetaConsumo;
    TAbaMetaConsumo* AbaMetaConsumo; // the goals, in gbMetaConsumo

    // --- the pages of the vehicle's dependent lists ---------------------------------------
    platform::ui::TTabSheet* TabFotos;
    TAbaFotos* AbaFotos;
    platform::ui::TTabSheet* TabPlanos;
    TAbaPlanos* AbaPlanos;
    platform::ui::TTabSheet* TabFerramentas;
    TAbaFerramentas* AbaFerramentas;
    platform::ui::TTabSheet* TabPneus;
    TAbaPneus* AbaPneus; // the axle diagram; it keeps the drawn positions
    platform::ui::TTabSheet* TabConjunto;
    TAbaConjunto* AbaConjunto;

    // --- behaviour ------------------------------------------------------------------------
    void FormShow();
    void B_GravaClick();
    void B_NovoClick();
    void FormClose();
    void PageControl1Change();
    void DBEdit3Exit();
    void DBEdit7Exit();

    // The statements of the coded fields' search buttons, in table order (1: group … 8: fuel),
    // in their Oracle form.
    static QStringList PesquisaSql(int button);

private:
    // Whether the user may keep the fuel-consumption goals; read when the form is shown.
    bool vUsuarioPermissaoMeta = false;

    void setupSearches();
    void MontaPneus();
    platform::db::DataSource& veiculo() const;
    assets::TF_BemDetalhe& owner_;
};

// The open vehicle form, for as long as it lives.
extern TF_BemVeiculo* F_BemVeiculo;

// Makes the asset detail form open this form from its details button; called once at library
// start-up.
void RegistraBemVeiculo();

} // namespace vehicles
