#pragma once
// The tool bar pictures, drawn with GDI at the size the window's DPI asks for, so they stay
// sharp at every scale. Positions: 0 Exit, 1 unused, 2 SimConnect, 3 Delete, 4 New.
#include "GdiHandle.h"

enum ToolImage : int { kImageExit = 0, kImageUnused = 1, kImageSimConnect = 2, kImageDelete = 3, kImageNew = 4 };
inline constexpr int kToolImageCount = 5;

// `size` is the edge of one square picture in pixels; `disabled` draws the greyed set.
ImageListHandle CreateToolImages(int size, bool disabled);
