/*
 * Gives the rest of the program its one-byte enumerations and the set and list types built from
 * them. No enumerator has an explicit value, so its position in the list is its ordinal, and
 * inserting or reordering one shifts those after it. The enumerations are unscoped: their
 * enumerators share the namespace, so a new name must be unique across all of them, and they
 * convert silently to integers. Because uint8_t is fixed as the underlying type, a byte cast to
 * one of these types may hold a value no enumerator names, which a switch has to allow for.
 */
#pragma once
// Enumerations shared by every subsystem. Ordinals are stored in files and
// compared as numbers: values are only ever appended.

#include <cstdint>
#include <vector>

#include "platform/rtl/tset.h"

namespace varnexa {

// Pixel formats of a bitmap; vxnull is the empty image.
enum TVXPixelFormat : uint8_t {
  // Ordinals do not follow pixel size: vx24RGB is 5, vx48RGB is 8 and vx32RGB is 10, so a
  // less-than test says nothing about depth. vxnull is 0, which makes a zero-initialised format
  // the empty image.
  vxnull, vx1g, vx8p, vx8g, vx16g, vx24RGB, vx32f, vxCMYK, vx48RGB, vxCIELab, vx32RGB
};

// Where a bitmap keeps its rows.
enum TVXLocation : uint8_t {
  vxMemory, vxFile, vxTBitmap
};

// A zero-initialised value is vxmaVCL; vxmaAuto is 2 and has to be set explicitly.
enum TVXMemoryAllocator : uint8_t {
  vxmaVCL, vxmaSystem, vxmaAuto
};

// Which stored row comes first.
enum TVXBitmapOrigin : uint8_t {
  vxboBOTTOMLEFT, vxboTOPLEFT
};

// How a grey source value meets a grey destination value in rectangle merges.
enum TVXMergeMethod : uint8_t {
  vxmmMax, vxmmMin, vxmmAdd, vxmmSubtract, vxmmReplaceWithSrc
};

enum TVXDitherMethod : uint8_t {
  vxOrdered, vxThreshold, vxDithering
};

// The centre is 1 and the right is 2 here, while TVXAlignment has them the other way round, so a
// cast between the two swaps right and centre.
enum TVXHAlign : uint8_t {
  vxhLeft, vxhCenter, vxhRight
};

enum TVXVAlign : uint8_t {
  vxvTop, vxvCenter, vxvBottom
};

enum TVXMTruncSide : uint8_t {
  vxmtsLeft, vxmtsRight
};

// vxosUnknown has the highest ordinal, 11, so a test such as "at least vxosWin7" (8) also accepts
// an unknown system unless that value is excluded first. A value appended later would come after
// it, at 12.
enum TVXOpSys : uint8_t {
  vxosWin95, vxosWin98, vxosWinME, vxosWinNT4, vxosWin2000, vxosWinXP, vxosWin2003, vxosWinVista,
  vxosWin7, vxosWin8, vxosWin10, vxosUnknown
};

enum TVXDictionaryParserLang : uint8_t {
  vxplJSON, vxplXML
};

enum TIOPreviewsParamsItems : uint8_t {
  ioppDefaultLockPreview, ioppApplyButton
};

enum TVXAntialiasMode : uint8_t {
  vxrNone, vxrFast, vxrBilinear, vxrBicubic
};

// fdNone is 2, not 0: a zero-initialised direction means fdHorizontal, so "no flip" must be
// stated.
enum TFlipDir : uint8_t {
  fdHorizontal, fdVertical, fdNone
};

enum TVXCropAlgorithm : uint8_t {
  vxcaSkewedDocument, vxcaAngledPhoto
};

enum TVXDeinterlaceMode : uint8_t {
  vxdDiscard, vxdIntelliMerge
};

// What the median filter makes of each pixel: a noise-cleaned pixel, a
// sharpened one, or a black-on-white edge map.
enum TVXMedFilType : uint8_t {
  mfMedianFilter, mfSharpen, mfEdgeExtract
};

// The two ways the pixel cipher keys its blocks.
enum TVXEncryptionAlgorithm : uint8_t {
  vxeaTEA, vxeaTEA2
};

// Compare against the enumerators rather than testing as a Boolean: enAuto is 2 and converts to
// true, just like enTrue.
enum TVXEnabled : uint8_t {
  enFalse, enTrue, enAuto
};

enum TVXShowFormats : uint8_t {
  vxsfImagesAndVideos, vxsfImagesOnly, vxsfVideosOnly, vxsfAllOnly, vxsfLayerFormatsOnly,
  vxsfLayerFormatsPriority, vxsfMultiImagesAndVideos, vxsfMultiImagesOnly
};

enum TVXMagnifyStyle : uint8_t {
  vxmRectangle, vxmEllipse
};

enum TVXMagnifySource : uint8_t {
  vxmBackgroundLayer, vxmCanvas
};

// These ordinals do not match TVXPixelFormat: 7 is vxcmsRGB48 here but vxCMYK there. Going from
// one to the other takes a mapping, not a cast.
enum TVXCMSColorSpace : uint8_t {
  vxcmsRGB, vxcmsBGR, vxcmsCMYK, vxcmsCMYK6, vxcmsCIELab, vxcmsGray8, vxcmsGray16, vxcmsRGB48,
  vxcmsRGB48_SE, vxcmsYCBCR
};

enum TVXFolderFileTypes : uint8_t {
  vxfAllImages, vxfAllImagesAndVideos, vxfAllFiles, vxfCustom
};

enum TVXDefaultFolder : uint8_t {
  vxdfNone, vxdfDesktop, vxdfDrives, vxdfRootDir, vxdfMyDocuments, vxdfMyPictures, vxdfMyVideos,
  vxdfDevices, vxdfAppExe, vxdfSpecified
};

enum TResampleFilter : uint8_t {
  rfNone, rfTriangle, rfHermite, rfBell, rfBSpline, rfLanczos3, rfMitchell, rfNearest, rfLinear,
  rfFastLinear, rfBilinear, rfBicubic, rfProjectBW, rfProjectWB, rfWICNearestNeighbor, rfWICLinear,
  rfWICCubic, rfWICFant
};

enum THistogramScale : uint8_t {
  vxhsLinear, vxhsLinearClipped, vxhsLogarithmic
};

enum TMsgLanguage : uint8_t {
  msSystem, msEnglish, msItalian, msGerman, msSpanish, msFrench, msPortuguese, msGreek, msRussian,
  msDutch, msSwedish, msPolish, msJapanese, msCzech, msFinnish, msFarsi, msChinese,
  msChineseTraditionalBig5, msDanish, msTurkish, msKorean, msHungarian, msArabic, msSerbian,
  msNorwegian
};

enum TVXBackgroundStyle : uint8_t {
  vxbsSolid, vxbsHorizontal, vxbsVertical, vxbsFDiagonal, vxbsBDiagonal, vxbsCross, vxbsDiagCross,
  vxbsChessboard, vxbsDiagonals, vxbsCropped, vxbsCropShadow, vxbsGradient, vxbsSoftShadow,
  vxbsPhotoLike, vxbsBlurredImage
};

enum TVXMemoShortCut : uint8_t {
  vxsLEFTALIGN, vxsCENTERALIGN, vxsRIGHTALIGN, vxsJUSTIFIED, vxsCOPY, vxsCUT, vxsPASTE,
  vxsFONTSELECT, vxsBOLD, vxsITALIC, vxsUNDERLINE, vxsBACKCOLORSELECT
};

enum TVXGradientDir : uint8_t {
  gdHorizontal, gdVertical
};

// The order is not one of length: the metric units run downwards from vxuKM (2) to vxuNanometers
// (7), with vxuInches before them and vxuFeet, vxuYards and vxuMiles after.
enum TVXUnits : uint8_t {
  vxuPixels, vxuInches, vxuKM, vxuMeters, vxuCentimeters, vxuMillimeters, vxuMicrons,
  vxuNanometers, vxuFeet, vxuYards, vxuMiles
};

// vxfqDefault is 3; a zero-initialised quality is vxfqAntialiased.
enum TVXFontQuality : uint8_t {
  vxfqAntialiased, vxfqClearType, vxfqClearTypeNatural, vxfqDefault, vxfqDraft, vxfqNonAntialiased,
  vxfqProof
};

enum TVXAlignment : uint8_t {
  vxjLeft, vxjRight, vxjCenter, vxjJustify
};

// Unlike TVXVAlign, the bottom comes before the centre, so vxlBottom (1) would turn into vxvCenter
// if cast.
enum TVXLayout : uint8_t {
  vxlTop, vxlBottom, vxlCenter
};

enum TVXCurve : uint8_t {
  vxcNone, vxcEllipse, vxcCosine, vxcVertical, vxcHorizontal, vxcArc
};

enum TVXMediaFountationNotifyType : uint8_t {
  vxmfnFRAME, vxmfnSTARTINGCAPTURE, vxmfnENDOFSTREAM
};

// The 44 ways a source pixel combines with a destination pixel.
enum TVXRenderOperation : uint8_t {
  // The ordinals run from 0 for vxlNormal to 43 for vxlLuminosity2. The vxl prefix is shared with
  // TVXLayout, so a name such as vxlCenter is already taken.
  vxlNormal, vxlAdd, vxlSub, vxlDiv, vxlMul, vxlOR, vxlAND, vxlXOR, vxlMAX, vxlMIN, vxlAverage,
  vxlScreen, vxlNegation, vxlExclusion, vxlOverlay, vxlHardLight, vxlSoftLight, vxlXFader,
  vxlColorEdge, vxlColorBurn, vxlInverseColorDodge, vxlInverseColorBurn, vxlSoftDodge, vxlSoftBurn,
  vxlReflect, vxlGlow, vxlFreeze, vxlEat, vxlSubtractive, vxlInterpolation, vxlStamp, vxlRed,
  vxlGreen, vxlBlue, vxlHue, vxlSaturation, vxlColor, vxlLuminosity, vxlStereoBW, vxlStereoColor,
  vxlStereoColorDubois, vxlStereoEven, vxlStereoOdd, vxlLuminosity2
};

// The catalogue shapes.
enum TVXShape : uint8_t {
  // The custom shapes sit among the fixed ones (vxsCustomShape is 13, between vxsOctagon and
  // vxsStar5), so no single range test separates them. TVXMemoShortCut uses the same vxs prefix.
  vxsEllipse, vxsHalfEllipse, vxsQuarterEllipse, vxsEllipseSegment, vxsRectangle, vxsRoundRect,
  vxsTriangle, vxsCorner, vxsDiamond, vxsPentagon, vxsHexagon, vxsHeptagon, vxsOctagon,
  vxsCustomShape, vxsStar5, vxsStar6, vxsCustomStar, vxsArrowLeft, vxsArrowRight, vxsArrowUp,
  vxsArrowDown, vxsArrowLeftRight, vxsArrowUpDown, vxsArrowNW, vxsArrowNE, vxsArrowSW, vxsArrowSE,
  vxsFatArrowLeft, vxsFatArrowRight, vxsFatArrowUp, vxsFatArrowDown, vxsShootingArrowNW,
  vxsShootingArrowNE, vxsShootingArrowSW, vxsShootingArrowSE, vxsLightningLeft, vxsLightningRight,
  vxsExplosion, vxsCustomExplosion, vxsCross, vxsHeart, vxsDoubleHeart, vxsCloud, vxsMoon,
  vxsSpeechBubbleLeftInShort, vxsSpeechBubbleLeftOutShort, vxsSpeechBubbleRightInShort,
  vxsSpeechBubbleRightOutShort, vxsSpeechBubbleLeftInLong, vxsSpeechBubbleLeftOutLong,
  vxsSpeechBubbleRightInLong, vxsSpeechBubbleRightOutLong, vxsThoughtBubbleLeft,
  vxsThoughtBubbleRight, vxsShield, vxsBadge, vxsNamePlate, vxsFrame, vxsNarrowFrame, vxsFatFrame,
  vxsCircularFrame, vxsPinLeft, vxsPinRight, vxsMarker, vxsRainDrop, vxsBanner, vxsFemale, vxsMale,
  vxsMusic, vxsPower, vxsSmile, vxsRainbow, vxsCandy, vxsSun, vxsBrooch, vxsCog, vxsCog2,
  vxsCustomCog, vxsAsterisk, vxsCustomAsterisk, vxsClover, vxsFlower, vxsFlower2, vxsCustomFlower,
  vxsRadiance, vxsCustomRadiance, vxsCustomRadiance2, vxsSplat, vxsCrown, vxsEnvelope,
  vxsHandPointLeft, vxsHandPointRight, vxsTagLeft, vxsTagRight, vxsTagUp, vxsTagDown, vxsTag2Left,
  vxsTag2Right, vxsTag2Up, vxsTag2Down
};

// A colour channel by name, whatever the order its samples are stored in.
enum TVXChannel : uint8_t { vxcRed, vxcGreen, vxcBlue };

// In TVXFileBuffer, vxdRead makes Map fill the block from the store, and vxdWrite makes UnMap
// write the whole mapped range back. With vxdWrite alone the block is not loaded first, so the
// caller must fill every byte of it; with vxdRead alone, changes to the block are dropped at
// UnMap.
enum TVXDataAccessItem : uint8_t { vxdRead, vxdWrite };

// The access of a mapping of pixels or bytes.
using TVXDataAccess = TSet<TVXDataAccessItem, 8>;
// Where an operation says so, the empty set stands for every format.
using TVXPixelFormatSet = TSet<TVXPixelFormat, 16>;
using PreviewsParamsOptions = TSet<TIOPreviewsParamsItems, 8>;
using TMsgLanguages = std::vector<TMsgLanguage>;

}  // namespace varnexa
