#include "ui/TextLineEdit.h"

#include "store/RecordSet.h"

TextLineEdit::TextLineEdit(DataSource *source, Field field, QWidget *parent)
    : BoundLineEdit(source, field, parent)
{
    setMaxLength(MaxTextLength);
    refresh();
}

QString TextLineEdit::displayFor(bool) const
{
    return dataSet()->asString(field());
}

void TextLineEdit::writeField(const QString &text)
{
    dataSet()->setString(field(), text);
}
