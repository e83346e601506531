#include "ui/WriteFailureText.h"

#include <QStringList>

namespace WriteFailureText {

QString reason(const WriteFailure &failure)
{
    switch (failure.reason) {
    case WriteFailure::Reason::Locked:
        return QStringLiteral("o banco de dados está bloqueado por outro programa");
    case WriteFailure::Reason::CannotWrite:
        return QStringLiteral("o disco está cheio ou o arquivo do banco de dados não pode ser gravado");
    case WriteFailure::Reason::RowChanged:
        return QStringLiteral("o registro foi alterado ou excluído por outro programa");
    case WriteFailure::Reason::Other:
        break;
    }
    if (failure.engineMessage.isEmpty())
        return QStringLiteral("o banco de dados recusou a alteração");
    return QStringLiteral("o banco de dados informou: %1").arg(failure.engineMessage);
}

namespace {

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

} // namespace

QString warning(const QList<WriteFailure> &failures)
{
    const int n = int(failures.size());
    if (n <= 1) {
        return QStringLiteral("A alteração não foi gravada no banco de dados: %1.\n\n"
                              "Ela continua pendente e será enviada novamente na próxima "
                              "gravação ou exclusão.")
            .arg(failures.isEmpty() ? QString() : reasons(failures));
    }
    return QStringLiteral("%1 alterações não foram gravadas no banco de dados: %2.\n\n"
                          "Elas continuam pendentes e serão enviadas novamente na próxima "
                          "gravação ou exclusão.")
        .arg(n)
        .arg(reasons(failures));
}

QString pendingLine(int count)
{
    if (count <= 0)
        return QString();
    if (count == 1)
        return QStringLiteral("1 alteração não gravada no banco de dados");
    return QStringLiteral("%1 alterações não gravadas no banco de dados").arg(count);
}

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
