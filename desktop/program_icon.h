#pragma once
// The programs' icons, the same pictures the desktop shows for their
// launchers (drawn in desktop/icons, rendered at build time, built in).

#include <QIcon>
#include <QString>

namespace zen::desktop {

// The icon `name` ("org.tessary.ZentharRipper") in every size rendered; an
// empty icon for a name that was not built in.
QIcon programIcon(const QString& name);

}  // namespace zen::desktop
