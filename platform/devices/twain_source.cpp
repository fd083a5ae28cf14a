// One TWAIN source over a SANE device: states, events, image information
// and the three transfers. A page is scanned whole when the application
// first asks about it (image information or a transfer); the transfers then
// hand it out as a DIB (native), as strips (memory) or as a BMP file.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

#include "platform/devices/twain_manager.h"
#include "platform/devices/twain_source_p.h"
#include "platform/rtl/row_length.h"

namespace varnexa::detail {

namespace {

// Cuts the text to 33 bytes and clears the rest, so the field is terminated whatever its length.
void copyText(char (&Dest)[34], const std::string& Text)
{
  std::memset(Dest, 0, sizeof(Dest));
  std::memcpy(Dest, Text.data(), std::min(Text.size(), sizeof(Dest) - 1));
}

// Scales by 65536, rounds to the nearest step and splits the 32 bits. 300.25 becomes 19677184 =
// 0x012C4000, so Whole = 300 and Frac = 16384. Values beyond the range are clamped: 40000 gives
// 32767 and 65535.
TW_FIX32 toFix32(double Value)
{
  const int64_t T = std::clamp<int64_t>(int64_t(std::floor(Value * 65536.0 + 0.5)), INT32_MIN, INT32_MAX);
  TW_FIX32 F;
  F.Whole = int16_t(uint16_t(uint32_t(T) >> 16));
  F.Frac = uint16_t(uint32_t(T) & 0xFFFF);
  return F;
}

// Writes the low byte first whatever the machine's order or the alignment of P: 0x1234 is stored
// as 34 12.
void put16(uint8_t* P, uint16_t V)
{
  P[0] = uint8_t(V);
  P[1] = uint8_t(V >> 8);
}
void put32(uint8_t* P, uint32_t V)
{
  for (int i = 0; i < 4; ++i)
    P[i] = uint8_t(V >> (8 * i));
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped, and an
// interrupted call is repeated. On false, part of the data may already be in the file;
// fileTransfer then removes it.
bool writeAll(int Fd, const uint8_t* Data, size_t Size)
{
  while (Size > 0) {
    const ssize_t Written = ::write(Fd, Data, Size);
    if (Written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    Data += Written;
    Size -= size_t(Written);
  }
  return true;
}

// A new file is readable and writable by its owner alone (0600). On failure errno still describes
// the open, which createTransferFile relies on to recognise a name already taken.
int openNoFollow(const std::string& Name, int Flags)
{
  int Fd = -1;
  do {
    Fd = ::open(Name.c_str(), Flags | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (Fd < 0 && errno == EINTR);
  return Fd;
}

// A 16-bit sample of the image (the machine's byte order).
uint16_t sample16(const uint8_t* P)
{
  uint16_t V;
  // Copied bytewise because P need not be aligned for a 16-bit read.
  std::memcpy(&V, P, 2);
  return V;
}

}  // namespace

// Several statuses share a condition, and those not listed, Cancelled among them, become
// TWCC_BUMMER. Good maps to TWCC_SUCCESS, so callers reporting a failure replace that value to
// avoid a failure that looks like success.
TW_UINT16 conditionOf(SaneStatus Status)
{
  switch (Status) {
    case SaneStatus::Good: return TWCC_SUCCESS;
    case SaneStatus::NoDocs: return TWCC_NOMEDIA;
    case SaneStatus::Jammed: return TWCC_PAPERJAM;
    case SaneStatus::NoMem: return TWCC_LOWMEMORY;
    case SaneStatus::DeviceBusy: return TWCC_MAXCONNECTIONS;
    case SaneStatus::Invalid:
    case SaneStatus::Unsupported: return TWCC_BADVALUE;
    case SaneStatus::AccessDenied: return TWCC_DENIED;
    case SaneStatus::CoverOpen: return TWCC_CHECKDEVICEONLINE;
    default: return TWCC_BUMMER;
  }
}

// Serves both the manager's listings, with Id 0, and an open source, with its real Id. The record
// is cleared first, so no bytes of the caller's old content remain in it.
void TwainSource::fillIdentity(TW_IDENTITY& Identity, TW_UINT32 Id, const SaneDeviceInfo& Info)
{
  std::memset(&Identity, 0, sizeof(Identity));
  Identity.Id = Id;
  Identity.Version.MajorNum = 1;
  Identity.Version.MinorNum = 0;
  Identity.Version.Language = TWLG_USERLOCALE;
  Identity.Version.Country = TWCY_USA;
  copyText(Identity.Version.Info, "SANE " + Info.type);
  Identity.ProtocolMajor = 1;
  Identity.ProtocolMinor = 9;
  Identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
  copyText(Identity.Manufacturer, Info.vendor);
  copyText(Identity.ProductFamily, Info.model);
  copyText(Identity.ProductName, Info.name);
}

// Does not touch the device. Opening is a separate step, open(), because it can fail and has to
// report a condition.
TwainSource::TwainSource(TW_UINT32 Id, const SaneDeviceInfo& Info, TW_HANDLE Parent)
    : fId(Id), fInfo(Info), fParent(Parent)
{
  fillIdentity(fIdentity, Id, Info);
}

TwainSource::~TwainSource()
{
  // Cancel comes before close so that a scan still running is ended while the device is open.
  fDevice.cancel();
  fDevice.close();
}

bool TwainSource::open(TW_UINT16& Condition)
{
  if (!fDevice.open(fInfo.name)) {
    Condition = conditionOf(fDevice.lastStatus());
    // The open failed even though the last status is Good, so a general error stands in for it.
    if (Condition == TWCC_SUCCESS)
      Condition = TWCC_OPERATIONERROR;
    return false;
  }
  return true;
}

// Records the reason for a later DAT_STATUS and leaves fState alone, so a refused call does not
// move the source to another state.
TW_UINT16 TwainSource::fail(TW_UINT16 Condition)
{
  fCondition = Condition;
  return TWRC_FAILURE;
}

void TwainSource::post(TW_UINT16 Message)
{
  TwainWindowMessage M;
  M.window = fParent;
  M.message = WM_TWAIN_NOTIFY;
  M.twMessage = Message;
  // Lets processEvent tell this source's messages from those of other sources posted to the same
  // window.
  M.sourceId = fId;
  twainPostMessage(M);
}

TW_UINT16 TwainSource::call(TW_IDENTITY* Origin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF Data)
{
  (void)Origin;
  // The handlers below dereference Data, so a null pointer is stopped here. A file transfer
  // carries no data, and DAT_NULL has no handler and is refused further down.
  if (!Data && DAT != DAT_IMAGEFILEXFER && DAT != DAT_NULL)
    return fail(TWCC_BADVALUE);
  if (DG == DG_CONTROL) {
    switch (DAT) {
      case DAT_CAPABILITY: return capability(MSG, *static_cast<TW_CAPABILITY*>(Data));
      case DAT_EVENT:
        if (MSG != MSG_PROCESSEVENT)
          return fail(TWCC_BADPROTOCOL);
        return processEvent(*static_cast<TW_EVENT*>(Data));
      case DAT_IDENTITY:
        if (MSG != MSG_GET)
          return fail(TWCC_BADPROTOCOL);
        *static_cast<TW_IDENTITY*>(Data) = fIdentity;
        return TWRC_SUCCESS;
      case DAT_PENDINGXFERS: return pendingTransfers(MSG, *static_cast<TW_PENDINGXFERS*>(Data));
      case DAT_SETUPMEMXFER:
        if (MSG != MSG_GET)
          return fail(TWCC_BADPROTOCOL);
        return setupMemory(*static_cast<TW_SETUPMEMXFER*>(Data));
      case DAT_SETUPFILEXFER: return setupFile(MSG, *static_cast<TW_SETUPFILEXFER*>(Data));
      case DAT_STATUS: {
        if (MSG != MSG_GET)
          return fail(TWCC_BADPROTOCOL);
        auto* Status = static_cast<TW_STATUS*>(Data);
        Status->ConditionCode = fCondition;
        Status->Reserved = 0;
        // Cleared once read, so an old failure is not reported for a later call.
        fCondition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
      }
      case DAT_USERINTERFACE: return userInterface(MSG, *static_cast<TW_USERINTERFACE*>(Data));
      case DAT_CUSTOMDSDATA: return customData(MSG, *static_cast<TW_CUSTOMDSDATA*>(Data));
      default: return fail(TWCC_BADPROTOCOL);
    }
  }
  if (DG == DG_IMAGE) {
    switch (DAT) {
      case DAT_IMAGEINFO:
        if (MSG != MSG_GET)
          return fail(TWCC_BADPROTOCOL);
        return imageInfo(*static_cast<TW_IMAGEINFO*>(Data));
      case DAT_IMAGELAYOUT: return imageLayout(MSG, *static_cast<TW_IMAGELAYOUT*>(Data));
      case DAT_IMAGEMEMXFER:
        if (MSG != MSG_GET)
          return fail(TWCC_BADPROTOCOL);
        return memoryTransfer(*static_cast<TW_IMAGEMEMXFER*>(Data));
      case DAT_IMAGENATIVEXFER:
        if (MSG != MSG_GET)
          return fail(TWCC_BADPROTOCOL);
        return nativeTransfer(static_cast<TW_HANDLE*>(Data));
      case DAT_IMAGEFILEXFER:
        if (MSG != MSG_GET)
          return fail(TWCC_BADPROTOCOL);
        return fileTransfer();
      default: return fail(TWCC_BADPROTOCOL);
    }
  }
  return fail(TWCC_BADPROTOCOL);
}

TW_UINT16 TwainSource::userInterface(TW_UINT16 MSG, TW_USERINTERFACE& UI)
{
  (void)UI;
  switch (MSG) {
    case MSG_ENABLEDS:
      if (fState != 4)
        return fail(TWCC_SEQERROR);
      // No dialog: the acquisition starts at once.
      fState = 6;
      // A positive count falls with each page; a negative one is never reduced and so sets no
      // limit.
      fRemaining = fXferCount;
      fPage.reset();
      fPageFailed = false;
      fNextRow = 0;
      post(MSG_XFERREADY);
      return TWRC_SUCCESS;
    case MSG_ENABLEDSUIONLY: return fail(TWCC_BADPROTOCOL);
    case MSG_DISABLEDS:
      // Also from states 6 and 7: an application that gives up in the
      // middle of a transfer still gets its source back in state 4.
      if (fState < 5)
        return fail(TWCC_SEQERROR);
      endAcquisition();
      // State 4 is where settings can be exchanged and the source enabled again.
      fState = 4;
      return TWRC_SUCCESS;
    default: return fail(TWCC_BADPROTOCOL);
  }
}

// Call it for each message taken from the queue while the source is enabled. TWRC_DSEVENT means
// the message was the source's and TWMessage says what happened; TWRC_NOTDSEVENT leaves the
// message to the application.
TW_UINT16 TwainSource::processEvent(TW_EVENT& Event)
{
  if (fState < 5)
    return fail(TWCC_SEQERROR);
  const auto* M = static_cast<const TwainWindowMessage*>(Event.pEvent);
  if (M && M->message == WM_TWAIN_NOTIFY && M->sourceId == fId) {
    Event.TWMessage = M->twMessage;
    return TWRC_DSEVENT;
  }
  Event.TWMessage = MSG_NULL;
  return TWRC_NOTDSEVENT;
}

// Drops the page and any remembered failure but not fState, which each caller sets to the state it
// needs.
void TwainSource::endAcquisition()
{
  fDevice.cancel();
  fScanning = false;
  fPage.reset();
  fPageFailed = false;
}

// Afterwards either fPage holds the image or fPageFailed is set together with fPageResult and
// fPageCondition, never both. The page is built in a local pointer, so a failed scan leaves no
// partial page behind.
void TwainSource::scanNextPage()
{
  fPage.reset();
  fPageFailed = false;
  fNextRow = 0;
  auto P = std::make_unique<Page>();
  double Dpi = 0;
  // Devices name the resolution differently: x-resolution is used where it exists, otherwise
  // resolution, and the vertical value falls back to the horizontal one. An unreadable value
  // counts as 0.
  if (!fDevice.getNumber(fDevice.option("x-resolution") ? "x-resolution" : "resolution", Dpi))
    Dpi = 0;
  P->dpiX = Dpi;
  if (fDevice.option("y-resolution") && fDevice.getNumber("y-resolution", Dpi))
    P->dpiY = Dpi;
  else
    P->dpiY = P->dpiX;
  fScanning = true;
  if (!fDevice.scanImage(P->image)) {
    fPageFailed = true;
    // A cancelled scan is kept apart from a failed one, so the transfer calls can answer
    // TWRC_CANCEL.
    fPageResult = fDevice.lastStatus() == SaneStatus::Cancelled ? TWRC_CANCEL : TWRC_FAILURE;
    fPageCondition = conditionOf(fDevice.lastStatus());
    if (fPageCondition == TWCC_SUCCESS)
      fPageCondition = TWCC_BUMMER;
    return;
  }
  const SaneImage& I = P->image;
  P->bitsPerPixel = I.depth * I.channels;
  // Three channels are tested first, so the depth matters only for single-channel images: depth 1
  // is line art, anything else grey.
  P->pixelType = I.channels == 3 ? TWPT_RGB : I.depth == 1 ? TWPT_BW : TWPT_GRAY;
  // Rounded up to whole bytes, with the product in 64 bits against overflow. A width of 101 takes
  // (101 + 7) / 8 = 13 bytes as line art and 303 as 8-bit colour.
  P->rowBytes = uint32_t((uint64_t(I.width) * uint64_t(P->bitsPerPixel) + 7) / 8);
  fPage = std::move(P);
}

// Scans on the first question and answers later ones from the stored page. A failure is remembered
// too, so asking again repeats the condition instead of feeding another sheet.
bool TwainSource::ensurePage()
{
  if (!fPage && !fPageFailed)
    scanNextPage();
  if (fPageFailed) {
    fCondition = fPageCondition;
    return false;
  }
  return true;
}

TW_UINT16 TwainSource::imageInfo(TW_IMAGEINFO& Info)
{
  // Also answered in state 7, because the page stays in memory until the transfer is ended.
  if (fState != 6 && fState != 7)
    return fail(TWCC_SEQERROR);
  if (!ensurePage())
    return fPageResult == TWRC_CANCEL ? TWRC_CANCEL : TWRC_FAILURE;
  const SaneImage& I = fPage->image;
  std::memset(&Info, 0, sizeof(Info));
  Info.XResolution = toFix32(fPage->dpiX);
  Info.YResolution = toFix32(fPage->dpiY);
  Info.ImageWidth = I.width;
  Info.ImageLength = I.height;
  Info.SamplesPerPixel = TW_INT16(I.channels);
  for (int c = 0; c < I.channels; ++c)
    Info.BitsPerSample[c] = TW_INT16(I.depth);
  Info.BitsPerPixel = TW_INT16(fPage->bitsPerPixel);
  Info.Planar = 0;
  Info.PixelType = TW_INT16(fPage->pixelType);
  Info.Compression = TWCP_NONE;
  return TWRC_SUCCESS;
}

// One row as a memory strip carries it: samples chunky, 16-bit samples
// little-endian, line art with 0 = black (TWPF_CHOCOLATE; SANE's line art
// has 1 = black).
void TwainSource::stripRow(int32_t Row, uint8_t* Dest) const
{
  const SaneImage& I = fPage->image;
  // Rows in the scanned image are bytesPerLine apart, which may include padding; a strip row is
  // rowBytes long.
  const uint8_t* Src = I.data.data() + size_t(Row) * size_t(I.bytesPerLine);
  if (I.depth == 1) {
    for (uint32_t b = 0; b < fPage->rowBytes; ++b)
      Dest[b] = uint8_t(~Src[b]);
  } else if (I.depth == 16) {
    const size_t Samples = size_t(I.width) * size_t(I.channels);
    for (size_t s = 0; s < Samples; ++s)
      put16(Dest + 2 * s, sample16(Src + 2 * s));
  } else {
    std::memcpy(Dest, Src, fPage->rowBytes);
  }
}

// Limited to state 6: once the first strip has been taken the source is in state 7 and the buffer
// size is settled.
TW_UINT16 TwainSource::setupMemory(TW_SETUPMEMXFER& Setup)
{
  if (fState != 6)
    return fail(TWCC_SEQERROR);
  if (!ensurePage())
    return TWRC_FAILURE;
  Setup.MinBufSize = fPage->rowBytes;
  Setup.MaxBufSize = 0xFFFFFFFF;
  // At least 64 KiB but never less than a row: rows of 303 bytes suggest 65536, rows of 100000
  // bytes suggest 100000.
  Setup.Preferred = std::max<uint32_t>(fPage->rowBytes, 64 * 1024);
  return TWRC_SUCCESS;
}

TW_UINT16 TwainSource::memoryTransfer(TW_IMAGEMEMXFER& Strip)
{
  if (fState != 6 && fState != 7)
    return fail(TWCC_SEQERROR);
  if (!ensurePage())
    return fPageResult == TWRC_CANCEL ? TWRC_CANCEL : TWRC_FAILURE;
  if (fXferMech != TWSX_MEMORY)
    return fail(TWCC_SEQERROR);
  const SaneImage& I = fPage->image;
  uint8_t* Dest = nullptr;
  const bool IsHandle = (Strip.Memory.Flags & TWMF_HANDLE) != 0;
  if (IsHandle) {
    Dest = static_cast<uint8_t*>(GlobalLock(Strip.Memory.TheMem));
    // The claimed length must fit into the block, or the rows would be written past its end.
    if (Dest && GlobalSize(Strip.Memory.TheMem) < Strip.Memory.Length) {
      GlobalUnlock(Strip.Memory.TheMem);
      return fail(TWCC_BADVALUE);
    }
  } else {
    Dest = static_cast<uint8_t*>(Strip.Memory.TheMem);
  }
  // A buffer too small for one row is refused, as rows are never split between strips. A locked
  // handle is unlocked on this way out as well.
  if (!Dest || Strip.Memory.Length < fPage->rowBytes) {
    if (IsHandle && Dest)
      GlobalUnlock(Strip.Memory.TheMem);
    return fail(TWCC_BADVALUE);
  }
  fState = 7;
  // As many whole rows as fit, but not beyond the image. With 65536 bytes and rows of 303, a page
  // of 500 rows goes out as 216, 216 and 68; the third call answers TWRC_XFERDONE.
  const uint32_t Rows = std::min<uint32_t>(Strip.Memory.Length / fPage->rowBytes, uint32_t(I.height) - fNextRow);
  for (uint32_t r = 0; r < Rows; ++r)
    stripRow(int32_t(fNextRow + r), Dest + size_t(r) * fPage->rowBytes);
  if (IsHandle)
    GlobalUnlock(Strip.Memory.TheMem);
  Strip.Compression = TWCP_NONE;
  Strip.BytesPerRow = fPage->rowBytes;
  Strip.Columns = uint32_t(I.width);
  Strip.Rows = Rows;
  Strip.XOffset = 0;
  // The first row of this strip, reported before fNextRow moves on.
  Strip.YOffset = fNextRow;
  Strip.BytesWritten = Rows * fPage->rowBytes;
  fNextRow += Rows;
  return fNextRow >= uint32_t(I.height) ? TWRC_XFERDONE : TWRC_SUCCESS;
}

// A packed DIB: BITMAPINFOHEADER, the palette of 1- and 8-bit images, rows
// bottom-up and 4-byte aligned, colour as b, g, r. DIBs hold 8 bits per
// sample at most: 16-bit samples keep their high byte.
std::vector<uint8_t> TwainSource::packedDib() const
{
  const SaneImage& I = fPage->image;
  // Colour becomes 24 bits, line art stays at 1, and grey of any other depth becomes 8 bits with a
  // palette.
  const int Bits = I.depth == 1 ? 1 : I.channels == 3 ? 24 : 8;
  const uint32_t Colors = Bits == 1 ? 2 : Bits == 8 ? 256 : 0;
  const uint64_t Stride = uint64_t(detail::dibRowLength(I.width, Bits));
  // Header, palette and pixels in one block; 8-bit grey has 40 + 4 * 256 = 1064 bytes before the
  // first pixel.
  const uint64_t Size = 40 + 4 * uint64_t(Colors) + Stride * uint64_t(I.height);
  std::vector<uint8_t> D(size_t(Size), 0);
  put32(&D[0], 40);
  put32(&D[4], uint32_t(I.width));
  put32(&D[8], uint32_t(I.height));
  put16(&D[12], 1);
  put16(&D[14], uint16_t(Bits));
  put32(&D[20], uint32_t(Stride * uint64_t(I.height)));
  // DIBs store pixels per metre: 300 dpi / 0.0254 gives 11811.
  const uint32_t PelsPerMeter = uint32_t(std::lround(fPage->dpiX / 0.0254));
  put32(&D[24], PelsPerMeter);
  put32(&D[28], uint32_t(std::lround(fPage->dpiY / 0.0254)));
  put32(&D[32], Colors);
  for (uint32_t c = 0; c < Colors; ++c) {
    // A plain grey ramp: for line art entry 0 is black and entry 1 white, for 8 bits each index is
    // its own grey level.
    const uint8_t V = Bits == 1 ? uint8_t(c * 255) : uint8_t(c);
    D[40 + 4 * c] = D[41 + 4 * c] = D[42 + 4 * c] = V;
  }
  uint8_t* Pixels = D.data() + 40 + 4 * Colors;
  const int Bytes = I.depth / 8;
  for (int32_t y = 0; y < I.height; ++y) {
    const uint8_t* Src = I.data.data() + size_t(y) * size_t(I.bytesPerLine);
    // The first scanned row goes to the last place, since a DIB with positive height is stored
    // bottom-up.
    uint8_t* Dst = Pixels + size_t(I.height - 1 - y) * size_t(Stride);
    if (Bits == 1) {
      // SANE's 1 = black against the palette's 0 = black.
      for (uint32_t b = 0; b < fPage->rowBytes; ++b)
        Dst[b] = uint8_t(~Src[b]);
      continue;
    }
    // The high byte of a 16-bit sample is the second in memory on this
    // little-endian machine, the only byte of an 8-bit one.
    const int Hi = Bytes == 2 ? 1 : 0;
    for (int32_t x = 0; x < I.width; ++x) {
      if (Bits == 8) {
        Dst[x] = Src[size_t(x) * size_t(Bytes) + size_t(Hi)];
      } else {
        const uint8_t* P = Src + size_t(x) * 3 * size_t(Bytes);
        // Turns r, g, b into b, g, r. With 16-bit samples (Bytes = 2, Hi = 1) blue comes from
        // P[5], green from P[3] and red from P[1].
        Dst[3 * x + 0] = P[2 * Bytes + Hi];
        Dst[3 * x + 1] = P[Bytes + Hi];
        Dst[3 * x + 2] = P[Hi];
      }
    }
  }
  return D;
}

// Gives the whole page in one global memory block, which becomes the caller's to free; the source
// keeps no handle to it. A failure leaves state 6 and the page in place, so the transfer can be
// tried again.
TW_UINT16 TwainSource::nativeTransfer(TW_HANDLE* Handle)
{
  if (fState != 6)
    return fail(TWCC_SEQERROR);
  if (!ensurePage())
    return fPageResult == TWRC_CANCEL ? TWRC_CANCEL : TWRC_FAILURE;
  const std::vector<uint8_t> Dib = packedDib();
  TW_HANDLE H = GlobalAlloc(GMEM_MOVEABLE, Dib.size());
  void* P = GlobalLock(H);
  if (!P) {
    GlobalFree(H);
    return fail(TWCC_LOWMEMORY);
  }
  std::memcpy(P, Dib.data(), Dib.size());
  GlobalUnlock(H);
  *Handle = H;
  fState = 7;
  return TWRC_XFERDONE;
}

TW_UINT16 TwainSource::setupFile(TW_UINT16 MSG, TW_SETUPFILEXFER& Setup)
{
  if (MSG == MSG_GET || MSG == MSG_GETDEFAULT) {
    std::memset(&Setup, 0, sizeof(Setup));
    // The buffer was cleared and one byte is held back, so the name stays terminated even when
    // cut.
    std::memcpy(Setup.FileName, fFileName.data(), std::min(fFileName.size(), sizeof(Setup.FileName) - 1));
    Setup.Format = TWFF_BMP;
    return TWRC_SUCCESS;
  }
  if (MSG != MSG_SET)
    return fail(TWCC_BADPROTOCOL);
  if (fState != 4 && fState != 5 && fState != 6)
    return fail(TWCC_SEQERROR);
  const size_t Length = strnlen(Setup.FileName, sizeof(Setup.FileName));
  // A length equal to the field size means that no terminator was found.
  if (Length == 0 || Length == sizeof(Setup.FileName))
    return fail(TWCC_BADVALUE);
  fFileName.assign(Setup.FileName, Length);
  // Separates a name chosen by the application from one createTransferFile made up, as both are
  // stored in fFileName. Without a chosen name each page gets a new file.
  fFileNameSet = true;
  // The name is taken; the file is always a BMP (the only format the
  // source writes).
  return Setup.Format == TWFF_BMP ? TWRC_SUCCESS : fail(TWCC_BADVALUE);
}

// The page file, opened for writing. A name the application set is written
// there (the application may have created the file to reserve the name), but
// never through a symbolic link planted at it. Without one the source takes a
// fresh random name in the temporary folder and creates it exclusively, so
// nothing that was already there is opened. Returns -1 when neither works.
int TwainSource::createTransferFile()
{
  // O_TRUNC empties an existing file, so pages sent to an unchanged name replace one another.
  if (fFileNameSet)
    return openNoFollow(fFileName, O_CREAT | O_TRUNC);
  const char* Env = std::getenv("TMPDIR");
  std::string Folder = Env && *Env ? Env : "/tmp";
  if (Folder.back() != '/')
    Folder += '/';
  std::random_device Random;
  // Each failed attempt means the name was taken; so many in a row mean
  // something else is wrong.
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    char Name[16];
    // Eight hexadecimal digits and the terminator fit into the 16 bytes.
    std::snprintf(Name, sizeof(Name), "%08X", unsigned(Random()));
    const std::string Path = Folder + "~vxtwain-" + Name + ".bmp";
    const int Fd = openNoFollow(Path, O_CREAT | O_EXCL);
    if (Fd >= 0) {
      // Kept so that fileTransfer can remove the file after an error and the application can ask
      // for the name with DAT_SETUPFILEXFER.
      fFileName = Path;
      return Fd;
    }
    // Any other error, such as a missing folder, would meet the next name as well.
    if (errno != EEXIST)
      return -1;
  }
  return -1;
}

// A BMP file is a 14-byte file header followed by the packed DIB that the native transfer also
// uses.
TW_UINT16 TwainSource::fileTransfer()
{
  if (fState != 6)
    return fail(TWCC_SEQERROR);
  if (!ensurePage())
    return fPageResult == TWRC_CANCEL ? TWRC_CANCEL : TWRC_FAILURE;
  const std::vector<uint8_t> Dib = packedDib();
  uint32_t Colors = 0;
  // The palette size is read back from the DIB header at offset 32, because the pixel offset below
  // depends on it.
  std::memcpy(&Colors, &Dib[32], 4);
  uint8_t Header[14] = {'B', 'M'};
  put32(Header + 2, uint32_t(14 + Dib.size()));
  // Where the pixels start: 54 for colour, 62 for line art, 1078 for 8-bit grey.
  put32(Header + 10, 14 + 40 + 4 * Colors);
  const int Fd = createTransferFile();
  if (Fd < 0)
    return fail(TWCC_DENIED);
  const bool Ok = writeAll(Fd, Header, sizeof(Header)) && writeAll(Fd, Dib.data(), Dib.size());
  // close is tested first so that the descriptor is released even after a failed write; its own
  // failure counts too, since a write error may surface only there.
  if (::close(Fd) != 0 || !Ok) {
    std::remove(fFileName.c_str());
    return fail(TWCC_OPERATIONERROR);
  }
  fState = 7;
  return TWRC_XFERDONE;
}

TW_UINT16 TwainSource::pendingTransfers(TW_UINT16 MSG, TW_PENDINGXFERS& Pending)
{
  Pending.EOJ = 0;
  switch (MSG) {
    case MSG_GET:
      if (fState < 4)
        return fail(TWCC_SEQERROR);
      // Only says that something is pending: the exact number is not worked out for this query.
      Pending.Count = fState >= 6 ? 0xFFFF : 0;
      return TWRC_SUCCESS;
    case MSG_ENDXFER: {
      if (fState != 6 && fState != 7)
        return fail(TWCC_SEQERROR);
      // Zero and negative counts stay as they are, so an unlimited job does not run out.
      if (fRemaining > 0)
        --fRemaining;
      std::string Source;
      // Decided from the text of the device's source option, with case respected. A name with none
      // of these words, such as a flatbed, ends the job after one page.
      const bool Feeder = fDevice.getString("source", Source) && (Source.find("ADF") != std::string::npos ||
                                                                   Source.find("Feeder") != std::string::npos ||
                                                                   Source.find("Duplex") != std::string::npos);
      bool More = false;
      // With a count of 3 and a full feeder, the first MSG_ENDXFER leaves 2 and scans, the second
      // leaves 1 and scans, and the third leaves 0 and finishes without feeding a sheet.
      if (Feeder && fRemaining != 0) {
        // The next sheet is scanned now: a feeder only knows whether it
        // has one by trying. A failure other than an empty feeder is kept
        // for the application's next question about the page.
        scanNextPage();
        More = fPage || (fPageFailed && fDevice.lastStatus() != SaneStatus::NoDocs);
      }
      if (More) {
        fState = 6;
        // A negative remainder has no number to report and becomes 0xFFFF, unknown.
        Pending.Count = fRemaining > 0 ? TW_UINT16(fRemaining) : 0xFFFF;
      } else {
        endAcquisition();
        // Set before the post, so a hook that calls back in finds the source in state 5.
        fState = 5;
        Pending.Count = 0;
        post(MSG_CLOSEDSREQ);
      }
      return TWRC_SUCCESS;
    }
    // Drops all pending pages. A transfer in progress (state 7) has to be ended with MSG_ENDXFER
    // first.
    case MSG_RESET:
      if (fState != 6)
        return fail(TWCC_SEQERROR);
      endAcquisition();
      fState = 5;
      Pending.Count = 0;
      post(MSG_CLOSEDSREQ);
      return TWRC_SUCCESS;
    default: return fail(TWCC_BADPROTOCOL);
  }
}

// The source's settings as text lines "name=value" of every settable
// option (numbers of array options are not kept).
TW_UINT16 TwainSource::customData(TW_UINT16 MSG, TW_CUSTOMDSDATA& Data)
{
  // Settings are exchanged only while no acquisition is enabled, so a running job keeps its
  // options.
  if (fState != 4)
    return fail(TWCC_SEQERROR);
  if (MSG == MSG_GET) {
    std::ostringstream Text;
    // Seventeen significant digits are enough for a double to come back unchanged.
    Text.precision(17);
    for (const SaneOption& O : fDevice.options()) {
      if (!O.active || !O.settable || O.name.empty() || O.count != 1)
        continue;
      if (O.type == SaneValueType::String) {
        std::string V;
        if (fDevice.getString(O.name, V))
          Text << O.name << '=' << V << '\n';
      } else if (O.type == SaneValueType::Int || O.type == SaneValueType::Fixed || O.type == SaneValueType::Bool) {
        double V = 0;
        if (fDevice.getNumber(O.name, V))
          Text << O.name << '=' << V << '\n';
      }
    }
    const std::string S = Text.str();
    TW_HANDLE H = GlobalAlloc(GMEM_MOVEABLE, S.size());
    void* P = GlobalLock(H);
    if (!P) {
      GlobalFree(H);
      return fail(TWCC_LOWMEMORY);
    }
    std::memcpy(P, S.data(), S.size());
    GlobalUnlock(H);
    Data.InfoLength = TW_UINT32(S.size());
    // The block now belongs to the caller, which has to free it.
    Data.hData = H;
    return TWRC_SUCCESS;
  }
  if (MSG != MSG_SET)
    return fail(TWCC_BADPROTOCOL);
  const auto* P = static_cast<const char*>(GlobalLock(Data.hData));
  if (!P || GlobalSize(Data.hData) < Data.InfoLength) {
    if (P)
      GlobalUnlock(Data.hData);
    return fail(TWCC_BADVALUE);
  }
  // Copied out so that the caller's block can be unlocked before the slow work of setting options.
  const std::string S(P, Data.InfoLength);
  GlobalUnlock(Data.hData);
  // Two passes: options that become active through others (the depth of
  // a mode) take their value in the second.
  for (int Pass = 0; Pass < 2; ++Pass) {
    std::istringstream Lines(S);
    std::string Line;
    while (std::getline(Lines, Line)) {
      // The first equals sign divides the line, so a value may contain more of them; a line
      // without one is skipped.
      const size_t Eq = Line.find('=');
      if (Eq == std::string::npos)
        continue;
      const std::string Name = Line.substr(0, Eq), Value = Line.substr(Eq + 1);
      const auto O = fDevice.option(Name);
      if (!O || !O->active || !O->settable)
        continue;
      // A refused value is ignored, so one setting the device does not accept does not keep the
      // others from being restored.
      if (O->type == SaneValueType::String)
        (void)fDevice.setString(Name, Value);
      else {
        char* End = nullptr;
        const double V = std::strtod(Value.c_str(), &End);
        // The number must reach to the end of the line: 300 is set, 300dpi is skipped.
        if (End && *End == '\0')
          (void)fDevice.setNumber(Name, V);
      }
    }
  }
  return TWRC_SUCCESS;
}

}  // namespace varnexa::detail
