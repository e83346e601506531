// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class CostRecord;
class RecordSet;

// Works out the gold, silver and rhodium costs and sale prices of the current
// record from its inputs and writes them into its six derived fields. Runs on
// every change of an input editor, so it never reports anything: outside edit
// or insert state it does nothing, and on an overflow it stops where it failed.
void CalculateCostsAndPrices(RecordSet &ClientDataSet1);

// The same arithmetic, guards and stopping on an overflow, on a record that
// belongs to no record set (a listing priced at other quotes).
void CalculateCostsAndPrices(CostRecord &record);
