#include "tests/ui/CalcWindowFixture.h"

#include "format/FormatSettings.h"
#include "store/CalcSchema.h"
#include "ui/ufrmCalc.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <sqlite3.h>

CalcWindowFixture::CalcWindowFixture()
    : m_oldHome(qgetenv("XDG_DATA_HOME"))
{
    FormatSettings::setGlobal(FormatSettings::brazilian());
    qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
    MessageBox::setHook([this](const MessageRequest &request) {
        messages.append(request);
        if (!answers.isEmpty())
            return answers.takeFirst();
        return request.escapeButton >= 0 ? request.escapeButton : 0;
    });
}

CalcWindowFixture::~CalcWindowFixture()
{
    MessageBox::setHook({});
    closeOther();
    qputenv("XDG_DATA_HOME", m_oldHome);
}

QString CalcWindowFixture::databasePath() const
{
    return m_home.path() + QStringLiteral("/tavrelun/calc.db");
}

void CalcWindowFixture::seed()
{
    QDir().mkpath(m_home.path() + QStringLiteral("/tavrelun"));
    const std::string error = CalcSchema::createSeedDatabase(databasePath().toUtf8().constData());
    if (!error.empty())
        qFatal("cannot seed: %s", error.c_str());
}

sqlite3 *CalcWindowFixture::other()
{
    if (!m_other
        && sqlite3_open_v2(databasePath().toUtf8().constData(), &m_other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("cannot open the second connection");
    return m_other;
}

void CalcWindowFixture::closeOther()
{
    if (m_other) {
        sqlite3_close_v2(m_other);
        m_other = nullptr;
    }
}

int CalcWindowFixture::execRc(const QString &sql)
{
    return sqlite3_exec(other(), sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

void CalcWindowFixture::exec(const QString &sql)
{
    const int rc = execRc(sql);
    if (rc != SQLITE_OK)
        qFatal("SQL failed (%d): %s", rc, qPrintable(sql));
}

QVariant CalcWindowFixture::scalar(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(other(), sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(other()));
    QVariant result;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        switch (sqlite3_column_type(stmt, 0)) {
        case SQLITE_INTEGER:
            result = QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, 0));
            break;
        case SQLITE_FLOAT:
            result = sqlite3_column_double(stmt, 0);
            break;
        case SQLITE_NULL:
            break;
        default:
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            break;
        }
    }
    sqlite3_finalize(stmt);
    return result;
}

qint64 CalcWindowFixture::insertRow(const QString &columns, const QString &literals)
{
    exec(QStringLiteral("INSERT INTO calc (%1) VALUES (%2)").arg(columns, literals));
    return sqlite3_last_insert_rowid(other());
}

std::unique_ptr<TfrmCalc> CalcWindowFixture::openWindow()
{
    auto window = std::make_unique<TfrmCalc>();
    window->show();
    QApplication::setActiveWindow(window.get());
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the cost window did not become active");
    return window;
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

QString focusedName()
{
    return focused() ? focused()->objectName() : QString();
}

void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = focused() ? focused() : QApplication::activeWindow();
    QTest::keyClick(target, key, modifiers);
}

void typeText(const QString &text)
{
    QWidget *target = focused() ? focused() : QApplication::activeWindow();
    QTest::keyClicks(target, text);
}
