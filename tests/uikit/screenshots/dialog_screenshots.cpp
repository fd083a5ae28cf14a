// Pictures of every page of the processing previews dialog, every page of
// the layer property dialog, the print forms, the contact-sheet form and the
// brush dialog (loaded from a viewer's brush tool), in English and in
// German, for a person to look at:
// dialog_screenshots <output folder>. Run by scripts/dialog-screenshots.sh
// under a virtual X server.

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "bitmap/bitmap.h"
#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/gui/printer.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/page_controls.h"
#include "procfront/dialog_params.h"
#include "uikit/previews.h"
#include "uikit/vxxBrushProps.h"
#include "uikit/vxxLayerProps.h"
#include "uikit/vxxLayerPropsForm.h"
#include "viewer/varnexa_view.h"

namespace {

void dssSettle(int32_t Milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < Milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

bool dssSave(varnexa::TForm* Form, const std::string& File) {
  dssSettle(400);
  auto* window = dynamic_cast<QWidget*>(Form->Handle());
  if (window == nullptr || !window->grab().save(QString::fromStdString(File), "PNG")) {
    std::fprintf(stderr, "dialog_screenshots: cannot write %s\n", File.c_str());
    return false;
  }
  std::printf("%s\n", File.c_str());
  return true;
}

// The next modal window to come up is grabbed to File once it has settled,
// then closed; Ok becomes false when none came or it could not be written.
void dssGrabNextModal(const std::string& File, bool& Ok) {
  auto* poll = new QTimer;
  poll->setInterval(20);
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(poll, &QTimer::timeout, [poll, File, &Ok, started] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) {
      if (started->elapsed() > 10000) {
        std::fprintf(stderr, "dialog_screenshots: no dialog came for %s\n", File.c_str());
        Ok = false;
        poll->stop();
        poll->deleteLater();
      }
      return;
    }
    poll->stop();
    poll->deleteLater();
    dssSettle(600);
    if (!modal->grab().save(QString::fromStdString(File), "PNG")) {
      std::fprintf(stderr, "dialog_screenshots: cannot write %s\n", File.c_str());
      Ok = false;
    } else {
      std::printf("%s\n", File.c_str());
    }
    modal->close();
  });
  poll->start();
}

// A 320 x 240 picture: a sky ramp, two hills, a sun and a few hard edges.
void dssPicture(varnexa::TVXBitmap& Bitmap) {
  (void)Bitmap.Allocate(320, 240, varnexa::vx24RGB);
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 320; ++x) {
      double r = 110 + 100 * (1 - y / 240.0), g = 150 + 70 * (1 - y / 240.0), b = 230;
      if (y > 150 + 20 * std::sin(x * 0.03)) {
        r = 70;
        g = 130;
        b = 60;
      }
      if (std::hypot(x - 230, y - 70) < 28) {
        r = 255;
        g = 215;
        b = 80;
      }
      if (x % 64 < 4 && y > 190) r = g = b = 30;
      varnexa::TRGB p{};
      p.r = uint8_t(std::clamp(r, 0.0, 255.0));
      p.g = uint8_t(std::clamp(g, 0.0, 255.0));
      p.b = uint8_t(std::clamp(b, 0.0, 255.0));
      Bitmap.SetPixels_vx24RGB(x, y, p);
    }
}

