#include "base/Services.h"

#include <QDir>

namespace zelvora {

QString ProgramFile(const QString& name)
{
    return QDir::toNativeSeparators(services().programFolder() + QLatin1Char('/') + name);
}

Services& services()
{
    static Services current;
    return current;
}

} // namespace zelvora
