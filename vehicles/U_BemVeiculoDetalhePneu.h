#pragma once
// The details of one tyre: what it is, where it is, what its lives add up to and its current
// life; read only.
#include "framework/C_Dialog_Form7.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/DataControls.h"

#include <QMenu>

namespace vehicles {

class TF_BemVeiculoDetalhePneu : public framework::TCF_Dialog_Form7 {
public:
    explicit TF_BemVeiculoDetalhePneu(QWidget* parent = nullptr);
    ~TF_BemVeiculoDetalhePneu() override;

    // Opening it reads the other three for the same tyre (Q_DetalhesPneuAfterOpen).
    platform::db::Query Q_DetalhesPneu;
    platform::db::Query Q_Equipamento_Montado;
    platform::db::Query Q_Acumulador;
    platform::db::Query Q_PneuVida;
    platform::db::DataSource DS_DetalhesPneu;
    platform::db::DataSource DS_Equipamento_Montado;
    platform::db::DataSource DS_Acumulador;
    platform::db::DataSource DS_PneuVida;

    QMenu* PopupMenu1;
    QAction* Ok1;
    QAction* Cancelar1;

    // The edit showing a field of one of the queries, by field name; null when none does.
    platform::ui::TDBEdit* Campo(const QString& fieldName) const;

    void Q_DetalhesPneuAfterOpen();

    static const QString& DetalhesPneuSql();
    static const QString& EquipamentoMontadoSql();
    static const QString& AcumuladorSql();
    static const QString& PneuVidaSql();

private:
    QList<platform::ui::TDBEdit*> campos_;
};

} // namespace vehicles
