#pragma once
// The equipment form: the maintenance data of an asset that is a piece of industrial equipment.
// Its top fields edit the detail form's equipment row (DTS_Equipamento), which the detail form has
// put into insert or edit mode before showing this form modally and reloads after it closes; the
// nine lists hanging off the equipment are this form's own, each stored as the user changes it.
// On the left, the hierarchy the equipment belongs to, through which the user moves to another
// equipment of it without closing the form.
#include "components/vdDataControl.h"
#include "components/vdPesquisa.h"
#include "framework/C_DetailGrid7.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Grid.h"

#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QStringList>
#include <QTreeWidget>
#include <array>
#include <functional>
#include <memory>

namespace assets {
class TF_BemDetalhe;
}

namespace equipment {

class TF_BemEquipamentoAnexo;

// One list of the equipment: its statement, data set and grid with the buttons beside it and the
// data control that drives them.
struct TListaEquipamento {
    TListaEquipamento(const QString& nome, QWidget* page);

    QString Nome;
    platform::db::Query Q;
    platform::db::Provider DSP;
    platform::db::ClientDataSet CDS;
    platform::db::DataSource DTS;
    platform::ui::GridView* Grid = nullptr;
    platform::ui::TSpeedButton* Inclui = nullptr;
    platform::ui::TSpeedButton* Modifica = nullptr;
    platform::ui::TSpeedButton* Exclui = nullptr;
    components::TvdDataControl* Controle = nullptr;
    QMenu* Menu = nullptr;
    QAction* Adiciona1 = nullptr;
    QAction* Modifica1 = nullptr;
    QAction* Exclui1 = nullptr;
};

// The record of a node of the hierarchy tree.
struct TOption {
    double vSequencialObjetoIndustria = 0;
    double vSequencialObjetoPai = 0;
    double vTipo = 0;
    QString vDescricao;
    double vIdBem = 0;
    double vAtivo = 0;
};

class TF_BemEquipamento : public framework::TCF_DetailGrid7 {
public:
    // The lists, in the order they are read.
    enum Lista {
        Ferramenta,
        Lubrificante,
        Classificacao,
        Processo,
        Anexos,
        Caracteristicas,
        ItensVerificacao,
        Componentes,
        Preventiva,
        NumListas
    };

    // owner: the detail form whose equipment row this form edits.
    explicit TF_BemEquipamento(assets::TF_BemDetalhe& owner);
    ~TF_BemEquipamento() override;

    // --- left: the hierarchy ---------------------------------------------------------------
    platform::ui::TcxDBRadioGroup* rgTipoBem; // TIPO_BEM
    QTreeWidget* TreeView1;
    // The tree's pictures, one per level of the hierarchy (a node shows the one of its level).
    std::array<QIcon, 13> ImageList1;

    // --- top ------------------------------------------------------------------------------
    platform::ui::TDBEdit* DBEdit_Tag; // NUMERO_TAG
    platform::ui::TPageControl* PageControl1;

    // --- "Características" ----------------------------------------------------------------
    platform::ui::TTabSheet* TabCaracteristicas;
    platform::ui::TDBEdit* deTipo; // CODIGO_TIPO
    components::TvdPesquisa* vdPesquisaTipo;
    platform::ui::TDBText* DBText_Tipo;

    platform::ui::TTabSheet* TabItensVerificacao;
    platform::ui::TTabSheet* TabComponentes;
    platform::ui::TTabSheet* TabObservacao;
    platform::ui::TDBMemo* DBMemo_Observacao; // OBSERVACAO
    platform::ui::TTabSheet* TabPreventiva;

