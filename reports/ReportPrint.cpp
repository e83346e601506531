// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportPrint.h"

#include "reports/PageProducer.h"
#include "reports/PrintPreview.h"
#include "reports/ReportPipeline.h"

// The producer and the preview live in this stack frame, so both are destroyed when exec() returns
// after the modal preview closes.
void printReport(const ReportDefinition &definition, ReportPipeline &pipeline, QWidget *parent)
{
    PageProducer producer(definition, pipeline);
    producer.start();
    PrintPreview preview(producer, parent);
    preview.exec();
}

void printReport(const ReportDefinition &definition, QWidget *parent)
{
    // The definition must carry its own pipeline. Only debug builds check this, because Q_ASSERT
    // compiles to nothing otherwise.
    Q_ASSERT(definition.pipeline);
    printReport(definition, *definition.pipeline, parent);
}

void printReport(const ReportDefinition &definition, RecordSet &dataSet, QWidget *parent)
{
    // This pipeline only points at dataSet and is discarded when printing returns.
    ReportPipeline pipeline(&dataSet);
    printReport(definition, pipeline, parent);
}
