#pragma once

#include <QString>

class RecordSet;
class SqliteConnection;

// The per-user data location for folder 35 (the program's data folder
// lives there); an empty string for any other folder number.
QString GetSpecialFolderPath(int Folder);

// Where calc.db lives: the data location followed by "/tavrelun/".
QString dataFolder();

// Makes sure the data folder and calc.db exist, seeding a missing database
// from the program's embedded copy, then connects and opens the record set on
// "select * from calc". An existing calc.db is opened as it is. Throws
// AppError: "Erro ao carregar base de dados!" when the seed cannot be
// written, else the engine's own message. The embedded seed comes from the
// seed_resource library, which every program using this must link.
void runStoreStartup(SqliteConnection &ZConnection1, RecordSet &ClientDataSet1,
                     const QString &folder = dataFolder());
