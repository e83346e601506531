// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/FailureHandler.h"

#include "store/StoreError.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QWidget>

#include <exception>

namespace Failure {

// Example: "Falha inesperada" ends in 'a', above '.', and gains a period; "Erro!" ends in '!',
// below '.', and is kept as is.
QString displayText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

// The bare throw rethrows the exception now being handled. Called outside a catch block, C++ calls
// std::terminate.
void reportCurrent(QWidget *parent)
{
    QString text;
    try {
        throw;
    } catch (const AbortError &) {
        return;
    } catch (const AppError &e) {
        text = e.message();
    } catch (const std::exception &e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("Falha inesperada");
    }
    // Without a parent, the box goes over the active window, if any.
    if (!parent)
        parent = QApplication::activeWindow();
    MessageBox::showError(parent, displayText(text));
}

} // namespace Failure
