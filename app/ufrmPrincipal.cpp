// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ufrmPrincipal.h"

#include "ProgramVersion.h"
#include "app/ClickableImage.h"
#include "platform/Platform.h"
#include "store/StoreChoice.h"
#include "store/StoreStartup.h"
#include "ui/ufrmBancoDados.h"
#include "ui/ufrmCalc.h"
#include "ui/ufrmCopias.h"
#include "widgets/Look.h"
#include "widgets/MessageBox.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// The size the window was laid out for; the anchored controls keep their
// distances to the edges of this size.
constexpr int DesignWidth = 718;
constexpr int DesignHeight = 552;

QLabel *contactLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(Look::verdana(9));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

QString TfrmPrincipal::image1Address()
{
    return QStringLiteral("https://www.qt.io");
}

QString TfrmPrincipal::image2Address()
{
    return QStringLiteral("https://www.sqlite.org");
}

QString TfrmPrincipal::image3Address()
{
    return QString();
}

TfrmPrincipal::TfrmPrincipal(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(MessageBox::applicationTitle());
    setFont(Look::verdana(11));
    setStyleSheet(Look::styleSheet());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(DesignWidth, DesignHeight);

    btnCalculo = new QPushButton(Look::icon(QStringLiteral("calculo")), QStringLiteral("Cálculo de Custos"), this);
    btnCalculo->setObjectName(QStringLiteral("btnCalculo"));
    btnCalculo->setIconSize(QSize(32, 32));
    btnCalculo->setFont(Look::verdana(16, true));
    btnCalculo->setGeometry(53, 89, 210, 75);
    btnCalculo->setCursor(Qt::PointingHandCursor);
    connect(btnCalculo, &QPushButton::clicked, this, &TfrmPrincipal::btnCalculoClick);

    // The copies of calc.db, just below and with the same look.
    btnCopias = new QPushButton(Look::icon(QStringLiteral("copias")), QStringLiteral("Cópias de segurança"), this);
    btnCopias->setObjectName(QStringLiteral("btnCopias"));
    btnCopias->setIconSize(btnCalculo->iconSize());
    btnCopias->setFont(btnCalculo->font());
    // As tall as its neighbour; wider where its caption needs it.
    btnCopias->ensurePolished();
    btnCopias->setGeometry(53, 180, qMax(210, btnCopias->sizeHint().width()), 75);
    btnCopias->setCursor(Qt::PointingHandCursor);
    connect(btnCopias, &QPushButton::clicked, this, &TfrmPrincipal::btnCopiasClick);

    // Which store the records are in, and the dialog that chooses it.
    btnBancoDados = new QPushButton(Look::icon(QStringLiteral("banco-dados")), QStringLiteral("Banco de dados…"), this);
    btnBancoDados->setObjectName(QStringLiteral("btnBancoDados"));
    btnBancoDados->setIconSize(btnCalculo->iconSize());
    btnBancoDados->setFont(btnCalculo->font());
    btnBancoDados->ensurePolished();
    btnBancoDados->setGeometry(53, 271, qMax(210, btnBancoDados->sizeHint().width()), 75);
    btnBancoDados->setCursor(Qt::PointingHandCursor);
    connect(btnBancoDados, &QPushButton::clicked, this, &TfrmPrincipal::btnBancoDadosClick);

    Image1 = new ClickableImage(QStringLiteral(":/icons/credito-qt.png"), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setToolTip(image1Address());
    connect(Image1, &ClickableImage::clicked, this, &TfrmPrincipal::Image1Click);
    Label1 = contactLabel("Label1",
                          QStringLiteral("Interface gráfica construída com Qt\n"
                                         "Biblioteca de código aberto para aplicativos\n"
                                         "The Qt Company e a comunidade Qt\n"
                                         "Licença LGPL versão 3\n"
                                         "Site: www.qt.io\n"
                                         "Documentação: doc.qt.io"),
                          this);

    Image3 = new ClickableImage(QStringLiteral(":/icons/logo-programa.png"), this);
    Image3->setObjectName(QStringLiteral("Image3"));
    connect(Image3, &ClickableImage::clicked, this, &TfrmPrincipal::Image3Click);
    Label2 = contactLabel("Label2",
                          QStringLiteral("Programa de Custos\n"
                                         "Custos e preços de venda de joias\n"
                                         "em ouro, prata e ródio\n"
                                         "Versão " PC_VERSION "\n"),
                          this);
    // Its last line says where the records are.
    showStoreChoice();

    Image2 = new ClickableImage(QStringLiteral(":/icons/credito-sqlite.png"), this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setToolTip(image2Address());
    connect(Image2, &ClickableImage::clicked, this, &TfrmPrincipal::Image2Click);
    Label3 = contactLabel("Label3",
                          QStringLiteral("Banco de dados SQLite\n"
                                         "Biblioteca de banco de dados embutida\n"
                                         "Código em domínio público\n"
                                         "Site: www.sqlite.org\n"
                                         "Documentação: www.sqlite.org/docs.html"),
                          this);

    // The cost window's button is the first stop of the tab order.
    btnCalculo->setFocus();
    placeAnchored();
}

void TfrmPrincipal::showAsMainWindow()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (available.isValid()) {
        QRect normal(0, 0, DesignWidth, DesignHeight);
        normal.moveCenter(available.center());
        setGeometry(normal);
    }
    showMaximized();
    // Without a window manager nobody carries out the maximised state; fill
    // the screen then. Such a desktop has no title bar to restore from, so
    // the design size stays the normal geometry wherever it can be used.
    QTimer::singleShot(750, this, [this, available] {
        if (available.isValid() && isMaximized() && size() == QSize(DesignWidth, DesignHeight))
            setGeometry(available);
    });
}

void TfrmPrincipal::placeAnchored()
{
    const int dx = width() - DesignWidth;   // right-anchored controls move by this
    const int dy = height() - DesignHeight; // bottom-anchored ones by this
    Image1->setGeometry(447 + dx, 16, 220, 170);
    Label1->setGeometry(440 + dx, 192, 234, 72);
    Image3->setGeometry(16, 308 + dy, 220, 162);
    // Six lines, as tall as Label1's six.
    Label2->setGeometry(31, 476 + dy, 191, 72);
    Image2->setGeometry(447 + dx, 300 + dy, 220, 170);
    Label3->setGeometry(419 + dx, 476 + dy, 277, 60);
}

void TfrmPrincipal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAnchored();
}

