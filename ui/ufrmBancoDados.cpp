// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ufrmBancoDados.h"

#include "widgets/Look.h"
#include "widgets/MessageBox.h"

#include "platform/Platform.h"
#include "store/StoreStartup.h"

#ifdef PC_HAVE_PG
#include "store/pg/PgConnection.h"
#include "store/pg/SendRecords.h"
#include "store/pg/ServerStartup.h"
#endif

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// A function-local static holds the password. It lasts for the whole process and starts empty; get
// and set only read and replace it.
QString &sessionPassword()
{
    static QString password;
    return password;
}
} // namespace

namespace ServerPassword {

QString get()
{
    return sessionPassword();
}

void set(const QString &password)
{
    sessionPassword() = password;
}

// Asks with a masked field, naming the user (or "padrão" when none is set) and the server. A
// cancelled dialog leaves the stored password unchanged. An accepted empty entry does replace it.
bool ask(QWidget *parent, const ServerSettings &settings)
{
    bool ok = false;
    const QString password = QInputDialog::getText(
        parent, QStringLiteral("Senha do servidor"),
        QStringLiteral("Senha do usuário %1 no %2:")
            .arg(settings.user.isEmpty() ? QStringLiteral("padrão") : settings.user, settings.describe()),
        QLineEdit::Password, QString(), &ok);
    if (ok)
        set(password);
    return ok;
}

} // namespace ServerPassword

// Decided at build time: only a build with PC_HAVE_PG includes the server code. The constructor
// uses this to disable the server option.
bool TfrmBancoDados::serverAvailable()
{
#ifdef PC_HAVE_PG
    return true;
#else
    return false;
#endif
}

TfrmBancoDados::TfrmBancoDados(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBancoDados"));
    setWindowTitle(QStringLiteral("Banco de dados"));
    setStyleSheet(Look::styleSheet());

    rbLocal = new QRadioButton(QStringLiteral("Neste computador"), this);
    rbLocal->setObjectName(QStringLiteral("rbLocal"));
    rbServidor = new QRadioButton(QStringLiteral("Servidor da loja"), this);
    rbServidor->setObjectName(QStringLiteral("rbServidor"));
    rbServidor->setEnabled(serverAvailable());

    // Makes a line edit owned by the dialog, with an object name and an optional placeholder.
    const auto field = [this](const char *name, const QString &placeholder = QString()) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setPlaceholderText(placeholder);
        return e;
    };
    edtServico = field("edtServico", QStringLiteral("opcional"));
    edtServico->setToolTip(QStringLiteral("Nome de um serviço descrito em %1").arg(Platform::serverServiceFilePath()));
    edtServidor = field("edtServidor", QStringLiteral("ex.: 192.168.0.10"));
    // The placeholder only hints at the usual port. An empty field stays empty in the choice,
    // because choice() trims but fills nothing in.
    edtPorta = field("edtPorta", QStringLiteral("5432"));
    edtBanco = field("edtBanco");
    edtUsuario = field("edtUsuario");
    // Where a shop keeps the password so that no one types it.
    edtUsuario->setToolTip(QStringLiteral("A senha é lida de %1, se estiver lá; senão é pedida uma vez por sessão.")
                               .arg(Platform::serverPasswordFilePath()));
    // Two modes are offered. Only verify-full also uses the certificate field.
    cbSeguranca = new QComboBox(this);
    cbSeguranca->setObjectName(QStringLiteral("cbSeguranca"));
    cbSeguranca->addItem(QStringLiteral("require"));
    cbSeguranca->addItem(QStringLiteral("verify-full"));
    edtCertificado = field("edtCertificado", QStringLiteral("certificado do servidor (.crt)"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Serviço"), edtServico);
    form->addRow(QStringLiteral("Servidor"), edtServidor);
    form->addRow(QStringLiteral("Porta"), edtPorta);
    form->addRow(QStringLiteral("Banco"), edtBanco);
    form->addRow(QStringLiteral("Usuário"), edtUsuario);
    form->addRow(QStringLiteral("Segurança"), cbSeguranca);
    form->addRow(QStringLiteral("Certificado"), edtCertificado);
    btnEnviar = new QPushButton(QStringLiteral("Enviar registros deste computador para o servidor"), this);
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    form->addRow(QString(), btnEnviar);
    // The server fields sit in a form indented 24 pixels under the radio buttons.
    auto *indented = new QHBoxLayout;
    indented->addSpacing(24);
    indented->addLayout(form);

    btnTestar = new QPushButton(QStringLiteral("Testar conexão"), this);
    btnTestar->setObjectName(QStringLiteral("btnTestar"));
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnTestar);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancelar);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rbLocal);
    layout->addWidget(rbServidor);
    layout->addLayout(indented);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // Only rbLocal's toggled signal is connected. Checking either of the two sibling radio buttons
    // unchecks the other, so this one signal fires on every switch.
    connect(rbLocal, &QRadioButton::toggled, this, &TfrmBancoDados::updateFields);
    connect(cbSeguranca, &QComboBox::currentIndexChanged, this, &TfrmBancoDados::updateFields);
    connect(btnTestar, &QPushButton::clicked, this, &TfrmBancoDados::btnTestarClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmBancoDados::btnOkClick);
    connect(btnEnviar, &QPushButton::clicked, this, &TfrmBancoDados::btnEnviarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // The saved choice is loaded after the connections are made. showChoice also calls
    // updateFields itself, so the fields are right even if no toggle fires.
    showChoice(StoreChoice::load());
    setMinimumWidth(460);
}

