// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "format/FormatSettings.h"

#include <QLineEdit>

#include <optional>

// A money editor bound to no record (the cost window's editors are bound to
// record fields), for the preview's dialogs: NumberDisplay's money rule, the
// amount in the money form while the editor is left, the plain number while
// it is typed in.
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
    enum class Problem { None,
                         Empty,
                         NotANumber,
                         BelowMinimum,
                         AboveMaximum };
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
