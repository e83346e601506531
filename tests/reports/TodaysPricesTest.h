// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tests of today's prices share these: exact numbers, a file's hash, the
// records as loaded, and the quotes of the day they use.

#include "ListingFixture.h"

#include "reports/PagePainter.h"
#include "reports/PageProducer.h"
#include "reports/PrintPreview.h"
#include "reports/QuotesDialog.h"
#include "reports/TodaysPrices.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(TodayQuotes)

inline QString exact(double v)
{
    return QString::number(v, 'g', 17);
}

inline QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Every record as loaded, field by field.
inline QList<CostRecord> allRecords(RecordSet &rs)
{
    QList<CostRecord> out;
    for (int i = 0; i < rs.recordCount(); ++i)
        out.append(rs.recordAt(i));
    return out;
}

inline TodayQuotes quotesOfTheDay()
{
    return TodayQuotes{QDate(2026, 12, 12), 687.45, 8.93, 1543.21};
}
