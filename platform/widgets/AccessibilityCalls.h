#pragma once
// Calls of screen readers on the accessibility bus, checked before Qt's bridge reads them. The
// bridge of Qt 6.4 takes the second argument of every org.freedesktop.DBus.Properties call as a
// property name; GetAll has only one, so a GetAll made the bridge read past the call's
// arguments and end the program. Such a call gets an error answer instead, as later Qt versions
// give; every other call goes on to the bridge.

namespace platform {

// Puts the check in front of the bridge's objects once the bridge has registered them (when a
// screen reader, or QT_LINUX_ACCESSIBILITY_ALWAYS_ON, turns accessibility on). Called once, after
// the application object exists.
void CheckAccessibilityCalls();

} // namespace platform
