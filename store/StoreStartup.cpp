// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreStartup.h"

#include "store/CalcSchemaCheck.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "store/StoreError.h"

#include "platform/Platform.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

void seedFailed()
{
    throw AppError(QStringLiteral("Erro ao carregar base de dados!"));
}

// Writes the embedded seed as `path`. It goes to a temporary file beside it
// first and is renamed into place only when complete, so an interrupted write
// never leaves a broken calc.db that every later start would open as it is.
void writeSeed(const QString &folder, const QString &path)
{
    QTemporaryFile out(folder + QStringLiteral("calc.db.XXXXXX"));
    {
        QFile resource(QStringLiteral(":/db/calc.db"));
        if (!resource.open(QIODevice::ReadOnly))
            return; // no embedded seed: nothing to provision
        const QByteArray seed = resource.readAll();
        if (!out.open() || out.write(seed) != seed.size() || !out.flush())
            seedFailed();
    }
    if (!Platform::syncFile(out))
        seedFailed();
    out.close();
    if (out.error() != QFileDevice::NoError)
        seedFailed();
    // The rename never replaces a file; one that appeared meanwhile is kept
    // and used.
    if (out.rename(path)) {
        out.setAutoRemove(false);
        return;
    }
    if (!QFileInfo::exists(path))
        seedFailed();
}

bool isEmptyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() == 0;
}

// An interrupted copy can leave a calc.db of zero bytes. It holds nothing,
// so it is seeded as a missing file is. The empty file goes only when it is
// still empty right before the seed takes its place; a file with content is
// never replaced.
void replaceEmptyFile(const QString &folder, const QString &path)
{
    if (!isEmptyFile(path) || !QFile::remove(path)) {
        if (isEmptyFile(path))
            seedFailed();
        return;
    }
    writeSeed(folder, path);
}

} // namespace

QString GetSpecialFolderPath(int Folder)
{
    return Platform::specialFolderPath(Folder);
}

QString dataFolder()
{
    return GetSpecialFolderPath(Platform::CommonAppDataFolder) + Platform::dataFolderName();
}

void runStoreStartup(SqliteConnection &ZConnection1, RecordSet &ClientDataSet1, const QString &folder)
{
    // The whole path: on a new account even ~/.local/share may not exist yet.
    // A failure shows when the seed is written.
    if (!QFileInfo(folder).isDir() && QDir().mkpath(folder))
        Platform::hideFolder(folder);

    const QString path = folder + QStringLiteral("calc.db");
    if (!QFileInfo::exists(path))
        writeSeed(folder, path);
    else if (isEmptyFile(path))
        replaceEmptyFile(folder, path);

    ZConnection1.setDatabase(path);
    ZConnection1.connect();
    // A calc that lacks columns would open with blank fields and every save
    // pending. A file with no calc at all, or one the engine cannot read,
    // fails below with the engine's own message.
    const CalcSchema::TableCheck check = CalcSchema::checkCalcTable(ZConnection1.handle());
    if (check.verdict == CalcSchema::TableCheck::Verdict::NotOurs)
        throw AppError(QStringLiteral("O arquivo %1 não é um banco de dados do Programa de Custos: %2. "
                                      "Uma cópia de segurança pode ser restaurada na janela principal.")
                           .arg(QDir::toNativeSeparators(path), CalcSchema::notOursDetail(check)));
    ClientDataSet1.setConnection(&ZConnection1);
    ClientDataSet1.setCommandText(QStringLiteral("select * from calc"));
    ClientDataSet1.open();
}
