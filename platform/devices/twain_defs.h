/*
 * These declarations form the binary contract between an application and its scanner sources. A
 * call names its operation with three numbers, a data group (DG), an argument type (DAT) and a
 * message (MSG), and passes one record through an untyped pointer, so the DAT value decides which
 * record the callee casts that pointer to. The result is a return code (TWRC); the reason for a
 * failure is kept as a condition code (TWCC) and fetched by a separate DAT_STATUS call. Data of
 * variable size travels beside the records in global memory blocks, referred to by handle.
 */
#pragma once
// The records, constants and entry point of the published TWAIN standard, as
// the scanner engine uses them, declared here for our own source manager
// (twain_manager.h). Records are packed on 2-byte boundaries as the standard
// lays them out (TW_IDENTITY is 156 bytes); memory handed between the
// application and the sources lives in global memory blocks (below).

#include <cstddef>
#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

using TW_INT8 = int8_t;
using TW_INT16 = int16_t;
using TW_INT32 = int32_t;
using TW_UINT8 = uint8_t;
using TW_UINT16 = uint16_t;
using TW_UINT32 = uint32_t;
using TW_BOOL = uint16_t;
using TW_MEMREF = void*;
using TW_HANDLE = void*;
using TW_STR32 = char[34];
using TW_STR255 = char[256];

#pragma pack(push, 2)

// A 16.16 fixed-point number with the value Whole + Frac / 65536. Frac is unsigned, so it adds
// upwards from Whole even for negative numbers: -0.5 is stored as Whole = -1, Frac = 32768.
struct VARNEXA_API TW_FIX32 {
  TW_INT16 Whole;
  TW_UINT16 Frac;
};

struct VARNEXA_API TW_VERSION {
  TW_UINT16 MajorNum;
  TW_UINT16 MinorNum;
  TW_UINT16 Language;
  TW_UINT16 Country;
  // At most 33 characters, because the last byte is needed for the terminator.
  TW_STR32 Info;
};

// Without the 2-byte packing SupportedGroups would move from offset 50 to 52 and the size would no
// longer be 156. Because of that packing a 32-bit field here may be misaligned, so copy it into a
// variable instead of binding a reference to it.
struct VARNEXA_API TW_IDENTITY {
  // Zero until the manager assigns a number; MSG_OPENDSM and MSG_OPENDS write it back into the
  // caller's record, and later calls are routed by it.
  TW_UINT32 Id;
  TW_VERSION Version;
  TW_UINT16 ProtocolMajor;
  TW_UINT16 ProtocolMinor;
  // A set of DG_ bits: a source with both control and image groups reports 1 | 2 = 3.
  TW_UINT32 SupportedGroups;
  TW_STR32 Manufacturer;
  TW_STR32 ProductFamily;
  TW_STR32 ProductName;
};

// ConType (a TWON_ value) tells which container record lies in the block behind hContainer, so it
// has to be examined before the block is cast.
struct VARNEXA_API TW_CAPABILITY {
  TW_UINT16 Cap;
  TW_UINT16 ConType;
  TW_HANDLE hContainer;
};

struct VARNEXA_API TW_ONEVALUE {
  TW_UINT16 ItemType;
  // Holds the bits of one item of the type ItemType, so a TW_FIX32 has to be copied in and out
  // bytewise rather than converted as an integer.
  TW_UINT32 Item;
};

// Variable in length: the items follow one another from offset 14, and the declared single byte
// only marks where they start. Compute block sizes from that offset, since sizeof also counts the
// marker byte and padding.
struct VARNEXA_API TW_ENUMERATION {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  // A zero-based position in ItemList, not an item value; the same holds for DefaultIndex.
  TW_UINT32 CurrentIndex;
  TW_UINT32 DefaultIndex;
  TW_UINT8 ItemList[1];
};

// Laid out like TW_ENUMERATION but without the two indexes, so the items start at offset 6: three
// TW_UINT16 items need 6 + 3 * 2 = 12 bytes.
struct VARNEXA_API TW_ARRAY {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  TW_UINT8 ItemList[1];
};

