#pragma once
// The switches the embedded browser's engine starts with. They are read when the first web
// window is made, so that window sets them.

#include <QByteArray>

namespace client {

// Adds to the given switches: no connections the pages did not ask for, and no sandbox only
// where the process runs as root, since the engine's sandbox cannot start there.
QByteArray WebEngineSwitches(const QByteArray& Given, bool RunsAsRoot);

// Sets the engine's switches from its environment variable, once, before the engine starts.
void PrepareWebEngine();

} // namespace client
