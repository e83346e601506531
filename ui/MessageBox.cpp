/*
 * Shows the program's message boxes and returns the index of the button the user clicked. The
 * buttons come from a list of captions. When a hook has been set through setHook, the hook answers
 * in place of any dialog. Otherwise, show builds a QMessageBox and adds each caption as a button.
 * It sets the default and escape buttons when their indexes are in range, and widens the box so
 * its title is not cut. It then maps the clicked button back to its position in the list.
 * showError and showWarning wrap show with the application title and a single OK button.
 */
#include "ui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace {

MessageBox::Hook &hook()
{
    // The single hook for the whole program, made on first use. While it is empty, real dialogs
    // are shown.
    static MessageBox::Hook h;
    return h;
}

QMessageBox::Icon toQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    // An icon value not handled by the switch shows a box with no icon.
    return QMessageBox::NoIcon;
}

// A box sizes itself to its text; a short text would leave the caption cut
// in the title bar ("Pro...tos"). Room for the caption and the title bar's
// buttons keeps it whole.
void keepCaptionWhole(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    // The 140 extra pixels leave room for the title bar's buttons next to the bold caption.
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 140;
    // A zero-height spacer in a new bottom row that spans every column forces the box to at least
    // this width.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

namespace MessageBox {

QString applicationTitle()
{
    return QStringLiteral("Programa de Custos");
}

int show(const MessageRequest &request)
{
    // The hook's return value is taken as the answer, and no dialog appears.
    if (hook())
        return hook()(request);

    QMessageBox box(toQt(request.icon), request.title, request.text, QMessageBox::NoButton, request.parent);
    // A request with no buttons gets a single OK button.
    const QStringList buttons = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    std::vector<QPushButton *> made;
    for (const QString &caption : buttons)
        made.push_back(box.addButton(caption, QMessageBox::AcceptRole));
    if (request.defaultButton >= 0 && request.defaultButton < int(made.size()))
        box.setDefaultButton(made[size_t(request.defaultButton)]);
    if (request.escapeButton >= 0 && request.escapeButton < int(made.size()))
        box.setEscapeButton(made[size_t(request.escapeButton)]);
    else if (made.size() == 1)
        box.setEscapeButton(made.front());
    keepCaptionWhole(box);
    box.exec();
    for (size_t i = 0; i < made.size(); ++i) {
        if (box.clickedButton() == made[i])
            return int(i);
    }
    // When none of the buttons was clicked, the request's escapeButton index is returned as given,
    // even if it is out of range.
    return request.escapeButton;
}

namespace {

// A box with the application's title and a single OK button.
void showWithOk(QWidget *parent, MessageIcon icon, const QString &text)
{
    MessageRequest r;
    r.parent = parent;
    r.icon = icon;
    r.title = applicationTitle();
    r.text = text;
    r.buttons = {QStringLiteral("OK")};
    // Esc presses the OK button.
    r.escapeButton = 0;
    show(r);
}

} // namespace

void showError(QWidget *parent, const QString &text)
{
    showWithOk(parent, MessageIcon::Error, text);
}

void showWarning(QWidget *parent, const QString &text)
{
    showWithOk(parent, MessageIcon::Warning, text);
}

void setHook(Hook h)
{
    hook() = std::move(h);
}

} // namespace MessageBox
