// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/PageModel.h"
#include "reports/ReportPipeline.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <QString>
#include <functional>

// A calc database with generated records, loaded into a record set with its
// report data link, as the cost window holds them.
class ListingFixture final {
public:
    ListingFixture();

    // Inserts records 1..count through the other connection: supplier
    // "Fornecedor 0001", reference "REF-0001" and so on. Call before open().
    void generate(int count);
    void open();

    TestDb db;
    SqliteConnection connection;
    RecordSet records;
    ReportPipeline pipeline{&records};
};

// The text items of one field on a page, top to bottom.
QList<const PlacedItem *> fieldItems(const PageModel &page, const QString &field);
// The static text items with this caption, in placing order.
QList<const PlacedItem *> captionItems(const PageModel &page, const QString &caption);
// The references printed on a page, in row order.
QStringList references(const PageModel &page);

// Runs `check` on the first visible top-level widget of type T once it
// shows up inside a modal loop; gives up after a few seconds.
template <typename T>
void whenShown(std::function<void(T *)> check, int attempts = 200)
{
    QTimer::singleShot(20, [check, attempts] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible()) {
                check(t);
                return;
            }
        }
        if (attempts > 0)
            whenShown<T>(check, attempts - 1);
    });
}
