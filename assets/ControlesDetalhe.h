#pragma once
// How the asset detail form and its tabs lay out their controls: a data-aware control named as
// the module names it, bound to a data source, in the sizes the form was designed with.
#include "components/vdPesquisa.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DateEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace assets::controles {

template <class T> T* named(T* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

inline platform::ui::TDBEdit* dbEdit(const QString& name, const QString& field, QWidget* owner,
                                     platform::db::DataSource* source, int width = 0) {
    auto* e = named(new platform::ui::TDBEdit(owner), name);
    e->SetDataSource(source);
    e->SetDataField(field);
    if (width) e->setFixedWidth(width);
    return e;
}

inline platform::ui::TDBText* dbText(const QString& name, const QString& field, QWidget* owner,
                                     platform::db::DataSource* source) {
    auto* t = named(new platform::ui::TDBText(owner), name);
    t->SetDataSource(source);
    t->SetDataField(field);
    t->setMinimumWidth(220);
    return t;
}

inline platform::ui::TcxDBDateEdit* dbDate(const QString& name, const QString& field, QWidget* owner,
                                           platform::db::DataSource* source) {
    auto* d = named(new platform::ui::TcxDBDateEdit(owner), name);
    d->SetDataSource(source);
    d->SetDataField(field);
    d->setFixedWidth(100);
    return d;
}

inline platform::ui::TDBMemo* dbMemo(const QString& name, const QString& field, QWidget* owner,
                                     platform::db::DataSource* source) {
    auto* m = named(new platform::ui::TDBMemo(owner), name);
    m->SetDataSource(source);
    m->SetDataField(field);
    m->setFixedHeight(54);
    return m;
}

inline QLabel* label(const QString& caption, QWidget* owner) {
    return new QLabel(caption, owner);
}

inline components::TvdPesquisa* pesquisa(const QString& name, QWidget* owner) {
    return named(new components::TvdPesquisa(owner), name);
}

inline platform::ui::TSpeedButton* speed(const QString& name, const QString& hint, const QString& caption,
                                         QWidget* owner) {
    auto* b = named(new platform::ui::TSpeedButton(owner), name);
    b->SetHint(hint);
    b->SetCaption(caption);
    return b;
}

// A code edit, its search button and its description, in one row of a grid.
inline void codeRow(QGridLayout* g, int row, QLabel* l, QWidget* edit, QWidget* button, QWidget* desc) {
    g->addWidget(l, row, 0);
    auto* h = new QHBoxLayout;
    h->addWidget(edit);
    if (button) h->addWidget(button);
    if (desc) h->addWidget(desc, 1);
    h->addStretch();
    g->addLayout(h, row, 1);
}

} // namespace assets::controles
