#include "platform/settings.h"

#include <QCoreApplication>

namespace platform {

std::unique_ptr<QSettings> programSettings()
{
    if (QCoreApplication::organizationName().isEmpty())
        return nullptr;
    return std::make_unique<QSettings>();
}

} // namespace platform
