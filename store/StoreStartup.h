// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class RecordSet;
class SqliteConnection;

// The system folder with the shell's identifier `Folder` (35, the common
// application data folder, holds the program's data folder); "" when the
// system cannot give it. Linux knows only 35: the per-user data location.
QString GetSpecialFolderPath(int Folder);

// Where calc.db lives: the application data folder followed by "\tavrelun\"
// on Windows, "/tavrelun/" on Linux. The program hides it when it creates it.
QString dataFolder();

// Makes sure the data folder and calc.db exist, seeding a missing database
// from the program's embedded copy, then connects and opens the record set on
// "select * from calc". An existing calc.db is opened as it is. Throws
// AppError: "Erro ao carregar base de dados!" when the seed cannot be
// written, "O arquivo … não é um banco de dados do Programa de Custos: …"
// when its table calc lacks columns or is a view, else the engine's own
// message. The embedded seed comes from the
// seed_resource library, which every program using this must link.
void runStoreStartup(SqliteConnection &ZConnection1, RecordSet &ClientDataSet1,
                     const QString &folder = dataFolder());
