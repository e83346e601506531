// SPDX-License-Identifier: GPL-3.0-or-later
// The record set against calc.db: loading, what each change writes to the file,
// and the faults another program causes.

#include "tests/store/RecordSetTest.h"

// QtTest runs each private slot below as a test after initTestCase, and every test builds its own
// Fixture.
class TestRecordSet : public QObject {
    Q_OBJECT
private slots:
    // Set once before the first test, so every test runs under the same Brazilian format settings.
    void initTestCase() { FormatSettings::setGlobal(FormatSettings::brazilian()); }

    void emptyDatabaseOpensEmptyAndEditInserts();
    void idsComeFromTheEngineAndAreNeverReused();
    void insertEditDeleteRoundTripThroughTheFile();
    void emptyTextAndNullAreDistinctAndBothFoundAgain();
    void textsAreStoredLiterally_data();
    void textsAreStoredLiterally();
    void insertNamesOnlyTheFieldsThatGotAValue();
    void cancelAndDeleteOfANewRecordWriteNothing();
    void insertPlacesTheRecordBeforeTheCurrentOne();
    void commandErrorsCarryTheirMessages();
    void unchangedEditSendsNoStatement();
    void lockedFileKeepsTheChangePendingAndSendsItOnce();
    void rowChangedOrDeletedByAnotherProgramIsReported_data();
    void rowChangedOrDeletedByAnotherProgramIsReported();
    void valuesTheProgramDidNotWriteLoadButDoNotMatch();
};

void TestRecordSet::emptyDatabaseOpensEmptyAndEditInserts()
{
    Fixture f;
    QVERIFY(f.rs->isEmpty());
    // An empty set has no current record, so recNo is -1 and a field reads as null.
    QCOMPARE(f.rs->recNo(), -1);
    QCOMPARE(f.rs->state(), DataSetState::Browse);
    QVERIFY(f.rs->isNull(Field::Fornecedor));

    QStringList events;
    f.rs->beforeInsert = [&](RecordSet &) { events << QStringLiteral("before"); };
    f.rs->afterInsert = [&](RecordSet &) { events << QStringLiteral("after"); };
    // Edit on an empty set starts an insert instead, firing beforeInsert then afterInsert; the new
    // record counts at once but is not modified until a field gets a value.
    f.rs->edit();
    QCOMPARE(f.rs->state(), DataSetState::Insert);
    QCOMPARE(events, QStringList({QStringLiteral("before"), QStringLiteral("after")}));
    QCOMPARE(f.rs->recordCount(), 1);
    QVERIFY(!f.rs->modified());
}

void TestRecordSet::idsComeFromTheEngineAndAreNeverReused()
{
    Fixture f;
    f.add(QStringLiteral("A"), 1);
    // The Id is the one the engine assigned on insert; after that row is deleted, the next insert
    // gets 4, not 3, so a freed Id is not handed out again.
    QCOMPARE(f.rs->asInteger(), 3);
    QCOMPARE(f.rs->state(), DataSetState::Browse);
    QVERIFY(!f.rs->modified());
    f.rs->deleteRecord();
    // The delete is written to the file at once, leaving no row.
    QCOMPARE(f.testDb().rowCount(), 0);
    f.add(QStringLiteral("B"), 2);
    QCOMPARE(f.rs->asInteger(), 4);
    QCOMPARE(f.rs->pendingCount(), 0);
}

void TestRecordSet::insertEditDeleteRoundTripThroughTheFile()
{
    Fixture f;
    f.rs->insert();
    f.rs->setString(Field::Fornecedor, QStringLiteral("Ouro Fino"));
    f.rs->setString(Field::Referencia, QStringLiteral("AN-01"));
    f.rs->setDate(QDate(2013, 3, 5));
    f.rs->setFloat(Field::CotacaoOuro, 100);
    // Written as a double and read back below as 0.333333333333333, fifteen significant digits.
    f.rs->setFloat(Field::PesoPeca, 1.0 / 3.0);
    f.rs->post();
    f.add(QStringLiteral("Prata & Cia"), 2);

    QCOMPARE(f.testDb().scalar(QStringLiteral("SELECT DataCad FROM calc WHERE Id = 3")).toString(),
             QStringLiteral("2013-03-05"));
    QCOMPARE(f.testDb().scalar(QStringLiteral("SELECT PesoPeca FROM calc WHERE Id = 3")).toDouble(), 0.333333333333333);

    // Edit the first one again (now last: B went in before it): the update
    // finds its row by the Id it learnt and the stored values.
    f.rs->last();
    f.rs->edit();
    f.rs->setFloat(Field::CotacaoOuro, 120.5);
    // Clearing makes Referencia NULL in the row, which the update must write and the reload must
    // show as null.
    f.rs->clearField(Field::Referencia);
    f.rs->post();
    QVERIFY(f.failures.isEmpty());

    // Reloading reads the file in Id order, so Ouro Fino, Id 3, comes first and B second.
    f.reopen();
    QCOMPARE(f.rs->recordCount(), 2);
    f.rs->first();
    QCOMPARE(f.rs->asString(Field::Fornecedor), QStringLiteral("Ouro Fino"));
    QCOMPARE(f.rs->asFloat(Field::CotacaoOuro), 120.5);
    QVERIFY(f.rs->isNull(Field::Referencia));
    QCOMPARE(f.rs->asDate(), QDate(2013, 3, 5));
    QCOMPARE(f.rs->asFloat(Field::PesoPeca), 0.333333333333333);

    f.rs->next();
    f.rs->deleteRecord();
    f.reopen();
    QCOMPARE(f.rs->recordCount(), 1);
    QCOMPARE(f.testDb().rowCount(), 1);
}

