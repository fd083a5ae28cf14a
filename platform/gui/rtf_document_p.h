#pragma once
// Private to the platform layer: the rich-text document as the RTF reader
// produces it and the writer consumes it, free of the toolkit so that it can
// be read, written and fuzzed on its own. The rich-edit control turns it
// into its text document and back.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/export.h"
#include "platform/gui/rich_edit_formats.h"

namespace varnexa::rtf {

enum ImageKind : uint8_t { ikPng, ikJpeg };

struct Image {
  ImageKind Kind = ikPng;
  std::string Data;  // the encoded file
  // The size shown, in twips (0: the picture's own).
  int32_t WidthTwips = 0;
  int32_t HeightTwips = 0;
};

// A stretch of text in one format. Text is UTF-8; a tab is '\t' and a line
// break inside the paragraph U+2028. An image run has Image set and the
// text U+FFFC.
struct Run {
  std::string Text;
  TCharFormat2 Format;
  // The target of a link (the link effect is set in Format).
  std::string Link;
  std::shared_ptr<const Image> Picture;
};

struct Paragraph {
  TParaFormat2 Format;
  std::vector<Run> Runs;
};

// The face names of TCharFormat2 are UTF-16; these convert them.
VARNEXA_INTERNAL_API std::string faceName(const TCharFormat2& Format);
VARNEXA_INTERNAL_API void setFaceName(TCharFormat2& Format, std::string_view Name);

// Whether two character formats hold the same attributes.
VARNEXA_INTERNAL_API bool sameCharFormat(const TCharFormat2& A, const TCharFormat2& B);

// A format with every attribute of its kind named in the mask and zero
// values (left-aligned, single spacing, no numbering; automatic colours).
VARNEXA_INTERNAL_API TCharFormat2 plainCharFormat();
VARNEXA_INTERNAL_API TParaFormat2 plainParaFormat();

struct Document {
  std::vector<Paragraph> Paragraphs;  // at least one after a read
  // Whether the last paragraph ends in a paragraph mark (a piece cut from
  // inside a paragraph does not: it joins the text it is put into).
  bool EndsWithParagraphMark = true;
};

// The deepest group nesting a reader follows; deeper input is refused.
inline constexpr int32_t kMaxGroupDepth = 1000;

// Reads RTF text. False with Why set when it is not RTF or is malformed
// (unbalanced groups, nesting past kMaxGroupDepth, \bin past the end);
// never raises for bad content.
VARNEXA_INTERNAL_API bool readRtf(std::string_view Bytes, Document& Out, std::string* Why = nullptr);
// Writes Doc as RTF (ASCII; characters outside it as \uN with a code-page
// fallback).
VARNEXA_INTERNAL_API std::string writeRtf(const Document& Doc);

// Code page of an RTF \fcharset value (1252 for the unknown ones).
VARNEXA_INTERNAL_API uint32_t codePageOfCharset(int32_t Charset) noexcept;

}  // namespace varnexa::rtf
