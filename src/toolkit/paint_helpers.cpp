// Shared drawing primitives.
#include "toolkit/paint_helpers.h"

#include "toolkit/image_cache.h"

namespace toolkit {
namespace {

// Each 8-bit channel of c times f / 255, rounded.
std::uint32_t ScaleChannels(std::uint32_t c, unsigned f) {
    // Two channels are scaled at once in 16-bit lanes. A lane holds at most 255 * 255 + 128 =
    // 65153, so nothing carries into its neighbour. Adding the lane's own high byte before the
    // shift turns division by 256 into division by 255: 200 at f = 127 gives 25528, then 25528 +
    // 99 = 25627, and 25627 >> 8 is 100.
    std::uint32_t rb = (c & 0x00FF00FFu) * f + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    // Alpha and green are shifted down to be scaled, and their results already lie in the high
    // bytes, so masking replaces the final shift.
    std::uint32_t ag = ((c >> 8) & 0x00FF00FFu) * f + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Blends src (a rectangle of the image) over the frame at dst's top-left, inside clip:
// premultiplied "source over", as GDI+ composites.
void BlendOneToOne(const LoadedImage& image, RECT src, POINT dst, RECT clip, const FramePixels& frame) {
    RECT bounds{0, 0, frame.width, frame.height};
    // Cutting the clip to the frame keeps the raw writes below inside its memory.
    IntersectRect(&clip, &clip, &bounds);
    RECT target{dst.x, dst.y, dst.x + (src.right - src.left), dst.y + (src.bottom - src.top)};
    if (!IntersectRect(&target, &target, &clip)) return;
    // Moves the source by as much as was clipped off the target: with dst.x at -3 the target
    // starts at 0 and the source 3 pixels further in.
    src.left += target.left - dst.x;
    src.top += target.top - dst.y;
    const int w = target.right - target.left;
    for (int y = target.top; y < target.bottom; ++y) {
        const std::uint32_t* from = image.pixels.data() + static_cast<std::size_t>(src.top + y - target.top) * image.width + src.left;
        std::uint32_t* to = frame.pixels + static_cast<std::size_t>(y) * frame.width + target.left;
        for (int x = 0; x < w; ++x) {
            std::uint32_t s = from[x];
            unsigned a = s >> 24;
            if (a == 255) to[x] = s;
            else if (a != 0) to[x] = s + ScaleChannels(to[x], 255 - a);
        }
    }
}

}  // namespace

void AddRoundRect(Gdiplus::GraphicsPath& path, const RECT& rc, int ew, int eh) {
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // ew and eh are the full width and height of the corner ellipse, so 20 gives a radius of 10.
    // Limiting them to the rectangle keeps opposite arcs from overlapping.
    ew = std::min(ew, w);
    eh = std::min(eh, h);
    if (ew <= 0 || eh <= 0) {
        path.AddRectangle(Gdiplus::Rect(rc.left, rc.top, w, h));
        return;
    }
    // The arcs run clockwise from the top-left corner and GDI+ joins them with straight edges. A
    // figure of its own lets DrawBorder put two outlines into one path.
    path.StartFigure();
    path.AddArc(rc.left, rc.top, ew, eh, 180, 90);
    path.AddArc(rc.right - ew, rc.top, ew, eh, 270, 90);
    path.AddArc(rc.right - ew, rc.bottom - eh, ew, eh, 0, 90);
    path.AddArc(rc.left, rc.bottom - eh, ew, eh, 90, 90);
    path.CloseFigure();
}

bool DrawSkinImage(Gdiplus::Graphics& g, ImageCache& images, const ImageSpec& image, const RECT& rc, int scale,
                   const FramePixels* frame) {
    // The size alone is enough to work out the source rectangle, so an SVG is not rasterised
    // before it is known which part is needed.
    const ImageExtent* extent = images.Extent(image.file, scale);
    if (!extent) return false;
    int iw = extent->width, ih = extent->height;
    RECT src{0, 0, iw, ih};
    if (auto s = image.SourceAt(scale, extent->scaled)) {
        // Limited to the picture, so no pixels outside it are asked for; a cell wholly outside
        // becomes empty and is refused below.
        src = RECT{std::max(0L, s->left), std::max(0L, s->top), std::min<LONG>(iw, s->right), std::min<LONG>(ih, s->bottom)};
    }
    RECT dst = rc;
    if (auto d = image.DestAt(scale)) {
        dst = RECT{rc.left + d->left, rc.top + d->top, rc.left + d->right, rc.top + d->bottom};
        IntersectRect(&dst, &dst, &rc);
    }
    int sw = src.right - src.left, sh = src.bottom - src.top;
    int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return false;
    const LoadedImage* loaded = images.GetPart(image.file, scale, src);
    if (!loaded) return false;
    // The loaded pixels may start at the part instead of the picture's corner. With a cell at 400
    // and an origin of 400, the source starts at 0.
    OffsetRect(&src, -loaded->origin.x, -loaded->origin.y);
    Gdiplus::Bitmap* bmp = loaded->bitmap.get();

    bool exact = sw == dw && sh == dh;
    // The direct blend knows neither scaling, colour key nor fade, so an image needing one of them
    // goes through GDI+.
    if (frame && frame->pixels && exact && !image.mask && image.fade >= 255 && g.IsClipEmpty() == FALSE) {
        // The clips the controls set are rectangles, so their bounds are the clip.
        Gdiplus::Rect c;
        g.GetClipBounds(&c);
        g.Flush(Gdiplus::FlushIntentionSync);  // what GDI+ drew so far lies below
        BlendOneToOne(*loaded, src, POINT{dst.left, dst.top}, RECT{c.X, c.Y, c.X + c.Width, c.Y + c.Height}, *frame);
        return true;
    }
    Gdiplus::ImageAttributes attributes;
    // Scaled cells must not pick up their neighbours' pixels at the edges.
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    // The same colour as lower and upper bound makes exactly that colour transparent.
    if (image.mask) attributes.SetColorKey(Gdiplus::Color(image.mask | 0xFF000000u), Gdiplus::Color(image.mask | 0xFF000000u));
    if (image.fade < 255) {
        // Scales alpha only: a fade of 128 multiplies it by about 0.5.
        Gdiplus::ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0},
                                   {0, 0, 0, image.fade / 255.0f, 0}, {0, 0, 0, 0, 1}}};
        attributes.SetColorMatrix(&m);
    }
    g.SetInterpolationMode(exact ? Gdiplus::InterpolationModeNearestNeighbor : Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.DrawImage(bmp, Gdiplus::Rect(dst.left, dst.top, dw, dh), src.left, src.top, sw, sh, Gdiplus::UnitPixel,
                &attributes);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeDefault);
    return true;
}

