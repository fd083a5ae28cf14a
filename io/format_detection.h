#pragma once
// Telling the file type of a stream or a file by its content: a fixed
// sequence of signature and header tests, first match wins, then the content
// tests of plug-in formats, the camera-raw engine and the system imaging
// component. The file form reconciles the content's answer with the file
// name's extension.
//
// Every test reads from the stream's position only the bytes the stream
// holds, never raises, and puts the position back where it found it.

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"

namespace varnexa {

class TStream;

// The file type (format-registry id) of the content at the stream's
// position, or ioNone. The position is the same afterwards; read errors and
// exceptions of a test end detection with ioNone. nullptr gives ioNone.
VARNEXA_API int32_t VXDetectStreamFormat(TStream* Stream);

// The file type of a file. Mode 0: content only. Mode 1: the content must
// agree with the extension (icon and cursor take the extension's word).
// Mode 2: the extension is the fallback when the content tells nothing.
// A camera-raw extension on TIFF content gives ioRAW, and a plug-in's
// extension gives the plug-in's id, in every mode. An empty or missing name
// gives ioNone in every mode; a file that cannot be read counts as content
// ioNone.
VARNEXA_API int32_t VXDetectFileFormat(const std::string& FileName, uint8_t Mode);

// ---- content tests (each restores the position; nullptr gives false) ------------

// "RIFF", four bytes, "AVI ".
[[nodiscard]] VARNEXA_API bool VXIsAVIStream(TStream* Stream);
// The signatures of camera-raw files (Olympus, Fujifilm, Canon, Panasonic
// headers) in the first 16 bytes.
[[nodiscard]] VARNEXA_API bool VXIsCameraRawStream(TStream* Stream);
// Classic or BigTIFF header whose first directory lies inside the stream,
// reads whole and holds ImageWidth and ImageLength.
[[nodiscard]] VARNEXA_API bool VXIsTIFFStream(TStream* Stream);
// A TIFF-structured camera raw: DNG version tag, a CFA or linear-raw
// photometric interpretation, or sub-directories with a tiny main image.
[[nodiscard]] VARNEXA_API bool VXIsRawTIFFStream(TStream* Stream);
// "II" header whose first directory holds the five HD Photo tags.
[[nodiscard]] VARNEXA_API bool VXIsHDPhotoStream(TStream* Stream);
// The PNG signature (by the active PNG engine).
[[nodiscard]] VARNEXA_API bool VXIsPNGStream(TStream* Stream);
// "DICM" after a 128-byte preamble.
[[nodiscard]] VARNEXA_API bool VXIsDICOMStream(TStream* Stream);
// An icon (resource type 1) or cursor (type 2) directory whose entries
// point past themselves.
[[nodiscard]] VARNEXA_API bool VXIsICOStream(TStream* Stream);
[[nodiscard]] VARNEXA_API bool VXIsCURStream(TStream* Stream);
// The JPEG 2000 signature box; the code-stream SOC and SIZ markers.
[[nodiscard]] VARNEXA_API bool VXIsJP2Stream(TStream* Stream);
[[nodiscard]] VARNEXA_API bool VXIsJ2KStream(TStream* Stream);
// A Windows metafile header (after an optional placeable header); an
// enhanced metafile header.
[[nodiscard]] VARNEXA_API bool VXIsWMFStream(TStream* Stream);
[[nodiscard]] VARNEXA_API bool VXIsEMFStream(TStream* Stream);
// "8BPS" with a plausible version, channel count, depth and colour mode.
[[nodiscard]] VARNEXA_API bool VXIsPSDStream(TStream* Stream);
// The pack's vector-object, layers and layers-with-objects streams.
[[nodiscard]] VARNEXA_API bool VXIsVXVStream(TStream* Stream);
[[nodiscard]] VARNEXA_API bool VXIsLegacyLayersStream(TStream* Stream);
[[nodiscard]] VARNEXA_API bool VXIsLayersWithObjectsStream(TStream* Stream);
// The stream position of the first FF D8 FF at offset 0 (with Scan, 0 to
// 149) from the position, or -1. The position is restored.
VARNEXA_API int64_t VXFindJPEGStart(TStream* Stream, bool Scan);

}  // namespace varnexa
