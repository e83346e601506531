// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ListingFixture.h"

#include "reports/PageProducer.h"
#include "reports/PrintPreview.h"

#include <QApplication>
#include <QTest>

#include <memory>

// A record set with generated records and a preview open on it.
struct PreviewFixture {
    // Generates the records, runs the optional SQL, then opens, so the SQL's changes are part of
    // what the record set loads. The producer is made before the preview because the preview is
    // built from a reference to it.
    explicit PreviewFixture(int records, ReportDefinition def = makePpReport1(), const QString &sql = {})
    {
        f.generate(records);
        if (!sql.isEmpty())
            f.db.exec(sql);
        f.open();
        producer = std::make_unique<PageProducer>(def, f.pipeline);
        preview = std::make_unique<PrintPreview>(*producer);
    }

    // Returns whether the preview became the active window within QTest's wait, which key-driven
    // tests need before sending keys.
    bool show()
    {
        preview->show();
        QApplication::setActiveWindow(preview.get());
        return QTest::qWaitForWindowActive(preview.get());
    }

    template <typename T>
    T *child(const char *name) const
    {
        return preview->findChild<T *>(QLatin1String(name));
    }

    ListingFixture f;
    std::unique_ptr<PageProducer> producer;
    // Declared after producer, so it is destroyed first and never outlives the producer it was
    // built from.
    std::unique_ptr<PrintPreview> preview;
};
