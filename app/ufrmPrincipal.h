// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class ClickableImage;
class QLabel;
class QPushButton;

// The main window: a launch pad for the cost window, and the credits of
// the program and of the projects it is built on.
class TfrmPrincipal final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPrincipal(QWidget *parent = nullptr);

    // Shows the window maximised, with its design size centred on the screen
    // as the size "Restaurar" gives back.
    void showAsMainWindow();

    // Where the three pictures lead; the program's own mark has none yet.
    static QString image1Address();
    static QString image2Address();
    static QString image3Address();

private:
    QPushButton *btnCalculo = nullptr;
    QPushButton *btnCopias = nullptr;
    QPushButton *btnBancoDados = nullptr;
    ClickableImage *Image1 = nullptr;
    ClickableImage *Image2 = nullptr;
    ClickableImage *Image3 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;

    void btnCalculoClick();
    void btnCopiasClick();
    void btnBancoDadosClick();
    void showStoreChoice();
    void Image1Click();
    void Image2Click();
    void Image3Click();
    void placeAnchored();

protected:
    void resizeEvent(QResizeEvent *event) override;
};
