// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class QIODevice;

// The file structure of a PDF: numbered objects written out as they come,
// their offsets, and the cross-reference table and trailer that close the
// file. A failed write is remembered and every later one skipped.
class PdfObjects final {
public:
    PdfObjects(QIODevice &out, int compression);

    // Objects 1..count, numbered before any other (catalog, page tree...).
    void reserveFirst(int count);
    int reserve();
    void begin(int number);
    void write(const QByteArray &bytes);
    // A whole object: "n 0 obj", the body, "endobj".
    void object(int number, const QByteArray &body);
    // A deflated stream object.
    void stream(int number, const QByteArray &data, const QByteArray &extraDictionary = {});
    // The cross-reference table and the trailer naming the catalog and the
    // document information.
    void finish(int root, int info);
    bool ok() const { return m_ok; }

    // A text string a reader shows as it is: UTF-16 with its byte-order mark.
    static QByteArray textString(const QString &text);

private:
    QIODevice &m_out;
    int m_compression;
    qint64 m_written = 0;
    bool m_ok = true;
    std::vector<qint64> m_offsets = {0}; // by object number, 0 unused
};
