// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WriteFailureText.h"

#include <QStringList>

namespace WriteFailureText {

QString reason(const WriteFailure &failure)
{
    // Each reason maps to one fixed phrase. RowChanged, FileMissing and ServerUnreachable also
    // insert engineMessage. Other leaves the switch and falls through to the generic text at the
    // end.
    switch (failure.reason) {
    case WriteFailure::Reason::Locked:
        return QStringLiteral("o banco de dados está bloqueado por outro programa");
    case WriteFailure::Reason::DiskFull:
        return QStringLiteral("o disco está cheio");
    case WriteFailure::Reason::FolderNotWritable:
        return QStringLiteral("a pasta do banco de dados não permite gravação");
    case WriteFailure::Reason::FileReadOnly:
        return QStringLiteral("o arquivo do banco de dados está protegido contra gravação");
    case WriteFailure::Reason::IoError:
        return QStringLiteral("houve um erro de leitura ou gravação no disco");
    // With an engine message the phrase quotes it in parentheses and speaks of another computer.
    // Without one it speaks of another program.
    case WriteFailure::Reason::RowChanged:
        // The shop's server can tell which computer it was.
        if (!failure.engineMessage.isEmpty())
            return QStringLiteral("o registro foi alterado ou excluído em outro computador (%1)")
                .arg(failure.engineMessage);
        return QStringLiteral("o registro foi alterado ou excluído por outro programa");
    case WriteFailure::Reason::FileMissing:
        // Here engineMessage fills in the place where the file was expected, not an error text.
        return QStringLiteral("o arquivo do banco de dados não está mais em %1; "
                              "coloque-o de volta nessa pasta e tente novamente")
            .arg(failure.engineMessage);
    case WriteFailure::Reason::ForeignValues:
        return QStringLiteral("o registro guarda valores gravados por outro programa que este programa "
                              "não consegue reproduzir (texto em campo numérico, data em outro formato "
                              "ou número com mais de 15 dígitos)");
    case WriteFailure::Reason::RowInUse:
        return QStringLiteral("o registro está em uso em outro computador");
    case WriteFailure::Reason::ServerUnreachable:
        if (failure.engineMessage.isEmpty())
            return QStringLiteral("servidor indisponível");
        return QStringLiteral("servidor indisponível (%1)").arg(failure.engineMessage);
    case WriteFailure::Reason::Other:
        break;
    }
    // Only Other reaches this point. It gives the engine's own words when there are any, and a
    // generic refusal otherwise.
    if (failure.engineMessage.isEmpty())
        return QStringLiteral("o banco de dados recusou a alteração");
    return QStringLiteral("o banco de dados informou: %1").arg(failure.engineMessage);
}

namespace {

// Gives each distinct reason once, in the order first seen. Ten failures on one locked file
// therefore yield a single phrase.
QString reasons(const QList<WriteFailure> &failures)
{
    QStringList distinct;
    for (const WriteFailure &f : failures) {
        const QString r = reason(f);
        if (!distinct.contains(r))
            distinct.append(r);
    }
    return distinct.join(QStringLiteral("; "));
}

// Names a record by supplier and reference, whichever are set, joined by a slash. A record with
// neither gets a fixed phrase instead of an empty name.
QString recordName(const WriteFailure &c)
{
    QStringList parts;
    if (!c.supplier.isEmpty())
        parts << c.supplier;
    if (!c.reference.isEmpty())
        parts << c.reference;
    return parts.isEmpty() ? QStringLiteral("sem fornecedor nem referência") : parts.join(QStringLiteral(" / "));
}

// At most this many changes are listed one by one in a box.
constexpr int ListedChanges = 8;

// Lists at most ListedChanges failures, one bullet each, with the reason when withReasons is set.
// With 11 failures the text has 8 bullets and a ninth saying 3 more.
QString changeList(const QList<WriteFailure> &failures, bool withReasons)
{
    QStringList lines;
    for (int i = 0; i < failures.size() && i < ListedChanges; ++i) {
        const WriteFailure &f = failures.at(i);
        lines << QStringLiteral("• %1%2").arg(change(f), withReasons ? QStringLiteral(": ") + reason(f) : QString());
    }
    if (failures.size() > ListedChanges)
        lines << QStringLiteral("• e mais %1").arg(failures.size() - ListedChanges);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// A positive id is shown as a record number with the name in parentheses. An id of zero or less
// leaves only the name after the kind.
QString change(const WriteFailure &c)
{
    QString kind;
    switch (c.change) {
    case WriteFailure::Change::Insert:
        kind = QStringLiteral("inclusão");
        break;
    case WriteFailure::Change::Update:
        kind = QStringLiteral("alteração");
        break;
    case WriteFailure::Change::Delete:
        kind = QStringLiteral("exclusão");
        break;
    }
    if (c.id > 0)
        return QStringLiteral("%1 do registro %2 (%3)").arg(kind).arg(c.id).arg(recordName(c));
    return QStringLiteral("%1 de %2").arg(kind, recordName(c));
}

QString warning(const QList<WriteFailure> &failures, const WriteFailure &landed)
{
    // The retry sentence is singular or plural to match the number of failures. Both branches
    // below end with the same list and this sentence.
    const QString retry = failures.size() == 1
        ? QStringLiteral("Ela continua pendente e será enviada novamente na próxima gravação "
                         "ou exclusão, ou ao clicar em \u201cTentar novamente\u201d.")
        : QStringLiteral("Elas continuam pendentes e serão enviadas novamente na próxima "
                         "gravação ou exclusão, ou ao clicar em \u201cTentar novamente\u201d.");
    // A landed change with a nonzero seq turns the message around: it first confirms that change
    // was written, then lists the older ones still pending.
    if (landed.seq != 0) {
        QString head = QStringLiteral("A %1 foi gravada no banco de dados.").arg(change(landed));
        head += failures.size() == 1 ? QStringLiteral("\n\nContinua pendente uma alteração anterior:\n")
                                     : QStringLiteral("\n\nContinuam pendentes %1 alterações anteriores:\n")
                                           .arg(failures.size());
        return head + changeList(failures, true) + QStringLiteral("\n\n") + retry;
    }
    // Without a landed change the heading only counts the failures.
    const QString head = failures.size() == 1
        ? QStringLiteral("Uma alteração não foi gravada no banco de dados:\n")
        : QStringLiteral("%1 alterações não foram gravadas no banco de dados:\n")
              .arg(failures.size());
    return head + changeList(failures, true) + QStringLiteral("\n\n") + retry;
}

QString pendingLine(int count)
{
    // Counts of zero or less give an empty string. One takes the singular form.
    if (count <= 0)
        return QString();
    if (count == 1)
        return QStringLiteral("1 alteração não gravada");
    return QStringLiteral("%1 alterações não gravadas").arg(count);
}

// The count comes from the caller, but the reasons come only from the last reported failures. With
// no failures kept, the parenthesis is left out.
QString closeQuestion(int count, const QList<WriteFailure> &lastFailures)
{
    QString text = count == 1
        ? QStringLiteral("Há 1 alteração que não foi gravada no banco de dados")
        : QStringLiteral("Há %1 alterações que não foram gravadas no banco de dados").arg(count);
    if (!lastFailures.isEmpty())
        text += QStringLiteral(" (%1)").arg(reasons(lastFailures));
    text += QStringLiteral(".\n\nAo fechar a janela sem gravá-las, elas serão perdidas.\n"
                           "Deseja tentar gravar novamente, descartar as alterações ou "
                           "continuar na janela?");
    return text;
}

} // namespace WriteFailureText