// Stands for the values MinValue, MinValue + StepSize and so on up to MaxValue. All five fields
// hold bits of the type ItemType, as TW_ONEVALUE::Item does.
struct VARNEXA_API TW_RANGE {
  TW_UINT16 ItemType;
  TW_UINT32 MinValue;
  TW_UINT32 MaxValue;
  TW_UINT32 StepSize;
  TW_UINT32 DefaultValue;
  TW_UINT32 CurrentValue;
};

struct VARNEXA_API TW_USERINTERFACE {
  TW_BOOL ShowUI;
  TW_BOOL ModalUI;
  TW_HANDLE hParent;
};

struct VARNEXA_API TW_EVENT {
  // Points to a TwainWindowMessage in this implementation; the source casts it to that type
  // without a check.
  TW_MEMREF pEvent;
  // Filled in by the source: its notification, or MSG_NULL when the event was not its own.
  TW_UINT16 TWMessage;
};

struct VARNEXA_API TW_PENDINGXFERS {
  // 0xFFFF means that more images may come but their number is unknown; 0 means that none is left.
  TW_UINT16 Count;
  TW_UINT32 EOJ;
};

struct VARNEXA_API TW_STATUS {
  // Reading the status clears the stored condition, so a second read without a failure in between
  // gives TWCC_SUCCESS.
  TW_UINT16 ConditionCode;
  TW_UINT16 Reserved;
};

struct VARNEXA_API TW_IMAGEINFO {
  TW_FIX32 XResolution;
  TW_FIX32 YResolution;
  TW_INT32 ImageWidth;
  TW_INT32 ImageLength;
  TW_INT16 SamplesPerPixel;
  // One entry per sample; the source fills the first SamplesPerPixel entries and leaves the rest
  // zero.
  TW_INT16 BitsPerSample[8];
  TW_INT16 BitsPerPixel;
  TW_BOOL Planar;
  TW_INT16 PixelType;
  TW_UINT16 Compression;
};

struct VARNEXA_API TW_SETUPMEMXFER {
  // The source reports the bytes of one row here, because it hands out whole rows.
  TW_UINT32 MinBufSize;
  TW_UINT32 MaxBufSize;
  TW_UINT32 Preferred;
};

struct VARNEXA_API TW_MEMORY {
  // Tells how TheMem is to be read: with TWMF_HANDLE set it is a global memory handle that must be
  // locked first, otherwise the source uses it as a plain pointer.
  TW_UINT32 Flags;
  // The capacity of the buffer in bytes; the bytes really filled are reported in
  // TW_IMAGEMEMXFER::BytesWritten.
  TW_UINT32 Length;
  TW_MEMREF TheMem;
};

struct VARNEXA_API TW_IMAGEMEMXFER {
  TW_UINT16 Compression;
  TW_UINT32 BytesPerRow;
  TW_UINT32 Columns;
  TW_UINT32 Rows;
  TW_UINT32 XOffset;
  TW_UINT32 YOffset;
  TW_UINT32 BytesWritten;
  // The input of the call, set by the application; the source writes the fields above it to
  // describe the strip it delivered.
  TW_MEMORY Memory;
};

struct VARNEXA_API TW_SETUPFILEXFER {
  // Needs a terminator within its 256 bytes: the source refuses a name that fills them all, as
  // well as an empty one.
  TW_STR255 FileName;
  TW_UINT16 Format;
  TW_INT16 VRefNum;
};

struct VARNEXA_API TW_FRAME {
  TW_FIX32 Left;
  TW_FIX32 Top;
  TW_FIX32 Right;
  TW_FIX32 Bottom;
};

struct VARNEXA_API TW_IMAGELAYOUT {
  TW_FRAME Frame;
  TW_UINT32 DocumentNumber;
  TW_UINT32 PageNumber;
  TW_UINT32 FrameNumber;
};

