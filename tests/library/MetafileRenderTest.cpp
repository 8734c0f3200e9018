// Metafiles drawn through the Qt canvas: a diagram with shapes and text, and a picture with
// an embedded bitmap, each rendered at two sizes whose proportions differ.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "forms/Exceptions.h"
#include "forms/Forms.h"
#include "forms/graphics/Metafile.h"
#include "forms/graphics/metafile/EmfRecords.h"
#include "forms/graphics/metafile/WmfRecords.h"
#include "forms/qt/QtCanvas.h"
#include "support/BmpWriter.h"
#include "support/MetafileWriter.h"
#include "support/QtEnvironment.h"

namespace forms {
namespace {

namespace wmf = metafile::wmf;
namespace emf = metafile::emf;
using test::Params;

// The registration runs as the initializer of a namespace-scope constant, so it is in place before
// the tests start. GoogleTest takes ownership of the environment and deletes it, so nothing here
// may.
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

// Draws onto a fully transparent image, so a pixel the graphic never touches keeps alpha 0 and
// fails Near whatever colour is expected.
QImage Render(const TGraphic& graphic, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  {
    // The inner scope ends the canvas while the painter it was built on is still active;
    // painter.end() then releases the image before it is returned.
    qt::QtCanvas canvas(painter);
    graphic.Draw(canvas, {0, 0, width, height});
  }
  painter.end();
  return image;
}

// WMF stores a rectangle's parameters last to first: Rect16(100, 0, 200, 100) writes 100, 200, 0,
// 100.
Params Rect16(int left, int top, int right, int bottom) {
  return Params().I16(bottom).I16(right).I16(top).I16(left);
}

// 200 x 100 units: a white page, a red square on the left, a blue ellipse on the right, a
// dashed green frame, and black text along the bottom of the square.
std::vector<std::uint8_t> Diagram() {
  test::WmfWriter writer;
  // Objects are numbered in the order they are created, and kSelectObject refers to those numbers,
  // so a creation added in between shifts the later ones. Coordinates go y first: the extent 100,
  // 200 is 200 wide and 100 high, and the text's reference point 98, 50 is x 50, y 98. Colours are
  // 0x00BBGGRR, so 0x0000FF is red. The page is drawn first because later shapes paint over it.
  writer.Record(wmf::kSetWindowOrg, Params().I16(0).I16(0))
      .Record(wmf::kSetWindowExt, Params().I16(100).I16(200))
      .Record(wmf::kCreatePenIndirect, Params().U16(5).I16(0).I16(0).U32(0))    // 0: null pen
      .Record(wmf::kCreateBrushIndirect, Params().U16(0).U32(0xFFFFFF).U16(0))  // 1: white
      .Record(wmf::kCreateBrushIndirect, Params().U16(0).U32(0x0000FF).U16(0))  // 2: red
      .Record(wmf::kCreateBrushIndirect, Params().U16(0).U32(0xFF0000).U16(0))  // 3: blue
      .Record(wmf::kSelectObject, Params().U16(0))
      .Record(wmf::kSelectObject, Params().U16(1))
      .Record(wmf::kRectangle, Rect16(0, 0, 200, 100))
      .Record(wmf::kSelectObject, Params().U16(2))
      .Record(wmf::kRectangle, Rect16(0, 0, 100, 100))
      .Record(wmf::kSelectObject, Params().U16(3))
      .Record(wmf::kEllipse, Rect16(100, 0, 200, 100))
      .Record(wmf::kCreateFontIndirect, Params()
                                            .I16(-20)
                                            .I16(0)
                                            .I16(0)
                                            .I16(0)
                                            .I16(700)
                                            .Bytes({0, 0, 0, 0, 0, 0, 0, 0})
                                            .Text("Arial", 2))  // 4
      .Record(wmf::kSelectObject, Params().U16(4))
      .Record(wmf::kSetBkMode, Params().U16(1))
      .Record(wmf::kSetTextAlign, Params().U16(6 | 8))  // centre, bottom
      .Record(wmf::kTextOut, Params().U16(4).Text("MMMM", 2).I16(98).I16(50));
  return writer.Bytes(test::PlaceableHeader{0, 0, 200, 100, 96}, 8);
}

// Each channel may be off by at most 15, so 240 passes for 255 and 239 does not. Alpha must be
// exactly 255, which tells a drawn pixel from the untouched background.
bool Near(QRgb pixel, QRgb expected) {
  return std::abs(qRed(pixel) - qRed(expected)) < 16 &&
         std::abs(qGreen(pixel) - qGreen(expected)) < 16 &&
         std::abs(qBlue(pixel) - qBlue(expected)) < 16 && qAlpha(pixel) == 255;
}

// Counts pixels with little red and green. Blue is not looked at, so blue shapes and untouched
// transparent pixels count as well; the area should hold only the red square and its black text.
// QRect's bottom() and right() are inclusive, hence the <=.
int DarkPixels(const QImage& image, const QRect& area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qRed(image.pixel(x, y)) < 80 && qGreen(image.pixel(x, y)) < 80) ++count;
    }
  }
  return count;
}