void TestRecordSet::emptyTextAndNullAreDistinctAndBothFoundAgain()
{
    Fixture f;
    f.rs->insert();
    // A null QString still goes in as empty text, not NULL, as typeof shows below; clearing
    // Referencia after giving it a value makes it NULL.
    f.rs->setString(Field::Fornecedor, QString());
    f.rs->setString(Field::Referencia, QStringLiteral("x"));
    f.rs->clearField(Field::Referencia);
    f.rs->post();
    QCOMPARE(f.testDb().scalar(QStringLiteral("SELECT typeof(Fornecedor) FROM calc")).toString(), QStringLiteral("text"));
    QCOMPARE(f.testDb().scalar(QStringLiteral("SELECT typeof(Referencia) FROM calc")).toString(), QStringLiteral("null"));

    f.reopen();
    QVERIFY(!f.rs->isNull(Field::Fornecedor));
    QVERIFY(f.rs->isNull(Field::Referencia));
    // The update's row condition must find '' with = and NULL with IS NULL.
    f.rs->edit();
    f.rs->setFloat(Field::PesoPeca, 7);
    f.rs->post();
    QVERIFY(f.failures.isEmpty());
    QCOMPARE(f.testDb().scalar(QStringLiteral("SELECT PesoPeca FROM calc")).toDouble(), 7.0);
    // The delete's row condition has to match the same '' and NULL values.
    f.rs->deleteRecord();
    QVERIFY(f.failures.isEmpty());
    QCOMPARE(f.testDb().rowCount(), 0);
}

void TestRecordSet::textsAreStoredLiterally_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("apostrophe") << QStringLiteral("D'Ouro") << QStringLiteral("D'Ouro");
    QTest::newRow("accents") << QStringLiteral("Referência Ção") << QStringLiteral("Referência Ção");
    // Stored as plain text: the table still exists afterwards, as the delete below still finds its
    // row.
    QTest::newRow("sql fragment") << QStringLiteral("x'); DROP TABLE calc; --")
                                  << QStringLiteral("x'); DROP TABLE calc; --");
    // Leading and trailing blanks are kept, not trimmed.
    QTest::newRow("blanks kept") << QStringLiteral("  a  ") << QStringLiteral("  a  ");
    // Longer texts are cut: 600 characters come back as 510, both from the record set and from the
    // file.
    QTest::newRow("600 characters") << QString(600, QLatin1Char('z')) << QString(510, QLatin1Char('z'));
}

void TestRecordSet::textsAreStoredLiterally()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Fixture f;
    f.add(text, 1);
    // The record set holds the stored form, cut if needed, right after the add, not only after a
    // reload.
    QCOMPARE(f.rs->asString(Field::Fornecedor), expected);
    QCOMPARE(f.testDb().scalar(QStringLiteral("SELECT Fornecedor FROM calc")).toString(), expected);
    f.reopen();
    QCOMPARE(f.rs->asString(Field::Fornecedor), expected);
    // ...and its own row condition finds it again.
    f.rs->deleteRecord();
    QVERIFY(f.failures.isEmpty());
    QCOMPARE(f.testDb().rowCount(), 0);
}

void TestRecordSet::insertNamesOnlyTheFieldsThatGotAValue()
{
    Fixture f;
    f.rs->insert();
    f.rs->setFloat(Field::MargemLucro, 2);
    f.rs->clearField(Field::PesoPeca); // set to null counts as given
    f.rs->post();
    QCOMPARE(f.testDb().scalar(QStringLiteral("SELECT count(*) FROM calc WHERE MargemLucro = 2 AND PesoPeca IS NULL")).toInt(), 1);

    // A new record saved without any value still becomes a row.
    f.rs->insert();
    // A post with no value set still writes a row, and the engine gives it Id 4.
    f.rs->post();
    QVERIFY(f.failures.isEmpty());
    QCOMPARE(f.testDb().rowCount(), 2);
    QCOMPARE(f.rs->asInteger(), 4);
}

