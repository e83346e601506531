// SPDX-License-Identifier: GPL-3.0-or-later
// The cost window's everyday paths take no exception path: opening it and
// going back to browsing, where the input editors fire the calculation on a
// record that may not be written. Every C++ throw of the process is counted
// by standing in front of the runtime's __cxa_throw, which ELF linking
// allows; hence Linux only.
#include "store/RecordSet.h"
#include "store/StoreError.h"
#include "tests/ui/CalcWindowFixture.h"
#include "ui/ufrmCalc.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <atomic>
#include <cstring>
#include <dlfcn.h>

namespace {

std::atomic<int> thrown{0};

} // namespace

// The compiler's own declaration takes the type as void *.
extern "C" [[noreturn]] void __cxa_throw(void *object, void *type, void (*destroy)(void *))
{
    ++thrown;
    using Throw = void (*)(void *, void *, void (*)(void *));
    static const Throw real = [] {
        Throw f = nullptr;
        void *symbol = dlsym(RTLD_NEXT, "__cxa_throw");
        std::memcpy(&f, &symbol, sizeof f);
        return f;
    }();
    real(object, type, destroy);
    __builtin_unreachable();
}

class TestCalcThrows : public QObject {
    Q_OBJECT
private slots:
    void browsingTakesNoExceptionPath_data()
    {
        QTest::addColumn<bool>("insertAndCancel");
        QTest::newRow("opening over records") << false;
        QTest::newRow("a new record given up") << true;
    }

    void browsingTakesNoExceptionPath()
    {
        QFETCH(bool, insertAndCancel);
        CalcWindowFixture fx;
        fx.seed();
        fx.insertRow(QStringLiteral("Fornecedor, CotacaoOuro, CotacaoPrata, CotacaoRodio, Milesimo, PesoPeca, MargemLucro"),
                     QStringLiteral("'ABC', 100, 900, 250, 750, 2, 2"));
        thrown = 0;
        auto win = fx.openWindow();
        RecordSet *rs = win->dataSet();
        QCOMPARE(rs->recordCount(), 1);
        if (insertAndCancel) {
            typeKey(Qt::Key_Insert);
            QCOMPARE(rs->state(), DataSetState::Insert);
            // The calculation still runs while a record is being written:
            // the editors show the new values and fire it.
            rs->setFloat(Field::CotacaoOuro, 200);
            rs->setFloat(Field::PrecoPeca, 10);
            QCOMPARE(rs->asFloat(Field::CustoOuro), 10.0);
            win->findChild<QAction *>(QStringLiteral("DataSetCancel1"))->trigger();
            QCOMPARE(rs->state(), DataSetState::Browse);
        }
        QCOMPARE(thrown.load(), 0);
        QVERIFY(fx.messages.isEmpty());

        // The counter sees throws, and a write in browse state is still one.
        bool refused = false;
        try {
            rs->setFloat(Field::PesoPeca, 5);
        } catch (const AppError &) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(thrown.load(), 1);
    }
};

QTEST_MAIN(TestCalcThrows)
#include "tst_calcthrows_linux.moc"
