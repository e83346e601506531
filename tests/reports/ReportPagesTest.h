// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The page production tests share these: the listings' measures in
// hundredths of a millimetre, and a listing by its name.

#include "ListingFixture.h"

#include "reports/PageProducer.h"
#include "reports/ReportDefinition.h"
#include "reports/ValueRendering.h"
#include "store/StoreError.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

constexpr int Margin = 6350;
constexpr int HeaderHeight = 13229;
constexpr int RowHeight = 5292;

inline ReportDefinition listing(const QString &name)
{
    return name == QLatin1String("ppReport1") ? makePpReport1() : makePpReport3();
}
