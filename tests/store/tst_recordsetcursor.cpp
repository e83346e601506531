// SPDX-License-Identifier: GPL-3.0-or-later
// The record set's cursor: events around a save, save-or-drop before a move,
// sort order, locate, bookmarks and quiet controls.

#include "tests/store/RecordSetTest.h"

class TestRecordSetCursor : public QObject {
    Q_OBJECT
private slots:
    // The Brazilian settings are what the locate rows depend on, such as the comma in "1234,5" and
    // the day-first "05/03/2013", and the sort test takes its collator's locale from these global
    // settings.
    void initTestCase() { FormatSettings::setGlobal(FormatSettings::brazilian()); }

    void eventsArriveInOrderAroundInsertAndPost();
    void saveOrDropBeforeMoves();
    void moveToReachesTheRecordAskedForAfterTheSave();
    void editorHookCanStopASave();
    void sortOrdersWithNullsFirstAndKeepsTheCurrentRecord_data();
    void sortOrdersWithNullsFirstAndKeepsTheCurrentRecord();
    void sortOfRepeatedTextsFollowsTheCollation_data();
    void sortOfRepeatedTextsFollowsTheCollation();
    void sortSavesAModifiedEditAndRepeatsAreNoOps();
    void savedRecordsTakeTheirPlaceInTheSortOrder();
    void locateFollowsTheFieldType_data();
    void locateFollowsTheFieldType();
    void bookmarksReturnToTheRecord();
    void quietControlsNotifyOnceAtTheEnd();
};

// BeforeInsert must see the table as it is after the save, so a modified edit is written before it
// runs. A value set in AfterInsert marks the new record modified, so the next Insert saves it too.
void TestRecordSetCursor::eventsArriveInOrderAroundInsertAndPost()
{
    Fixture f;
    f.add(QStringLiteral("A"), 1);
    QStringList log;
    // Keeps the fixture's own AfterPost handler. The replacement below calls it after logging, so
    // saves still reach the table read at the end of each step.
    auto writeThrough = f.rs->afterPost;
    f.rs->beforeInsert = [&](RecordSet &r) {
        // Logs the row count, which shows whether the save was already written when BeforeInsert
        // ran.
        log << QStringLiteral("beforeInsert rows=%1 state=%2").arg(f.testDb().rowCount()).arg(int(r.state()));
    };
    f.rs->afterInsert = [&](RecordSet &r) {
        log << QStringLiteral("afterInsert new=%1").arg(r.isNewRow(r.recNo()));
        r.setString(Field::Fornecedor, QStringLiteral("carried")); // sets the modified flag
    };
    f.rs->afterPost = [&](RecordSet &r) {
        log << QStringLiteral("afterPost state=%1").arg(int(r.state()));
        writeThrough(r);
    };

    // A modified edit is saved and written before BeforeInsert runs.
    f.rs->edit();
    // Changing a field marks the edit as modified, so the Insert below saves it first instead of
    // dropping it.
    f.rs->setFloat(Field::PesoPeca, 9);
    f.rs->insert();
    QVERIFY(f.rs->modified());
    // The save comes first and leaves the state at the value BeforeInsert then sees. AfterInsert
    // reports a new row.
    QCOMPARE(log, QStringList({QStringLiteral("afterPost state=1"), QStringLiteral("beforeInsert rows=1 state=1"), QStringLiteral("afterInsert new=1")}));
    QCOMPARE(f.testDb().scalar(QStringLiteral("SELECT PesoPeca FROM calc")).toDouble(), 9.0);

    // A new record that received carried values counts as modified: Insert saves it.
    log.clear();
    // The record made by the first Insert was modified by AfterInsert, so this Insert saves it.
    // The table goes from one row to two.
    f.rs->insert();
    QCOMPARE(log.first(), QStringLiteral("afterPost state=1"));
    QCOMPARE(f.testDb().rowCount(), 2);

    // An unmodified edit is dropped: nothing written, no AfterPost.
    f.rs->cancel();
    log.clear();
    f.rs->edit();
    f.rs->insert();
    // Nothing was saved, so the first entry is BeforeInsert, and the table still holds the two
    // rows written above.
    QCOMPARE(log.first(), QStringLiteral("beforeInsert rows=2 state=1"));
}