TEST(MetafileRenderTest, ADiagramIsStretchedOverTheWholeDestination) {
  TMetafile metafile;
  metafile.LoadFromBytes(Diagram());
  EXPECT_EQ(metafile.Width(), 200);
  EXPECT_EQ(metafile.Height(), 100);
  // The first size doubles both directions; the second scales x by 0.75 and y by 3, so a drawing
  // that kept its proportions would miss the sampled points.
  for (const QSize size : {QSize(400, 200), QSize(150, 300)}) {
    const QImage image = Render(metafile, size.width(), size.height());
    const int w = size.width(), h = size.height();
    // Takes fractions of the image, each below 1 to stay inside it, and truncates: 0.25 of 150 is
    // column 37.
    const auto at = [&](double fx, double fy) {
      return image.pixel(static_cast<int>(fx * w), static_cast<int>(fy * h));
    };
    EXPECT_TRUE(Near(at(0.25, 0.3), qRgb(255, 0, 0))) << w << "x" << h;
    EXPECT_TRUE(Near(at(0.75, 0.5), qRgb(0, 0, 255))) << w << "x" << h;
    // This is unit (104, 3). From the ellipse's centre (150, 50) with radii of 50 that gives 0.92²
    // + 0.94² = 1.73, more than 1, so the white page shows.
    EXPECT_TRUE(Near(at(0.52, 0.03), qRgb(255, 255, 255))) << w << "x" << h;  // beside the ellipse
    EXPECT_TRUE(Near(at(0.98, 0.97), qRgb(255, 255, 255))) << w << "x" << h;
    EXPECT_TRUE(Near(image.pixel(w - 1, h - 1), qRgb(255, 255, 255))) << "covers to the edge";
    // The text sits at the bottom of the red square, not above the middle.
    EXPECT_GT(DarkPixels(image, QRect(0, h * 3 / 4, w / 2, h / 4)), 0) << w << "x" << h;
    // The text hangs from y 98 with a 20 unit font, so it stays well below unit 50 and the
    // square's upper half must be plain red.
    EXPECT_EQ(DarkPixels(image, QRect(0, 0, w / 2, h / 2)), 0) << w << "x" << h;
  }
}

