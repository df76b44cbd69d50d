#pragma once
// What stopped a save or an action. The rule that refuses says what the user must hear and
// where to take them; the form that ran the rule shows the message and moves the focus, so no
// rule reaches a widget.
#include "platform/ui/Messages.h"

#include <QString>
#include <optional>

namespace assets {

struct TRecusa {
    platform::ui::MessageKind Tipo = platform::ui::MessageKind::Error;
    QString Mensagem;
    // The field whose control takes the focus (of the data set the rule checked); empty: none.
    QString Campo;
    // The object name of the tab to bring to the front when no field says where; empty: none.
    QString Aba;
};

// Empty when the rule let the action go on.
using TResultado = std::optional<TRecusa>;

inline TRecusa recusa(platform::ui::MessageKind tipo, const QString& mensagem, const QString& campo = {},
                      const QString& aba = {}) {
    return TRecusa{tipo, mensagem, campo, aba};
}

} // namespace assets
