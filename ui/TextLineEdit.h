// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/BoundLineEdit.h"

// One line of text, at most the field's 510 characters, taken as typed.
class TextLineEdit final : public BoundLineEdit {
    Q_OBJECT
public:
    TextLineEdit(DataSource *source, Field field, QWidget *parent = nullptr);

protected:
    QString displayFor(bool focused) const override;
    bool acceptsText(const QString &) const override { return true; }
    void writeField(const QString &text) override;
    QString refusalMessage() const override { return QString(); }
    bool passesOnEnter() const override { return false; }
    // What does not fit the field's 510 units is left out at a whole
    // character, never half an emoji or a letter without its accent.
    bool acceptInsertion(QString &text) const override;
};
