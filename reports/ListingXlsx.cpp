// SPDX-License-Identifier: GPL-3.0-or-later
// "Salvar como planilha…" as an Excel workbook, through libxlsxwriter.
#include "reports/ListingExport.h"

#include "format/FormatSettings.h"
#include "platform/SafeFile.h"
#include "platform/SystemErrorText.h"
#include "reports/PageProducer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <memory>

namespace ListingExport {

namespace {

constexpr lxw_row_t MaxRows = 1048576; // a sheet's rows, Excel's limit
constexpr int MaxText = 32767;         // a cell's characters
constexpr double MaxWidth = 60;        // characters; longer texts overflow

// The number as the listing shows it: rounded as Format rounds (on its
// decimal digits, half away from zero), so a sum in the sheet is the sum of
// the figures the user reads. NaN for what is no number (an infinity).
double shownValue(double value, int decimals)
{
    if (!std::isfinite(value))
        return std::nan("");
    static const FormatSettings plain = [] {
        FormatSettings fs = FormatSettings::brazilian();
        fs.decimalSeparator = QLatin1Char('.');
        fs.thousandSeparator = QChar();
        fs.currencyString.clear();
        fs.currencyFormat = 0;
        fs.negCurrFormat = 1;
        return fs;
    }();
    const QString text = Format::money(value, plain, decimals);
    char digits[400];
    if (text.size() >= qsizetype(sizeof digits))
        return value;
    for (qsizetype i = 0; i < text.size(); ++i)
        digits[i] = char(text.at(i).unicode());
    double shown = 0;
    if (std::from_chars(digits, digits + text.size(), shown).ec != std::errc())
        return value;
    return shown == 0 ? 0.0 : shown; // no "-R$ 0,00"
}

QString decimalsPart(int decimals)
{
    return decimals > 0 ? QLatin1Char('.') + QString(decimals, QLatin1Char('0')) : QString();
}

// The locale's currency form as a number format: "R$ "#,##0.00;-"R$ "#,##0.00.
QString moneyFormat(const FormatSettings &fs, int decimals)
{
    const QString number = QStringLiteral("#,##0") + decimalsPart(decimals);
    const QString symbol = QString(fs.currencyString).remove(QLatin1Char('"'));
    QString positive;
    switch (fs.currencyFormat) {
    case 0: positive = QStringLiteral("\"%1\"%2").arg(symbol, number); break;
    case 1: positive = QStringLiteral("%2\"%1\"").arg(symbol, number); break;
    case 3: positive = QStringLiteral("%2\" %1\"").arg(symbol, number); break;
    default: positive = QStringLiteral("\"%1 \"%2").arg(symbol, number); break;
    }
    return positive + QStringLiteral(";-") + positive;
}

// The short date pattern in a spreadsheet's letters: dd/mm/yyyy.
QString dateFormat(const FormatSettings &fs)
{
    QString out;
    bool quoted = false;
    for (QChar c : fs.shortDateFormat) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += QLatin1Char('"');
        } else {
            out += !quoted && c == QLatin1Char('M') ? QLatin1Char('m') : c;
        }
    }
    return out.isEmpty() ? QStringLiteral("dd/mm/yyyy") : out;
}

// A sheet name may not hold []:*?/\ nor pass 31 characters.
QString sheetName(const QString &title)
{
    QString name = title;
    for (QChar c : QStringLiteral("[]:*?/\\"))
        name.remove(c);
    name = name.left(31).trimmed();
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Listagem") : name;
}

struct Column {
    ValueRendering rendering;
    lxw_format *format = nullptr;
    double titleWidth = 0;
    qsizetype longestText = 0;
    double largest = 0; // magnitude of the widest figure
    bool negative = false;
};

struct Workbook {
    lxw_workbook *book = nullptr;
    ~Workbook()
    {
        // Only on an earlier failure: closing writes the file, which is then
        // not used.
        if (book)
            workbook_close(book);
    }
};

QString temporaryFailure(int error)
{
    return QStringLiteral("Não foi possível montar a planilha na pasta temporária do sistema: %1.")
        .arg(Platform::systemErrorText(error != 0 ? error : EIO));
}

QByteArray utf8(const QString &text)
{
    return text.left(MaxText).toUtf8();
}

} // namespace

