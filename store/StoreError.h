// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <stdexcept>

// A failure whose text is shown to the user as it stands.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Stops an operation without a message of its own: whoever raised it has
// already told the user (an editor that refused its text, for instance).
class AbortError : public std::exception {
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};