void TestRecordSet::cancelAndDeleteOfANewRecordWriteNothing()
{
    Fixture f;
    f.add(QStringLiteral("A"), 1);
    int deletes = 0;
    // Keeps the fixture's afterDelete handler and calls it from the wrapper, so counting deletes
    // does not stop the write-through.
    auto writeThrough = f.rs->afterDelete;
    f.rs->afterDelete = [&](RecordSet &r) { ++deletes; writeThrough(r); };

    f.rs->insert();
    f.rs->setString(Field::Fornecedor, QStringLiteral("novo"));
    // Cancel drops the unsaved record; the set is back to one record, with A current.
    f.rs->cancel();
    QCOMPARE(f.rs->recordCount(), 1);
    QCOMPARE(f.rs->asString(Field::Fornecedor), QStringLiteral("A"));

    f.rs->insert();
    f.rs->setString(Field::Fornecedor, QStringLiteral("novo"));
    // Deleting a record that was never posted only discards it: afterDelete is not called, and the
    // file keeps one row.
    f.rs->deleteRecord();
    QCOMPARE(deletes, 0);
    QCOMPARE(f.rs->state(), DataSetState::Browse);
    QCOMPARE(f.rs->recordCount(), 1);
    QCOMPARE(f.testDb().rowCount(), 1);
}

