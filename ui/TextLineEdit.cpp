// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TextLineEdit.h"

#include "store/RecordSet.h"

TextLineEdit::TextLineEdit(DataSource *source, Field field, QWidget *parent)
    : BoundLineEdit(source, field, parent)
{
    // Example, assuming MaxTextLength is the header's 510: a 500-character text with 20 of them
    // selected keeps 480, so an insertion of up to 30 characters fits whole.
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

bool TextLineEdit::acceptInsertion(QString &text) const
{
    const qsizetype kept = this->text().size() - (hasSelectedText() ? selectedText().size() : 0);
    const qsizetype room = MaxTextLength - kept;
    if (text.size() <= room)
        return true;
    text = leftWholeCharacters(text, room);
    // Text with no whole character left that fits is refused outright rather than inserted empty.
    return !text.isEmpty();
}
