#pragma once
// A tab of the asset detail form that owns data (depreciation with revaluations, CIAP,
// aggregates): it fills the pages the form gives it, keeps its data sets, statements and
// handlers, and takes part in the form's steps. The form composes them in page order.
#include <QVariant>

class QWidget;

namespace assets {

class TF_BemDetalhe;

class TAbaBemDetalhe {
public:
    explicit TAbaBemDetalhe(TF_BemDetalhe& form) : Form(form) {}
    virtual ~TAbaBemDetalhe() = default;
    TAbaBemDetalhe(const TAbaBemDetalhe&) = delete;
    TAbaBemDetalhe& operator=(const TAbaBemDetalhe&) = delete;

    // Showing: the tab's data sets re-read for the asset shown.
    virtual void Abre(const QVariant& idBem) = 0;
    // Showing, once the form's own steps are done (usable controls, kind, read-only mode).
    virtual void AposMostrar() {}
    // The user brought one of the tab's pages to the front.
    virtual void Entra(QWidget* pagina) { (void)pagina; }
    // Before Novo, Grava, Sair and closing: what is being typed in the tab is kept, and false
    // (its message shown) holds the form on the asset.
    virtual bool PodeSair() { return true; }
    // The data sets closed, as the form goes.
    virtual void Fecha() = 0;

protected:
    TF_BemDetalhe& Form;
};

} // namespace assets
