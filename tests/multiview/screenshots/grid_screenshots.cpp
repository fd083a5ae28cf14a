// Pictures of the thumbnail grid for a person to look at:
// grid_screenshots <output folder> <folder with pictures>. Writes
// grid-50.png (fifty drawn images with texts, check boxes, buttons, a
// shadow and a selection) and folder-grid.png (the folder grid on the given
// folder). Run by scripts/grid-screenshots.sh under a virtual X server.

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/pack_startup.h"
#include "multiview/varnexa_folder_mview.h"
#include "multiview/varnexa_mview.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"

namespace {

// Runs the event loop for at least the given time, even when nothing is pending. Waiting this way
// lets queued paints and timers be handled, which a plain sleep would hold up; the short sleep in
// each pass keeps the loop from taking a whole processor core.
void gssSettle(int32_t Milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < Milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

// Waits 600 ms first so that pending paints reach the window before it is grabbed. The form's
// handle must be a QWidget: a failed cast gives null and is reported like a failed write, with
// false returned. The path goes to standard output only after a successful save.
bool gssSave(varnexa::TForm* Form, const std::string& File) {
  gssSettle(600);
  auto* window = dynamic_cast<QWidget*>(Form->Handle());
  if (window == nullptr || !window->grab().save(QString::fromStdString(File), "PNG")) {
    std::fprintf(stderr, "grid_screenshots: cannot write %s\n", File.c_str());
    return false;
  }
  std::printf("%s\n", File.c_str());
  return true;
}

// A small landscape: a sky of the given hue over two hills and a sun.
void gssLandscape(varnexa::TVXBitmap& Bitmap, int32_t Width, int32_t Height, int32_t Seed) {
  (void)Bitmap.Allocate(Width, Height, varnexa::vx24RGB);
  // A fraction of the colour circle from 0 up to but not including 1: seed 10 gives 370 % 360 =
  // 10, so about 0.028.
  const double hue = (Seed * 37 % 360) / 360.0;
  // The sun stands between 0.2 and 0.74 of the width: seed 1 gives 13 % 10 = 3, so 0.2 + 0.18 =
  // 0.38, or x = 76 in a picture 200 wide.
  const double sunX = Width * (0.2 + 0.6 * ((Seed * 13) % 10) / 10.0), sunY = Height * 0.3;
  for (int32_t y = 0; y < Height; ++y) {
    for (int32_t x = 0; x < Width; ++x) {
      const double t = double(y) / Height;
      double r = 90 + 120 * (1 - t) * (0.5 + 0.5 * std::sin(hue * 6.283));
      double g = 140 + 90 * (1 - t) * (0.5 + 0.5 * std::sin(hue * 6.283 + 2.1));
      double b = 200 + 55 * (1 - t);
      // Rows count downwards, so a larger value is a lower crest. This one stays within 0.54 to
      // 0.70 of the height and the next within 0.70 to 0.80, which is why the nearer hill can
      // simply paint over the farther one.
      const double hill1 = Height * (0.62 + 0.08 * std::sin(x * 0.04 + Seed));
      const double hill2 = Height * (0.75 + 0.05 * std::sin(x * 0.07 + Seed * 2));
      if (y > hill1) {
        r = 60 + 40 * hue;
        g = 120 + 30 * std::sin(Seed);
        b = 50;
      }
      if (y > hill2) {
        r = 40;
        g = 90;
        b = 40 + 20 * hue;
      }
      if (std::hypot(x - sunX, y - sunY) < Height * 0.1 && y < hill1) {
        r = 255;
        g = 220;
        b = 90;
      }
      varnexa::TRGB p{};
      // Converting a double outside the range of uint8_t is undefined, so the clamp has to come
      // before the cast whenever the colour formulas change.
      p.r = uint8_t(std::clamp(r, 0.0, 255.0));
      p.g = uint8_t(std::clamp(g, 0.0, 255.0));
      p.b = uint8_t(std::clamp(b, 0.0, 255.0));
      Bitmap.SetPixels_vx24RGB(x, y, p);
    }
  }
}

std::unique_ptr<varnexa::TForm> gssForm(const char* Caption) {
  auto form = std::make_unique<varnexa::TForm>(nullptr);
  form->SetCaption(Caption);
  form->SetBounds(0, 0, 1000, 720);
  return form;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varnexa;
  if (argc != 3) {
    std::fprintf(stderr, "usage: grid_screenshots <output folder> <folder with pictures>\n");
    return 2;
  }
  const std::string out = argv[1];
  VXPackInitialize();
  Application()->Initialize();
  bool ok = true;
  {
    auto form = gssForm("Fifty thumbnails");
    auto* grid = new TVarnexaMView(form.get());
    grid->SetParent(form.get());
    grid->SetAlign(alClient);
    grid->SetEnableMultiSelect(true);
    grid->SetCheckboxes(vxcbAlways);
    grid->SoftShadow()->Enabled = true;
    grid->SetThumbnailSize(150, 140, false);
    grid->AddThumbButtons(
        2, 16, 16,
        [](TObject*, int32_t, int32_t Button, TVXBitmap* Bitmap) {
          // A round grey button with a white plus or minus.
          Bitmap->Fill(TRGBA{255, 255, 255, 255});
          for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) {
              // The middle of a 16 pixel square lies between pixels 7 and 8, hence 7.5. The corner
              // pixel is about 10.6 away and keeps the white fill.
              const double d = std::hypot(x - 7.5, y - 7.5);
              if (d > 7.5) continue;
              // Both buttons get the horizontal bar; only button 0 gets the vertical one too,
              // making it the plus.
              const bool mark = (y >= 7 && y <= 8 && x >= 4 && x <= 11) || (Button == 0 && x >= 7 && x <= 8 && y >= 4 && y <= 11);
              const uint8_t v = mark ? 255 : 110;
              Bitmap->SetPixels_vx24RGB(x, y, TRGB{v, v, v});
            }
        },
        [](TObject*, int32_t, int32_t) {}, vxcpAutomatic, false, 4, 4, 4);
    grid->LockUpdate();
    for (int32_t i = 0; i < 50; ++i) {
      TVXBitmap picture;
      const bool portrait = i % 4 == 3;
      gssLandscape(picture, portrait ? 120 : 200, portrait ? 180 : 130, i);
      const int32_t idx = grid->AppendImage(&picture);
      grid->SetImageTopText(idx, "Landscape " + std::to_string(i + 1));
      grid->SetImageBottomText(idx, std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()));
      if (i % 7 == 2) grid->SetChecked(idx, true);
    }
    grid->UnlockUpdate();
    form->Show();
    grid->SetSelectedImage(5);
    grid->SetMultiSelecting(true);
    grid->SetSelectedImage(6);
    grid->SetSelectedImage(12);
    grid->SetMultiSelecting(false);
    // The call stands left of && so that the picture is written even if ok is already false.
    ok = gssSave(form.get(), out + "/grid-50.png") && ok;
  }
  {
    auto form = gssForm("Folder grid");
    auto* grid = new TVarnexaFolderMView(form.get());
    grid->SetParent(form.get());
    grid->SetAlign(alClient);
    grid->SetDefaultBottomText(vxdtFilename);
    grid->SetDefaultInfoText(vxdtImageDimensions);
    form->Show();
    grid->SetFolder(argv[2]);
    gssSettle(1500);
    grid->SetSelectedImage(1);
    ok = gssSave(form.get(), out + "/folder-grid.png") && ok;
  }
  // Both forms, and the grids they own, are gone by now because their blocks have closed; the
  // shutdown then mirrors the start in reverse.
  DoneApplication();
  VXPackFinalize();
  return ok ? 0 : 1;
}
