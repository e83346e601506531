// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One change that did not reach the database, and why.
struct WriteFailure {
    enum class Change { Insert,
                        Update,
                        Delete };
    enum class Reason {
        Locked,            // another program holds a lock on the file
        DiskFull,          // no room left on the disk
        FolderNotWritable, // the journal cannot be created beside the file
        FileReadOnly,      // the file itself cannot be written
        IoError,           // the disk failed to read, write or sync
        RowChanged,        // no row changed: the row was changed or deleted elsewhere
        ForeignValues,     // no row changed: the row holds values another program
                           // stored that do not read back as themselves
        FileMissing,       // no file at the database's path (engineMessage: the path)
        RowInUse,          // the server's row is held by another computer's transaction
        ServerUnreachable, // the server cannot be reached (engineMessage: server and reason)
        Other              // any other engine error (message in engineMessage)
    };
    Change change = Change::Update;
    Reason reason = Reason::Other;
    QString engineMessage;
    int engineCode = 0;
    // The change and the record it concerns, so that the user can tell
    // which one is meant; `id` is 0 while the record has none.
    quint64 seq = 0;
    QString supplier;
    QString reference;
    qint32 id = 0;
};
