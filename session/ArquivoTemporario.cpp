#include "session/ArquivoTemporario.h"

#include "platform/db/Errors.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace session {

using platform::db::DatabaseError;

QString NomeSeguroArquivo(const QString& nomeArquivo) {
    // Either separator counts: a name stored from another desktop keeps its own.
    QString nome = nomeArquivo;
    const qsizetype barra = std::max(nome.lastIndexOf(u'/'), nome.lastIndexOf(u'\\'));
    if (barra >= 0) nome = nome.mid(barra + 1);
    if (nome.size() >= 2 && nome.at(1) == u':' && nome.at(0).isLetter()) nome = nome.mid(2);
    QString limpo;
    for (const QChar c : nome) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Format) continue;
        limpo += QStringLiteral("<>:\"|?*").contains(c) ? QChar(u'_') : c;
    }
    limpo = limpo.trimmed();
    while (limpo.endsWith(u'.'))
        limpo.chop(1);
    if (limpo.isEmpty() || limpo == QStringLiteral("..")) return QStringLiteral("anexo");
    return limpo;
}

namespace {

QString pastaDoModulo() {
    return QDir::tempPath() + QStringLiteral("/VELDO");
}

DatabaseError recusaPasta(const QString& pasta) {
    return DatabaseError(QStringLiteral("A pasta \"%1\" não pode ser usada para os arquivos temporários.")
                             .arg(QDir::toNativeSeparators(pasta)));
}

DatabaseError falhaArquivo(const QString& caminho, const QString& motivo) {
    return DatabaseError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                             .arg(QDir::toNativeSeparators(caminho), motivo));
}

#ifdef Q_OS_UNIX

QString erroDoSistema() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The module's folder opened as it is on disk (never through a link), checked to be the user's
// own and owner-only. The descriptor is the caller's to close.
int abrePasta(const QString& pasta) {
    const QByteArray nome = QFile::encodeName(pasta);
    if (::mkdir(nome.constData(), 0700) != 0 && errno != EEXIST)
        throw DatabaseError(QStringLiteral("Não foi possível criar a pasta \"%1\": %2")
                                .arg(QDir::toNativeSeparators(pasta), erroDoSistema()));
    const int fd = ::open(nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw recusaPasta(pasta);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        ((st.st_mode & 0077) != 0 && ::fchmod(fd, 0700) != 0)) {
        ::close(fd);
        throw recusaPasta(pasta);
    }
    return fd;
}

struct Descritor {
    int fd;
    ~Descritor() {
        if (fd >= 0) ::close(fd);
    }
};

#endif

} // namespace

QString PastaTemporaria() {
    const QString pasta = pastaDoModulo();
#ifdef Q_OS_UNIX
    ::close(abrePasta(pasta));
#else
    if (!QDir().mkpath(pasta))
        throw DatabaseError(
            QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(QDir::toNativeSeparators(pasta)));
#endif
    return pasta;
}

QString EscreveArquivoTemporario(const QString& nomeArquivo, const QByteArray& conteudo) {
    const QString pasta = pastaDoModulo();
    const QString nome = NomeSeguroArquivo(nomeArquivo);
    const QString caminho = pasta + u'/' + nome;
#ifdef Q_OS_UNIX
    // Everything below is relative to the folder as it was opened and checked: a link swapped in
    // for it afterwards leads nowhere.
    const Descritor dir{abrePasta(pasta)};
    const QByteArray alvo = QFile::encodeName(nome);
    struct stat st {};
    if (::fstatat(dir.fd, alvo.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid != ::getuid())
        throw falhaArquivo(caminho, QStringLiteral("já existe um arquivo de outro usuário com esse nome"));
    // Written under a fresh name of its own, then put in place: the rename replaces whatever
    // entry had the name (a link included) and never writes into its target.
    QByteArray temporario;
    int fd = -1;
    for (int tentativa = 0; fd < 0 && tentativa < 100; ++tentativa) {
        temporario = QByteArrayLiteral(".veldo-") +
                     QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
                     QByteArrayLiteral(".tmp");
        fd = ::openat(dir.fd, temporario.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        if (fd < 0 && errno != EEXIST) throw falhaArquivo(caminho, erroDoSistema());
    }
    if (fd < 0) throw falhaArquivo(caminho, erroDoSistema());
    qsizetype escrito = 0;
    while (escrito < conteudo.size()) {
        const ssize_t n = ::write(fd, conteudo.constData() + escrito, size_t(conteudo.size() - escrito));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const QString motivo = erroDoSistema();
            ::close(fd);
            ::unlinkat(dir.fd, temporario.constData(), 0);
            throw falhaArquivo(caminho, motivo);
        }
        escrito += n;
    }
    if (::close(fd) != 0 || ::renameat(dir.fd, temporario.constData(), dir.fd, alvo.constData()) != 0) {
        const QString motivo = erroDoSistema();
        ::unlinkat(dir.fd, temporario.constData(), 0);
        throw falhaArquivo(caminho, motivo);
    }
#else
    PastaTemporaria();
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() ||
        !arquivo.commit())
        throw falhaArquivo(caminho, arquivo.errorString());
#endif
    return caminho;
}

} // namespace session
