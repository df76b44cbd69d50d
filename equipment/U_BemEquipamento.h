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

// The hierarchy's tree. A click or a key that would move the selection asks first, so that a "no"
// leaves the selection and its highlight where they were; an item dragged and dropped on the tree is
// handed to the form, which decides whether and where it moves.
class TTreeView : public QTreeWidget {
public:
    explicit TTreeView(QWidget* parent);

    // Before a click or a key moves the selection to node: false leaves it where it is.
    std::function<bool(QTreeWidgetItem* node)> OnChanging;
    // Whether a drop at pos (in the viewport) would be taken; the drop itself.
    std::function<bool(const QPoint& pos)> OnDragOver;
    std::function<void(const QPoint& pos)> OnDragDrop;
    // The node a click or key in progress was allowed to select (its change is not asked again).
    QTreeWidgetItem* Aprovado() const { return aprovado_; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool aceita(const QDropEvent* e) const;
    QTreeWidgetItem* aprovado_ = nullptr;
};

// Where a drop on the tree lands: on an item (its picture, its text or the indent before it), on
// the empty space below the items, or elsewhere (right of an item's text), where it counts as no
// drop at all.
enum class TAlvoQueda { Item, Vazio, Fora };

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
    TTreeView* TreeView1;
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
    // Where a drop at pos (in the tree's viewport) lands, and the item under it.
    TAlvoQueda AlvoQueda(const QPoint& pos, QTreeWidgetItem** item) const;
    // Whether the current item may be dropped at pos: only where a drop counts.
    bool TreeView1DragOver(const QPoint& pos) const;
    // The current item dropped at pos: moved under the item there, or to the top of the
    // hierarchy on empty space, after the checks and the question.
    void TreeView1DragDrop(const QPoint& pos);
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

    // Opens a file written for viewing with the desktop's application for its type, and tells
    // resultado, maybe later, how it went: 0 opened; otherwise the opener's exit status (xdg-open:
    // 1 wrong use, 2 no such file, 3 no application for it, 4 the application failed), -1 when
    // no opener ran. Replaced in tests.
    static std::function<void(const QString& path, std::function<void(int status)> resultado)>& AbreArquivo();
    // The desktop's opener, xdg-open, run without waiting for it; AbreArquivo's own.
    static void AbreNoDesktop(const QString& path, std::function<void(int status)> resultado);
    // What the user is told when opening path ended with status; empty when it opened.
    static QString MensagemAbertura(int status, const QString& path);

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
    // The asset of the equipment shown: from the list's row when the list is on it, otherwise as
    // stored.
    struct TBemMostrado {
        QString codigo, descricao;
        bool baixado = false;
        bool naLista = false;
    };
    TBemMostrado bemMostrado() const;
    void habilita(bool ativo);

    // The stored move of an equipment under another (0: to the top), after its checks and the
    // question; whether it moved.
    bool moveEquipamento(double origem, double destino);
    void moveNo(QTreeWidgetItem* node, QTreeWidgetItem* destino);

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