struct VARNEXA_API TW_CUSTOMDSDATA {
  // The bytes in use, which may be fewer than the block holds; a block smaller than this is
  // refused on MSG_SET.
  TW_UINT32 InfoLength;
  TW_HANDLE hData;
};

#pragma pack(pop)

static_assert(sizeof(TW_IDENTITY) == 156);
static_assert(sizeof(TW_ONEVALUE) == 6);
static_assert(sizeof(TW_RANGE) == 22);
static_assert(sizeof(TW_IMAGELAYOUT) == 28);
static_assert(sizeof(TW_IMAGEINFO) == 42);

// Data groups, argument types, messages.
inline constexpr TW_UINT32 DG_CONTROL = 0x0001;
inline constexpr TW_UINT32 DG_IMAGE = 0x0002;

inline constexpr TW_UINT16 DAT_NULL = 0x0000;
inline constexpr TW_UINT16 DAT_CAPABILITY = 0x0001;
inline constexpr TW_UINT16 DAT_EVENT = 0x0002;
inline constexpr TW_UINT16 DAT_IDENTITY = 0x0003;
inline constexpr TW_UINT16 DAT_PARENT = 0x0004;
inline constexpr TW_UINT16 DAT_PENDINGXFERS = 0x0005;
inline constexpr TW_UINT16 DAT_SETUPMEMXFER = 0x0006;
inline constexpr TW_UINT16 DAT_SETUPFILEXFER = 0x0007;
inline constexpr TW_UINT16 DAT_STATUS = 0x0008;
inline constexpr TW_UINT16 DAT_USERINTERFACE = 0x0009;
inline constexpr TW_UINT16 DAT_XFERGROUP = 0x000a;
inline constexpr TW_UINT16 DAT_CUSTOMDSDATA = 0x000c;
// The image group's argument types start at 0x0101, apart from the control group's above.
inline constexpr TW_UINT16 DAT_IMAGEINFO = 0x0101;
inline constexpr TW_UINT16 DAT_IMAGELAYOUT = 0x0102;
inline constexpr TW_UINT16 DAT_IMAGEMEMXFER = 0x0103;
inline constexpr TW_UINT16 DAT_IMAGENATIVEXFER = 0x0104;
inline constexpr TW_UINT16 DAT_IMAGEFILEXFER = 0x0105;

inline constexpr TW_UINT16 MSG_NULL = 0x0000;
inline constexpr TW_UINT16 MSG_GET = 0x0001;
inline constexpr TW_UINT16 MSG_GETCURRENT = 0x0002;
inline constexpr TW_UINT16 MSG_GETDEFAULT = 0x0003;
inline constexpr TW_UINT16 MSG_GETFIRST = 0x0004;
inline constexpr TW_UINT16 MSG_GETNEXT = 0x0005;
inline constexpr TW_UINT16 MSG_SET = 0x0006;
inline constexpr TW_UINT16 MSG_RESET = 0x0007;
inline constexpr TW_UINT16 MSG_QUERYSUPPORT = 0x0008;
// This and MSG_CLOSEDSREQ run the other way, from the source to the application, and arrive
// through MSG_PROCESSEVENT.
inline constexpr TW_UINT16 MSG_XFERREADY = 0x0101;
inline constexpr TW_UINT16 MSG_CLOSEDSREQ = 0x0102;
inline constexpr TW_UINT16 MSG_CLOSEDSOK = 0x0103;
inline constexpr TW_UINT16 MSG_OPENDSM = 0x0301;
inline constexpr TW_UINT16 MSG_CLOSEDSM = 0x0302;
inline constexpr TW_UINT16 MSG_OPENDS = 0x0401;
inline constexpr TW_UINT16 MSG_CLOSEDS = 0x0402;
inline constexpr TW_UINT16 MSG_USERSELECT = 0x0403;
inline constexpr TW_UINT16 MSG_DISABLEDS = 0x0501;
inline constexpr TW_UINT16 MSG_ENABLEDS = 0x0502;
inline constexpr TW_UINT16 MSG_ENABLEDSUIONLY = 0x0503;
inline constexpr TW_UINT16 MSG_PROCESSEVENT = 0x0601;
inline constexpr TW_UINT16 MSG_ENDXFER = 0x0701;

