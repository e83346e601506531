#pragma once

class RecordSet;

// Works out the gold, silver and rhodium costs and sale prices of the current
// record from its inputs and writes them into its six derived fields. Runs on
// every change of an input editor, so it never reports anything: outside edit
// or insert state, or on an overflow, it simply stops where it failed.
void CalculateCostsAndPrices(RecordSet &ClientDataSet1);
