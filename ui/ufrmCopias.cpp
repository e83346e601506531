// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ufrmCopias.h"

#include "format/FormatSettings.h"
#include "store/DailyBackup.h"
#include "store/StoreChoice.h"
#include "store/StoreError.h"
#include "widgets/CaptionWidth.h"
#include "widgets/FailureHandler.h"
#include "widgets/Look.h"
#include "widgets/MessageBox.h"

#ifdef PC_HAVE_PG
#include "store/pg/PgConnection.h"
#include "store/pg/ServerCopies.h"
#include "ui/ufrmBancoDados.h"
#endif

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Column indices of grdCopias in display order. ColumnCount sizes both the table and the cells
// array in refresh(), so a new column goes before it and needs a header label and a cell text.
enum Column { ColData,
              ColRegistros,
              ColTipo,
              ColSituacao,
              ColumnCount };

// Other has no text in the switch and falls through to the text after it, as does any value
// outside the listed ones.
QString kindText(CopyInfo::Kind kind)
{
    switch (kind) {
    case CopyInfo::Kind::Daily:
        return QStringLiteral("Cópia diária");
    case CopyInfo::Kind::BeforeRestore:
        return QStringLiteral("Antes de restaurar");
    case CopyInfo::Kind::Other:
        break;
    }
    return QStringLiteral("Outro arquivo");
}

// NotCalc falls through to the closing text, as does any value the switch does not list.
QString conditionText(CopyInfo::Condition condition)
{
    switch (condition) {
    case CopyInfo::Condition::Sound:
        return QStringLiteral("Em ordem");
    case CopyInfo::Condition::Damaged:
        return QStringLiteral("Danificada");
    case CopyInfo::Condition::NotCalc:
        break;
    }
    return QStringLiteral("Não é do Programa de Custos");
}

} // namespace

// Gets the short date from the global format settings and adds the time as "HH:mm" only when
// showsTime is set. A copy at 14:07 with showsTime gives the date followed by " 14:07"; without
// it, the date alone.
QString TfrmCopias::dateText(const CopyInfo &copy)
{
    const FormatSettings &fs = FormatSettings::global();
    QString text = Format::shortDate(copy.when.date(), fs);
    if (copy.showsTime)
        text += QLatin1Char(' ') + copy.when.time().toString(QStringLiteral("HH:mm"));
    return text;
}

// Only exactly 1 takes the singular form. 0 gives "0 registros", and larger counts are grouped by
// Format::count under the global settings.
QString TfrmCopias::recordsText(qint64 records)
{
    if (records == 1)
        return QStringLiteral("1 registro");
    return QStringLiteral("%1 registros").arg(Format::count(records, FormatSettings::global()));
}

// Builds on dateText and recordsText, so the question names the copy the same way the list does.
QString TfrmCopias::restoreQuestion(const CopyInfo &copy)
{
    return QStringLiteral("Restaurar a cópia de %1, com %2?\n\n"
                          "Os registros atuais serão substituídos pelos da cópia. Antes disso, eles "
                          "serão guardados na pasta das cópias como \"antes de restaurar\".")
        .arg(dateText(copy), recordsText(copy.records));
}

// The server description is placed last, after the date and count, to fill "no %3".
QString TfrmCopias::restoreOnServerQuestion(const CopyInfo &copy, const QString &server)
{
    return QStringLiteral("Restaurar a cópia de %1, com %2, no %3?\n\n"
                          "Os registros do servidor serão substituídos pelos da cópia, em todos os computadores "
                          "da loja. Antes disso, eles serão guardados na pasta das cópias deste computador como "
                          "\"antes de restaurar\".")
        .arg(dateText(copy), recordsText(copy.records), server);
}