// Return codes.
inline constexpr TW_UINT16 TWRC_SUCCESS = 0;
inline constexpr TW_UINT16 TWRC_FAILURE = 1;
inline constexpr TW_UINT16 TWRC_CHECKSTATUS = 2;
// Not a failure: the scan was cancelled, so callers should test for it separately from
// TWRC_FAILURE.
inline constexpr TW_UINT16 TWRC_CANCEL = 3;
inline constexpr TW_UINT16 TWRC_DSEVENT = 4;
inline constexpr TW_UINT16 TWRC_NOTDSEVENT = 5;
// The success code of a finished image; a memory transfer answers TWRC_SUCCESS while rows remain.
inline constexpr TW_UINT16 TWRC_XFERDONE = 6;
inline constexpr TW_UINT16 TWRC_ENDOFLIST = 7;

// Condition codes.
inline constexpr TW_UINT16 TWCC_SUCCESS = 0;
// The catch-all for failures without a code of their own.
inline constexpr TW_UINT16 TWCC_BUMMER = 1;
inline constexpr TW_UINT16 TWCC_LOWMEMORY = 2;
inline constexpr TW_UINT16 TWCC_NODS = 3;
inline constexpr TW_UINT16 TWCC_MAXCONNECTIONS = 4;
inline constexpr TW_UINT16 TWCC_OPERATIONERROR = 5;
inline constexpr TW_UINT16 TWCC_BADCAP = 6;
inline constexpr TW_UINT16 TWCC_BADPROTOCOL = 9;
inline constexpr TW_UINT16 TWCC_BADVALUE = 10;
inline constexpr TW_UINT16 TWCC_SEQERROR = 11;
inline constexpr TW_UINT16 TWCC_BADDEST = 12;
inline constexpr TW_UINT16 TWCC_CAPUNSUPPORTED = 13;
inline constexpr TW_UINT16 TWCC_CAPBADOPERATION = 14;
inline constexpr TW_UINT16 TWCC_CAPSEQERROR = 15;
inline constexpr TW_UINT16 TWCC_DENIED = 16;
inline constexpr TW_UINT16 TWCC_FILEEXISTS = 17;
inline constexpr TW_UINT16 TWCC_FILENOTFOUND = 18;
inline constexpr TW_UINT16 TWCC_NOTEMPTY = 19;
inline constexpr TW_UINT16 TWCC_PAPERJAM = 20;
inline constexpr TW_UINT16 TWCC_PAPERDOUBLEFEED = 21;
inline constexpr TW_UINT16 TWCC_CHECKDEVICEONLINE = 23;
inline constexpr TW_UINT16 TWCC_NOMEDIA = 29;

// Containers and item types.
inline constexpr TW_UINT16 TWON_ARRAY = 3;
inline constexpr TW_UINT16 TWON_ENUMERATION = 4;
inline constexpr TW_UINT16 TWON_ONEVALUE = 5;
inline constexpr TW_UINT16 TWON_RANGE = 6;
inline constexpr TW_UINT16 TWON_DONTCARE16 = 0xFFFF;
inline constexpr TW_UINT32 TWON_DONTCARE32 = 0xFFFFFFFF;

// The type fixes the item size in a container: 1 byte for the 8-bit types, 2 for the 16-bit ones
// and TWTY_BOOL, 4 for the 32-bit ones and TWTY_FIX32, 16 for a frame, 34 and 256 for the strings.
inline constexpr TW_UINT16 TWTY_INT8 = 0;
inline constexpr TW_UINT16 TWTY_INT16 = 1;
inline constexpr TW_UINT16 TWTY_INT32 = 2;
inline constexpr TW_UINT16 TWTY_UINT8 = 3;
inline constexpr TW_UINT16 TWTY_UINT16 = 4;
inline constexpr TW_UINT16 TWTY_UINT32 = 5;
inline constexpr TW_UINT16 TWTY_BOOL = 6;
inline constexpr TW_UINT16 TWTY_FIX32 = 7;
inline constexpr TW_UINT16 TWTY_FRAME = 8;
inline constexpr TW_UINT16 TWTY_STR32 = 9;
inline constexpr TW_UINT16 TWTY_STR255 = 12;

