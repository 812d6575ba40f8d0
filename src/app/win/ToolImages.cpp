/*
 * Draws the tool bar pictures side by side into one bitmap strip on a mask-colour background, then
 * cuts that strip into an image list at the given size. Each picture is a function that paints
 * through a Painter on a 16-unit grid. Its slot in the strip is its image index. The greyed set is
 * the same drawing with every colour turned grey.
 */
#include "ToolImages.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The strip's background colour, which ImageList_AddMasked makes transparent, so no picture may
// draw with it.
constexpr COLORREF kTransparent = RGB(255, 0, 255);

// Draws on a 16-unit grid scaled to the picture size; the greyed set maps every colour to a
// light grey of the same brightness.
class Painter {
 public:
  // Example: size 24 gives a scale of 1.5, so grid point (10, 8) of the third picture (originX 48)
  // lands on pixel (63, 12).
  Painter(HDC dc, int size, int originX, bool disabled)
      : dc_(dc), scale_(size / 16.0), originX_(originX), disabled_(disabled) {}

  void Polygon(std::initializer_list<POINT> grid, COLORREF fill, COLORREF outline) {
    std::vector<POINT> points;
    for (POINT p : grid) points.push_back(At(p.x, p.y));
    GdiObject<HBRUSH> brush(CreateSolidBrush(Color(fill)));
    GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, Color(outline)));
    // The Select objects are declared after the brush and pen, so they put the old objects back
    // before the brush and pen are deleted.
    Select s1(dc_, brush.get()), s2(dc_, pen.get());
    ::Polygon(dc_, points.data(), static_cast<int>(points.size()));
  }

  void Line(double x1, double y1, double x2, double y2, COLORREF color, double width) {
    // The pen width scales with the picture and never drops below one pixel: width 3 at scale 1.5
    // gives 4.5, which rounds to 5.
    GdiObject<HPEN> pen(CreatePen(PS_SOLID, std::max(1, static_cast<int>(std::lround(width * scale_))), Color(color)));
    Select s(dc_, pen.get());
    POINT a = At(x1, y1), b = At(x2, y2);
    MoveToEx(dc_, a.x, a.y, nullptr);
    LineTo(dc_, b.x, b.y);
  }

  void Box(double left, double top, double right, double bottom, COLORREF fill) {
    POINT a = At(left, top), b = At(right, bottom);
    RECT r{a.x, a.y, b.x, b.y};
    GdiObject<HBRUSH> brush(CreateSolidBrush(Color(fill)));
    FillRect(dc_, &r, brush.get());
  }

 private:
  struct Select {
    Select(HDC dc, HGDIOBJ obj) : dc(dc), old(SelectObject(dc, obj)) {}
    ~Select() { SelectObject(dc, old); }
    HDC dc;
    HGDIOBJ old;
  };

  POINT At(double x, double y) const {
    return {originX_ + static_cast<LONG>(std::lround(x * scale_)), static_cast<LONG>(std::lround(y * scale_))};
  }
  COLORREF Color(COLORREF c) const {
    if (!disabled_) return c;
    // Weighted brightness, then squeezed into 128..255 so the greyed set stays light: RGB(200, 30,
    // 30) gives 81, then grey 168.
    int luma = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
    int grey = 128 + luma / 2;
    return RGB(grey, grey, grey);
  }

  HDC dc_;
  double scale_;
  int originX_;
  bool disabled_;
};

// An open door with an arrow leaving through it.
void DrawExit(Painter& p) {
  p.Polygon({{2, 1}, {10, 1}, {10, 15}, {2, 15}}, RGB(120, 120, 120), RGB(70, 70, 70));
  p.Polygon({{3, 2}, {8, 4}, {8, 15}, {3, 14}}, RGB(176, 112, 48), RGB(110, 64, 24));
  p.Box(6, 8, 7, 10, RGB(250, 220, 90));
  p.Line(9, 8, 13, 8, RGB(0, 150, 0), 2);
  p.Polygon({{12, 5}, {15, 8}, {12, 11}}, RGB(0, 150, 0), RGB(0, 120, 0));
}

// An aeroplane seen from above, nose up.
void DrawSimConnect(Painter& p) {
  const COLORREF body = RGB(40, 96, 200), edge = RGB(20, 60, 140);
  p.Polygon({{7, 1}, {9, 1}, {9, 6}, {15, 9}, {15, 11}, {9, 9}, {9, 12}, {11, 14}, {11, 15}, {5, 15}, {5, 14},
             {7, 12}, {7, 9}, {1, 11}, {1, 9}, {7, 6}},
            body, edge);
}

// A red cross.
void DrawDelete(Painter& p) {
  p.Line(3.5, 3.5, 12.5, 12.5, RGB(200, 30, 30), 3);
  p.Line(12.5, 3.5, 3.5, 12.5, RGB(200, 30, 30), 3);
}

// A blank sheet with a folded corner and a green plus.
void DrawNew(Painter& p) {
  p.Polygon({{2, 1}, {9, 1}, {12, 4}, {12, 14}, {2, 14}}, RGB(255, 255, 255), RGB(90, 90, 90));
  p.Polygon({{9, 1}, {9, 4}, {12, 4}}, RGB(220, 220, 220), RGB(90, 90, 90));
  p.Box(10, 8, 12, 16, RGB(0, 150, 0));
  p.Box(7, 11, 15, 13, RGB(0, 150, 0));
}

}  // namespace

ImageListHandle CreateToolImages(int size, bool disabled) {
  ImageListHandle list(ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, kToolImageCount, 0));
  if (!list) return list;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  GdiObject<HBITMAP> strip(CreateCompatibleBitmap(screen, size * kToolImageCount, size));
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, strip.get());
  RECT all{0, 0, size * kToolImageCount, size};
  // The temporary brush lives until the end of this statement, so it is deleted right after the
  // fill.
  FillRect(dc, &all, GdiObject<HBRUSH>(CreateSolidBrush(kTransparent)).get());
  using Draw = void (*)(Painter&);
  // Slot 1 has no drawing and stays all background, so it is fully transparent.
  const Draw pictures[kToolImageCount] = {DrawExit, nullptr, DrawSimConnect, DrawDelete, DrawNew};
  for (int i = 0; i < kToolImageCount; ++i) {
    if (!pictures[i]) continue;
    Painter painter(dc, size, i * size, disabled);
    pictures[i](painter);
  }
  // The strip is taken out of the memory DC before the image list copies it.
  SelectObject(dc, old);
  DeleteDC(dc);
  ImageList_AddMasked(list.get(), strip.get(), kTransparent);
  return list;
}