// Host at 400 x 300, filled by a viewer of Picture, shown.
varnexa::TVarnexaView* dssShowViewer(varnexa::TForm& Host, varnexa::TVXBitmap& Picture) {
  Host.SetBounds(0, 0, 400, 300);
  auto* view = new varnexa::TVarnexaView(&Host);
  view->SetParent(&Host);
  view->SetBounds(0, 0, 400, 300);
  view->GetVXBitmap()->Assign(&Picture);
  view->Update();
  Host.Show();
  return view;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varnexa;
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialog_screenshots <output folder>\n");
    return 2;
  }
  const std::string out = argv[1];
  VXPackInitialize();
  Application()->Initialize();
  bool ok = true;
  TVXBitmap picture;
  dssPicture(picture);
  for (const auto& [language, tag] : {std::pair{msEnglish, "en"}, std::pair{msGerman, "de"}}) {
    VXGetGlobalSettings()->SetMsgLanguage(language);
    {
      TIPDialogParams params;
      auto form = std::make_unique<TfPreviews>(nullptr);
      form->fIPDialogParams = &params;
      form->pe = TPreviewEffects{peAll};
      form->UpdateLanguage();
      form->SetClientSize(619, 462);
      form->Varnexa1->GetVXBitmap()->Assign(&picture);
      form->Varnexa1->Update();
      form->Show();
      dssSettle(300);
      for (int32_t number = 0; number < kPreviewsPageCount; ++number) {
        const auto page = TPreviewsPage(number);
        form->PageControl1->SetActivePage(form->Pages[page]);
        form->PageControl1Change();
        if (page == ppgFFT) {
          // A zone off the centre, cleared in the preview.
          form->vxnFFT->Select(70, 60, 90, 80, vxspReplace);
          form->ClearClick();
        }
        ok = dssSave(form.get(), out + "/previews-" + form->Pages[page]->Name() + "-" + tag + ".png") && ok;
      }
    }
    {
      TForm host(nullptr);
      TVarnexaView* view = dssShowViewer(host, picture);
      // Each page once, from the first layer kind that shows it.
      std::set<std::string> taken;
      for (const TVXLayerKind kind : {vxlkShape, vxlkText, vxlkLine, vxlkAngle}) {
        const int32_t index = view->LayersAddEx(kind, 20, 30, 160, 80, nullptr, false, false, true, true);
        std::unique_ptr<TVXLayerPropertiesDlg> dialog(
            TVXLayerPropertiesDlg::CreateForLayer(nullptr, view, index, ""));
        dialog->VXLayerProps->SetShowAdvanced(true);
        dialog->Show();
        TPageControl* pages = dialog->VXLayerProps->Frame()->pgcLayers;
        for (int32_t i = 0; i < pages->PageCount(); ++i) {
          if (!pages->Pages(i)->TabVisible() || !taken.insert(pages->Pages(i)->Name()).second) continue;
          pages->SetActivePageIndex(i);
          ok = dssSave(dialog.get(), out + "/layer-" + pages->Pages(i)->Name() + "-" + tag + ".png") && ok;
        }
      }
    }
    {
      // The print forms of an image and the contact-sheet form of a list,
      // with a printer writing a file.
      TPrinter printer;
      printer.SetPaperSize(8.5, 11);
      printer.SetResolution(72);
      printer.SetOutputFileName(out + "/print.pdf");
      TPrinter* previous = SetPrinter(&printer);
      TVarnexaIO io(nullptr);
      io.VXBitmap()->Assign(&picture);
      io.SetResetPrinter(false);
      for (const auto& [type, name] : {std::pair{vxdtDialog, "print-dialog"}, std::pair{vxdtMaxi, "print-maxi"}}) {
        dssGrabNextModal(out + "/" + name + "-" + tag + ".png", ok);
        io.DoPrintPreviewDialog(type, "Screenshot");
      }
      TVXMultiBitmap list;
      for (int32_t i = 0; i < 6; ++i) list.AppendImage(&picture);
      auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
      dssGrabNextModal(out + "/contact-sheet-" + tag + ".png", ok);
      mio->DoSavePreviewDialog(std::string(), "Holiday");
      SetPrinter(previous == &printer ? nullptr : previous);
    }
    {
      // As the viewer's brush command shows it: loaded from the brush tool.
      TForm host(nullptr);
      TVarnexaView* view = dssShowViewer(host, picture);
      view->SetMouseInteract(TVXMouseInteractGeneral{miBrushTool});
      dssGrabNextModal(out + "/brush-" + tag + ".png", ok);
      TVXBrushProps::ShowProperties(view, false);
    }
  }
  DoneApplication();
  VXPackFinalize();
  return ok ? 0 : 1;
}