void TestRecordSet::insertPlacesTheRecordBeforeTheCurrentOne()
{
    Fixture f;
    f.add(QStringLiteral("A"), 1);
    f.add(QStringLiteral("B"), 2); // inserted before A
    QCOMPARE(f.rs->recordAt(0).text(Field::Fornecedor), QStringLiteral("B"));
    // A is the last record here, so C goes in between B and A.
    f.rs->last();
    f.add(QStringLiteral("C"), 3); // before A, the last
    QStringList order;
    for (int i = 0; i < f.rs->recordCount(); ++i)
        order << f.rs->recordAt(i).text(Field::Fornecedor);
    QCOMPARE(order, QStringList({QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    // The next opening shows them in Id order.
    f.reopen();
    order.clear();
    for (int i = 0; i < f.rs->recordCount(); ++i)
        order << f.rs->recordAt(i).text(Field::Fornecedor);
    // Insertion order within the record set is not stored; after a reload the rows come back A, B,
    // C.
    QCOMPARE(order, QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
}

void TestRecordSet::commandErrorsCarryTheirMessages()
{
    Fixture f;
    // Delete on an empty set raises an error with this message, which messageOf captures.
    QCOMPARE(messageOf([&] { f.rs->deleteRecord(); }),
             QStringLiteral("Cannot perform this operation on an empty dataset"));
    f.add(QStringLiteral("A"), 1);
    // Setting a field in Browse state raises an error and leaves the value at 1.0 and the record
    // unmodified.
    QCOMPARE(messageOf([&] { f.rs->setFloat(Field::PesoPeca, 5); }),
             QStringLiteral("Dataset not in edit or insert mode"));
    QCOMPARE(f.rs->asFloat(Field::PesoPeca), 1.0);
    QVERIFY(!f.rs->modified());
}

void TestRecordSet::unchangedEditSendsNoStatement()
{
    Fixture f;
    f.add(QStringLiteral("A"), 1);
    // With the file locked any statement would fail; none is sent.
    f.testDb().exec(QStringLiteral("BEGIN EXCLUSIVE"));
    f.rs->edit();
    // PesoPeca already holds 1, so the post finds no change and sends nothing; any statement would
    // have failed on the exclusive lock and shown up in failures.
    f.rs->setFloat(Field::PesoPeca, 1); // same value
    f.rs->post();
    f.testDb().exec(QStringLiteral("COMMIT"));
    QVERIFY(f.failures.isEmpty());
    QCOMPARE(f.rs->pendingCount(), 0);
}

void TestRecordSet::lockedFileKeepsTheChangePendingAndSendsItOnce()
{
    Fixture f;
    f.add(QStringLiteral("A"), 1);
    QSignalSpy pendingSpy(f.rs.get(), &RecordSet::pendingCountChanged);

    f.testDb().exec(QStringLiteral("BEGIN IMMEDIATE")); // the other program's RESERVED lock
    // B's insert fails on the lock and is kept pending instead of lost.
    f.add(QStringLiteral("B"), 2);
    f.rs->edit();
    f.rs->setFloat(Field::PesoPeca, 3);
    f.rs->post();
    QCOMPARE(f.failures.size(), 2); // each write-through reports B's insert again
    QCOMPARE(f.failures.first().reason, WriteFailure::Reason::Locked);
    QCOMPARE(f.failures.first().change, WriteFailure::Change::Insert);
    QVERIFY(!f.failures.first().engineMessage.isEmpty());
    // One record, one pending change: the edit of a record whose insert failed
    // is folded into that insert.
    QCOMPARE(f.rs->pendingCount(), 1);
    // Failed writes change the pending count, which pendingCountChanged reports.
    QVERIFY(!pendingSpy.isEmpty());
    // The edited value stays in the record while it waits to be sent.
    QCOMPARE(f.rs->asFloat(Field::PesoPeca), 3.0);
    f.testDb().exec(QStringLiteral("COMMIT"));

    f.failures.clear();
    f.rs->last();
    f.rs->deleteRecord(); // deletes A; the write-through also sends B
    QVERIFY(f.failures.isEmpty());
    QCOMPARE(f.rs->pendingCount(), 0);
    QCOMPARE(f.testDb().rowCount(), 1);
    // B reaches the file once, already holding PesoPeca 3 from the folded edit.
    QCOMPARE(f.testDb().scalar(QStringLiteral("SELECT count(*) FROM calc WHERE Fornecedor = 'B' AND PesoPeca = 3")).toInt(), 1);
    // Sent once: another write-through sends nothing more.
    QCOMPARE(f.rs->applyUpdates(-1), 0);
    QCOMPARE(f.testDb().rowCount(), 1);
    QCOMPARE(f.testDb().integrityCheck(), QStringLiteral("ok"));
}

void TestRecordSet::rowChangedOrDeletedByAnotherProgramIsReported_data()
{
    QTest::addColumn<QString>("otherProgram");
    // When true the test deletes the record after the other program's change; otherwise it edits
    // it.
    QTest::addColumn<bool>("deleteInWindow");
    QTest::newRow("changed, then edited") << QStringLiteral("UPDATE calc SET PesoPeca = 99") << false;
    QTest::newRow("deleted, then edited") << QStringLiteral("DELETE FROM calc") << false;
    QTest::newRow("changed, then deleted") << QStringLiteral("UPDATE calc SET Fornecedor = 'X'") << true;
}

void TestRecordSet::rowChangedOrDeletedByAnotherProgramIsReported()
{
    QFETCH(QString, otherProgram);
    QFETCH(bool, deleteInWindow);
    Fixture f;
    f.add(QStringLiteral("A"), 1);
    // The test connection plays the other program, changing or deleting A's row behind the record
    // set.
    f.testDb().exec(otherProgram);
    // A snapshot of the file's rows; when the row was deleted, group_concat yields NULL, read as
    // an empty string, so the comparison still holds.
    const QString before = f.testDb().scalar(QStringLiteral("SELECT group_concat(Fornecedor || ':' || PesoPeca) FROM calc")).toString();
    if (deleteInWindow) {
        f.rs->deleteRecord();
    } else {
        f.rs->edit();
        f.rs->setFloat(Field::PesoPeca, 5);
        f.rs->post();
    }
    QCOMPARE(f.failures.size(), 1);
    QCOMPARE(f.failures.first().reason, WriteFailure::Reason::RowChanged);
    // The refused change stays pending rather than being dropped, and the file keeps the other
    // program's values.
    QCOMPARE(f.rs->pendingCount(), 1);
    QCOMPARE(f.testDb().scalar(QStringLiteral("SELECT group_concat(Fornecedor || ':' || PesoPeca) FROM calc")).toString(), before);
}

void TestRecordSet::valuesTheProgramDidNotWriteLoadButDoNotMatch()
{
    Fixture f;
    // Values the program would not write: a double with sixteen digits after the point, a date
    // with a time, and text in a number column.
    f.testDb().insertRow(QStringLiteral("Fornecedor, PesoPeca, DataCad, CotacaoOuro"),
                         QStringLiteral("'A', 0.1234567890123456, '2013-03-05 14:30:00', 'abc'"));
    f.reopen();
    // Each loads in the program's form: the double rounded to fifteen digits, the date without its
    // time, and 'abc' as 0.0, yet not null.
    QCOMPARE(f.rs->asFloat(Field::PesoPeca), 0.123456789012346);
    QCOMPARE(f.rs->asDate(), QDate(2013, 3, 5));
    QCOMPARE(f.rs->asFloat(Field::CotacaoOuro), 0.0);
    QVERIFY(!f.rs->isNull(Field::CotacaoOuro));
    // The row condition cannot find such a row: reported, nothing written.
    f.rs->edit();
    f.rs->setString(Field::Referencia, QStringLiteral("r"));
    f.rs->post();
    QCOMPARE(f.failures.size(), 1);
    QCOMPARE(f.failures.first().reason, WriteFailure::Reason::ForeignValues);
    // Referencia stays NULL in the file, because the update was not written.
    QVERIFY(f.testDb().scalar(QStringLiteral("SELECT Referencia FROM calc")).isNull());
}

QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
