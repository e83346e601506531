// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/BoundLineEdit.h"
#include "widgets/NumberDisplay.h"

// The numeric editor: the field by its pattern while the editor does not
// have the focus, the plain number while it has; typing limited to what can
// still make a number with at most the locale's currency decimals. Without
// the focus a figure wider than the editor is drawn condensed to fit, so no
// digit is ever hidden.
class NumberEdit final : public BoundLineEdit {
    Q_OBJECT
public:
    using Pattern = NumberDisplay::Pattern;

    NumberEdit(DataSource *source, Field field, Pattern pattern, QWidget *parent = nullptr);
    Pattern pattern() const { return m_pattern; }

    // The rule for one typed or pasted text: whether the result may stand.
    static bool acceptsTyping(const QString &before, const QString &after, const QString &insertion,
                              bool wholeTextReplaced);

protected:
    QString displayFor(bool focused) const override;
    bool acceptsText(const QString &text) const override;
    void writeField(const QString &text) override;
    QString refusalMessage() const override;
    bool acceptInsertion(QString &text) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    Pattern m_pattern;
};
