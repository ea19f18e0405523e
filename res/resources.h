#pragma once

#include "platform/dialog.h"

#include <QIcon>
#include <QString>

namespace res {

/// The main dialog's layout, in tab order.
const platform::DialogTemplate& keshDialogTemplate();
/// The About box's layout.
const platform::DialogTemplate& aboutBoxTemplate();

/// The program's string `id`; empty when there is none.
QString loadString(int id);

/// The application icon (16, 32 and 48 pixel images).
QIcon appIcon();

/// The version record.
struct VersionInfo {
    int fileVersion[4];
    const char* fileVersionText;
    const char* productName;
    const char* productVersionText;
    const char* internalName;
    const char* originalFilename;
    const char* companyName;
    const char* fileDescription;
    const char* legalCopyright;
};
const VersionInfo& versionInfo();

} // namespace res