// Capabilities.
inline constexpr TW_UINT16 CAP_XFERCOUNT = 0x0001;
inline constexpr TW_UINT16 ICAP_COMPRESSION = 0x0100;
inline constexpr TW_UINT16 ICAP_PIXELTYPE = 0x0101;
inline constexpr TW_UINT16 ICAP_UNITS = 0x0102;
inline constexpr TW_UINT16 ICAP_XFERMECH = 0x0103;
inline constexpr TW_UINT16 CAP_CAPTION = 0x1001;
inline constexpr TW_UINT16 CAP_FEEDERENABLED = 0x1002;
inline constexpr TW_UINT16 CAP_FEEDERLOADED = 0x1003;
inline constexpr TW_UINT16 CAP_SUPPORTEDCAPS = 0x1005;
inline constexpr TW_UINT16 CAP_AUTOFEED = 0x1007;
inline constexpr TW_UINT16 CAP_INDICATORS = 0x100b;
inline constexpr TW_UINT16 CAP_PAPERDETECTABLE = 0x100d;
inline constexpr TW_UINT16 CAP_UICONTROLLABLE = 0x100e;
inline constexpr TW_UINT16 CAP_DEVICEONLINE = 0x100f;
inline constexpr TW_UINT16 CAP_AUTOSCAN = 0x1010;
inline constexpr TW_UINT16 CAP_DUPLEX = 0x1012;
inline constexpr TW_UINT16 CAP_DUPLEXENABLED = 0x1013;
inline constexpr TW_UINT16 ICAP_AUTOBRIGHT = 0x1100;
inline constexpr TW_UINT16 ICAP_BRIGHTNESS = 0x1101;
inline constexpr TW_UINT16 ICAP_CONTRAST = 0x1103;
inline constexpr TW_UINT16 ICAP_FILTER = 0x1106;
inline constexpr TW_UINT16 ICAP_GAMMA = 0x1108;
inline constexpr TW_UINT16 ICAP_HIGHLIGHT = 0x110a;
inline constexpr TW_UINT16 ICAP_ORIENTATION = 0x1110;
inline constexpr TW_UINT16 ICAP_PHYSICALWIDTH = 0x1111;
inline constexpr TW_UINT16 ICAP_PHYSICALHEIGHT = 0x1112;
inline constexpr TW_UINT16 ICAP_SHADOW = 0x1113;
inline constexpr TW_UINT16 ICAP_XRESOLUTION = 0x1118;
inline constexpr TW_UINT16 ICAP_YRESOLUTION = 0x1119;
inline constexpr TW_UINT16 ICAP_PIXELFLAVOR = 0x111f;
inline constexpr TW_UINT16 ICAP_PLANARCHUNKY = 0x1120;
inline constexpr TW_UINT16 ICAP_ROTATION = 0x1121;
inline constexpr TW_UINT16 ICAP_SUPPORTEDSIZES = 0x1122;
inline constexpr TW_UINT16 ICAP_THRESHOLD = 0x1123;
inline constexpr TW_UINT16 ICAP_XSCALING = 0x1124;
inline constexpr TW_UINT16 ICAP_YSCALING = 0x1125;
inline constexpr TW_UINT16 ICAP_BITDEPTH = 0x112b;
inline constexpr TW_UINT16 ICAP_UNDEFINEDIMAGESIZE = 0x112d;
inline constexpr TW_UINT16 ICAP_AUTODISCARDBLANKPAGES = 0x1134;
inline constexpr TW_UINT16 ICAP_AUTOMATICBORDERDETECTION = 0x1150;
inline constexpr TW_UINT16 ICAP_AUTOMATICDESKEW = 0x1151;
inline constexpr TW_UINT16 ICAP_AUTOMATICROTATE = 0x1152;

