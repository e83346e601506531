// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "format/FormatSettings.h"
#include "reports/TodaysPrices.h"
#include "widgets/MoneyEdit.h"

#include <QDialog>

class QLabel;
class QPushButton;

// "Cotações do dia": the three quotes a price list is worked out with, and
// the day they are for.
class QuotesDialog final : public QDialog {
    Q_OBJECT
public:
    QuotesDialog(const TodayQuotes &start, QWidget *parent = nullptr,
                 const FormatSettings &fs = FormatSettings::global());

    // The quotes typed, dated today; only meaningful once every editor holds
    // an acceptable amount (OK is enabled only then).
    TodayQuotes quotes() const;

    // A quote per gram beyond this is a typing slip: prices worked out from
    // it would not fit the listing.
    static constexpr double MaximumQuote = 1000000;

    // Why an editor's text is not taken, for the line beside it; empty when
    // it is.
    static QString reason(MoneyEdit::Problem problem, const FormatSettings &fs);

private:
    void updateOk();

    QDate m_date;
    FormatSettings m_fs;
    MoneyEdit *m_ouro = nullptr;
    MoneyEdit *m_prata = nullptr;
    MoneyEdit *m_rodio = nullptr;
    QLabel *m_reasons[3] = {};
    QPushButton *m_ok = nullptr;
};
