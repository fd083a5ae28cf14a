// The view's state stream: a saved state loaded into a fresh view gives the
// same pixels, layers, selection and settings; streams of older versions
// take their fields as those versions had them; a stream without the tag
// is ignored; every cut or damaged stream fails and leaves the view as it
// was. ResetState empties the view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/mask.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/truncation.h"
#include "tests/viewer/int32_patches.h"
#include "tests/viewer/view_layers_support.h"

namespace varnexa::testing {
namespace {

// Every pixel (and alpha) of an image as one number.
uint64_t stateTestImageDigest(TVXBitmap* B) {
  // Each value is xored in and the result multiplied, with unsigned wrap-around, so the digest
  // depends on the order of the values as well as on the values themselves.
  uint64_t h = 1469598103934665603ULL;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ULL; };
  // The size goes in first, width in the high half and height in the low half, so that images with
  // the same pixels in another shape differ: 3 x 2 gives (3 << 32) | 2 = 12884901890.
  mix(uint64_t(B->Width()) << 32 | uint32_t(B->Height()));
  for (int32_t y = 0; y < B->Height(); ++y)
    for (int32_t x = 0; x < B->Width(); ++x) {
      const TRGB p = B->GetPixels_vx24RGB(x, y);
      // The three channels share one number without overlapping: r 1, g 2, b 3 gives 65536 + 512 +
      // 3 = 66051.
      mix(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
      // Alpha is mixed in only where the image has a channel, so gaining or losing the channel
      // changes the digest even when the colours stay the same.
      if (B->HasAlphaChannel()) mix(B->AlphaChannel()->GetPixels_vx8(x, y));
    }
  return h;
}

// Takes the mask's values row by row, so a 1-bit and an 8-bit mask go through the same code. The
// size is not mixed in; the selection's box is held separately in ViewStateShot.
uint64_t stateTestMaskDigest(TVXMask* M) {
  uint64_t h = 1469598103934665603ULL;
  for (int32_t y = 0; y < M->Height(); ++y)
    for (int32_t x = 0; x < M->Width(); ++x) h = (h ^ uint64_t(M->GetPixel(x, y) + 1)) * 1099511628211ULL;
  return h;
}

// What a state stream carries, as the view shows it.
struct ViewStateShot {
  // The defaulted operator== below compares all the fields, so a field added here takes part in
  // the comparisons at once. It must then also be filled in viewStateShotOf, and added to PrintTo
  // if a failure is to show it.
  StackState stack;
  // One entry per layer, in layer order.
  std::vector<uint64_t> images;
  bool selected;
  int32_t selX1, selY1, selX2, selY2;
  uint64_t mask;
  double zoomX, zoomY;
  int32_t viewX, viewY;
  int hAlign, vAlign, zoomFilter, backgroundStyle, gridKind;
  bool autoStretch, autoShrink;
  unsigned long long selectionOptions, mouseInteract, mouseInteractLayers, displayOptions;
  bool scrollBarsAlwaysVisible, enableAlpha;
  int scrollBars;
  bool operator==(const ViewStateShot&) const = default;
};

// Reads the view through its getters only, so that a shot can be taken before and after an
// operation and the two compared.
ViewStateShot viewStateShotOf(TVarnexaView* V) {
  // The braces zero every field. The selection box relies on this: it is filled only when
  // something is selected, so two views without a selection compare equal there.
  ViewStateShot s{};
  s.stack = stateOf(V);
  for (int32_t i = 0; i < V->LayersCount(); ++i) {
    TVXLayer* l = V->GetLayer(i);
    // Layers that are not images push 0 instead of being skipped, which keeps the index in images
    // equal to the layer index.
    s.images.push_back(l->Kind() == vxlkImage ? stateTestImageDigest(l->GetBitmap()) : 0);
  }
  s.selected = V->Selected();
  if (s.selected) {
    s.selX1 = V->SelX1();
    s.selY1 = V->SelY1();
    s.selX2 = V->SelX2();
    s.selY2 = V->SelY2();
  }
  // Taken even when nothing is selected, so a mask that keeps stray pixels after a failed load
  // shows up as a difference.
  s.mask = stateTestMaskDigest(V->SelectionMask());
  s.zoomX = V->ZoomX();
  s.zoomY = V->ZoomY();
  s.viewX = V->ViewX();
  s.viewY = V->ViewY();
  s.hAlign = V->ImageHorizAlignment();
  s.vAlign = V->ImageVertAlignment();
  s.zoomFilter = V->ZoomFilter();
  s.backgroundStyle = V->BackgroundStyle();
  s.gridKind = V->DisplayGridKind();
  s.autoStretch = V->AutoStretch();
  s.autoShrink = V->AutoShrink();
  // The option sets are kept as plain bit numbers, which the defaulted comparison and PrintTo can
  // handle directly.
  s.selectionOptions = V->SelectionOptions().ToBits();
  s.mouseInteract = V->MouseInteractGeneral().ToBits();
  s.mouseInteractLayers = V->MouseInteractLayers().ToBits();
  s.displayOptions = V->DisplayOptions().ToBits();
  s.scrollBarsAlwaysVisible = V->ScrollBarsAlwaysVisible();
  s.enableAlpha = V->EnableAlphaChannel();
  s.scrollBars = V->ScrollBars();
  return s;
}

// GoogleTest finds this overload by argument type and uses it when an EXPECT_EQ on two shots
// fails. The image and mask digests are not printed, so if both printed shots look alike, look for
// the difference in the pixels or the mask.
void PrintTo(const ViewStateShot& s, std::ostream* os) {
  PrintTo(s.stack, os);
  *os << " sel " << s.selected << " " << s.selX1 << "," << s.selY1 << "-" << s.selX2 << "," << s.selY2 << " zoom "
      << s.zoomX << "/" << s.zoomY << " view " << s.viewX << "," << s.viewY << " align " << s.hAlign << s.vAlign
      << " filter " << s.zoomFilter << " bg " << s.backgroundStyle << " grid " << s.gridKind << " fit "
      << s.autoStretch << s.autoShrink << " opts " << s.selectionOptions << "/" << s.mouseInteract << "/"
      << s.mouseInteractLayers << "/" << s.displayOptions << " sb " << s.scrollBarsAlwaysVisible << s.scrollBars
      << " alpha " << s.enableAlpha;
}

// Copies the whole buffer from its start, whatever the stream's position is, so it works right
// after a save without rewinding.
std::string stateBytesOf(TMemoryStream& S) { return std::string(static_cast<const char*>(S.Memory()), size_t(S.Size())); }

// Bytes into a stream positioned at its start.
void fillStateStream(TMemoryStream& S, const std::string& Bytes) {
  S.Clear();
  if (!Bytes.empty()) S.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
  // Writing leaves the position at the end; without the rewind a load would begin there and find
  // no data.
  S.SetPosition(0);
}

// The fixture saves one view with many settings changed, and the tests load its bytes, whole, cut
// or patched, into a second view. The helpers saved and fieldsAt both work on the current state of
// the fixture's view, so the view must not change between them or the offsets no longer fit the
// bytes.
class ViewStateStream : public ViewLayers {
protected:
  // Several tests expect these exact values after a load or a reset, among them zoom 400,
  // rfLanczos3, vxbsChessboard, vxdgPixelGrid and ssVertical. Changing one here means changing
  // those tests too.
  void SetUp() override {
    ViewLayers::SetUp();
    threeLayers();
    view->GetLayer(2)->SetVisible(false);
    // With bitmap coordinates the rectangle passed to Select below means image pixels, not client
    // pixels.
    view->SetSelectionBase(vxsbBitmap);
    view->SetLayersCurrent(0);
    view->Select(4, 6, 17, 21);
    // Both fit settings are off here, so the version 85 case, which expects them on, can only get
    // that from the fit flag it inserts.
    view->SetAutoStretch(false);
    view->SetAutoShrink(false);
    view->SetImageHorizAlignment(vxhRight);
    view->SetImageVertAlignment(vxvTop);
    view->SetZoom(400);
    view->SetViewX(20);
    view->SetViewY(10);
    view->SetZoomFilter(rfLanczos3);
    view->SetBackgroundStyle(vxbsChessboard);
    view->SetDisplayGridKind(vxdgPixelGrid);
    TVXSelectionOptions so = view->SelectionOptions();
    so.Include(vxsoCutBorders);
    so.Exclude(vxsoAnimated);
    view->SetSelectionOptions(so);
    TVXMouseInteractGeneral mi;
    mi.Include(miSelect);
    view->SetMouseInteract(mi);
    view->SetScrollBarsAlwaysVisible(true);
    view->SetEnableAlphaChannel(true);
    view->SetScrollBars(ssVertical);
    TVXDisplayOptions d;
    d.Include(vxdoMaintainAROnZoomSelect);
    view->SetDisplayOptions(d);
  }
  std::string saved() {
    TMemoryStream s;
    view->SaveState(&s);
    return stateBytesOf(s);
  }
  // Where the fields after the selection start in a stream of this view.
  size_t fieldsAt() {
    TMemoryStream sel;
    view->SaveSelectionToStream(&sel);
    // The stream starts with the 16-byte tag and the 4-byte version, followed by the selection
    // block. Saving the selection alone gives the length of that block, so a block of 100 bytes
    // puts the fields at 120.
    return 20 + size_t(sel.Size());
  }
};

TEST_F(ViewStateStream, LoadsIntoAFreshViewAsSaved) {
  const ViewStateShot before = viewStateShotOf(view);
  const std::string bytes = saved();
  ASSERT_EQ(bytes.substr(0, 16), "VARNEXAVIEWSTATE");
  EXPECT_EQ(readInt32(bytes, 16), 86);
  // Saving leaves the view as it was.
  EXPECT_EQ(viewStateShotOf(view), before);
  // Neither saving nor, further down, loading may leave an entry behind in the view's saved
  // selections.
  EXPECT_EQ(view->SavedSelectionsCount(), 0);

  ViewOnForm other(120, 90);
  TMemoryStream s;
  fillStateStream(s, bytes);
  ASSERT_TRUE(other.view->LoadState(&s));
  // The load has to consume the stream exactly; bytes left over would mean that writer and reader
  // disagree about the layout.
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(viewStateShotOf(other.view), before);
  EXPECT_EQ(other.view->SavedSelectionsCount(), 0);
  expectWorkingBitmapFollows(other.view);
}

// The stored sizes are not applied: a view of another size keeps its own.
TEST_F(ViewStateStream, AViewOfAnotherSizeKeepsItsSize) {
  const std::string bytes = saved();
  ViewOnForm other(200, 150);
  TMemoryStream s;
  fillStateStream(s, bytes);
  ASSERT_TRUE(other.view->LoadState(&s));
  EXPECT_EQ(other.view->Width(), 200);
  EXPECT_EQ(other.view->Height(), 150);
  EXPECT_EQ(stateOf(other.view), stateOf(view));
  EXPECT_EQ(other.view->ZoomX(), 400);
}

TEST_F(ViewStateStream, FileFormsRoundTripAndAMissingFileRaises) {
  TempFolder folder("vxstate");
  const std::string file = folder.path("view.state");
  view->SaveState(file);
  ViewOnForm other(120, 90);
  ASSERT_TRUE(other.view->LoadState(file));
  EXPECT_EQ(viewStateShotOf(other.view), viewStateShotOf(view));
  // Taken after the good load, so the missing file is tried on a view that has real content to
  // lose.
  const ViewStateShot untouched = viewStateShotOf(other.view);
  EXPECT_ANY_THROW((void)other.view->LoadState(folder.path("missing.state")));
  EXPECT_EQ(viewStateShotOf(other.view), untouched);
}

// A stream that is not a state stream is ignored without an error, 20
// bytes read.
TEST_F(ViewStateStream, AStreamWithoutTheTagIsIgnored) {
  const std::string bytes = saved();
  ViewOnForm other(120, 90);
  // Gives the view a layer of its own, so a load that wrongly cleared it would be noticed.
  addImage(other.view, 3, 3, 1, 1, TRGB{9, 9, 9});
  const ViewStateShot before = viewStateShotOf(other.view);
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string lowerCase = bytes;
  // Index 4 is the first E of VARNEXAVIEWSTATE; the tag has to match in case as well.
  lowerCase[4] = 'e';
  const std::vector<Case> cases = {
      {"one letter of the tag in lower case", lowerCase},
      {"version 0", patched(bytes, {"version", 16, 0})},
      {"negative version", patched(bytes, {"version", 16, -86})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream s;
    fillStateStream(s, c.bytes);
    EXPECT_FALSE(other.view->LoadState(&s));
    // 20 is the tag plus the version: both are read before the stream is turned down, and nothing
    // after them is.
    EXPECT_EQ(s.Position(), 20);
    EXPECT_EQ(viewStateShotOf(other.view), before);
  }
}

// Every cut of a saved stream fails (raising: the tag is there or the
// stream is too short to hold it) and leaves the view exactly as it was.
TEST_F(ViewStateStream, EveryTruncationFailsAndLeavesTheViewAlone) {
  const std::string bytes = saved();
  ViewOnForm other(120, 90);
  // A layer, a selection and a zoom that differ from the saved ones, so that a partly applied load
  // would show in the shot.
  addImage(other.view, 3, 3, 1, 1, TRGB{9, 9, 9}, "kept");
  other.view->SetSelectionBase(vxsbBitmap);
  other.view->Select(1, 1, 5, 5);
  other.view->SetZoom(150);
  const ViewStateShot before = viewStateShotOf(other.view);
  // Returns only whether the load succeeded. An exception and a false result both count as
  // failure, and the view is compared after either.
  auto loadsOrChanges = [&](const std::string& Prefix) {
    TMemoryStream s;
    fillStateStream(s, Prefix);
    bool loaded = false;
    try {
      loaded = other.view->LoadState(&s);
    } catch (const std::exception&) {
    }
    EXPECT_EQ(viewStateShotOf(other.view), before);
    return loaded;
  };
  // Byte by byte through the header, the selection and the settings, then
  // in steps through the layers.
  const size_t dense = std::min(bytes.size(), fieldsAt() + 120);
  EXPECT_TRUE(everyTruncationFails(bytes.substr(0, dense), loadsOrChanges));
  // Limits the number of loads: 30000 remaining bytes give a step of 200 and 150 cuts. The minimum
  // of 1 keeps the loop below moving when fewer than 150 bytes remain.
  size_t step = std::max<size_t>(1, (bytes.size() - dense) / 150);
  std::vector<std::string> cuts;
  for (size_t n = dense; n < bytes.size(); n += step) cuts.push_back(bytes.substr(0, n));
  // The stepped cuts can miss the very last byte, so the stream that is one byte short is added
  // explicitly.
  cuts.push_back(bytes.substr(0, bytes.size() - 1));
  for (const std::string& cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut.size()) + " of " + std::to_string(bytes.size()));
    EXPECT_FALSE(loadsOrChanges(cut));
    // All cuts load into the same view, so once it has changed every later comparison would fail
    // as well and bury the first cause.
    if (HasFailure()) break;
  }
}

// Values no setting can take raise before anything changes.
TEST_F(ViewStateStream, DamagedFieldsRaiseAndLeaveTheViewAlone) {
  const std::string bytes = saved();
  const size_t f = fieldsAt();
  ViewOnForm other(120, 90);
  const ViewStateShot before = viewStateShotOf(other.view);
  auto withByte = [&](size_t At, uint8_t V) {
    std::string b = bytes;
    // Using at() makes an offset beyond the stream throw instead of writing outside the string.
    b.at(At) = char(V);
    return b;
  };
  std::string nanZoom = bytes;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first field is a zoom stored as an 8-byte double. If the NaN did reach the view, the shot
  // comparison would fail too, as NaN is not equal to anything.
  std::memcpy(nanZoom.data() + f, &nan, 8);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The offsets follow the version 86 layout and must move with it. The layer count lies 21 bytes
  // into the layer data, which starts at f + 62; the mask width lies 4 bytes into the selection
  // block, which starts at 20.
  const std::vector<Case> cases = {
      {"zoom not a number", nanZoom},
      {"horizontal alignment 3", withByte(f + 25, 3)},
      {"zoom filter 200", withByte(f + 27, 200)},
      {"background style 99", withByte(f + 28, 99)},
      {"grid kind 5", withByte(f + 29, 5)},
      {"scroll bars 4", withByte(f + 44, 4)},
      {"layer count past the data", patched(bytes, {"layer count", f + 62 + 21, 100000})},
      {"selection mask width", patched(bytes, {"mask width", 24, 1 << 30})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream s;
    fillStateStream(s, c.bytes);
    EXPECT_ANY_THROW((void)other.view->LoadState(&s));
    EXPECT_EQ(viewStateShotOf(other.view), before);
  }
}

// A version-86 stream rewritten in the layout of an older version.
std::string olderStateStream(const std::string& Bytes, size_t Fields, int32_t Version, uint8_t Centre = 1,
                             uint8_t Fit = 0) {
  // Each condition undoes one layout change, so an old version collects several: 85 ends up one
  // byte shorter than 86, version 3 two bytes and version 1 three.
  std::string b = Bytes;
  // From the back, so that the offsets before stay put.
  if (Version < 4) b.erase(Fields + 45, 1);
  if (Version < 86) {
    // Versions before 86 have a single fit byte at Fields + 30 in place of the two bytes at Fields
    // + 40. Erasing the later pair first leaves the insertion offset valid.
    b.erase(Fields + 40, 2);
    b.insert(Fields + 30, 1, char(Fit));
  }
  // Version 1 has one centre flag where later versions have a horizontal and a vertical alignment
  // byte.
  if (Version < 2) b.replace(Fields + 25, 2, 1, char(Centre));
  return patched(b, {"version", 16, Version});
}

TEST_F(ViewStateStream, OlderVersionsTakeTheirOwnLayout) {
  const std::string bytes = saved();
  const size_t f = fieldsAt();
  {
    SCOPED_TRACE("version 85 with the fit flag");
    ViewOnForm other(120, 90);
    TMemoryStream s;
    fillStateStream(s, olderStateStream(bytes, f, 85, 1, 1));
    ASSERT_TRUE(other.view->LoadState(&s));
    EXPECT_EQ(s.Position(), s.Size());
    // The one fit flag turns on both settings, although the view that was saved had both off.
    EXPECT_TRUE(other.view->AutoStretch());
    EXPECT_TRUE(other.view->AutoShrink());
    EXPECT_EQ(stateOf(other.view), stateOf(view));
  }
  {
    SCOPED_TRACE("version 3 keeps the display options");
    ViewOnForm other(120, 90);
    TVXDisplayOptions d;
    // An option other than the one in the saved view, so the check below can tell options that
    // were kept from options that were loaded.
    d.Include(vxdoPaintWhenOffScreen);
    other.view->SetDisplayOptions(d);
    TMemoryStream s;
    fillStateStream(s, olderStateStream(bytes, f, 3));
    ASSERT_TRUE(other.view->LoadState(&s));
    EXPECT_EQ(other.view->DisplayOptions().ToBits(), d.ToBits());
    EXPECT_FALSE(other.view->AutoStretch());
    EXPECT_EQ(other.view->DisplayGridKind(), vxdgPixelGrid);
    EXPECT_EQ(other.view->ZoomFilter(), rfLanczos3);
  }
  for (uint8_t centre : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE("version 1, centre flag " + std::to_string(centre));
    ViewOnForm other(120, 90);
    TMemoryStream s;
    fillStateStream(s, olderStateStream(bytes, f, 1, centre));
    ASSERT_TRUE(other.view->LoadState(&s));
    // A cleared flag means left and top, not the right alignment of the saved view, whose bytes
    // the flag replaced.
    EXPECT_EQ(other.view->ImageHorizAlignment(), centre ? vxhCenter : vxhLeft);
    EXPECT_EQ(other.view->ImageVertAlignment(), centre ? vxvCenter : vxvTop);
    // These two fields lie behind the places where bytes were removed or inserted, so they come
    // out right only if the reader follows the shorter layout.
    EXPECT_EQ(other.view->BackgroundStyle(), vxbsChessboard);
    EXPECT_EQ(other.view->ScrollBars(), ssVertical);
  }
  {
    SCOPED_TRACE("a later version reads as 86");
    ViewOnForm other(120, 90);
    TMemoryStream s;
    // Only the number changes; the body keeps the version 86 layout, and the load must give the
    // full saved state.
    fillStateStream(s, patched(bytes, {"version", 16, 90}));
    ASSERT_TRUE(other.view->LoadState(&s));
    EXPECT_EQ(viewStateShotOf(other.view), viewStateShotOf(view));
  }
}

TEST_F(ViewStateStream, ResetStateEmptiesTheView) {
  enableUndo();
  // Fills both the undo and the redo list, so that the zero counts after the reset are a result of
  // the reset.
  view->Proc()->SaveUndo(vxuImage, true);
  view->Proc()->SaveRedo(vxuImage);
  ASSERT_GT(view->Proc()->UndoCount(), 0);
  view->ResetState();
  // One layer remains after the reset, and IsEmpty below must hold with it in place.
  EXPECT_EQ(view->LayersCount(), 1);
  EXPECT_FALSE(view->Selected());
  EXPECT_EQ(view->Zoom(), 100);
  EXPECT_EQ(view->ViewX(), 0);
  EXPECT_EQ(view->ViewY(), 0);
  EXPECT_EQ(view->ImageHorizAlignment(), vxhCenter);
  EXPECT_EQ(view->ImageVertAlignment(), vxvCenter);
  EXPECT_EQ(view->Proc()->UndoCount(), 0);
  EXPECT_EQ(view->Proc()->RedoCount(), 0);
  EXPECT_TRUE(view->IsEmpty());
  EXPECT_EQ(view->OwnBitmap()->Location(), vxMemory);
  // Settings beyond the main view settings stay.
  EXPECT_EQ(view->BackgroundStyle(), vxbsChessboard);
  EXPECT_EQ(view->ZoomFilter(), rfLanczos3);
}

}  // namespace
}  // namespace varnexa::testing
