// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListingFixture.h"

#include "tests/support/WriteThrough.h"

ListingFixture::ListingFixture()
{
    // Only names the database file; nothing connects until open().
    connection.setDatabase(db.path());
}

void ListingFixture::generate(int count)
{
    // A zero or negative count inserts nothing.
    if (count <= 0)
        return;
    // Generates i from 1 to count, one calc row each. Names are zero-padded to four digits, so
    // text order follows i up to 9999, and DataCad, CustoOuro and VendaOuro grow with i. For i = 7
    // the row gets REF-0007, CustoOuro 307 and VendaOuro 757.
    db.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO calc (Fornecedor, Referencia, DataCad, CotacaoOuro, CotacaoPrata, CotacaoRodio, "
                "Milesimo, MaoObra, PesoPeca, PrecoPeca, ValorAdicional, MargemLucro, CustoOuro, CustoPrata, "
                "CustoRodio, VendaOuro, VendaPrata, VendaRodio) "
                "SELECT printf('Fornecedor %04d', i), printf('REF-%04d', i), date('2013-03-05', '+' || i || ' days'), "
                "120.5, 1.75, 9.8, 750, 12.5, 3.2, 45.9, 10, 2.5, 300 + i, 55.25, 80.1, 750 + i, 138.13, 200.25 "
                "FROM n")
                .arg(count));
}

void ListingFixture::open()
{
    // Connects before the record set is attached, and writeThrough is applied before the record
    // set opens.
    connection.connect();
    records.setConnection(&connection);
    writeThrough(records);
    records.open();
}

QList<const PlacedItem *> fieldItems(const PageModel &page, const QString &field)
{
    QList<const PlacedItem *> out;
    // The results are pointers into page.items and stay valid only while that page and its item
    // list are unchanged.
    for (const PlacedItem &item : page.items) {
        if (item.field == field)
            out.append(&item);
    }
    return out;
}

QList<const PlacedItem *> captionItems(const PageModel &page, const QString &caption)
{
    QList<const PlacedItem *> out;
    for (const PlacedItem &item : page.items) {
        if (item.kind == PlacedItem::Kind::Text && item.field.isEmpty() && item.text == caption)
            out.append(&item);
    }
    return out;
}

QStringList references(const PageModel &page)
{
    QStringList out;
    for (const PlacedItem *item : fieldItems(page, QStringLiteral("Referencia")))
        out.append(item->text);
    return out;
}
