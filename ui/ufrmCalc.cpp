// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ufrmCalc.h"

#include "costing/Calculation.h"
#include "reports/ReportPrint.h"
#include "store/StoreChoice.h"
#include "store/StoreError.h"
#include "store/StoreStartup.h"
#include "ui/BackupStatus.h"
#include "ui/LinkLabel.h"
#include "ui/NumberEdit.h"
#include "ui/PendingChangesDialog.h"
#include "ui/TextLineEdit.h"
#include "ui/WriteFailureText.h"
#include "ui/ufrmBancoDados.h"
#include "ui/ufrmCalcMetrics.h"
#include "ui/ufrmConsultaCalc.h"
#include "widgets/CaptionWidth.h"
#include "widgets/FailureHandler.h"
#include "widgets/Look.h"
#include "widgets/MessageBox.h"

#ifdef PC_HAVE_PG
#include "store/pg/PgConnection.h"
#include "store/pg/ServerCopies.h"
#include "store/pg/ServerStartup.h"
#else
// Without server support, an empty ServerStore lets FServer keep its type so the checks on it
// still compile. FServer is only created under PC_HAVE_PG, so here it stays null.
struct ServerStore {};
#endif

#include <QAction>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

TfrmCalc::TfrmCalc(QWidget *parent)
    : QDialog(parent)
    , ZConnection1(std::make_unique<SqliteConnection>())
    , ClientDataSet1(std::make_unique<RecordSet>())
    , DataSource1(std::make_unique<DataSource>(ClientDataSet1.get()))
    , ppReport1(makePpReport1())
    , ppReport3(makePpReport3())
    , ppDBPipeline1(ClientDataSet1.get())
{
    setObjectName(QStringLiteral("frmCalc"));
    ClientDataSet1->setObjectName(QStringLiteral("ClientDataSet1"));
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    // Both reports print through the one pipeline, which reads the same record set the window
    // edits.
    ppReport1.pipeline = &ppDBPipeline1;
    ppReport3.pipeline = &ppDBPipeline1;

    setWindowTitle(QStringLiteral("Programa de Custos"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(CalcMetrics::ClientWidth, CalcMetrics::ClientHeight);
    setSizeGripEnabled(false);
    setModal(true);
    setFont(Look::verdana(CalcMetrics::SmallFont));
    setStyleSheet(Look::styleSheet());

    buildToolbar();
    buildGroups();
    // The record set's signals are wired before FormCreate opens the data, so the first load
    // already reaches updateCommands and the pending line.
    wireRecordSet();
    FormCreate();
    // Today's copy of calc.db, once it has loaded soundly; it runs after the
    // window is shown and says so only when it fails.
    lblCopia = new BackupStatus(this);
    lblCopia->setFont(Look::verdana(CalcMetrics::SmallFont));
    lblCopia->setGeometry(367, 533, 242, 51);
    // With the shop's server, each computer's daily copy is of the server's
    // records.
#ifdef PC_HAVE_PG
    if (ClientDataSet1->active() && FServer)
        lblCopia->start(dataFolder(), QDate::currentDate(),
                        ServerCopies::snapshotMaker(FServer->connection->settings()));
#endif
    // The local copy starts only when calc.db opened. A failed open starts no copy, and the server
    // case is handled above.
    if (ClientDataSet1->active() && !FServer)
        lblCopia->start(dataFolder());
    // Sets the commands and the pending line for whatever state opening left, including an
    // inactive set after a failure.
    updateCommands();
    updatePendingLine();
    CaptionWidth::keepWhole(*this);
}

TfrmCalc::~TfrmCalc()
{
    // The editors are bound to the data link: they go before it does.
    const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // The unique_ptr members, record set and data link among them, are destroyed only after this
    // body returns, so the order holds.
    qDeleteAll(children);
}

QString TfrmCalc::GetSpecialFolderPath(int Folder) const
{
    return ::GetSpecialFolderPath(Folder);
}

void TfrmCalc::wireRecordSet()
{
    RecordSet *rs = ClientDataSet1.get();
    FCarryOver.attach(*rs);
    // afterPost and afterDelete are plain callbacks, not signals: each post or delete is followed
    // at once by a send to the database.
    rs->afterPost = [this](RecordSet &) { ClientDataSet1AfterPost(); };
    rs->afterDelete = [this](RecordSet &) { ClientDataSet1AfterDelete(); };
    connect(rs, &RecordSet::stateChanged, this, &TfrmCalc::updateCommands);
    connect(rs, &RecordSet::currentChanged, this, &TfrmCalc::updateCommands);
    connect(rs, &RecordSet::listReset, this, &TfrmCalc::updateCommands);
    connect(rs, &RecordSet::rowInserted, this, &TfrmCalc::updateCommands);
    connect(rs, &RecordSet::rowRemoved, this, &TfrmCalc::updateCommands);
    // Write failures and pending-count changes only touch the pending line. Every state, position
    // or row change goes through updateCommands.
    connect(rs, &RecordSet::writeFailed, this, &TfrmCalc::ClientDataSet1WriteFailed);
    connect(rs, &RecordSet::pendingCountChanged, this, &TfrmCalc::updatePendingLine);
}

// ------------------------------------------------------------------ handlers

void TfrmCalc::FormCreate()
{
#ifdef PC_HAVE_PG
    const StoreChoice choice = StoreChoice::load();
    // With the server chosen, calc.db is never opened, even when the server then refuses.
    if (choice.server) {
        openOnServer(choice.settings);
        return;
    }
#endif
    try {
        runStoreStartup(*ZConnection1, *ClientDataSet1);
    } catch (...) {
        // The window still opens, empty, with the record commands unavailable.
        Failure::reportCurrent(parentWidget());
    }
}

void TfrmCalc::openOnServer(const ServerSettings &settings)
{
#ifdef PC_HAVE_PG
    // FServer exists before the attempts, so after a failure its connection can still be asked
    // why.
    FServer = std::make_unique<ServerStore>();
    ServerSettings s = settings;
    s.password = ServerPassword::get();
    // At most two passes: asked is false on the first and true after one retry, so a second
    // password failure is reported instead of asked again.
    for (bool asked = false;; asked = true) {
        try {
            runServerStartup(*FServer, s, *ClientDataSet1);
            return;
        } catch (const AppError &) {
            // A password is asked once per session, when the server wants one.
            if (!asked && s.password.isEmpty() && FServer->connection
                && FServer->connection->lastFailure() == PgConnection::Failure::Password
                && ServerPassword::ask(parentWidget(), s)) {
                s.password = ServerPassword::get();
                continue;
            }
            // Marks that the server refused the opening. FServer stays in place even though
            // startup failed.
            FOpenRefused = true;
            Failure::reportCurrent(parentWidget());
            return;
        }
    }
#else
    Q_UNUSED(settings);
#endif
}

void TfrmCalc::FormShow()
{
    // Centers the window on its screen's available area, then focuses the supplier field with its
    // text selected so typing replaces it.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    edtFornecedor->setFocus(Qt::OtherFocusReason);
    edtFornecedor->selectAll();
}

void TfrmCalc::actConsultarExecute()
{
    // A fresh dialog each time; whatever it leaves current stays current.
    TfrmConsultaCalc frmConsultaCalc(DataSource1.get(), this);
    frmConsultaCalc.exec();
}

void TfrmCalc::actPrintAllExecute()
{
    printReport(ppReport1, this);
}

void TfrmCalc::actPrintOneExecute()
{
    printReport(ppReport3, this);
}

void TfrmCalc::actFecharExecute()
{
    close();
}

void TfrmCalc::CurrencyEditPropertiesChange()
{
    // Recalculates costs and prices on each editor change, but only while the record set is open.
    if (ClientDataSet1->active())
        CalculateCostsAndPrices(*ClientDataSet1);
}

void TfrmCalc::ClientDataSet1AfterPost()
{
    // FSaving brackets the send, so ClientDataSet1WriteFailed knows a failure came from this save
    // or delete and may report it as landed.
    FSaving = true;
    Failure::guarded([this] { ClientDataSet1->applyUpdates(-1); }, this);
    FSaving = false;
}

void TfrmCalc::ClientDataSet1AfterDelete()
{
    // Same bracketing as after a post, so a failed send after a delete is told the same way.
    FSaving = true;
    Failure::guarded([this] { ClientDataSet1->applyUpdates(-1); }, this);
    FSaving = false;
}

void TfrmCalc::ClientDataSet1WriteFailed(const QList<WriteFailure> &failures)
{
    // The failures are kept even while retrying, so the close question can quote their reasons.
    FLastFailures = failures;
    updatePendingLine();
    // During a retry from the close question or from quitting, no box is shown here; those callers
    // report on their own.
    if (FRetrying)
        return;
    // The save that caused this write may well have landed: say so, and
    // which older changes are still pending, so nobody types it again.
    WriteFailure landed;
    // Example: a save with seq 42 fails alongside older changes 40 and 41. Since 42 is not among
    // the failures, the warning says 42 was written and two older changes wait.
    const WriteFailure &last = ClientDataSet1->lastChange();
    if (FSaving && last.seq != 0
        && std::none_of(failures.begin(), failures.end(), [&last](const WriteFailure &f) { return f.seq == last.seq; }))
        landed = last;
    MessageBox::showWarning(this, WriteFailureText::warning(failures, landed));
}

void TfrmCalc::retryPending()
{
    if (!ClientDataSet1->active())
        return;
    Failure::guarded(
        [this] {
            // Returns the set to browse mode before sending everything pending again.
            ClientDataSet1->checkBrowseMode();
            ClientDataSet1->applyUpdates(-1);
        },
        this);
}

void TfrmCalc::showPending()
{
    if (!ClientDataSet1->active())
        return;
    PendingChangesDialog dialog(ClientDataSet1.get(), this);
    dialog.exec();
    // Refreshes the line after the dialog closes, since the pending set may have changed while it
    // was open.
    updatePendingLine();
}

// ------------------------------------------------------------------ state

void TfrmCalc::updateCommands()
{
    const RecordSet &rs = *ClientDataSet1;
    const bool open = rs.active();
    DataSetInsert1->setEnabled(open);
    // Insert needs only an open set, Edit needs browse state, and Delete needs at least one stored
    // record. Cancel and Post need an edit in progress.
    DataSetEdit1->setEnabled(open && rs.state() == DataSetState::Browse);
    DataSetDelete1->setEnabled(open && rs.storedRecordCount() > 0);
    DataSetCancel1->setEnabled(open && rs.isEditing());
    DataSetPost1->setEnabled(open && rs.isEditing());
}

void TfrmCalc::updatePendingLine()
{
    const int pending = ClientDataSet1->active() ? ClientDataSet1->pendingCount() : 0;
    // The count text is HTML-escaped because the label shows rich text. The two links carry
    // "retry" and "list" as their targets.
    lblPendentes->setText(pending > 0 ? QStringLiteral("%1<br><a href=\"retry\">Tentar novamente</a> &middot; "
                                                       "<a href=\"list\">Ver pendentes…</a>")
                                            .arg(WriteFailureText::pendingLine(pending).toHtmlEscaped())
                                      : QString());
    lblPendentes->setVisible(pending > 0);
    actTentarNovamente->setEnabled(pending > 0);
    actVerPendentes->setEnabled(pending > 0);
}

bool TfrmCalc::confirmClose()
{
    // Loops while anything is pending. Retry sends again and asks anew if changes remain; Discard
    // (button 1) closes anyway; Cancel or Escape (button 2) keeps the window open.
    while (ClientDataSet1->active() && ClientDataSet1->pendingCount() > 0) {
        MessageRequest question;
        question.parent = this;
        question.icon = MessageIcon::Warning;
        question.title = MessageBox::applicationTitle();
        question.text = WriteFailureText::closeQuestion(ClientDataSet1->pendingCount(), FLastFailures);
        question.buttons = {QStringLiteral("Tentar novamente"), QStringLiteral("Descartar"), QStringLiteral("Cancelar")};
        question.defaultButton = 0;
        question.escapeButton = 2;
        const int answer = MessageBox::show(question);
        if (answer == 1)
            return true;
        if (answer != 0)
            return false;
        // The window is closing: an unsaved edit is dropped, as always, so
        // that only the changes already saved are sent again.
        FRetrying = true;
        Failure::guarded(
            [this] {
                ClientDataSet1->cancel();
                ClientDataSet1->applyUpdates(-1);
            },
            this);
        FRetrying = false;
    }
    return true;
}

QList<WriteFailure> TfrmCalc::finishForQuit()
{
    // On quitting: drops any edit in progress and sends what is pending once, with no warning box.
    // It returns what still failed, for the caller to report.
    if (!ClientDataSet1->active())
        return {};
    FRetrying = true;
    try {
        ClientDataSet1->cancel();
        if (ClientDataSet1->pendingCount() > 0)
            ClientDataSet1->applyUpdates(-1);
    } catch (...) {
        // Whatever failed stays pending and is reported below.
    }
    FRetrying = false;
    return ClientDataSet1->pendingChanges();
}

// Escape and the close button both lead to reject, so the pending-changes question covers both.
void TfrmCalc::reject()
{
    if (!confirmClose())
        return;
    QDialog::reject();
}

void TfrmCalc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only on the first show, so showing the window again neither recenters it nor
    // moves the focus.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

bool TfrmCalc::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // An enabled command takes its key from the editor; a disabled one
        // leaves it to the editor.
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is dropped, so a key on the keypad matches the same shortcut as on the
        // main keyboard.
        const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        const QList<QAction *> commands = actions();
        for (QAction *action : commands) {
            if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
                // Ignoring the override while consuming the event lets the window's action take
                // the key instead of the focused editor.
                key->ignore();
                return true;
            }
        }
        return false;
    }
    // Every other event goes on to the base filter unchanged.
    return QDialog::eventFilter(watched, event);
}
