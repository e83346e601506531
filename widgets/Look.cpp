// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Look.h"

#include <QApplication>
#include <QPalette>

namespace Look {

// The font is sized in pixels, not points, so the text keeps the same pixel height whatever the
// screen's DPI setting.
QFont verdana(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // The sans-serif hint guides the font matcher when Verdana itself is not installed.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Built on every call, so it picks up the current application palette; windows apply it with
// setStyleSheet, as the backups dialog does.
QString styleSheet()
{
    // Read-only editors take the system's tooltip colour, as the program always had.
    const QString tip = QApplication::palette().color(QPalette::ToolTipBase).name();
    // Only the %1 in the derived-editor rule is filled, with the tooltip colour's "#rrggbb" name.
    // The object-name selectors (BarManagerBar2, lblPendentes, btnCopias and others) only match
    // widgets given those exact object names.
    return QStringLiteral(R"(
QGroupBox {
    border: 1px solid #b8c5d6;
    border-radius: 4px;
    margin-top: 6px;
    background: #f8fafd;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 9px;
    padding: 0px 3px;
    color: #1f4a7a;
}
QLineEdit {
    border: 1px solid #a3b3c7;
    border-radius: 2px;
    padding: 0px 1px;
    background: #ffffff;
    selection-background-color: #3b78c9;
    selection-color: #ffffff;
}
QLineEdit:hover { border-color: #7f9bc0; }
QLineEdit:focus { border-color: #2f6fc4; }
QLineEdit[derived="true"] { background: %1; }
QWidget#BarManagerBar2 {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e2e9f3);
    border-bottom: 1px solid #b8c5d6;
}
QWidget#BarManagerBar2 QToolButton {
    border: 1px solid transparent;
    border-radius: 3px;
    padding: 1px 3px 0px 3px;
    color: #1d2f45;
    background: transparent;
}
QWidget#BarManagerBar2 QToolButton:hover {
    border-color: #9db6d8;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfeff, stop:1 #dce8f7);
}
QWidget#BarManagerBar2 QToolButton:pressed { background: #cfdff3; }
QWidget#BarManagerBar2 QToolButton:disabled { color: #98a3b0; }
QLabel#lblPendentes {
    color: #8a3300;
    background: #fff3e0;
    border: 1px solid #e8a865;
    border-radius: 3px;
    padding: 3px 5px;
}
QLabel#lblCopia { color: #6b5326; }
QPushButton#btnCalculo, QPushButton#btnCopias, QPushButton#btnBancoDados {
    border: 1px solid #9fb3cc;
    border-radius: 5px;
    padding: 4px 2px;
    color: #17375e;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #dfe8f4);
}
QPushButton#btnCalculo:hover, QPushButton#btnCopias:hover, QPushButton#btnBancoDados:hover { border-color: #5f88bf; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #d2e2f6); }
QPushButton#btnCalculo:pressed, QPushButton#btnCopias:pressed, QPushButton#btnBancoDados:pressed { background: #c8daf1; }
QPushButton#btnCalculo:focus, QPushButton#btnCopias:focus, QPushButton#btnBancoDados:focus { border: 2px solid #2f6fc4; }
QPushButton#btnCopias:disabled, QPushButton#btnBancoDados:disabled { color: #98a3b0; border-color: #c5cfdb; }
)")
        .arg(tip);
}

// Resolves to ":/icons/<name>.png" in the Qt resource system, so the PNG must be compiled in. A
// missing name gives an icon with no pixmap rather than an error.
QIcon icon(const QString &name)
{
    return QIcon(QStringLiteral(":/icons/%1.png").arg(name));
}

} // namespace Look
