#include "framework/ExportaGrade.h"

#include "platform/ui/Grid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressDialog>
#include <QRadioButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace framework {

using namespace platform::ui;

namespace {

QString suffixOf(ExportFormat f) {
    return f == ExportFormat::Csv ? QStringLiteral("csv") : QStringLiteral("xlsx");
}

QString filterOf(ExportFormat f) {
    return f == ExportFormat::Csv ? QStringLiteral("Texto separado por ponto e vírgula (*.csv)")
                                  : QStringLiteral("Planilha do Excel (*.xlsx)");
}

// The list's title as a file name: what a file system refuses is left out.
QString fileNameOf(const QString& title) {
    QString name = title;
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c); });
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Lista") : name;
}

// The name with the format's extension: typed without one, or with the other format's, it gets it.
QString withSuffix(const QString& path, ExportFormat f) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == suffixOf(f)) return path;
    QString base = path;
    if (suffix == u"xlsx" || suffix == u"csv") base.chop(suffix.size() + 1);
    return base + u'.' + suffixOf(f);
}

} // namespace

SaveFileAsk defaultSaveFileAsk() {
    return [](QWidget* parent, const QString& suggested, const QString& filter) {
        // The dialog asks before replacing a file itself, once the format's extension is known.
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar para"), suggested, filter,
                                            nullptr, QFileDialog::DontConfirmOverwrite);
    };
}

TF_ExportaGrade::TF_ExportaGrade(GridView& grid, const QString& title, QWidget* parent)
    : TCF_Dialog_Form7(parent), grid_(grid), title_(title) {
    setObjectName(QStringLiteral("TF_ExportaGrade"));
    SetCaption(QStringLiteral("Exportar"));
    B_OK->SetCaption(QStringLiteral("E&xporta"));
    B_OK->SetHint(QStringLiteral("Grava o arquivo"));
    B_OK->OnClick = [this](QObject*) { Exporta(); };

    int columns = 0;
    for (int i = 0; i < grid.columnCountAll(); ++i)
        if (grid.column(i).Visible() && !grid.isColumnHidden(i)) ++columns;
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    // The rows still to be fetched are exported too; the count says what is known now.
    const int rows = grid.gridModel().rowCount();
    const bool more = grid.gridModel().canFetchMore({});
    L_Origem = new QLabel(QStringLiteral("%1: %2%3 linha(s), %4 coluna(s) visíveis, na ordem e com o filtro "
                                         "da lista.")
                              .arg(title.isEmpty() ? QStringLiteral("Lista") : title,
                                   more ? QStringLiteral("mais de ") : QString(), brazil.toString(rows))
                              .arg(columns),
                          ClientArea);
    L_Origem->setWordWrap(true);
    RB_Xlsx = new QRadioButton(QStringLiteral("Planilha do Excel (.xlsx)"), ClientArea);
    RB_Csv = new QRadioButton(QStringLiteral("Texto separado por ponto e vírgula (.csv)"), ClientArea);
    RB_Xlsx->setChecked(true);
    E_Arquivo = new QLineEdit(ClientArea);
    E_Arquivo->setMinimumWidth(380);
    // The user's documents folder where there is one, the home folder otherwise.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    E_Arquivo->setText(
        QDir::toNativeSeparators(QDir(folder).filePath(fileNameOf(title)) + QStringLiteral(".xlsx")));
    B_Procura = new QToolButton(ClientArea);
    B_Procura->setText(QStringLiteral("…"));
    B_Procura->setToolTip(QStringLiteral("Escolher a pasta e o nome do arquivo"));

    auto* formats = new QVBoxLayout;
    formats->addWidget(RB_Xlsx);
    formats->addWidget(RB_Csv);
    auto* file = new QHBoxLayout;
    file->addWidget(E_Arquivo, 1);
    file->addWidget(B_Procura);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Formato:"), formats);
    form->addRow(QStringLiteral("Arquivo:"), file);
    auto* v = new QVBoxLayout(ClientArea);
    v->addWidget(L_Origem);
    v->addLayout(form);
    v->addStretch(1);

    QObject::connect(RB_Csv, &QRadioButton::toggled, this, [this] { formatChanged(); });
    QObject::connect(B_Procura, &QToolButton::clicked, this,
                     [this] { guarded([this] { ProcuraArquivo(); }); });
}

ExportFormat TF_ExportaGrade::format() const {
    return RB_Csv->isChecked() ? ExportFormat::Csv : ExportFormat::Xlsx;
}

void TF_ExportaGrade::formatChanged() {
    const QString path = E_Arquivo->text().trimmed();
    if (!path.isEmpty()) E_Arquivo->setText(withSuffix(path, format()));
}

void TF_ExportaGrade::ProcuraArquivo() {
    const QString chosen =
        SDArquivo ? SDArquivo(this, E_Arquivo->text().trimmed(), filterOf(format())) : QString();
    if (chosen.isEmpty()) return;
    // A name picked with the other type's extension picks that type.
    const QString suffix = QFileInfo(chosen).suffix().toLower();
    if (suffix == u"csv") RB_Csv->setChecked(true);
    if (suffix == u"xlsx") RB_Xlsx->setChecked(true);
    E_Arquivo->setText(QDir::toNativeSeparators(withSuffix(chosen, format())));
}

void TF_ExportaGrade::Exporta() {
    outcome_ = {};
    QString path = E_Arquivo->text().trimmed();
    if (path.isEmpty()) {
        showMessage(MessageKind::Warning, windowTitle(),
                    QStringLiteral("Informe o arquivo para onde exportar."));
        E_Arquivo->setFocus();
        return;
    }
    path = QDir::fromNativeSeparators(withSuffix(path, format()));
    E_Arquivo->setText(QDir::toNativeSeparators(path));
    const QFileInfo target(path);
    if (target.isDir()) {
        showMessage(MessageKind::Error, windowTitle(),
                    QStringLiteral("\"%1\" é uma pasta. Informe o nome do arquivo.")
                        .arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (!target.absoluteDir().exists()) {
        showMessage(MessageKind::Error, windowTitle(),
                    QStringLiteral("A pasta \"%1\" não existe.")
                        .arg(QDir::toNativeSeparators(target.absolutePath())));
        return;
    }
    if (target.exists() && showMessage(MessageKind::YesNoDefaultNo, windowTitle(),
                                       QStringLiteral("O arquivo \"%1\" já existe. Deseja substituí-lo?")
                                           .arg(QDir::toNativeSeparators(path))) != MessageResult::Yes)
        return;

    QProgressDialog progress(this);
    progress.setWindowTitle(windowTitle());
    progress.setLabelText(QStringLiteral("Exportando…"));
    progress.setCancelButtonText(QStringLiteral("Cancelar"));
    // Nothing else may change the list while it is being written.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(400);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    outcome_ = exportGrid(
        grid_, path, format(),
        [&](int done, int total) {
            progress.setMaximum(std::max(total, 1));
            progress.setLabelText(QStringLiteral("Exportando: linha %1 de %2")
                                      .arg(brazil.toString(done), brazil.toString(total)));
            progress.setValue(done);
            if (OnProgress) OnProgress(progress);
            return !progress.wasCanceled();
        },
        title_);
    progress.close();
    if (!outcome_.error.isEmpty()) {
        showMessage(MessageKind::Error, windowTitle(), outcome_.error);
        return;
    }
    if (outcome_.written) endModal(this, mrOk);
}

} // namespace framework
