// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/StoreChoice.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Banco de dados": this computer's calc.db, or the shop's server. OK keeps
// the choice in the settings file; the next opening of the cost window
// uses it.
class TfrmBancoDados final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBancoDados(QWidget *parent = nullptr);

    // The choice as the fields show it.
    StoreChoice choice() const;

    // Whether this build can reach a server at all.
    static bool serverAvailable();

private:
    void showChoice(const StoreChoice &c);
    void updateFields();
    void btnTestarClick();
    void btnOkClick();
    void btnEnviarClick();

    QRadioButton *rbLocal = nullptr;
    QRadioButton *rbServidor = nullptr;
    QLineEdit *edtServico = nullptr;
    QLineEdit *edtServidor = nullptr;
    QLineEdit *edtPorta = nullptr;
    QLineEdit *edtBanco = nullptr;
    QLineEdit *edtUsuario = nullptr;
    QComboBox *cbSeguranca = nullptr;
    QLineEdit *edtCertificado = nullptr;
    QPushButton *btnTestar = nullptr;
    QPushButton *btnEnviar = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancelar = nullptr;
};

// The server's password, asked once per session and kept only in memory.
namespace ServerPassword {
QString get();
void set(const QString &password);
// Asks for it; false when the user declined.
bool ask(QWidget *parent, const ServerSettings &settings);
} // namespace ServerPassword