// Capability values.
inline constexpr TW_UINT16 TWPT_BW = 0;
inline constexpr TW_UINT16 TWPT_GRAY = 1;
inline constexpr TW_UINT16 TWPT_RGB = 2;
inline constexpr TW_UINT16 TWPT_PALETTE = 3;
inline constexpr TW_UINT16 TWUN_INCHES = 0;
inline constexpr TW_UINT16 TWSX_NATIVE = 0;
inline constexpr TW_UINT16 TWSX_FILE = 1;
inline constexpr TW_UINT16 TWSX_MEMORY = 2;
// Chocolate means that 0 is black, vanilla that 0 is white; line art has to be inverted when
// source and consumer differ.
inline constexpr TW_UINT16 TWPF_CHOCOLATE = 0;
inline constexpr TW_UINT16 TWPF_VANILLA = 1;
inline constexpr TW_UINT16 TWPC_CHUNKY = 0;
inline constexpr TW_UINT16 TWPC_PLANAR = 1;
inline constexpr TW_UINT16 TWCP_NONE = 0;
inline constexpr TW_UINT16 TWDX_NONE = 0;
inline constexpr TW_UINT16 TWDX_ONEPASSDUPLEX = 1;
inline constexpr TW_UINT16 TWSS_NONE = 0;
inline constexpr TW_UINT16 TWOR_ROT0 = 0;
inline constexpr TW_UINT16 TWFF_TIFF = 0;
inline constexpr TW_UINT16 TWFF_PICT = 1;
inline constexpr TW_UINT16 TWFF_BMP = 2;
inline constexpr TW_UINT16 TWFF_JFIF = 4;
inline constexpr TW_UINT16 TWFF_PNG = 7;
inline constexpr TW_UINT16 TWFT_NONE = 3;
// The TWMF_ values are bits to be combined, unlike the plain numbers above.
inline constexpr TW_UINT32 TWMF_APPOWNS = 0x0001;
inline constexpr TW_UINT32 TWMF_POINTER = 0x0008;
inline constexpr TW_UINT32 TWMF_HANDLE = 0x0010;
inline constexpr TW_UINT16 TWLG_USERLOCALE = 0xFFFF;
inline constexpr TW_UINT16 TWCY_USA = 1;

// The manager's entry point as the standard defines it: origin identity,
// destination identity (nullptr for the manager itself), the triplet and
// its data.
using DSMENTRYPROC = TW_UINT16 (*)(TW_IDENTITY* Origin, TW_IDENTITY* Dest, TW_UINT32 DG, TW_UINT16 DAT,
                                   TW_UINT16 MSG, TW_MEMREF Data);

// Global memory blocks: the handles the standard passes containers, images
// and custom data in. A handle stays valid until GlobalFree; GlobalLock
// gives its bytes (the blocks never move). nullptr is never a valid handle.
inline constexpr uint32_t GMEM_FIXED = 0x0000;
inline constexpr uint32_t GMEM_MOVEABLE = 0x0002;
inline constexpr uint32_t GMEM_ZEROINIT = 0x0040;
VARNEXA_API TW_HANDLE GlobalAlloc(uint32_t Flags, size_t Size);
VARNEXA_API void* GlobalLock(TW_HANDLE Handle);
VARNEXA_API bool GlobalUnlock(TW_HANDLE Handle);
VARNEXA_API TW_HANDLE GlobalFree(TW_HANDLE Handle);  // nullptr on success
// Compared with the length a caller claims before the bytes of its block are used.
VARNEXA_API size_t GlobalSize(TW_HANDLE Handle);

// A TW_FIX32 as a double and back (the rounding of the conversion back is
// the engine's own, see DoubleToFIX32).
inline double fix32ToDouble(TW_FIX32 Fix) { return double(Fix.Whole) + double(Fix.Frac) / 65536.0; }

}  // namespace varnexa
