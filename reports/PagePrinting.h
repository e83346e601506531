// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/ReportDefinition.h"

class PageProducer;
class QPrinter;
class QWidget;

// The listing's own paper (A4 in its orientation, no margins of the
// printer's), copies and job name.
void setUpPrinter(const PageSetup &page, QPrinter &printer);

// Produces pages from..to again and prints them, with a modal progress
// dialog that can cancel. False when cancelled or the printer failed.
bool printPages(PageProducer &producer, QPrinter &printer, int from, int to, QWidget *parent);
