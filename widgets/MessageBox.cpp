// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/MessageBox.h"

#include "widgets/CaptionWidth.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace {

// A function-local static, so the hook exists on first use whatever the order of static
// initialisation.
MessageBox::Hook &hook()
{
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
    return QMessageBox::NoIcon;
}

} // namespace

namespace MessageBox {

QString applicationTitle()
{
    return QStringLiteral("Programa de Custos");
}

int show(const MessageRequest &request)
{
    // A set hook answers in place of any real box, returning its own index without showing
    // anything.
    if (hook())
        return hook()(request);

    QMessageBox box(toQt(request.icon), request.title, request.text, QMessageBox::NoButton, request.parent);
    // Texts carry what users typed (a supplier, a reference); none of it is
    // markup.
    box.setTextFormat(Qt::PlainText);
    // An empty button list still gives one "OK" button, so the box can always be closed with an
    // answer.
    const QStringList buttons = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    std::vector<QPushButton *> made;
    for (const QString &caption : buttons)
        made.push_back(box.addButton(caption, QMessageBox::AcceptRole));
    // Out-of-range indices, such as the escape default of -1, are ignored and leave Qt's own
    // choice.
    if (request.defaultButton >= 0 && request.defaultButton < int(made.size()))
        box.setDefaultButton(made[size_t(request.defaultButton)]);
    if (request.escapeButton >= 0 && request.escapeButton < int(made.size()))
        box.setEscapeButton(made[size_t(request.escapeButton)]);
    else if (made.size() == 1)
        box.setEscapeButton(made.front());
    // A short text would leave the caption cut in the title bar ("Pro...tos").
    CaptionWidth::keepWhole(box);
    box.exec();
    for (size_t i = 0; i < made.size(); ++i) {
        if (box.clickedButton() == made[i])
            return int(i);
    }
    // When no listed button was clicked, the answer is the request's escapeButton, which is -1 by
    // default.
    return request.escapeButton;
}

namespace {

// A box with a single OK button.
void showWithOk(QWidget *parent, MessageIcon icon, const QString &title, const QString &text)
{
    MessageRequest r;
    r.parent = parent;
    r.icon = icon;
    r.title = title;
    r.text = text;
    r.buttons = {QStringLiteral("OK")};
    r.escapeButton = 0;
    show(r);
}

} // namespace

void showError(QWidget *parent, const QString &text)
{
    showWithOk(parent, MessageIcon::Error, applicationTitle(), text);
}

void showWarning(QWidget *parent, const QString &text, const QString &title)
{
    showWithOk(parent, MessageIcon::Warning, title, text);
}

void setHook(Hook h)
{
    // Assigning an empty std::function switches back to real boxes.
    hook() = std::move(h);
}

} // namespace MessageBox
