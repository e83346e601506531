// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The search dialog's tests share these: a store wired as the cost window
// wires it, the rows' texts, and opening the dialog as the cost window does.

#include "format/FormatSettings.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "tests/support/TestDb.h"
#include "tests/support/WriteThrough.h"
#include "ui/DataSource.h"
#include "ui/GridHeaders.h"
#include "ui/RecordGrid.h"
#include "ui/RecordGridModel.h"
#include "ui/SearchEdit.h"
#include "ui/ufrmConsultaCalc.h"
#include "widgets/MessageBox.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>

// The record set as the cost window has it: every save and delete is
// written through at once.
struct Store {
    TestDb db;
    SqliteConnection connection;
    RecordSet rs;
    DataSource ds{&rs};

    explicit Store(const std::function<void(TestDb &)> &seed = {})
    {
        if (seed)
            seed(db);
        connection.setDatabase(db.path());
        connection.connect();
        rs.setConnection(&connection);
        writeThrough(rs);
        rs.open();
    }

    int rowOf(const QString &supplier) const
    {
        for (int i = 0; i < rs.recordCount(); ++i) {
            if (rs.recordAt(i).text(Field::Fornecedor) == supplier && !rs.recordAt(i).isNull(Field::Fornecedor))
                return i;
        }
        return -1;
    }
    QString current(Field f = Field::Fornecedor) const
    {
        return RecordGridModel::displayText(rs.current(), f, FormatSettings::global());
    }
};

// Eight records in load order; each sortable column has one null and
// an order of its own.
inline void seedSample(TestDb &db)
{
    const QString columns = QStringLiteral("Fornecedor, Referencia, DataCad, CotacaoOuro, VendaOuro");
    const char *rows[] = {
        "'Xavier Joias', 'PU-3', '2013-03-05', 123.45, 900",
        "'ABC Ltda', 'AN-2', '2012-01-10', 98.5, 150",
        "'Abdala Metais', 'AN-1', NULL, 1234.5, NULL",
        "NULL, 'BR-7', '2011-07-01', NULL, 400",
        "'abacaxi Ouro', NULL, '2013-03-05', 98.5, 150",
        "'Ouro Preto', 'CO-9', '2014-02-02', 310, 1200",
        "'Ouro Fino', 'AN-3', '2010-05-05', 305, 50",
        "'D''Ouro Joias', 'PI-5', '2015-06-06', 77, 300",
    };
    for (const char *row : rows)
        db.insertRow(columns, QString::fromUtf8(row));
}

// `count` records "Fornecedor 000", "Fornecedor 001", ... in that order.
inline void seedNumbered(TestDb &db, int count)
{
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                           "INSERT INTO calc (Fornecedor, Referencia, CotacaoOuro) "
                           "SELECT printf('Fornecedor %03d', i), printf('R%03d', i), i FROM n")
                .arg(count));
}

inline QStringList texts(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *text : list)
        out << QString::fromUtf8(text);
    return out;
}

// Types like keyClicks, also characters beyond ASCII.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            const auto key = Qt::Key(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
        }
    }
}

// The displayed values of one column, top to bottom.
inline QStringList columnTexts(const QAbstractItemModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

// Pixels clearly darker than the header's face within a rectangle.
inline int darkPixels(const QImage &image, const QRect &rect)
{
    int dark = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    }
    return dark;
}

inline QPoint cellCentre(RecordGrid *grid, int row, int column)
{
    return QPoint(grid->columnViewportPosition(column) + grid->columnWidth(column) / 2,
                  grid->rowViewportPosition(row) + grid->defaultRowHeight() / 2);
}

inline QPoint titleCentre(RecordGrid *grid, int column)
{
    QHeaderView *titles = grid->horizontalHeader();
    return QPoint(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2, titles->height() / 2);
}

constexpr int kFornecedor = 0;
constexpr int kReferencia = 1;
constexpr int kData = 2;
constexpr int kCotacaoOuro = 3;
constexpr int kVendaOuro = 15;

// Opens the dialog as the cost window does, shown and active.
#define OPEN_DIALOG(dlg, store)                                 \
    auto dlg = std::make_unique<TfrmConsultaCalc>(&(store).ds); \
    dlg->show();                                                \
    dlg->activateWindow();                                      \
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()))
