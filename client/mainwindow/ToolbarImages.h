#pragma once
// The main window's tool-bar images by index: the clocks at 1 to 3 and their highlighted forms
// 40 higher, information 18, log-in 22, log-out 23. Drawn, so that no picture file is needed.

#include <QIcon>

namespace client {

inline constexpr int kHighlightOffset = 40;
inline constexpr int kImageInfo = 18;
inline constexpr int kImageLogIn = 22;
inline constexpr int kImageLogOut = 23;

// An empty icon for an index that has no image.
QIcon ToolbarImage(int Index);

} // namespace client
