#include "res/resources.h"

#include "res/resource.h"

// The icons are compiled into this static library, which the linker keeps only when
// something registers them by name.
static void registerResources()
{
    Q_INIT_RESOURCE(res);
}

namespace res {

namespace {

using platform::ControlStyle;
using platform::ControlTemplate;

// The main dialog, in template order, which is the tab order too.
constexpr ControlTemplate keshControls[] = {
    {IDOK, "OK", 492, 7, 50, 16, ControlStyle::DefaultButton},
    {IDCANCEL, "Cancel", 492, 25, 50, 16, ControlStyle::Button},
    {IDC_START, "Start", 492, 96, 50, 14, ControlStyle::Button},
    {IDC_MAXSPEED, "", 502, 122, 40, 14, ControlStyle::Input},
    {IDC_BASEORBIT, "", 502, 145, 40, 14, ControlStyle::Input},
    {IDC_MASS, "", 502, 168, 40, 14, ControlStyle::Input},
    {IDC_AGILITY, "", 502, 191, 40, 14, ControlStyle::Input},
    {IDC_SPEED, "", 502, 382, 40, 14, ControlStyle::Readout},
    {IDC_DISTANCE, "", 502, 418, 40, 14, ControlStyle::Readout},
    {IDC_TIMEFACTOR, "", 502, 214, 40, 14, ControlStyle::Input},
    {IDC_DELTA, "", 502, 237, 40, 14, ControlStyle::Input},
    {-1, "MaxSpeed", 450, 122, 45, 8, ControlStyle::Label},
    {-1, "BaseOrbit", 450, 146, 45, 8, ControlStyle::Label},
    {-1, "Mass", 450, 170, 45, 8, ControlStyle::Label},
    {-1, "Agility", 450, 194, 45, 8, ControlStyle::Label},
    {-1, "TimeFactor", 450, 218, 45, 8, ControlStyle::Label},
    {-1, "Delta", 450, 242, 45, 8, ControlStyle::Label},
    {-1, "Speed", 463, 385, 21, 8, ControlStyle::Label},
    {-1, "Distance", 463, 420, 28, 8, ControlStyle::Label},
    {-1, "Red - Trajectory", 372, 424, 54, 8, ControlStyle::Label},
    {-1, "Green - Current course", 372, 407, 75, 8, ControlStyle::Label},
    {-1, "Aqua- Orbit circle", 373, 393, 56, 8, ControlStyle::Label},
    {IDC_FRAMES_SKIPPED, "", 502, 354, 40, 14, ControlStyle::Readout},
    {IDC_REFRESH, "", 502, 266, 40, 14, ControlStyle::Input},
    {-1, "Refresh", 451, 267, 45, 8, ControlStyle::Label},
    {-1, "Frames skipped", 444, 357, 50, 8, ControlStyle::Label},
    {IDC_CLEAR_EACH_FRAME, "Clear screen each frame", 448, 297, 94, 10, ControlStyle::CheckBox},
};

constexpr ControlTemplate aboutControls[] = {
    {-1, "", 11, 17, 20, 20, ControlStyle::Icon},
    {-1, "Trevalo Version " TREVALO_VERSION, 40, 10, 119, 8, ControlStyle::NoPrefixLabel},
    {-1, "Ship steering under an inertial model, by the Trevalo developers", 40, 25, 168, 8, ControlStyle::Label},
    {IDOK, "OK", 221, 7, 50, 16, ControlStyle::DefaultButton},
};

const platform::DialogTemplate keshDialog{IDD_KESH_DIALOG, "Trevalo", 549, 439, keshControls};
const platform::DialogTemplate aboutBox{IDD_ABOUTBOX, "About Trevalo", 278, 54, aboutControls};

const VersionInfo version{
    {TREVALO_VERSION_MAJOR, TREVALO_VERSION_MINOR, TREVALO_VERSION_PATCH, TREVALO_VERSION_TWEAK},
    TREVALO_VERSION,
    "Trevalo",
    TREVALO_VERSION,
    "Trevalo.exe",
    "Kesh.exe",
    "The Trevalo developers",
    "Trevalo: how a ship under an inertial model flies onto and circles an orbit",
    "Copyright (C) 2026 The Trevalo developers",
};

} // namespace

const platform::DialogTemplate& keshDialogTemplate()
{
    return keshDialog;
}

const platform::DialogTemplate& aboutBoxTemplate()
{
    return aboutBox;
}

QString loadString(int id)
{
    if (id == IDS_ABOUTBOX)
        return QStringLiteral("&About Trevalo...");
    return {};
}

QIcon appIcon()
{
    static const bool registered = (registerResources(), true);
    Q_UNUSED(registered);
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/icons/trevalo-%1.png").arg(size), QSize(size, size));
    return icon;
}

const VersionInfo& versionInfo()
{
    return version;
}

} // namespace res
