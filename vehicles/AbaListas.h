#pragma once
// The pages of the vehicle form that list what hangs off the vehicle: "Ferramentas", the tools
// that go with it, and "Fotos", its photographs, both written as soon as a row is posted or
// deleted; and "Planos Manutenção", the preventive plans in force, only shown.
#include "components/vdDataControl.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Grid.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QUrl>
#include <functional>

namespace vehicles {

class TAbaFerramentas : public QWidget {
public:
    TAbaFerramentas(platform::db::DataSource& veiculo, QWidget* parent);
    ~TAbaFerramentas() override;
    void Abre(double codigoEquipamento);
    // The tool search, from the code cell (F3).
    void PesquisaFerramenta();
    // Closing the form keeps a tool being typed.
    void GravaPendente();
    // A new row in which no tool was given is dropped, never posted.
    void DescartaVazia();

    platform::ui::TSpeedButton* SpeedButton5;
    platform::ui::TSpeedButton* SpeedButton7;
    platform::ui::GridView* cxGridDBTableView3;
    QMenu* PopupMenu2;
    QAction* MenuItem4; // "&Adiciona"
    QAction* MenuItem5; // "&Modifica", hidden
    QAction* MenuItem6; // "&Exclui"

    platform::db::Query Q_Ferramenta;
    platform::db::Provider DSP_Ferramenta;
    platform::db::ClientDataSet CDS_Ferramenta;
    platform::db::DataSource DTS_Ferramenta;
    components::TvdDataControl* vdDataControl1;

private:
    void gravaVeiculo();
    platform::db::DataSource& veiculo_;
    double codigoEquipamento_ = 0;
    bool descrevendo_ = false;
    QVariant descricao_; // of the code being set, read when it was checked
    void focaNovaLinha();
};

class TAbaFotos : public QWidget {
public:
    TAbaFotos(platform::db::DataSource& veiculo, QWidget* parent);
    ~TAbaFotos() override;
    void Abre(double codigoEquipamento);
    void btnFotoClick();
    void btnExcluirFotoClick();
    // The current photo written into the module's temporary folder and opened by the system.
    void imgFotoDblClick();

    // The picture the user chooses; a test puts its own.
    std::function<QString(QWidget*)> OPPicture;
    // Opens a file with the system's viewer (false: none would open it); a test puts its own.
    std::function<bool(const QUrl&)> AbreArquivo;
    // Where "Salvar Como..." writes the picture (empty: cancelled); a test puts its own.
    std::function<QString(QWidget*, const QString& sugestao)> SDPicture;

    // The panels' context menu, on the photo of the panel clicked: the photo cut (copied and
    // deleted), copied, deleted or saved as a file, or a picture pasted over it. A pasted picture
    // is kept as any picture set on a row is: stored with Grava or when another photo is chosen.
    QMenu* PopupFoto;
    QAction* Recortar1;
    QAction* Copiar1;
    QAction* Colar1;
    QAction* Excluir1;
    QAction* Salvar1;
    void RecortarFoto();
    void CopiarFoto();
    void ColarFoto();
    void ExcluirFoto();
    void SalvarFoto();

    platform::ui::TSpeedButton* btnFoto;
    platform::ui::TSpeedButton* btnExcluirFoto;
    QWidget* ctrlFotos;
    // The panels shown, one per photo row, in row order.
    QList<QLabel*> imgFoto;

    platform::db::Query Q_Foto;
    platform::db::Provider DSP_Foto;
    platform::db::ClientDataSet CDS_Foto;
    platform::db::DataSource DTS_Foto;

private:
    void mostraFotos();
    // The panel of the current row shows its picture as it is now, before it is stored.
    void mostraFotoAtual();
    // A picture file the clipboard holds (a file copied on the desktop); empty when none.
    static QString arquivoColado();
    bool eventFilter(QObject* watched, QEvent* e) override;
    platform::db::DataSource& veiculo_;
    QGridLayout* grade_;
    double codigoEquipamento_ = 0;
};

class TAbaPlanos : public QWidget {
public:
    explicit TAbaPlanos(QWidget* parent);
    ~TAbaPlanos() override;
    void Abre(double codigoEquipamento);

    platform::ui::GridView* cxGridPlanos;
    platform::db::Query Q_PlanoManutencao;
    platform::db::Provider DSP_PlanoManutencao;
    platform::db::ClientDataSet CDS_PlanoManutencao;
    platform::db::DataSource dsPlanoManutencao;
};

} // namespace vehicles
