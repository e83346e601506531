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
};