// Any move first saves a modified edit or drops an unmodified one. Moves past either end only set
// the flags.
void TestRecordSetCursor::saveOrDropBeforeMoves()
{
    Fixture f;
    f.add(QStringLiteral("A"), 1);
    f.add(QStringLiteral("B"), 2);
    f.rs->first(); // B
    f.rs->edit();
    f.rs->setFloat(Field::PesoPeca, 22);
    f.rs->next(); // saved and written before the move
    QCOMPARE(f.rs->state(), DataSetState::Browse);
    QCOMPARE(f.testDb().scalar(QStringLiteral("SELECT PesoPeca FROM calc WHERE Fornecedor = 'B'")).toDouble(), 22.0);

    f.rs->edit();
    // The edit has no changes, so it is dropped and the cursor goes back to record 0, which still
    // holds B.
    f.rs->prior(); // unmodified edit dropped
    QCOMPARE(f.rs->state(), DataSetState::Browse);
    QCOMPARE(f.rs->recordAt(0).text(Field::Fornecedor), QStringLiteral("B"));

    // Moving past either end sets the flags without leaving the list.
    f.rs->prior();
    QVERIFY(f.rs->bof());
    f.rs->last();
    f.rs->next();
    QVERIFY(f.rs->eof());
    // Two records, so the last index is 1. Next past the end leaves the cursor on it.
    QCOMPARE(f.rs->recNo(), 1);
}

// MoveTo picks its target by its place in the list before the save reorders it. Sorted A,B,C,D
// with A renamed Z, the save gives B,C,D,Z, where index 2 is D. C is still reached.
void TestRecordSetCursor::moveToReachesTheRecordAskedForAfterTheSave()
{
    Fixture f;
    for (const char *name : {"A", "B", "C", "D"})
        f.add(QString::fromLatin1(name), 1);
    f.rs->setIndexFieldNames(QStringLiteral("Fornecedor"));
    f.rs->first();
    f.rs->edit();
    f.rs->setString(Field::Fornecedor, QStringLiteral("Z")); // the save moves it to the end
    f.rs->moveTo(2);                                         // "C" at the time of the click
    QCOMPARE(f.rs->asString(Field::Fornecedor), QStringLiteral("C"));

    // Dropping an untouched new record removes its row before the move.
    f.rs->first();
    f.rs->insert();
    // The list is new,B,C,D,Z, and index 2 is C. Dropping the new record shifts C to index 1, and
    // the cursor must still land on it.
    f.rs->moveTo(2); // "C" again: row 2 while the new record stands at 0
    QCOMPARE(f.rs->asString(Field::Fornecedor), QStringLiteral("C"));
    // Four records remain, so the dropped new record left no row behind.
    QCOMPARE(f.rs->recordCount(), 4);
}

// An exception from the updateRecord hook stops the save. The record set stays in Edit with the
// typed value, and the table is unchanged. Insert, which saves before it adds, fails the same way.
void TestRecordSetCursor::editorHookCanStopASave()
{
    Fixture f;
    f.add(QStringLiteral("A"), 1);
    bool refuse = true;
    f.rs->updateRecord = [&] {
        if (refuse)
            throw AbortError();
    };
    f.rs->edit();
    f.rs->setFloat(Field::PesoPeca, 5);
    QVERIFY_THROWS_EXCEPTION(AbortError, f.rs->post());
    QCOMPARE(f.rs->state(), DataSetState::Edit);
    QVERIFY_THROWS_EXCEPTION(AbortError, f.rs->insert());
    QCOMPARE(f.rs->state(), DataSetState::Edit);
    QCOMPARE(f.rs->asFloat(Field::PesoPeca), 5.0);
    // The table still holds the value from add, because neither refused save wrote anything.
    QCOMPARE(f.testDb().scalar(QStringLiteral("SELECT PesoPeca FROM calc")).toDouble(), 1.0);
    refuse = false;
    f.rs->post();
    QCOMPARE(f.testDb().scalar(QStringLiteral("SELECT PesoPeca FROM calc")).toDouble(), 5.0);
}