    // --- "Recomendações" ------------------------------------------------------------------
    platform::ui::TTabSheet* TabRecomendacoes;
    platform::ui::TDBEdit* DBEdit_Risco;        // CODIGO_RISCO
    platform::ui::TDBEdit* DBEdit_Prioridade;   // CODIGO_PRIORIDADE
    platform::ui::TDBEdit* DBEdit_Seguranca;    // CODIGO_SEGURANCA
    platform::ui::TDBEdit* DBEdit_Providencia;  // CODIGO_PROVIDENCIA
    platform::ui::TDBEdit* DBEdit_Procedimento; // CODIGO_PROCEDIMENTO_PADRAO
    std::array<components::TvdPesquisa*, 5> vdPesquisaRecomendacao{};
    std::array<platform::ui::TDBText*, 5> DBText_Recomendacao{};
    platform::ui::TDBMemo* DBMemo_ItensSeguranca; // ITENS_SEGURANCA

    platform::ui::TTabSheet* TabFerramenta;
    platform::ui::TTabSheet* TabLubrificante;
    platform::ui::TTabSheet* TabClassificacao;
    platform::ui::TTabSheet* TabProcesso;
    platform::ui::TTabSheet* TabAnexos;
    platform::ui::TSpeedButton* b_Visualizar; // "Visualizar o Anexo"
    QAction* Visualizar1;

    // The nine lists, by Lista.
    std::array<std::unique_ptr<TListaEquipamento>, NumListas> Listas;
    TListaEquipamento& lista(Lista l) const { return *Listas[size_t(l)]; }

    // --- state ----------------------------------------------------------------------------
    // The attachment dialog is to add an attachment rather than change the current one.
    bool xInsert = false;
    // The equipment row was new when the form was shown; cleared by a save.
    bool vInserindoEquipamento = false;
    TF_BemEquipamentoAnexo* F_Anexo = nullptr;

    // --- behaviour ------------------------------------------------------------------------
    void FormShow();
    void CarregaDados();
    void GravaEquipamento();
    void CarregaCaracteristicas();
    void AtualizaItensVerificacao();
    void B_GravaClick();
    // Opens the current attachment with the desktop's application for its type.
    void VisualizarAnexo();

    // The hierarchy tree.
    void MontaArvore();
    QTreeWidgetItem* AdicionaNo(const TOption& opcao, QTreeWidgetItem* pai);
    // Before the selection moves to another node: false keeps the current one.
    bool TreeView1Changing();
    void TreeView1Change(QTreeWidgetItem* node);
    const TOption* opcao(const QTreeWidgetItem* node) const;
    // The keys a walk of the stored hierarchy met twice: the equipment that is its own ancestor.
    const QList<double>& Ciclos() const { return ciclos_; }
    // The one statement that reads a whole hierarchy, in its Oracle form.
    static QString TreeMenuSql();

    // The statements of the equipment row's search buttons (1: type … 6: standard procedure).
    static QString PesquisaSql(int button);
    // The search of a searchable list column (its button or F3): the code picked goes into the
    // list's row, in edit mode.
    void PesquisaColuna(Lista l, const QString& campo, const QString& sql);
    // The statement of each list, in its Oracle form.
    static QString ListaSql(Lista l);

    // Opens a file written for viewing; replaced in tests. Normally the desktop's application.
    static std::function<bool(const QString& path)>& AbreArquivo();

    platform::db::DataSource& equipamento() const;
    platform::db::ClientDataSet& cdsEquipamento() const;
    assets::TF_BemDetalhe& Owner() const { return owner_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void criaListas();
    void configuraLista(Lista l);
    void setupSearches();
    // Before a list row is stored: the equipment row goes first, so the row never reaches the
    // database without its equipment.
    void gravaEquipamentoAntes();
    void aplica(platform::db::ClientDataSet& cds);
    void postaListas();
    bool baixado() const;
    void habilita();

    std::vector<std::unique_ptr<TOption>> opcoes_;
    QList<double> ciclos_;
    bool montando_ = false;
    bool trocando_ = false;
    QTreeWidgetItem* CurrentNode = nullptr;
    assets::TF_BemDetalhe& owner_;
};

// The open equipment form, for as long as it lives.
extern TF_BemEquipamento* F_BemEquipamento;

// Makes the asset detail form open this form from its details button; called once at library
// start-up.
void RegistraBemEquipamento();

} // namespace equipment
