#pragma once

#include <QString>

#include <functional>

class QUrl;

// The few things that differ between Linux and Windows. Everything else in
// the program is the same source on both; nothing outside this folder asks
// which system it runs on.
namespace Platform {

// The path of the system folder with the shell's identifier `folder`, without
// a trailing separator, or "" when the system cannot give it. Windows asks the
// shell for the folder's current path, without creating it. Linux has one
// such folder, 35 (common application data), which is the per-user data
// location ($XDG_DATA_HOME, else ~/.local/share).
QString specialFolderPath(int folder);

// The program's folder name as appended to the application data path: with
// the system's separator before and after it.
QString dataFolderName();

// Gives a folder the program just created the system's hidden attribute.
// Returns false when the system refused; Linux has no such attribute.
bool hideFolder(const QString &path);

// Whether QCollator's sort keys order texts as QCollator::compare does.
// Qt 6.4 on Windows compares the system's key bytes as UTF-16 text, which
// puts e.g. "B4" before "84"; there texts must be compared directly.
bool collatorSortKeysWork();

// Opens a web address in the user's default browser: the shell on Windows,
// xdg-open on Linux. No parent window; the result is ignored.
void openAddress(const QUrl &address);

// For tests only: where the application data folder (35) is taken to be, so
// a test never touches the machine's real one (on Windows it cannot be
// redirected per process). An empty path goes back to the system's.
void setApplicationDataForTests(const QString &path);

// For tests only: receives the addresses instead of the browser. An empty
// function goes back to the browser.
void setAddressOpenerForTests(std::function<void(const QUrl &)> opener);

} // namespace Platform