// Five rows are loaded with nulls spread over the three fields. Each row of expected is the
// supplier list that the sort by that field must produce.
void TestRecordSetCursor::sortOrdersWithNullsFirstAndKeepsTheCurrentRecord_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("expected"); // suppliers in the sorted order
    // Null sorts first. Under this collation lower case comes before upper ("abc" before "Abc"),
    // and the accented "Água" falls between "Abc" and "b".
    QTest::newRow("text, case-sensitive collation")
        << QStringLiteral("Fornecedor")
        << QStringList({QString(), QStringLiteral("abc"), QStringLiteral("Abc"), QStringLiteral("Água"),
                        QStringLiteral("b")});
    // "Água" has a null weight, so it comes first. Then come -1, 2, 3 and 10.
    QTest::newRow("number") << QStringLiteral("PesoPeca")
                            << QStringList({QStringLiteral("Água"), QStringLiteral("b"), QStringLiteral("Abc"),
                                            QStringLiteral("abc"), QString()});
    // Three rows have a null date and tie, so only their membership is fixed. Then come 2013 and
    // 2014.
    QTest::newRow("date") << QStringLiteral("DataCad")
                          << QStringList({QStringLiteral("abc"), QStringLiteral("Abc"), QStringLiteral("b"),
                                          QString(), QStringLiteral("Água")});
}

void TestRecordSetCursor::sortOrdersWithNullsFirstAndKeepsTheCurrentRecord()
{
    QFETCH(QString, field);
    QFETCH(QStringList, expected);
    Fixture f;
    f.testDb().insertRow(QStringLiteral("Fornecedor, PesoPeca, DataCad"), QStringLiteral("'b', -1, NULL"));
    f.testDb().insertRow(QStringLiteral("Fornecedor, PesoPeca, DataCad"), QStringLiteral("'Abc', 2, NULL"));
    f.testDb().insertRow(QStringLiteral("Fornecedor, PesoPeca, DataCad"), QStringLiteral("NULL, 10, '2013-01-01'"));
    f.testDb().insertRow(QStringLiteral("Fornecedor, PesoPeca, DataCad"), QStringLiteral("'Água', NULL, '2014-01-01'"));
    f.testDb().insertRow(QStringLiteral("Fornecedor, PesoPeca, DataCad"), QStringLiteral("'abc', 3, NULL"));
    f.reopen();
    // Index 2 is the third row inserted, whose supplier is null. The value read below identifies
    // it, so the test can check that sorting keeps the cursor on it.
    f.rs->moveTo(2); // the record with no supplier
    const qint32 currentId = f.rs->asInteger();
    f.rs->setIndexFieldNames(field);
    QStringList order;
    for (int i = 0; i < f.rs->recordCount(); ++i)
        order << f.rs->recordAt(i).text(Field::Fornecedor);
    // Records with equal keys have no fixed order; compare keys where they tie.
    if (field == QLatin1String("DataCad")) {
        // The three null-date rows may come in any order, so only their set is compared. The two
        // dated rows must follow in order.
        QCOMPARE(QSet<QString>(order.begin(), order.begin() + 3), QSet<QString>(expected.begin(), expected.begin() + 3));
        QCOMPARE(order.mid(3), expected.mid(3));
    } else {
        QCOMPARE(order, expected);
    }
    QCOMPARE(f.rs->asInteger(), currentId);
}

