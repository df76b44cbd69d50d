#pragma once
// Copies of stored files (vehicle photos, equipment attachments) written for the desktop's viewer
// to open. The temporary folder is shared with every local user: the copies go into a folder of
// the user's own that no one else may read or enter, under a name that cannot leave it, and a
// file is never written through a link or over a file someone else owns.
#include <QByteArray>
#include <QString>

namespace session {

// The name a stored file is written under: its last path component, without drive, control
// characters or characters the desktop's file systems refuse, never "." or ".." ("anexo" when
// nothing is left).
QString NomeSeguroArquivo(const QString& nomeArquivo);

// The module's own folder under the temporary folder ("VELDO"), created owner-only when missing
// and made owner-only when found. Refused (the error says which folder) when it is a link, not a
// folder, or another user's.
QString PastaTemporaria();

// Writes the content under the safe name in PastaTemporaria(), replacing an earlier copy of the
// user's own; the full path of the file. A file there of another owner is refused, and a link is
// replaced, never followed. A failure raises the error with the file's path.
QString EscreveArquivoTemporario(const QString& nomeArquivo, const QByteArray& conteudo);

} // namespace session
