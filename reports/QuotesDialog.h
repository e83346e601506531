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

signals:
    void valueChanged();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showValue(bool focused);

    FormatSettings m_fs;
    std::optional<double> m_value;
};

// "Cotações do dia": the three quotes a price list is worked out with, and
// the day they are for.
class QuotesDialog final : public QDialog {
    Q_OBJECT
public:
    QuotesDialog(const TodayQuotes &start, QWidget *parent = nullptr,
                 const FormatSettings &fs = FormatSettings::global());

    // The quotes typed, dated today; only meaningful once every editor holds
    // an amount (OK is enabled only then).
    TodayQuotes quotes() const;

private:
    void updateOk();

    QDate m_date;
    MoneyEdit *m_ouro = nullptr;
    MoneyEdit *m_prata = nullptr;
    MoneyEdit *m_rodio = nullptr;
    QPushButton *m_ok = nullptr;
};