// Many records sharing few texts, among them texts that differ in their
// characters but collate as equal ("José" precomposed and decomposed):
// accents, case, digits, blanks and nulls in the collation's order, nulls
// first, and records with equal texts in the order they had. Suppliers
// share their characters once loaded, references do not.
void TestRecordSetCursor::sortOfRepeatedTextsFollowsTheCollation_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("count");
    QTest::newRow("Fornecedor") << QStringLiteral("Fornecedor") << 300;
    QTest::newRow("Referencia") << QStringLiteral("Referencia") << 300;
    // Enough distinct texts that their keys are made on two threads.
    QTest::newRow("Referencia, many") << QStringLiteral("Referencia") << 30000;
}

void TestRecordSetCursor::sortOfRepeatedTextsFollowsTheCollation()
{
    QFETCH(QString, field);
    QFETCH(int, count);
    // Dereferenced without a check, so the data rows must name fields that exist.
    const Field f = *fieldByName(field);
    const QStringList pool = {QStringLiteral("b"), QStringLiteral("Abc"), QStringLiteral("abc"),
                              QStringLiteral("Água"), QStringLiteral("agua"), QStringLiteral("Jos\u00e9"),
                              QStringLiteral("Jose\u0301"), QString(QLatin1String("")), QStringLiteral("Z"),
                              QStringLiteral("z"), QString(), QStringLiteral("B4"), QStringLiteral("84"),
                              QStringLiteral("10 Ouro"), QStringLiteral("AN-1002"), QStringLiteral("AN-102"),
                              QStringLiteral("an-102"), QStringLiteral("Ânfora 2"), QStringLiteral("anel")};
    Fixture fx;
    QStringList stored;
    // Wraps the inserts in one transaction, so up to 30000 rows are committed at once.
    fx.testDb().exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < count; ++i) {
        // The stride spreads the pool over the rows. For example, i=2 gives (14+0)%19=14,
        // "AN-1002", and i=13 gives (91+1)%19=16, "an-102".
        QString t = pool.at((i * 7 + i / 13) % pool.size());
        // Most texts distinct when there are many, the repeats kept.
        if (count > 300 && !t.isNull() && i % 3 != 0)
            t += QStringLiteral(" %1").arg(i % 9973);
        stored << t;
        // PesoPeca stores the loop index, so each sorted record can be traced back to its entry in
        // stored. Null texts are written as SQL NULL, not as a quoted empty string.
        fx.testDb().insertRow(field + QStringLiteral(", PesoPeca"),
                              QStringLiteral("%1, %2").arg(t.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + t + QLatin1Char('\'')).arg(i));
    }
    fx.testDb().exec(QStringLiteral("COMMIT"));
    fx.reopen();
    fx.rs->setIndexFieldNames(field);

    QCollator collator(FormatSettings::global().locale);
    // Case-sensitive, to match the order the record set is expected to use, where case separates
    // "abc" from "Abc".
    collator.setCaseSensitivity(Qt::CaseSensitive);
    QSet<int> seen;
    for (int i = 0; i < fx.rs->recordCount(); ++i) {
        const CostRecord &r = fx.rs->recordAt(i);
        const int origin = int(r.number(Field::PesoPeca));
        seen.insert(origin);
        // A null and an empty text must stay distinct after loading and sorting.
        QCOMPARE(r.isNull(f), stored.at(origin).isNull());
        QCOMPARE(r.text(f), stored.at(origin).isNull() ? QString() : stored.at(origin));
        if (i == 0)
            continue;
        const CostRecord &before = fx.rs->recordAt(i - 1);
        const int beforeOrigin = int(before.number(Field::PesoPeca));
        if (r.isNull(f)) {
            // Nulls must form an unbroken run at the start. Among themselves they keep the order
            // in which they were inserted.
            QVERIFY2(before.isNull(f), qPrintable(QStringLiteral("null after a text at %1").arg(i)));
            QVERIFY(beforeOrigin < origin);
        } else if (!before.isNull(f)) {
            const int order = collator.compare(before.text(f), r.text(f));
            QVERIFY2(order <= 0, qPrintable(before.text(f) + QStringLiteral(" before ") + r.text(f)));
            // Texts the collator calls equal, such as the two spellings of "José", must keep their
            // insertion order. This makes the sort stable.
            if (order == 0)
                QVERIFY2(beforeOrigin < origin, qPrintable(QStringLiteral("equal texts out of order at %1").arg(i)));
        }
    }
    // Every inserted row must appear exactly once after sorting.
    QCOMPARE(seen.size(), count);
}

