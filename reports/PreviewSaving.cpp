// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's saving: a PDF of the pages, or the listing as a sheet.
#include "reports/PrintPreview.h"

#include "reports/ListingExport.h"
#include "reports/PageProducer.h"
#include "reports/TodaysPrices.h"
#include "widgets/CaptionWidth.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QUrl>

QString PrintPreview::suggestedPath(const QString &suffix) const
{
    // The Documents folder is used, or the home folder when the platform gives none or it is not a
    // folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(ListingExport::defaultFileName(m_stored.definition(), QDate::currentDate(), suffix));
}

QString PrintPreview::askFileName(const QString &title, const QStringList &filters, const QStringList &suffixes)
{
    QFileDialog dialog(this, title);
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // The first suffix is the default, both for the suggested name and for names typed without
    // one.
    dialog.setDefaultSuffix(suffixes.constFirst());
    const QString suggested = suggestedPath(suffixes.constFirst());
    dialog.setDirectory(QFileInfo(suggested).absolutePath());
    dialog.selectFile(QFileInfo(suggested).fileName());
    // Picking another filter makes its suffix the default and renames a name with a known suffix,
    // e.g. relatorio.xlsx becomes relatorio.csv; a filter without a suffix changes nothing.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters, suffixes](const QString &filter) {
        const QString suffix = suffixes.value(filters.indexOf(filter));
        if (suffix.isEmpty())
            return;
        dialog.setDefaultSuffix(suffix);
        const QFileInfo name(dialog.selectedFiles().value(0));
        if (!name.fileName().isEmpty() && suffixes.contains(name.suffix(), Qt::CaseInsensitive))
            dialog.selectFile(name.completeBaseName() + QLatin1Char('.') + suffix);
    });
    // An empty string tells the callers the user cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void PrintPreview::savePdfAs()
{
    const QString path = askFileName(QStringLiteral("Salvar como PDF"), {QStringLiteral("Documentos PDF (*.pdf)")},
                                     {QStringLiteral("pdf")});
    if (!path.isEmpty())
        savePdf(path);
}

void PrintPreview::saveSheetAs()
{
    const QString path = askFileName(
        QStringLiteral("Salvar como planilha"),
        {QStringLiteral("Pasta de trabalho do Excel (*.xlsx)"),
         QStringLiteral("CSV separado por ponto e vírgula (*.csv)")},
        {QStringLiteral("xlsx"), QStringLiteral("csv")});
    if (!path.isEmpty())
        saveSheet(path, QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) != 0);
}

bool PrintPreview::savePdf(const QString &path)
{
    QProgressDialog progress(this);
    progress.setObjectName(QStringLiteral("dlgProgress"));
    progress.setWindowTitle(QStringLiteral("Salvando como PDF"));
    CaptionWidth::keepWhole(progress);
    progress.setCancelButtonText(QStringLiteral("Cancelar"));
    progress.setWindowModality(Qt::ApplicationModal);
    // The range is the page count, so the bar advances one step per page the export reports.
    progress.setRange(0, pageCount());
    progress.setMinimumDuration(0);
    // With auto close and reset off, reaching the maximum neither hides nor resets the dialog; it
    // stays until closed below.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);

    QString error;
    const ListingExport::Result result = ListingExport::savePdf(
        *m_producer, path,
        [&progress](int done, int total) {
            if (done < total)
                progress.setLabelText(QStringLiteral("Salvando a página %1 de %2...").arg(done + 1).arg(total));
            progress.setValue(done);
            return !progress.wasCanceled();
        },
        &error);
    progress.close();
    switch (result) {
    case ListingExport::Result::Saved:
        tellSaved(path);
        return true;
    // A cancelled save only sets the status line; no warning box is shown.
    case ListingExport::Result::Cancelled:
        m_status->setText(QStringLiteral("Gravação do PDF cancelada; nenhum arquivo foi salvo."));
        return false;
    case ListingExport::Result::Failed:
        break;
    }
    tellFailed(QStringLiteral("Salvar como PDF"), error);
    return false;
}

bool PrintPreview::saveXlsx(const QString &path)
{
    return saveSheet(path, true);
}

bool PrintPreview::saveCsv(const QString &path)
{
    return saveSheet(path, false);
}

bool PrintPreview::saveSheet(const QString &path, bool workbook)
{
    // The columns are the stored listing's; a price list at today's quotes
    // says above them which quotes it used.
    const QString note = m_quotes ? TodaysPrices::quotesLine(*m_quotes, m_stored.formatSettings()) : QString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    ListingExport::Result result = ListingExport::Result::Failed;
    // If an export throws, the wait cursor is restored and the exception passes on to the caller.
    try {
        // Only the workbook takes the quotes note; the CSV is written without it.
        result = workbook ? ListingExport::saveXlsx(*m_producer, m_stored.definition(), path, note, &error)
                          : ListingExport::saveCsv(*m_producer, m_stored.definition(), path, &error);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    if (result == ListingExport::Result::Saved) {
        tellSaved(path);
        return true;
    }
    tellFailed(QStringLiteral("Salvar como planilha"), error);
    return false;
}

void PrintPreview::tellFailed(const QString &title, const QString &error)
{
    // The error is escaped for the rich-text status line, and the message box gets it as given.
    m_status->setText(error.toHtmlEscaped());
    MessageBox::showWarning(this, error, title);
}

void PrintPreview::tellSaved(const QString &path)
{
    // The absolute path is kept for openSavedFolder, which opens its folder.
    m_savedFile = QFileInfo(path).absoluteFilePath();
    m_status->setText(QStringLiteral("Arquivo salvo em %1 &nbsp;<a href=\"pasta\">Abrir pasta</a>")
                          .arg(QDir::toNativeSeparators(m_savedFile).toHtmlEscaped()));
}

void PrintPreview::openSavedFolder()
{
    // Before anything is saved there is no folder to open.
    if (m_savedFile.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_savedFile).absolutePath()));
}
