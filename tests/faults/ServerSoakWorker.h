// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One computer of the server soak, run as a process of its own: `ops`
// random inserts, edits and deletes of its own records through a record set
// on the server, wired as the cost window wires it, while the server is
// restarted and its connection ended under it. Reports on stdout:
//   progress N | fail <what> | stats <figures> | landed | view ok
// After "landed" (nothing pending, its model in `modelPath`) it waits for a
// line "check" on stdin, then compares what it shows with the table.
// `viaProxy` puts a proxy in front of the server that now and then loses
// the reply to a committed statement.
struct SoakWorkerArgs {
    int index = 0;
    QString dbname;
    quint64 seed = 0;
    int ops = 0;
    QString modelPath;
    bool viaProxy = false;
};

int runSoakWorker(const SoakWorkerArgs &args);
