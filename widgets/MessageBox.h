// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

enum class MessageIcon { Information,
                         Warning,
                         Error,
                         Question };

// One message box as the program asks for it. Buttons are shown in the
// order given; the answer is the index of the one the user chose.
struct MessageRequest final {
    QWidget *parent = nullptr;
    MessageIcon icon = MessageIcon::Information;
    QString title;
    QString text;
    QStringList buttons;
    int defaultButton = 0;
    int escapeButton = -1; // the answer when the box is closed without a button
};

// Every message box of the program goes through here, so that tests can
// answer them without a modal loop of their own.
namespace MessageBox {

// The application's title, the caption of every box.
QString applicationTitle();

int show(const MessageRequest &request);

// The toolkit's error box: error icon, the application's title, one OK.
void showError(QWidget *parent, const QString &text);
// A warning with one OK, under the application's title or a caption of
// its own ("Imprimir").
void showWarning(QWidget *parent, const QString &text, const QString &title = applicationTitle());

// Tests answer the boxes through this; an empty hook restores real boxes.
using Hook = std::function<int(const MessageRequest &)>;
void setHook(Hook hook);

} // namespace MessageBox
