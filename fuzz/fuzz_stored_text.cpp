// SPDX-License-Identifier: GPL-3.0-or-later
// The readers of values as the file stores them: any bytes at all.

#include "fuzz/FuzzTarget.h"
#include "store/CostRecord.h"
#include "store/ValueCodec.h"

#include <cmath>
#include <cstring>
#include <vector>

PC_FUZZ_TARGET(StoredText)
{
    // The readers get exactly `size` bytes, without a terminator, so that a
    // read past the end is caught.
    std::vector<char> copy(data, data + size);
    const char *text = copy.empty() ? nullptr : copy.data();
    const int length = int(size);

    const double v = ValueCodec::numberFromText(text, length);
    // An unreadable or overflowing text is 0; nothing reads as NaN or infinite.
    FUZZ_CHECK(std::isfinite(v));
    FUZZ_CHECK(ValueCodec::round15(v) == v);
    // What the number is written as reads back as the same number.
    const QByteArray literal = ValueCodec::numberLiteral(v).toLatin1();
    FUZZ_CHECK(ValueCodec::numberFromText(literal) == v);

    if (const auto d = ValueCodec::dateFromText(text, length)) {
        FUZZ_CHECK(d->isValid());
        FUZZ_CHECK(d->year() >= 1 && d->year() <= 9999);
        FUZZ_CHECK(*d != zeroDate());
        // The date's stored form reads back as the same date.
        const auto back = ValueCodec::dateFromText(ValueCodec::dateText(*d));
        FUZZ_CHECK(back && *back == *d);
    }

    const QString t = ValueCodec::textFromStored(text, length);
    FUZZ_CHECK(!t.isNull());
    FUZZ_CHECK(t.size() <= MaxTextLength);
    FUZZ_CHECK(t.isEmpty() || !t.back().isHighSurrogate() || t.size() < MaxTextLength);
    CostRecord r;
    r.setText(Field::Fornecedor, t);
    FUZZ_CHECK(r.text(Field::Fornecedor) == t);
    (void)ValueCodec::textLiteral(t);
    return 0;
}
