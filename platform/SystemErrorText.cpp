// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemErrorText.h"

#include <cerrno>

namespace Platform {

QString systemErrorText(int error)
{
    // Each errno value maps to a short Portuguese clause; every code errnoOf in SafeFile produces
    // on Windows has its own text here.
    switch (error) {
    case ENOSPC:
        return QStringLiteral("o disco está cheio");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("a cota de espaço em disco do usuário acabou");
#endif
    case EFBIG:
        return QStringLiteral("o arquivo ficou grande demais para este disco");
    case EROFS:
        return QStringLiteral("o disco é somente leitura");
    case EACCES:
    case EPERM:
        return QStringLiteral("sem permissão para gravar nesta pasta");
    case ENOENT:
        return QStringLiteral("a pasta não existe");
    case ENOTDIR:
        return QStringLiteral("parte do caminho não é uma pasta");
    case EISDIR:
        return QStringLiteral("já existe uma pasta com esse nome");
    case ENAMETOOLONG:
        return QStringLiteral("o nome do arquivo é longo demais");
    case EINVAL:
        return QStringLiteral("o nome ou o destino do arquivo não é válido");
    case EIO:
        return QStringLiteral("houve um erro de leitura ou gravação no disco");
    // EBUSY and ETXTBSY both mean another program is holding the file.
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return QStringLiteral("o arquivo está em uso por outro programa");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("há arquivos abertos demais no sistema");
    case ENOMEM:
        return QStringLiteral("falta memória");
    case EEXIST:
        return QStringLiteral("já existe um arquivo com esse nome");
    default:
        break;
    }
    // Any other code, 0 included, gives the generic sentence with the number, e.g. "(código 0)".
    return QStringLiteral("o sistema recusou a gravação (código %1)").arg(error);
}

} // namespace Platform
