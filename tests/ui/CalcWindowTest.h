// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cost window's tests share these: the worked example, and a base that
// opens the window on it and finds its editors and commands.
#include "store/RecordSet.h"
#include "tests/support/InkLikeness.h"
#include "tests/ui/CalcWindowFixture.h"
#include "ui/CalendarPopup.h"
#include "ui/DateEdit.h"
#include "ui/ufrmCalc.h"
#include "widgets/FailureHandler.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

// The worked example: quotes 100/900/250, fineness 750, labour 50, weight 2,
// piece 10, additional 5, margin 2, with the costs and prices that follow.
const QString ExampleColumns = QStringLiteral(
    "Fornecedor, Referencia, DataCad, CotacaoOuro, CotacaoPrata, CotacaoRodio, Milesimo, MaoObra, "
    "PesoPeca, PrecoPeca, ValorAdicional, MargemLucro, CustoOuro, CustoPrata, CustoRodio, "
    "VendaOuro, VendaPrata, VendaRodio");
const QString ExampleValues = QStringLiteral(
    "'ABC', 'R1', '2013-02-01', 100, 900, 250, 750, 50, 2, 10, 5, 2, 175, 16.8, 15.5, 350, 33.6, 31");

// The worked example as each editor shows it without the focus.
const QMap<QString, QString> ExampleShows = {
    {QStringLiteral("edtFornecedor"), QStringLiteral("ABC")},
    {QStringLiteral("edtReferencia"), QStringLiteral("R1")},
    {QStringLiteral("edtDataCad"), QStringLiteral("01/02/2013")},
    {QStringLiteral("edtCotacaoOuro"), QStringLiteral("R$ 100,00")},
    {QStringLiteral("edtCotacaoPrata"), QStringLiteral("R$ 900,00")},
    {QStringLiteral("edtCotacaoRodio"), QStringLiteral("R$ 250,00")},
    {QStringLiteral("edtMilesimo"), QStringLiteral("750,00")},
    {QStringLiteral("edtMaoObra"), QStringLiteral("50,00")},
    {QStringLiteral("edtPesoPeca"), QStringLiteral("2,00")},
    {QStringLiteral("edtPrecoPeca"), QStringLiteral("R$ 10,00")},
    {QStringLiteral("edtAdicional"), QStringLiteral("R$ 5,00")},
    {QStringLiteral("edtMargemLucro"), QStringLiteral("2,00")},
    {QStringLiteral("edtCustoOuro"), QStringLiteral("R$ 175,00")},
    {QStringLiteral("edtCustoPrata"), QStringLiteral("R$ 16,80")},
    {QStringLiteral("edtCustoRodio"), QStringLiteral("R$ 15,50")},
    {QStringLiteral("edtPrecoOuro"), QStringLiteral("R$ 350,00")},
    {QStringLiteral("edtPrecoPrata"), QStringLiteral("R$ 33,60")},
    {QStringLiteral("edtPrecoRodio"), QStringLiteral("R$ 31,00")},
};

const QString InvalidNumber = QStringLiteral("Invalid input value. Use escape key to abandon changes.");

inline bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

// Not a test class itself: each test class derives from it.
class CalcWindowTest : public QObject {
protected:
    std::unique_ptr<CalcWindowFixture> fx;
    std::unique_ptr<TfrmCalc> win;

    QLineEdit *editor(const char *name) const
    {
        auto *e = win->findChild<QLineEdit *>(QLatin1String(name));
        if (!e)
            qFatal("no editor %s", name);
        return e;
    }
    QAction *command(const char *name) const { return win->findChild<QAction *>(QLatin1String(name)); }
    QToolButton *button(const char *name) const { return win->findChild<QToolButton *>(QLatin1String(name)); }
    RecordSet *rs() const { return win->dataSet(); }

    void openOnExample()
    {
        fx->seed();
        fx->insertRow(ExampleColumns, ExampleValues);
        win = fx->openWindow();
    }
    // Enters an editor the way Tab does.
    void enter(const char *name)
    {
        editor(name)->setFocus(Qt::TabFocusReason);
        QCOMPARE(focusedName(), QLatin1String(name));
    }
};