void TfrmPrincipal::btnCalculoClick()
{
    // A fresh cost window each time, loading the records again from the file.
    // A restore must not replace calc.db under an open cost window.
    // Nor may the store change under it.
    btnCopias->setEnabled(false);
    btnBancoDados->setEnabled(false);
    const auto enableCopias = qScopeGuard([this] {
        btnCopias->setEnabled(true);
        btnBancoDados->setEnabled(true);
    });
    auto frmCalc = std::make_unique<TfrmCalc>(this);
    // A server that cannot be reached has been named with its reason; an
    // empty window would only look like a shop without records.
    if (!frmCalc->openRefused())
        frmCalc->exec();
    frmCalc.reset();
}

void TfrmPrincipal::btnBancoDadosClick()
{
    TfrmBancoDados frmBancoDados(this);
    if (frmBancoDados.exec() == QDialog::Accepted)
        showStoreChoice();
}

void TfrmPrincipal::showStoreChoice()
{
    QString text = Label2->text();
    text.truncate(text.indexOf(QStringLiteral("Versão ")));
    text += QStringLiteral("Versão " PC_VERSION "\nLicença GPL-3.0-or-later\n") + StoreChoice::load().label();
    Label2->setText(text);
}

void TfrmPrincipal::btnCopiasClick()
{
    TfrmCopias frmCopias(dataFolder(), this);
    frmCopias.exec();
}

void TfrmPrincipal::Image1Click()
{
    QDesktopServices::openUrl(QUrl(image1Address()));
}

void TfrmPrincipal::Image2Click()
{
    QDesktopServices::openUrl(QUrl(image2Address()));
}

void TfrmPrincipal::Image3Click()
{
    if (!image3Address().isEmpty())
        QDesktopServices::openUrl(QUrl(image3Address()));
}
