// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/ReportDefinition.h"

class QWidget;
class RecordSet;
class ReportPipeline;

// Prints a listing: shows it in the modal, maximised preview, from which the
// user prints, and returns when the preview closes. The first page is
// produced before the preview opens, so a failing save of the record being
// edited reaches the caller. The record current before is current after.
void printReport(const ReportDefinition &definition, ReportPipeline &pipeline, QWidget *parent);
// The same through the definition's own data link.
void printReport(const ReportDefinition &definition, QWidget *parent);
// The same through a data link made for this print.
void printReport(const ReportDefinition &definition, RecordSet &dataSet, QWidget *parent);