Result saveXlsx(PageProducer &producer, const ReportDefinition &columns, const QString &path,
                const QString &note, QString *error)
{
    const auto failed = [&](const QString &text) {
        if (error)
            *error = text;
        return Result::Failed;
    };
    // libxlsxwriter writes a file of its own making, with no word on why a
    // write failed; it is made in a private temporary folder and then copied
    // in place by SafeFile, which keeps the chosen name's no-loss rule and
    // knows the reason of a failure.
    QTemporaryDir work;
    if (!work.isValid())
        return failed(QStringLiteral("Não foi possível salvar o arquivo \"%1\": a pasta temporária do sistema "
                                     "não aceita arquivos.")
                          .arg(QDir::toNativeSeparators(path)));
    const QByteArray bookPath = QDir::toNativeSeparators(work.filePath(QStringLiteral("planilha.xlsx"))).toUtf8();
    QByteArray tmpdir = QDir::toNativeSeparators(work.path()).toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    options.tmpdir = tmpdir.data();
    Workbook wb;
    wb.book = workbook_new_opt(bookPath.constData(), &options);
    if (!wb.book)
        return failed(failureText(path, ENOMEM));

    const FormatSettings &fs = producer.formatSettings();
    QByteArray title = utf8(columns.title);
    QByteArray comments = utf8(note);
    lxw_doc_properties properties{};
    properties.title = title.data();
    properties.comments = note.isEmpty() ? nullptr : comments.data();
    workbook_set_properties(wb.book, &properties);

    // The sheet's rows go to a file in the temporary folder from the start.
    errno = 0;
    lxw_worksheet *sheet = workbook_add_worksheet(wb.book, utf8(sheetName(columns.title)).constData());
    if (!sheet)
        return failed(temporaryFailure(errno));
    lxw_format *bold = workbook_add_format(wb.book);
    format_set_bold(bold);
    // Over figures, which stand to the right, the title does too.
    lxw_format *boldRight = workbook_add_format(wb.book);
    format_set_bold(boldRight);
    format_set_align(boldRight, LXW_ALIGN_RIGHT);
    const QByteArray dateText = dateFormat(fs).toUtf8();
    lxw_format *date = workbook_add_format(wb.book);
    format_set_num_format(date, dateText.constData());
    const QByteArray decimalText = QByteArrayLiteral("#,##0.00;-#,##0.00");
    lxw_format *decimal = workbook_add_format(wb.book);
    format_set_num_format(decimal, decimalText.constData());
    std::vector<std::pair<int, lxw_format *>> moneyFormats;
    const auto money = [&](int decimals) {
        for (const auto &m : moneyFormats)
            if (m.first == decimals)
                return m.second;
        lxw_format *f = workbook_add_format(wb.book);
        format_set_num_format(f, moneyFormat(fs, decimals).toUtf8().constData());
        moneyFormats.emplace_back(decimals, f);
        return f;
    };

    // Printed from the spreadsheet: A4 as the listing, one page wide, the
    // titles on every page.
    worksheet_set_paper(sheet, 9);
    if (columns.page.orientation == ReportOrientation::Landscape)
        worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);

    lxw_row_t row = 0;
    if (!note.isEmpty())
        worksheet_write_string(sheet, row++, 0, utf8(note).constData(), nullptr);
    const lxw_row_t titleRow = row++;
    worksheet_freeze_panes(sheet, titleRow + 1, 0);
    worksheet_repeat_rows(sheet, titleRow, titleRow);

    std::vector<Column> cols;
    const QStringList titles = columnTitles(columns);
    for (const ValueRendering &r : columnRenderings(columns)) {
        Column c;
        c.rendering = r;
        switch (r.kind) {
        case ValueRendering::Kind::Date: c.format = date; break;
        case ValueRendering::Kind::Money: c.format = money(r.decimals); break;
        case ValueRendering::Kind::Decimal: c.format = decimal; break;
        default: break;
        }
        const lxw_col_t col = lxw_col_t(cols.size());
        const QString caption = titles.value(qsizetype(col));
        c.titleWidth = caption.size() * 1.1;
        worksheet_write_string(sheet, titleRow, col, utf8(caption).constData(), c.format ? boldRight : bold);
        cols.push_back(c);
    }

    // The first day every spreadsheet reads alike (Excel counts a 29/02/1900
    // that never was); an earlier date is written as text, as the listing
    // prints it.
    const QDate firstSerialDay(1900, 3, 1);
    const QDate epoch(1899, 12, 30);
    bool ok = true;
    bool tooMany = false;
    producer.walkRecords([&](const CostRecord &record) {
        if (row >= MaxRows) {
            tooMany = true;
            return false;
        }
        for (size_t i = 0; i < cols.size() && ok; ++i) {
            Column &c = cols[i];
            const ValueRendering &r = c.rendering;
            const lxw_col_t col = lxw_col_t(i);
            if (r.kind == ValueRendering::Kind::Nothing || record.isNull(r.field))
                continue;
            lxw_error rc = LXW_NO_ERROR;
            switch (r.kind) {
            case ValueRendering::Kind::Text: {
                const QString &text = record.text(r.field);
                if (text.isEmpty())
                    break;
                c.longestText = std::max(c.longestText, text.size());
                rc = worksheet_write_string(sheet, row, col, utf8(text).constData(), nullptr);
                break;
            }
            case ValueRendering::Kind::Date: {
                const QDate day = record.date();
                if (day >= firstSerialDay && day.year() <= 9999) {
                    rc = worksheet_write_number(sheet, row, col, double(epoch.daysTo(day)), c.format);
                } else {
                    rc = worksheet_write_string(sheet, row, col, utf8(r.render(record, fs)).constData(), nullptr);
                }
                c.longestText = std::max<qsizetype>(c.longestText, 10);
                break;
            }
            case ValueRendering::Kind::Money:
            case ValueRendering::Kind::Decimal:
            case ValueRendering::Kind::General: {
                const double v = record.number(r.field);
                const double shown = r.kind == ValueRendering::Kind::General
                    ? (std::isfinite(v) ? v : std::nan(""))
                    : shownValue(v, r.kind == ValueRendering::Kind::Money ? r.decimals : 2);
                if (std::isnan(shown)) {
                    // What is no number in a sheet is shown as the listing shows it.
                    const QString text = r.render(record, fs);
                    c.longestText = std::max(c.longestText, text.size());
                    rc = worksheet_write_string(sheet, row, col, utf8(text).constData(), nullptr);
                    break;
                }
                c.largest = std::max(c.largest, std::fabs(shown));
                c.negative = c.negative || shown < 0;
                rc = worksheet_write_number(sheet, row, col, shown, c.format);
                break;
            }
            case ValueRendering::Kind::Nothing:
                break;
            }
            ok = rc == LXW_NO_ERROR;
        }
        ++row;
        return ok;
    });
    if (tooMany)
        return failed(QStringLiteral("Não foi possível salvar o arquivo \"%1\": a listagem tem mais linhas do que "
                                     "uma planilha comporta (%2). Salve-a como CSV.")
                          .arg(QDir::toNativeSeparators(path), QStringLiteral("1.048.576")));

    // Wide enough for the widest figure or text, up to a limit past which a
    // text overflows into the empty cells beside it.
    for (size_t i = 0; i < cols.size(); ++i) {
        const Column &c = cols[i];
        double chars = double(c.longestText);
        if (c.largest > 0 || c.negative) {
            ValueRendering r = c.rendering;
            CostRecord widest;
            widest.setNumber(r.field, c.largest);
            chars = std::max(chars, double(r.render(widest, fs).size() + (c.negative ? 1 : 0)));
        }
        const double width = std::min(std::max(c.titleWidth, chars * 1.1) + 2, MaxWidth);
        worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), width, nullptr);
    }

    errno = 0;
    const lxw_error closed = ok ? workbook_close(wb.book) : LXW_ERROR_MEMORY_MALLOC_FAILED;
    const int closeErrno = errno;
    if (ok)
        wb.book = nullptr;
    if (closed != LXW_NO_ERROR)
        return failed(temporaryFailure(closeErrno));

    QFile made(QString::fromUtf8(bookPath));
    SafeFile out(path);
    if (!made.open(QIODevice::ReadOnly))
        return failed(failureText(path, EIO));
    if (!out.open())
        return failed(failureText(path, out.error()));
    bool copied = true;
    while (copied && !made.atEnd()) {
        const QByteArray block = made.read(1 << 20);
        copied = made.error() == QFileDevice::NoError && out.write(block) == block.size();
    }
    if (!copied)
        out.cancel();
    if (!copied || !out.commit())
        return failed(failureText(path, out.error() != 0 ? out.error() : EIO));
    return Result::Saved;
}

} // namespace ListingExport
