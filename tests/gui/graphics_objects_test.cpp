// Font, pen and brush attributes.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"

namespace varnexa {
namespace {

// Height -11 gives 8.25, rounded to 8, and -13 gives 9.75, rounded to 10. The sign is swapped both
// ways, so a positive height reads back as a negative size.
TEST(GuiFont, SizeAndHeightConvertAtTheFontResolution) {
  struct Case {
    int32_t height;
    int32_t size;
  };
  // Size = -MulDiv(Height, 72, 96); MulDiv rounds half away from zero.
  const Case cases[] = {{-11, 8}, {-16, 12}, {-13, 10}, {-1, 1}, {20, -15}, {0, 0}};
  TFont f;
  for (const Case& c : cases) {
    f.SetHeight(c.height);
    EXPECT_EQ(f.Size(), c.size) << c.height;
  }
  // The way back is -MulDiv(Size, PixelsPerInch, 72): size 8 gives 10.67, rounded to 11, so the
  // height is -11.
  f.SetSize(8);
  EXPECT_EQ(f.Height(), -11);
  f.SetSize(-15);
  EXPECT_EQ(f.Height(), 20);
  // At 144 pixels per inch a size of 12 takes 12 * 144 / 72 = 24 pixels.
  f.SetPixelsPerInch(144);
  f.SetSize(12);
  EXPECT_EQ(f.Height(), -24);
}

TEST(GuiFont, DefaultsAndChangeEvents) {
  TFont f;
  EXPECT_EQ(f.Size(), 8);
  EXPECT_EQ(f.Color(), clWindowText);
  EXPECT_TRUE(f.Style().Empty());
  int changes = 0;
  f.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &f);
    ++changes;
  };
  f.SetStyle({fsBold, fsItalic});
  f.SetStyle({fsBold, fsItalic});
  f.SetName("DejaVu Serif");
  f.SetName("");  // an empty name is ignored
  // Of the four calls only the first SetStyle and the first SetName change something. Setting an
  // equal style again raises no event.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(f.Name(), "DejaVu Serif");
}

TEST(GuiFont, AssignCopiesEverythingAndAdaptsToResolution) {
  TFont a, b;
  a.SetName("DejaVu Sans Mono");
  a.SetSize(10);
  a.SetStyle({fsUnderline});
  a.SetColor(clRed);
  a.SetOrientation(900);
  a.SetQuality(fqAntialiased);
  a.SetPitch(fpFixed);
  b.Assign(&a);
  EXPECT_EQ(b.Name(), a.Name());
  EXPECT_EQ(b.Height(), a.Height());
  EXPECT_EQ(b.Style(), a.Style());
  EXPECT_EQ(b.Color(), clRed);
  EXPECT_EQ(b.Orientation(), 900);
  EXPECT_EQ(b.Quality(), fqAntialiased);
  EXPECT_EQ(b.Pitch(), fpFixed);

  // Assign carries the size in points over to the target's own resolution: 10 * 300 / 72 = 41.67,
  // so the height becomes -42. Copying the height of -13 as it stands would give a size of only 3
  // here.
  TFont printer;
  printer.SetPixelsPerInch(300);
  printer.Assign(&a);
  EXPECT_EQ(printer.Size(), 10) << "same points on a finer device";
  EXPECT_EQ(printer.Height(), -42);

  // A pen is a graphics object too but cannot be turned into a font, so Assign raises an error.
  TPen pen;
  EXPECT_THROW(b.Assign(&pen), EConvertError);
}

TEST(GuiFont, LogFontCarriesTheAttributes) {
  TFont f;
  f.SetName("DejaVu Sans");
  f.SetHeight(-20);
  f.SetStyle({fsBold, fsStrikeOut});
  f.SetQuality(fqClearType);
  const LOGFONT lf = f.LogFont();
  EXPECT_EQ(lf.lfHeight, -20);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(lf.lfStrikeOut, 1);
  EXPECT_EQ(lf.lfQuality, CLEARTYPE_QUALITY);
  EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");

  // A long name is cut to the field, on a character boundary.
  f.SetName(std::string(30, 'x') + "\xC3\xA9\xC3\xA9");
  // The field holds 32 bytes with the closing zero, which leaves 31 for text. After 30 letters
  // only one byte is free, and the next character needs two in UTF-8, so it is dropped whole.
  EXPECT_EQ(std::strlen(f.LogFont().lfFaceName), 30u);

  // CreateFont gives a handle that the caller owns and deletes. The one from f.Handle() stays with
  // the font, so DeleteObject refuses it.
  HFONT h = CreateFont(f);
  LOGFONT back;
  ASSERT_EQ(GetObject(h, sizeof(back), &back), int32_t(sizeof(back)));
  EXPECT_EQ(back.lfHeight, -20);
  EXPECT_TRUE(DeleteObject(h));
  EXPECT_FALSE(DeleteObject(f.Handle())) << "the font keeps its own handle";
}

TEST(GuiPen, AttributesAssignAndMixModes) {
  TPen a;
  EXPECT_EQ(a.Color(), clBlack);
  EXPECT_EQ(a.Width(), 1);
  EXPECT_EQ(a.Style(), psSolid);
  EXPECT_EQ(a.Mode(), pmCopy);
  a.SetColor(clBlue);
  a.SetWidth(3);
  a.SetStyle(psDash);
  a.SetMode(pmXor);
  a.SetWidth(-1);  // ignored
  TPen b;
  b.Assign(&a);
  EXPECT_EQ(b.Color(), clBlue);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Style(), psDash);
  EXPECT_EQ(b.Mode(), pmXor);

  LOGPEN lp;
  ASSERT_NE(GetObject(b.Handle(), sizeof(lp), &lp), 0);
  EXPECT_EQ(lp.lopnStyle, PS_DASH);
  EXPECT_EQ(lp.lopnWidth, 3);
  // A COLORREF keeps blue in its high byte, so clBlue reads 0xFF0000 here, and red in the brush
  // test reads 0x0000FF.
  EXPECT_EQ(lp.lopnColor, 0xFF0000u);

  EXPECT_EQ(PenModeToRop2(pmCopy), R2_COPYPEN);
  EXPECT_EQ(PenModeToRop2(pmXor), R2_XORPEN);
  EXPECT_EQ(PenModeToRop2(pmNot), R2_NOT);
  EXPECT_EQ(PenModeToRop2(pmBlack), R2_BLACK);
}

TEST(GuiBrush, ColourMakesAClearBrushSolid) {
  TBrush b;
  EXPECT_EQ(b.Color(), clWhite);
  EXPECT_EQ(b.Style(), bsSolid);
  b.SetStyle(bsClear);
  // Setting a colour on a clear brush makes it solid, so code that wants a clear brush must set
  // the style after the colour.
  b.SetColor(clRed);
  EXPECT_EQ(b.Style(), bsSolid);
  // A hatched style is set after the colour and keeps it: the handle reports the pattern in
  // lbHatch and the red in lbColor.
  b.SetStyle(bsDiagCross);
  LOGBRUSH lb;
  ASSERT_NE(GetObject(b.Handle(), sizeof(lb), &lb), 0);
  EXPECT_EQ(lb.lbStyle, BS_HATCHED);
  EXPECT_EQ(lb.lbHatch, HS_DIAGCROSS);
  EXPECT_EQ(lb.lbColor, 0x0000FFu);
  TBrush c;
  c.Assign(&b);
  EXPECT_EQ(c.Style(), bsDiagCross);
  EXPECT_EQ(c.Color(), clRed);
}

}  // namespace
}  // namespace varnexa