void DrawBorder(Gdiplus::Graphics& g, const RECT& rc, const RECT& widths, int ew, int eh, std::uint32_t argb) {
    RECT inner{rc.left + widths.left, rc.top + widths.top, rc.right - widths.right, rc.bottom - widths.bottom};
    // With alternate filling, the area inside both outlines is left out, so only the ring between
    // them is painted. If the widths leave no inner area, the whole shape is filled.
    Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
    AddRoundRect(path, rc, ew, eh);
    if (inner.right > inner.left && inner.bottom > inner.top) AddRoundRect(path, inner, ew, eh);
    Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.FillPath(&brush, &path);
    g.SetSmoothingMode(Gdiplus::SmoothingModeDefault);
}

void DrawFramedBox(Gdiplus::Graphics& g, const RECT& rc, int lineWidth, std::uint32_t fill, std::uint32_t line) {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    Gdiplus::SolidBrush inside{Gdiplus::Color(fill)};
    g.FillRectangle(&inside, Gdiplus::Rect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top));
    DrawBorder(g, rc, RECT{lineWidth, lineWidth, lineWidth, lineWidth}, 0, 0, line);
}

void DrawFocusMark(Gdiplus::Graphics& g, const RECT& rc, int scale, std::uint32_t argb) {
    int inset = ScaleValue(2, scale);
    Gdiplus::Pen pen(Gdiplus::Color(argb), static_cast<Gdiplus::REAL>(std::max(1, ScaleValue(1, scale))));
    pen.SetDashStyle(Gdiplus::DashStyleDot);
    g.DrawRectangle(&pen, Gdiplus::Rect(rc.left + inset, rc.top + inset, rc.right - rc.left - 2 * inset - 1,
                                        rc.bottom - rc.top - 2 * inset - 1));
}

}  // namespace toolkit