// A 2 x 2 bitmap (red, green / blue, white) stretched over the whole EMF frame.
std::vector<std::uint8_t> PictureWithBitmap() {
  test::DibSpec spec;
  spec.width = spec.height = 2;
  // These pixels are 0xRRGGBB, unlike the colours in Diagram's records: 0xFF0000 is red here.
  spec.pixels = test::PackRows({{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}, 24);
  const auto dib = test::WriteDib(spec);
  test::EmfHeader header;
  // The frame is in hundredths of a millimetre, so 2500 is 25 mm, and 25 mm at 400 / 100 pixels a
  // millimetre makes 100 pixels.
  header.frame[2] = header.frame[3] = 2500;  // 25 mm
  header.device[0] = header.device[1] = 400;
  header.millimetres[0] = header.millimetres[1] = 100;  // 4 pixels a millimetre: 100 x 100
  test::EmfWriter writer;
  // The offsets count from the start of the record: 8 bytes of type and size plus 18 fields of 4
  // bytes put the bitmap header at 80, and its 40 bytes put the pixels at 120. At 24 bits there is
  // no palette in between. Adding or removing a field moves both offsets.
  writer.Record(emf::kStretchDiBits, Params()
                                         .I32(0)
                                         .I32(0)
                                         .I32(99)
                                         .I32(99)
                                         .I32(0)
                                         .I32(0)
                                         .I32(0)
                                         .I32(0)
                                         .I32(2)
                                         .I32(2)
                                         .U32(80)
                                         .U32(40)
                                         .U32(120)
                                         .U32(static_cast<std::uint32_t>(dib.size() - 40))
                                         .U32(0)
                                         .U32(0xCC0020)
                                         .I32(100)
                                         .I32(100)
                                         .Bytes(dib));
  return writer.Bytes(header);
}

TEST(MetafileRenderTest, AnEmbeddedBitmapIsStretchedWithTheMetafile) {
  TMetafile metafile;
  metafile.LoadFromBytes(PictureWithBitmap());
  for (const QSize size : {QSize(300, 100), QSize(60, 240)}) {
    const QImage image = Render(metafile, size.width(), size.height());
    const int w = size.width(), h = size.height();
    // Each sample but the last lies at the middle of a quarter, which is the centre of one source
    // pixel, so smoothing between the four colours would not disturb it.
    EXPECT_TRUE(Near(image.pixel(w / 4, h / 4), qRgb(255, 0, 0))) << w << "x" << h;
    EXPECT_TRUE(Near(image.pixel(w * 3 / 4, h / 4), qRgb(0, 255, 0))) << w << "x" << h;
    EXPECT_TRUE(Near(image.pixel(w / 4, h * 3 / 4), qRgb(0, 0, 255))) << w << "x" << h;
    EXPECT_TRUE(Near(image.pixel(w - 1, h - 1), qRgb(255, 255, 255))) << w << "x" << h;
  }
}

TEST(MetafileRenderTest, AFailedLoadKeepsThePictureAndClonesShareIt) {
  TMetafile metafile;
  EXPECT_TRUE(metafile.Empty());
  metafile.LoadFromBytes(Diagram());
  auto hostile = Diagram();
  // The placeable header takes 22 bytes and the standard header 18, so this is the low half of the
  // first record's size. That size counts 16-bit words: 0xFFFF claims 131070 bytes.
  hostile[22 + 18] = 0xFF;  // the first record's size now runs past the end
  hostile[22 + 19] = 0xFF;
  EXPECT_THROW(metafile.LoadFromBytes(hostile), EInvalidGraphic);
  EXPECT_THROW(metafile.LoadFromBytes(std::vector<std::uint8_t>(64, 0)), EInvalidGraphic);
  ASSERT_FALSE(metafile.Empty());
  EXPECT_EQ(metafile.Width(), 200);
  const auto copy = metafile.Clone();
  EXPECT_EQ(copy->Height(), 100);
  // At 40 x 40, pixel (10, 10) is unit (50, 25): inside the red square and above the text.
  EXPECT_TRUE(Near(Render(*copy, 40, 40).pixel(10, 10), qRgb(255, 0, 0)));
}

// A polygon of many edges is filled run by run, and a wide line drawn a segment at a time: the
// pixels are Qt's own fill and stroke of the whole shape, but for a few along the edges.
TEST(QtCanvasShapes, ManyEdgedPolygonsAndWideLinesLookAsQtDrawsThemWhole) {
  std::vector<TPoint> star;
  QPolygon qstar;
  for (int i = 0; i < 61; ++i) {
    // Each step goes 23 of 61 places round the circle. As 61 is prime, every place is visited once
    // before the outline closes, giving long edges that cross many times.
    const double angle = 2 * 3.14159265358979 * ((i * 23) % 61) / 61;
    const TPoint p{150 + static_cast<int>(140 * std::cos(angle)),
                   150 + static_cast<int>(140 * std::sin(angle))};
    star.push_back(p);
    qstar << QPoint(p.x, p.y);
  }
  for (const TFillMode mode : {TFillMode::Alternate, TFillMode::Winding}) {
    for (const int penWidth : {0, 1, 9}) {
      SCOPED_TRACE(std::to_string(penWidth) + (mode == TFillMode::Winding ? " winding" : ""));
      QImage ours(300, 300, QImage::Format_RGB32), qts(300, 300, QImage::Format_RGB32);
      ours.fill(Qt::white);
      qts.fill(Qt::white);
      {
        QPainter painter(&ours);
        qt::QtCanvas canvas(painter);
        TCanvasPen pen;
        // Width 0 stands for no outline. It is turned into a clear pen of width 1, since Qt would
        // take a width of 0 as a one-pixel line.
        pen.style = penWidth == 0 ? TPenStyle::Clear : TPenStyle::Solid;
        pen.width = std::max(penWidth, 1);
        pen.color = 0xFF0000;  // blue, as 0x00BBGGRR
        canvas.SetPen(pen);
        TCanvasBrush brush;
        brush.style = TBrushStyle::Solid;
        brush.color = 0x0000FF;  // red
        canvas.SetBrush(brush);
        // One polygon made of all 61 points; the count must match the size of star.
        const int counts[] = {61};
        canvas.PolyPolygon(star, counts, mode);
      }
      {
        QPainter painter(&qts);
        QPen pen(QColor(0, 0, 255), std::max(penWidth, 1));
        // The reference has to use the caps and joins expected of the canvas: round for wide
        // lines, flat and mitred for thin ones.
        pen.setCapStyle(penWidth > 1 ? Qt::RoundCap : Qt::FlatCap);
        pen.setJoinStyle(penWidth > 1 ? Qt::RoundJoin : Qt::MiterJoin);
        painter.setPen(penWidth == 0 ? QPen(Qt::NoPen) : pen);
        painter.setBrush(QColor(255, 0, 0));
        QPainterPath path;
        path.setFillRule(mode == TFillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
        path.addPolygon(qstar);
        // addPolygon leaves the outline open, so without this the edge from the last point back to
        // the first would not be stroked.
        path.closeSubpath();
        painter.drawPath(path);
      }
      int differing = 0;
      for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 300; ++x) differing += ours.pixel(x, y) != qts.pixel(x, y);
      }
      // Fewer than 900 of the 90000 pixels may differ, which leaves room for edge rounding but not
      // for a missing run or segment.
      EXPECT_LT(differing, 300 * 300 / 100) << "pixels not as Qt draws them";
      // The outline winds round the centre 23 times, an odd number, so both fill modes paint it.
      // This also rules out two blank images agreeing.
      EXPECT_NE(ours.pixel(150, 150), qRgb(255, 255, 255)) << "the star's centre is drawn";
    }
  }
}

}  // namespace
}  // namespace forms
