// SPDX-License-Identifier: GPL-3.0-or-later
// What the cost window's editors show without the focus: whole figures, each
// in its own display format, also after a refused entry.

#include "tests/ui/CalcWindowTest.h"

class TestCalcDisplay : public CalcWindowTest {
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh CalcWindowFixture for each test function, as in the other window tests.
        fx = std::make_unique<CalcWindowFixture>();
    }

    void cleanup()
    {
        // The window is released before the fixture.
        win.reset();
        fx.reset();
    }

    // Without the focus, every numeric editor shows its whole figure, from
    // a cent to nine hundred million; one that fits is drawn as before.
    void numericEditorsShowWholeFigures_data()
    {
        // The first two columns are SQL literals stored in every money field and every decimal
        // field. The last two are the expected display: money gets "R$ ", a dot between thousands,
        // a comma before two decimals, and any minus sign ahead of R$. For example, 17321.84 shows
        // as R$ 17.321,84 and 25.5 shows as 25,50.
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("moneyShows");
        QTest::addColumn<QString>("decimalShows");
        QTest::newRow("2026 gold quote") << "17321.84"
                                         << "750"
                                         << "R$ 17.321,84"
                                         << "750,00";
        QTest::newRow("six-figure price") << "168000"
                                          << "25.5"
                                          << "R$ 168.000,00"
                                          << "25,50";
        QTest::newRow("largest") << "999999999.99"
                                 << "999999.99"
                                 << "R$ 999.999.999,99"
                                 << "999.999,99";
        QTest::newRow("largest negative") << "-999999999.99"
                                          << "-999999.99"
                                          << "-R$ 999.999.999,99"
                                          << "-999.999,99";
        QTest::newRow("smallest") << "0.01"
                                  << "0.01"
                                  << "R$ 0,01"
                                  << "0,01";
    }

    void numericEditorsShowWholeFigures()
    {
        QFETCH(QString, money);
        QFETCH(QString, decimal);
        QFETCH(QString, moneyShows);
        QFETCH(QString, decimalShows);
        fx->seed();
        const QStringList moneyFields = {
            QStringLiteral("CotacaoOuro"), QStringLiteral("CotacaoPrata"), QStringLiteral("CotacaoRodio"),
            QStringLiteral("PrecoPeca"), QStringLiteral("ValorAdicional"), QStringLiteral("CustoOuro"),
            QStringLiteral("CustoPrata"), QStringLiteral("CustoRodio"), QStringLiteral("VendaOuro"),
            QStringLiteral("VendaPrata"), QStringLiteral("VendaRodio")};
        const QStringList decimalFields = {QStringLiteral("Milesimo"), QStringLiteral("MaoObra"),
                                           QStringLiteral("PesoPeca"), QStringLiteral("MargemLucro")};
        // The values list is built in the same order as moneyFields followed by decimalFields, so
        // the two comma-joined lists line up column by column.
        QStringList values;
        for (int i = 0; i < moneyFields.size(); ++i)
            values << money;
        for (int i = 0; i < decimalFields.size(); ++i)
            values << decimal;
        // Only the supplier value is quoted; the figures go in as bare numeric literals.
        fx->insertRow(QStringLiteral("Fornecedor, ") + (moneyFields + decimalFields).join(QStringLiteral(", ")),
                      QStringLiteral("'Joalheria Ouro Fino', ") + values.join(QStringLiteral(", ")));
        win = fx->openWindow();

        const char *decimalEditors[] = {"edtMilesimo", "edtMaoObra", "edtPesoPeca", "edtMargemLucro"};
        const char *names[] = {"edtCotacaoOuro", "edtCotacaoPrata", "edtCotacaoRodio", "edtMilesimo",
                               "edtMaoObra", "edtPesoPeca", "edtPrecoPeca", "edtAdicional", "edtMargemLucro",
                               "edtCustoOuro", "edtCustoPrata", "edtCustoRodio", "edtPrecoOuro",
                               "edtPrecoPrata", "edtPrecoRodio"};
        for (const char *name : names) {
            QLineEdit *e = editor(name);
            QVERIFY(!e->hasFocus());
            // The editors listed in decimalEditors expect the decimal display, and every other
            // name expects the money display.
            const bool isDecimal = std::any_of(std::begin(decimalEditors), std::end(decimalEditors),
                                               [name](const char *d) { return qstrcmp(d, name) == 0; });
            QCOMPARE(e->text(), isDecimal ? decimalShows : moneyShows);
            // The frame and its padding hold no text.
            const QImage shot = e->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect interior = shot.rect().adjusted(3, 3, -3, -3);
            const QImage inside = shot.copy(interior);
            QRect drawn;
            for (int y = 0; y < inside.height(); ++y)
                for (int x = 0; x < inside.width(); ++x)
                    if (qGray(inside.pixel(x, y)) < 128)
                        drawn |= QRect(x, y, 1, 1);
            QVERIFY2(!drawn.isEmpty(), name);

            // The same text with room to spare, squeezed to the drawn width,
            // must look like what the editor shows.
            const QFontMetrics metrics(e->font());
            // The same text is drawn on white with a 10-pixel margin at the left and 2 pixels
            // above the ascent. Its ink box is then the width of the full, unclipped text.
            QImage wide(metrics.horizontalAdvance(e->text()) + 20, metrics.height() + 4, QImage::Format_RGB32);
            wide.fill(Qt::white);
            {
                QPainter p(&wide);
                p.setFont(e->font());
                p.setPen(Qt::black);
                p.drawText(QPointF(10, 2 + metrics.ascent()), e->text());
            }
            QRect whole;
            for (int y = 0; y < wide.height(); ++y)
                for (int x = 0; x < wide.width(); ++x)
                    if (qGray(wide.pixel(x, y)) < 128)
                        whole |= QRect(x, y, 1, 1);
            // The full text is stretched or squeezed to the size of the editor's ink, ignoring
            // aspect ratio. A likeness above 0.7 means the editor drew the same characters rather
            // than a cut or shortened text. The width check allows the editor's ink to be at most
            // 1 pixel wider than the full text.
            const QImage squeezed = wide.copy(whole).scaled(drawn.size(), Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation);
            const double likeness = inkLikeness(squeezed, inside.copy(drawn));
            QVERIFY2(likeness > 0.7, qPrintable(QStringLiteral("%1 \"%2\": %3 (drawn %4 px of %5)").arg(QLatin1String(name), e->text()).arg(likeness).arg(drawn.width()).arg(whole.width())));
            QVERIFY2(drawn.width() <= whole.width() + 1, name);
        }
    }

    // After a refused entry, told in a real modal box, every editor without
    // the focus shows its display format again, also the one that had the
    // focus for a moment.
    void editorsAfterRefusedEntry_data()
    {
        // Each row gives the editor that refuses input, what is typed into it, a neighbouring
        // editor, and what that neighbour must show afterwards. "31022024" names a 31st of
        // February, and "-" is a minus sign with no digits.
        QTest::addColumn<QString>("refusing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("nextShows");
        QTest::newRow("date that does not exist") << "edtDataCad"
                                                  << "31022024"
                                                  << "edtCotacaoOuro"
                                                  << "R$ 100,00";
        QTest::newRow("lone minus") << "edtAdicional"
                                    << "-"
                                    << "edtMargemLucro"
                                    << "2,00";
    }

    void editorsAfterRefusedEntry()
    {
        QFETCH(QString, refusing);
        QFETCH(QString, typed);
        QFETCH(QString, next);
        QFETCH(QString, nextShows);
        openOnExample();
        MessageBox::setHook({}); // the real box, with its window activation

        // The editor's name is turned into bytes because the editor lookup takes a char pointer.
        enter(refusing.toLatin1().constData());
        typeText(typed);
        QString boxText;
        // The answering step polls every 10 ms until the active modal widget is a QMessageBox. It
        // then saves the box's text and presses Return on the box.
        QTimer::singleShot(0, [&boxText] {
            const std::function<void()> answer = [&boxText, &answer] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box) {
                    QTimer::singleShot(10, answer);
                    return;
                }
                boxText = box->text();
                QTest::keyClick(box, Qt::Key_Return);
            };
            answer();
        });
        // Tab leaves the refusing editor. That is what raises the box, inside its own modal loop,
        // which the timer above answers.
        typeKey(Qt::Key_Tab);
        QTRY_VERIFY(!boxText.isEmpty());
        QTRY_VERIFY(win->focusWidget());
        // After the box closes, the focus returns to the editor that refused the entry.
        QTRY_COMPARE(win->focusWidget()->objectName(), refusing);
        QTRY_COMPARE(editor(next.toLatin1().constData())->text(), nextShows);
        // Every other editor whose name starts with edt must show its value from ExampleShows. The
        // count check, size minus one for the refusing editor that was skipped, confirms that as
        // many editors were compared as ExampleShows expects.
        int compared = 0;
        for (QLineEdit *e : win->findChildren<QLineEdit *>()) {
            if (!e->objectName().startsWith(QLatin1String("edt")) || e->objectName() == refusing)
                continue;
            QVERIFY2(ExampleShows.contains(e->objectName()), qPrintable(e->objectName()));
            QCOMPARE(e->text(), ExampleShows.value(e->objectName()));
            ++compared;
        }
        QCOMPARE(compared, int(ExampleShows.size()) - 1);
    }
};

QTEST_MAIN(TestCalcDisplay)
#include "tst_calcdisplay.moc"
