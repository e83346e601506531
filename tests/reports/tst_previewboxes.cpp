// SPDX-License-Identifier: GPL-3.0-or-later
// A save or print that fails is told in the program's own message box, with
// the command's caption: answered here without a modal loop.
#include "ListingFixture.h"

#include "reports/PagePrinting.h"
#include "reports/PageProducer.h"
#include "reports/PrintPreview.h"
#include "widgets/MessageBox.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

// Each row makes one command fail by aiming it at a file inside a folder that does not exist. It
// then checks the single warning the command raises.
class TestPreviewBoxes : public QObject {
    Q_OBJECT
private slots:
    void failuresAreTold_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("says");
        QTest::newRow("PDF") << QStringLiteral("pdf") << QStringLiteral("Salvar como PDF")
                             << QStringLiteral("Não foi possível salvar");
        QTest::newRow("spreadsheet") << QStringLiteral("csv") << QStringLiteral("Salvar como planilha")
                                     << QStringLiteral("Não foi possível salvar");
        QTest::newRow("printing") << QStringLiteral("print") << QStringLiteral("Imprimir")
                                  << QStringLiteral("Não foi possível iniciar a impressão");
    }

    void failuresAreTold()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        QFETCH(QString, says);
        ListingFixture f;
        f.generate(3);
        f.open();
        PageProducer producer(makePpReport1(), f.pipeline);
        PrintPreview preview(producer);
        QTemporaryDir dir;
        // "não-existe" is never created inside the temporary folder, so writing there fails; the
        // extension is the row's command.
        const QString nowhere = dir.filePath(QStringLiteral("não-existe/listagem.") + command);

        QList<MessageRequest> told;
        // The hook records each request and answers 0 instead of showing a box, so no modal loop
        // runs. It is cleared right after the command, so it cannot catch boxes from later tests.
        MessageBox::setHook([&told](const MessageRequest &r) {
            told << r;
            return 0;
        });
        bool done = true;
        if (command == QLatin1String("pdf")) {
            done = preview.savePdf(nowhere);
        } else if (command == QLatin1String("csv")) {
            done = preview.saveCsv(nowhere);
        } else {
            QPrinter printer;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(nowhere);
            // Prints page 1 only, as a PDF file at the same unreachable path.
            done = printPages(producer, printer, 1, 1, &preview);
        }
        MessageBox::setHook({});

        QVERIFY(!done);
        // Exactly one box: the failure is told once, not again by each layer it passes through.
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.front().title, title);
        QCOMPARE(told.front().icon, MessageIcon::Warning);
        QVERIFY2(told.front().text.startsWith(says), qPrintable(told.front().text));
    }
};

QTEST_MAIN(TestPreviewBoxes)
#include "tst_previewboxes.moc"