TfrmCopias::TfrmCopias(const QString &dataFolder, QWidget *parent)
    : QDialog(parent)
    , FDataFolder(dataFolder)
{
    setObjectName(QStringLiteral("frmCopias"));
    setWindowTitle(QStringLiteral("Cópias de segurança"));
    // No minimise or maximise hint is set, so CaptionWidth::needed reserves only the base
    // title-bar room.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(Look::verdana(11));
    setStyleSheet(Look::styleSheet());
    resize(640, 440);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    lblPasta = new QLabel(this);
    lblPasta->setObjectName(QStringLiteral("lblPasta"));
    lblPasta->setWordWrap(true);
    lblPasta->setTextFormat(Qt::PlainText); // it names a folder
    lblPasta->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblPasta->setText(QStringLiteral("Uma cópia do banco de dados é feita por dia, ao abrir o Cálculo de Custos, "
                                     "e as 30 últimas são guardadas em:\n%1")
                          .arg(QDir::toNativeSeparators(Backup::folder(FDataFolder))));
    layout->addWidget(lblPasta);

    grdCopias = new QTableWidget(0, ColumnCount, this);
    grdCopias->setObjectName(QStringLiteral("grdCopias"));
    grdCopias->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Registros"), QStringLiteral("Tipo"),
                                          QStringLiteral("Situação")});
    grdCopias->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCopias->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCopias->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCopias->verticalHeader()->hide();
    grdCopias->setAlternatingRowColors(true);
    grdCopias->horizontalHeader()->setStretchLastSection(true);
    grdCopias->horizontalHeader()->setHighlightSections(false);
    layout->addWidget(grdCopias, 1);

    lblVazio = new QLabel(QStringLiteral("Ainda não há cópias. A primeira é feita quando o Cálculo de Custos é aberto."),
                          this);
    lblVazio->setObjectName(QStringLiteral("lblVazio"));
    lblVazio->setWordWrap(true);
    layout->addWidget(lblVazio);

    auto *buttons = new QHBoxLayout;
    btnRestaurar = new QPushButton(QStringLiteral("Restaurar"), this);
    btnRestaurar->setObjectName(QStringLiteral("btnRestaurar"));
    btnAbrirPasta = new QPushButton(QStringLiteral("Abrir pasta"), this);
    btnAbrirPasta->setObjectName(QStringLiteral("btnAbrirPasta"));
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    // With autoDefault off, none of these buttons becomes the dialog's default when it takes
    // focus.
    for (QPushButton *b : {btnRestaurar, btnAbrirPasta, btnFechar}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
    }
    buttons->addWidget(btnRestaurar);
    buttons->addWidget(btnAbrirPasta);
    buttons->addStretch();
    buttons->addWidget(btnFechar);
    layout->addLayout(buttons);

    connect(btnRestaurar, &QPushButton::clicked, this, &TfrmCopias::btnRestaurarClick);
    connect(btnAbrirPasta, &QPushButton::clicked, this, &TfrmCopias::btnAbrirPastaClick);
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::accept);
    // Restaurar follows the selected row, so it turns off whenever the selected copy is not
    // restorable.
    connect(grdCopias, &QTableWidget::itemSelectionChanged, this, &TfrmCopias::updateButtons);
    // A double click restores only when the button would, so it goes through the same restorable
    // check.
    connect(grdCopias, &QTableWidget::itemDoubleClicked, this, [this] {
        if (btnRestaurar->isEnabled())
            btnRestaurarClick();
    });

    // What a copy or a restore killed halfway left goes now; it is never
    // listed.
    Backup::removeLeftovers(FDataFolder);
    // Runs after the title, flags and whole layout are in place, which is when keepWhole must be
    // called.
    CaptionWidth::keepWhole(*this);
    refresh();
    grdCopias->setFocus();
}

void TfrmCopias::refresh()
{
    // Counting the records of thirty large copies takes a moment.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The list is read again on every refresh. The wait cursor covers only this read, not the
    // filling of the grid.
    FCopies = Backup::listCopies(Backup::folder(FDataFolder));
    QApplication::restoreOverrideCursor();
    for (CopyInfo &copy : FCopies) {
        // A copy the full check refused stays marked damaged on every refresh while the dialog is
        // open, even if the list's quick look passes it. Copies already flagged by the listing
        // keep their own problem text.
        if (FRefused.contains(copy.path) && copy.restorable()) {
            copy.condition = CopyInfo::Condition::Damaged;
            copy.problem = QStringLiteral("o arquivo está danificado");
        }
    }

    // Each row's items are created again below, so the table always matches FCopies row for row.
    grdCopias->setRowCount(int(FCopies.size()));
    const QColor problemColor(0xa0, 0x20, 0x10);
    const FormatSettings &fs = FormatSettings::global();
    for (int row = 0; row < FCopies.size(); ++row) {
        const CopyInfo &copy = FCopies.at(row);
        // A negative record count means none is known and is shown as "—"; it is not shown as a
        // number.
        const QString cells[ColumnCount] = {dateText(copy),
                                            copy.records >= 0 ? Format::count(copy.records, fs) : QStringLiteral("—"),
                                            kindText(copy.kind), conditionText(copy.condition)};
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            // Any file in the folder may be listed; its name is not markup.
            item->setToolTip(Qt::convertFromPlainText(
                copy.restorable() ? copy.fileName : QStringLiteral("%1: %2").arg(copy.fileName, copy.problem),
                Qt::WhiteSpaceNoWrap));
            if (column == ColRegistros)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!copy.restorable())
                item->setForeground(problemColor);
            grdCopias->setItem(row, column, item);
        }
    }
    grdCopias->resizeColumnsToContents();
    // Each width is the content width plus 16, but never less than the floor. Data content 120 px
    // wide gives max(136, 150) = 150, and content 170 gives 186.
    grdCopias->setColumnWidth(ColData, qMax(grdCopias->columnWidth(ColData) + 16, 150));
    grdCopias->setColumnWidth(ColRegistros, qMax(grdCopias->columnWidth(ColRegistros) + 16, 90));
    grdCopias->setColumnWidth(ColTipo, qMax(grdCopias->columnWidth(ColTipo) + 16, 150));
    // Exactly one of the grid and the "no copies yet" label is visible.
    grdCopias->setVisible(!FCopies.isEmpty());
    lblVazio->setVisible(FCopies.isEmpty());
    // The first row is selected so Restaurar can act at once. updateButtons also runs for an empty
    // list, where no selection change fires.
    if (!FCopies.isEmpty())
        grdCopias->selectRow(0);
    updateButtons();
}