void TestRecordSetCursor::sortSavesAModifiedEditAndRepeatsAreNoOps()
{
    Fixture f;
    f.add(QStringLiteral("B"), 1);
    f.add(QStringLiteral("A"), 2);
    f.rs->edit();
    f.rs->setString(Field::Fornecedor, QStringLiteral("C"));
    // Setting the sort while a modified edit is open saves it first. The renamed record then sorts
    // as B, C and keeps the cursor at index 1.
    f.rs->setIndexFieldNames(QStringLiteral("Fornecedor"));
    QCOMPARE(f.testDb().scalar(QStringLiteral("SELECT count(*) FROM calc WHERE Fornecedor = 'C'")).toInt(), 1);
    QCOMPARE(f.rs->asString(Field::Fornecedor), QStringLiteral("C"));
    QCOMPARE(f.rs->recNo(), 1);

    QSignalSpy reset(f.rs.get(), &RecordSet::listReset);
    // Asking for the order already in use changes nothing, so no listReset is sent.
    f.rs->setIndexFieldNames(QStringLiteral("Fornecedor"));
    QCOMPARE(reset.count(), 0);
    // An unknown field name raises an error naming the field.
    QCOMPARE(messageOf([&] { f.rs->setIndexFieldNames(QStringLiteral("Nada")); }),
             QStringLiteral("Field 'Nada' not found"));
}

void TestRecordSetCursor::savedRecordsTakeTheirPlaceInTheSortOrder()
{
    Fixture f;
    f.add(QStringLiteral("B"), 1);
    f.add(QStringLiteral("D"), 2);
    f.rs->setIndexFieldNames(QStringLiteral("Fornecedor"));
    f.rs->first();
    // Under the sort, the added C lands between B and D, and the cursor follows it to index 1.
    f.add(QStringLiteral("C"), 3);
    QCOMPARE(f.rs->recNo(), 1);
    f.rs->edit();
    f.rs->setString(Field::Fornecedor, QStringLiteral("E"));
    // Renamed to E, the saved record moves from index 1 to the end, and the cursor follows it.
    f.rs->post();
    QCOMPARE(f.rs->recNo(), 2);
    QCOMPARE(f.rs->asString(Field::Fornecedor), QStringLiteral("E"));
}

// Each row gives a field, the text to locate and the supplier expected at the match. Text matches
// a prefix in any case, but accents must match. Numbers and dates are read in the global notation
// and must equal the value exactly.
void TestRecordSetCursor::locateFollowsTheFieldType_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found"); // supplier of the match, empty for none
    QTest::newRow("prefix, any case") << QStringLiteral("Fornecedor") << QStringLiteral("ab") << QStringLiteral("ABC Ltda");
    // "ABC Ltda" comes before "abacate" in load order, so it is the match found.
    QTest::newRow("first in order wins") << QStringLiteral("Fornecedor") << QStringLiteral("a") << QStringLiteral("ABC Ltda");
    QTest::newRow("accents count") << QStringLiteral("Fornecedor") << QStringLiteral("agua") << QString();
    QTest::newRow("accented prefix") << QStringLiteral("Fornecedor") << QStringLiteral("ÁG") << QStringLiteral("Água Viva");
    QTest::newRow("empty text") << QStringLiteral("Fornecedor") << QString() << QString();
    QTest::newRow("longer than value") << QStringLiteral("Fornecedor") << QStringLiteral("ABC Ltda e mais") << QString();
    // If the star were a wildcard, "ABC Ltda" would match first. Here only the supplier that
    // literally starts with "A*" is found.
    QTest::newRow("star is literal") << QStringLiteral("Fornecedor") << QStringLiteral("A*") << QStringLiteral("A*B");
    QTest::newRow("number in locale notation") << QStringLiteral("PesoPeca") << QStringLiteral("1234,5") << QStringLiteral("Água Viva");
    QTest::newRow("number, other separator") << QStringLiteral("PesoPeca") << QStringLiteral("1234.5") << QString();
    // "123" does not match 1234.5, because numbers are compared as whole values, not as text
    // prefixes.
    QTest::newRow("number prefix is not a match") << QStringLiteral("PesoPeca") << QStringLiteral("123") << QString();
    QTest::newRow("unreadable number") << QStringLiteral("PesoPeca") << QStringLiteral("abc") << QString();
    QTest::newRow("date") << QStringLiteral("DataCad") << QStringLiteral("05/03/2013") << QStringLiteral("A*B");
    QTest::newRow("date that does not exist") << QStringLiteral("DataCad") << QStringLiteral("31/02/2013") << QString();
}

