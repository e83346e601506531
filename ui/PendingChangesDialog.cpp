// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PendingChangesDialog.h"

#include "store/RecordSet.h"
#include "ui/WriteFailureText.h"
#include "widgets/CaptionWidth.h"
#include "widgets/FailureHandler.h"
#include "widgets/MessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// The window flags leave a title bar with only a close button. The list and both action buttons
// exist before fill() runs, because fill() sets the buttons' enabled state from the list.
PendingChangesDialog::PendingChangesDialog(RecordSet *records, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , FRecords(records)
{
    setObjectName(QStringLiteral("dlgPendentes"));
    setWindowTitle(QStringLiteral("Alterações não gravadas"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Estas alterações ainda não chegaram ao banco de dados. Elas são "
                                            "enviadas novamente a cada gravação ou exclusão."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    lstPendentes = new QListWidget(this);
    lstPendentes->setObjectName(QStringLiteral("lstPendentes"));
    lstPendentes->setWordWrap(true);
    lstPendentes->setMinimumSize(520, 180);
    layout->addWidget(lstPendentes);

    auto *buttons = new QDialogButtonBox(this);
    btnTentar = buttons->addButton(QStringLiteral("Tentar novamente"), QDialogButtonBox::ActionRole);
    btnTentar->setObjectName(QStringLiteral("btnTentar"));
    btnDescartar = buttons->addButton(QStringLiteral("Descartar a selecionada"), QDialogButtonBox::ActionRole);
    btnDescartar->setObjectName(QStringLiteral("btnDescartar"));
    QPushButton *close = buttons->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnFechar"));
    // Close is the default button, so Enter closes the dialog rather than retrying or discarding.
    close->setDefault(true);
    layout->addWidget(buttons);

    connect(btnTentar, &QPushButton::clicked, this, &PendingChangesDialog::retryAll);
    connect(btnDescartar, &QPushButton::clicked, this, &PendingChangesDialog::discardSelected);
    // Close rejects. retryAll and discardSelected accept once nothing is left pending, so the
    // caller can tell an emptied list from a plain close.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstPendentes, &QListWidget::currentRowChanged, this,
            [this](int row) { btnDescartar->setEnabled(row >= 0); });
    CaptionWidth::keepWhole(*this);
    fill();
}

void PendingChangesDialog::fill()
{
    lstPendentes->clear();
    // An inactive record set lists nothing, which leaves both action buttons disabled.
    const QList<WriteFailure> changes = FRecords->active() ? FRecords->pendingChanges() : QList<WriteFailure>();
    for (const WriteFailure &c : changes) {
        QString text = WriteFailureText::change(c);
        // The reason line is added only when there is something to say: a specific reason, or an
        // Other reason that carries an engine message.
        if (c.reason != WriteFailure::Reason::Other || !c.engineMessage.isEmpty())
            text += QStringLiteral("\n    ") + WriteFailureText::reason(c);
        auto *item = new QListWidgetItem(text, lstPendentes);
        // The change's seq is kept with the item, so discardSelected names the change itself and
        // not its row number.
        item->setData(Qt::UserRole, QVariant::fromValue(c.seq));
    }
    if (lstPendentes->count() > 0)
        lstPendentes->setCurrentRow(0);
    btnDescartar->setEnabled(lstPendentes->currentRow() >= 0);
    btnTentar->setEnabled(lstPendentes->count() > 0);
}

void PendingChangesDialog::retryAll()
{
    // However the attempt ends, fill() lists again whatever is still pending, and a list left
    // empty closes the dialog as accepted.
    Failure::guarded([this] { FRecords->applyUpdates(-1); }, this);
    fill();
    if (lstPendentes->count() == 0)
        accept();
}

void PendingChangesDialog::discardSelected()
{
    QListWidgetItem *item = lstPendentes->currentItem();
    if (!item)
        return;
    const auto seq = item->data(Qt::UserRole).value<quint64>();
    MessageRequest question;
    question.parent = this;
    question.icon = MessageIcon::Question;
    question.title = MessageBox::applicationTitle();
    question.text = QStringLiteral("Descartar esta alteração? Ela não será gravada no banco de dados.\n\n%1")
                        .arg(item->text());
    question.buttons = {QStringLiteral("Descartar"), QStringLiteral("Cancelar")};
    // Cancel, at index 1, is both the default and the escape button, so only choosing Descartar
    // (index 0) goes on to discard.
    question.defaultButton = 1;
    question.escapeButton = 1;
    if (MessageBox::show(question) != 0)
        return;
    // The seq was read before the modal question, and the list is rebuilt afterwards just as in
    // retryAll.
    Failure::guarded([this, seq] { FRecords->discardPending(seq); }, this);
    fill();
    if (lstPendentes->count() == 0)
        accept();
}