// Returns a pointer into FCopies. It is only valid until the next refresh(), which replaces the
// list.
const CopyInfo *TfrmCopias::selectedCopy() const
{
    const QList<QTableWidgetItem *> selected = grdCopias->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const int row = selected.first()->row();
    return row >= 0 && row < FCopies.size() ? &FCopies.at(row) : nullptr;
}

void TfrmCopias::updateButtons()
{
    const CopyInfo *copy = selectedCopy();
    btnRestaurar->setEnabled(copy && copy->restorable());
}

void TfrmCopias::btnRestaurarClick()
{
    // This also guards the double-click path: nothing happens without a restorable selection.
    const CopyInfo *selected = selectedCopy();
    if (!selected || !selected->restorable())
        return;
    // Taken by value because refresh() in the failure path replaces FCopies, and the selected
    // pointer would then point into the discarded list.
    const CopyInfo copy = *selected;

    MessageRequest question;
    question.parent = this;
    question.icon = MessageIcon::Question;
    question.title = MessageBox::applicationTitle();
    // The copy goes where the records are: calc.db, or the shop's server.
    const StoreChoice choice = StoreChoice::load();
#ifdef PC_HAVE_PG
    const bool onServer = choice.server;
#else
    // Without server support compiled in, a restore always goes to the local calc.db.
    const bool onServer = false;
#endif
    question.text = onServer ? restoreOnServerQuestion(copy, choice.settings.describe()) : restoreQuestion(copy);
    question.buttons = {QStringLiteral("Restaurar"), QStringLiteral("Cancelar")};
    // Both Enter and Esc land on Cancelar (index 1). Any answer other than 0, including the escape
    // answer, returns without restoring.
    question.defaultButton = 1;
    question.escapeButton = 1;
    if (MessageBox::show(question) != 0)
        return;

    QString before;
    try {
        if (onServer) {
#ifdef PC_HAVE_PG
            // The password is fetched into a local copy of the settings for this connection only;
            // the stored choice is not changed.
            ServerSettings settings = choice.settings;
            settings.password = ServerPassword::get();
            PgConnection server;
            server.setSettings(settings);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The guard restores the cursor when this block ends, also when the restore throws, so
            // the error box does not show a wait cursor.
            const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
            before = ServerCopies::restore(server, copy.path, FDataFolder);
#endif
        } else {
            // Returns the path of the "antes de restaurar" file, or an empty string, which the
            // message below checks for.
            before = Backup::restoreCopy(copy.path, FDataFolder);
        }
    } catch (const AppError &) {
        // The full check may find damage the list's quick look missed.
        if (!checkCalcDatabase(copy.path).isEmpty())
            FRefused.insert(copy.path);
        // reportCurrent rethrows the AppError being handled, so it must stay inside this catch.
        // The refresh after it applies FRefused to the list.
        Failure::reportCurrent(this);
        refresh();
        return;
    }
    QString done = onServer ? QStringLiteral("A cópia de %1 foi restaurada no %2; os outros computadores já veem "
                                             "os registros dela.")
                                  .arg(dateText(copy), choice.settings.describe())
                            : QStringLiteral("A cópia de %1 foi restaurada.").arg(dateText(copy));
    // Only the file's name is given; the folder is already named in lblPasta.
    if (!before.isEmpty())
        done += QStringLiteral("\n\nOs registros que havia antes foram guardados em %1.").arg(QFileInfo(before).fileName());
    MessageRequest info;
    info.parent = this;
    info.icon = MessageIcon::Information;
    info.title = MessageBox::applicationTitle();
    info.text = done;
    info.buttons = {QStringLiteral("OK")};
    info.escapeButton = 0;
    MessageBox::show(info);
    // Refreshing lists the new "antes de restaurar" copy and the restored state.
    refresh();
}

void TfrmCopias::btnAbrirPastaClick()
{
    // The folder is created first so it can be opened even before the first copy exists; mkpath's
    // result is not checked.
    const QString folder = Backup::folder(FDataFolder);
    QDir().mkpath(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