void TestRecordSetCursor::locateFollowsTheFieldType()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, found);
    Fixture f;
    f.testDb().insertRow(QStringLiteral("Fornecedor, PesoPeca"), QStringLiteral("'Zeta', 1"));
    f.testDb().insertRow(QStringLiteral("Fornecedor, PesoPeca"), QStringLiteral("'ABC Ltda', 2"));
    f.testDb().insertRow(QStringLiteral("Fornecedor, PesoPeca"), QStringLiteral("'Água Viva', 1234.5"));
    f.testDb().insertRow(QStringLiteral("Fornecedor, DataCad"), QStringLiteral("'A*B', '2013-03-05'"));
    f.testDb().insertRow(QStringLiteral("Fornecedor"), QStringLiteral("'abacate'"));
    f.reopen();
    // A failed locate leaves the cursor where it was. On a fresh open that is the first row, Zeta,
    // which the next check relies on.
    QCOMPARE(f.rs->locate(field, text), !found.isEmpty());
    QCOMPARE(f.rs->asString(Field::Fornecedor), found.isEmpty() ? QStringLiteral("Zeta") : found);
}

// A bookmark finds its record again after a re-sort moves it. It is no longer valid once that
// record is deleted.
void TestRecordSetCursor::bookmarksReturnToTheRecord()
{
    Fixture f;
    for (int i = 0; i < 5; ++i)
        f.add(QStringLiteral("R%1").arg(i), i);
    f.rs->moveTo(3);
    const auto mark = f.rs->bookmark();
    const QString name = f.rs->asString(Field::Fornecedor);
    // Sorting and moving to the first record move the cursor away, so the jump below is a real
    // test of the bookmark.
    f.rs->setIndexFieldNames(QStringLiteral("PesoPeca"));
    f.rs->first();
    f.rs->gotoBookmark(mark);
    QCOMPARE(f.rs->asString(Field::Fornecedor), name);
    f.rs->deleteRecord();
    QVERIFY(!f.rs->bookmarkValid(mark));
}

// While controls are disabled, moves send no currentChanged. Enabling them sends one signal
// however many moves took place.
void TestRecordSetCursor::quietControlsNotifyOnceAtTheEnd()
{
    Fixture f;
    for (int i = 0; i < 3; ++i)
        f.add(QStringLiteral("R%1").arg(i), i);
    QSignalSpy moved(f.rs.get(), &RecordSet::currentChanged);
    f.rs->disableControls();
    f.rs->first();
    while (!f.rs->eof())
        f.rs->next();
    QCOMPARE(moved.count(), 0);
    f.rs->enableControls();
    QCOMPARE(moved.count(), 1);
}

// Runs the tests without a GUI application, since only the record set and its signals are
// exercised.
QTEST_GUILESS_MAIN(TestRecordSetCursor)
#include "tst_recordsetcursor.moc"