void TfrmBancoDados::showChoice(const StoreChoice &c)
{
    (c.server && serverAvailable() ? rbServidor : rbLocal)->setChecked(true);
    edtServico->setText(c.settings.service);
    edtServidor->setText(c.settings.host);
    edtPorta->setText(c.settings.port);
    edtBanco->setText(c.settings.dbname);
    edtUsuario->setText(c.settings.user);
    // An unknown or empty saved mode selects the first entry, require.
    const int mode = cbSeguranca->findText(c.settings.sslmode);
    cbSeguranca->setCurrentIndex(mode < 0 ? 0 : mode);
    edtCertificado->setText(c.settings.sslrootcert);
    updateFields();
}

void TfrmBancoDados::updateFields()
{
    const bool server = rbServidor->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(edtServico), static_cast<QWidget *>(edtServidor),
                       static_cast<QWidget *>(edtPorta), static_cast<QWidget *>(edtBanco),
                       static_cast<QWidget *>(edtUsuario), static_cast<QWidget *>(cbSeguranca)})
        w->setEnabled(server);
    // The certificate is enabled only for the server choice with verify-full.
    edtCertificado->setEnabled(server && cbSeguranca->currentText() == QLatin1String("verify-full"));
    btnTestar->setEnabled(server);
    btnEnviar->setEnabled(server);
}

// Texts are trimmed so stray spaces don't reach the settings. The certificate is kept only with
// verify-full, so switching to require drops any path left in its field.
StoreChoice TfrmBancoDados::choice() const
{
    StoreChoice c;
    c.server = rbServidor->isChecked();
    c.settings.service = edtServico->text().trimmed();
    c.settings.host = edtServidor->text().trimmed();
    c.settings.port = edtPorta->text().trimmed();
    c.settings.dbname = edtBanco->text().trimmed();
    c.settings.user = edtUsuario->text().trimmed();
    c.settings.sslmode = cbSeguranca->currentText();
    if (c.settings.sslmode == QLatin1String("verify-full"))
        c.settings.sslrootcert = edtCertificado->text().trimmed();
    return c;
}

// First tries the session password. Only when the test reports that a password is needed and the
// user supplies one does it test a second time: at most two attempts and one prompt.
void TfrmBancoDados::btnTestarClick()
{
#ifdef PC_HAVE_PG
    ServerSettings settings = choice().settings;
    settings.password = ServerPassword::get();
    bool ok = false;
    bool needsPassword = false;
    QString text = testServerConnection(settings, ok, needsPassword);
    if (needsPassword && ServerPassword::ask(this, settings)) {
        settings.password = ServerPassword::get();
        text = testServerConnection(settings, ok, needsPassword);
    }
    MessageRequest r;
    r.parent = this;
    // The test's text is shown either way; only the icon tells success from failure.
    r.icon = ok ? MessageIcon::Information : MessageIcon::Warning;
    r.title = MessageBox::applicationTitle();
    r.text = text;
    r.buttons = {QStringLiteral("OK")};
    MessageBox::show(r);
#endif
}

void TfrmBancoDados::btnOkClick()
{
    const StoreChoice c = choice();
    // A server choice needs a host or a service name. The local choice is saved without any check.
    if (c.server && c.settings.host.isEmpty() && c.settings.service.isEmpty()) {
        MessageBox::showWarning(this, QStringLiteral("Informe o servidor ou o serviço da loja."));
        return;
    }
    // Neither a refused check nor Cancel reaches this save, so the settings file changes only on a
    // valid OK.
    c.save();
    accept();
}

void TfrmBancoDados::btnEnviarClick()
{
#ifdef PC_HAVE_PG
    ServerSettings settings = choice().settings;
    settings.password = ServerPassword::get();
    MessageRequest question;
    question.parent = this;
    question.icon = MessageIcon::Question;
    question.title = MessageBox::applicationTitle();
    question.text = QStringLiteral("Enviar os registros deste computador para o %1?\n\n"
                                   "Eles são copiados para o servidor, que precisa estar sem registros. "
                                   "Nada é apagado deste computador.")
                        .arg(settings.describe());
    question.buttons = {QStringLiteral("Enviar"), QStringLiteral("Cancelar")};
    // Escape maps to Cancel. Any answer but the first button returns without sending.
    question.escapeButton = 1;
    if (MessageBox::show(question) != 0)
        return;

    // The connection is built from the fields as they stand, not from the saved choice, so a send
    // can happen before OK.
    PgConnection connection;
    connection.setSettings(settings);
    // The range 0..0 shows a busy bar until the first report sets the maximum. The dialog appears
    // only if the send lasts longer than 500 ms.
    QProgressDialog progress(QStringLiteral("Enviando registros para o %1…").arg(settings.describe()),
                             QStringLiteral("Cancelar"), 0, 0, this);
    progress.setWindowTitle(MessageBox::applicationTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // The callback moves the bar and returns false once the user has cancelled. The result is
    // empty on success; otherwise it is the text shown as the warning.
    const QString why = sendLocalRecords(dataFolder() + QStringLiteral("calc.db"), connection,
                                         [&progress](int done, int total) {
                                             progress.setMaximum(total);
                                             progress.setValue(done);
                                             return !progress.wasCanceled();
                                         });
    // Hides the progress dialog before the result box opens.
    progress.reset();
    MessageRequest r;
    r.parent = this;
    r.icon = why.isEmpty() ? MessageIcon::Information : MessageIcon::Warning;
    r.title = MessageBox::applicationTitle();
    r.text = why.isEmpty() ? QStringLiteral("Os registros deste computador foram enviados para o %1.")
                                 .arg(settings.describe())
                           : why;
    r.buttons = {QStringLiteral("OK")};
    MessageBox::show(r);
#endif
}
