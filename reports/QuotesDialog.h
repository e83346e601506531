#pragma once

#include "format/FormatSettings.h"
#include "reports/TodayQuotes.h"

#include <QDialog>
#include <QLineEdit>

#include <optional>

class QLabel;
class QPushButton;

// A money editor of its own for the preview's dialogs (the cost window's
// editors are bound to record fields): the amount in the money form while
// the editor is left, the plain number while it is typed in.
class MoneyEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget *parent = nullptr, const FormatSettings &fs = FormatSettings::global());

    std::optional<double> value() const { return m_value; }
    void setValue(std::optional<double> value);
    // What was typed reads as an amount (an empty editor does not).
    bool hasValue() const { return m_value.has_value(); }

    // The amount a typed text stands for: the plain number, also with the
    // currency symbol and digit grouping as the money form shows them.
    static std::optional<double> parse(const QString &text, const FormatSettings &fs);

    // Amounts outside [minimum, maximum] are read but not accepted.
    void setRange(double minimum, double maximum);
    enum class Problem { None, Empty, NotANumber, BelowMinimum, AboveMaximum };
    Problem problem() const;
    bool acceptable() const { return problem() == Problem::None; }

signals:
    void valueChanged();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showValue(bool focused);

    FormatSettings m_fs;
    std::optional<double> m_value;
    double m_minimum;
    double m_maximum;
};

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
