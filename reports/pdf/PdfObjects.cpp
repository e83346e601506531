// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/pdf/PdfObjects.h"

#include <QIODevice>

PdfObjects::PdfObjects(QIODevice &out, int compression)
    : m_out(out)
    , m_compression(compression)
{
}

void PdfObjects::reserveFirst(int count)
{
    // Resets the table to count+1 slots, so reserve() hands out numbers from count+1 onward.
    // Calling it after reserve() would discard the numbers already given out.
    m_offsets.assign(size_t(count) + 1, 0);
}

int PdfObjects::reserve()
{
    m_offsets.push_back(0);
    // The number is the slot's index; its offset stays 0 until begin() records it.
    return int(m_offsets.size() - 1);
}

void PdfObjects::write(const QByteArray &bytes)
{
    if (!m_ok)
        return;
    if (m_out.write(bytes) != bytes.size())
        m_ok = false;
    m_written += bytes.size();
}

void PdfObjects::begin(int number)
{
    // The offset is taken before the header, so the cross-reference entry points at "n 0 obj".
    m_offsets[size_t(number)] = m_written;
    write(QByteArray::number(number) + " 0 obj\n");
}

void PdfObjects::object(int number, const QByteArray &body)
{
    begin(number);
    write(body + "\nendobj\n");
}

void PdfObjects::stream(int number, const QByteArray &data, const QByteArray &extraDictionary)
{
    QByteArray packed = qCompress(data, m_compression);
    packed.remove(0, 4); // qCompress's own length prefix; the rest is a zlib stream
    begin(number);
    write("<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode" + extraDictionary
          + " >>\nstream\n");
    write(packed);
    write("\nendstream\nendobj\n");
}

void PdfObjects::finish(int root, int info)
{
    const qint64 xref = m_written;
    // Entry 0 heads the free list. Every entry is exactly 20 bytes, a 10-digit offset followed by
    // " 00000 n \n", which the reserve estimate assumes.
    QByteArray table = "xref\n0 " + QByteArray::number(qulonglong(m_offsets.size())) + "\n0000000000 65535 f \n";
    table.reserve(qsizetype(m_offsets.size()) * 20 + 64);
    for (size_t i = 1; i < m_offsets.size(); ++i)
        table += QByteArray::number(m_offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    write(table);
    write("trailer\n<< /Size " + QByteArray::number(qulonglong(m_offsets.size())) + " /Root "
          + QByteArray::number(root) + " 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n"
          + QByteArray::number(xref) + "\n%%EOF\n");
}

QByteArray PdfObjects::textString(const QString &text)
{
    // A byte-order mark, then each UTF-16 unit as four hex digits. For example, "Hi" gives
    // <FEFF00480069>.
    QByteArray hex = "<FEFF";
    for (QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}
