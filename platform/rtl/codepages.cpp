#include "platform/rtl/codepages.h"

#include <cerrno>
#include <iconv.h>
#include <map>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf8_detail.h"

namespace varnexa {

namespace {

uint32_t resolve(uint32_t codePage) noexcept {
  if (codePage == CP_ACP) return 1252;
  if (codePage == CP_OEMCP) return 437;
  return codePage;
}

// The iconv name of a code page; empty when it is not supported.
std::string iconvName(uint32_t codePage) {
  switch (codePage) {
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 852: return "IBM852";
    case 866: return "IBM866";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 20127: return "ASCII";
    case 65001: return "UTF-8";
    default: break;
  }
  if (codePage >= 1250 && codePage <= 1258) return "CP" + std::to_string(codePage);
  if (codePage >= 28591 && codePage <= 28605 && codePage != 28600 && codePage != 28601 && codePage != 28602)
    return "ISO-8859-" + std::to_string(codePage - 28590);
  return {};
}

bool isCp1252Gap(unsigned char b) noexcept { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

// iconv descriptors are not safe to share between threads, and opening one
// costs more than a short conversion: each thread keeps its own, per code page
// and direction, closed when the thread ends.
class DescriptorCache {
public:
  ~DescriptorCache() {
    for (auto& entry : fDescriptors) iconv_close(entry.second);
  }

  iconv_t get(uint32_t codePage, bool toUtf8) {
    const auto key = std::make_pair(codePage, toUtf8);
    const auto found = fDescriptors.find(key);
    if (found != fDescriptors.end()) {
      iconv(found->second, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
      return found->second;
    }
    const std::string name = iconvName(codePage);
    if (name.empty()) throw EEncodingError("Code page " + std::to_string(codePage) + " is not supported");
    const iconv_t cd = toUtf8 ? iconv_open("UTF-8", name.c_str()) : iconv_open(name.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
      throw EEncodingError("Code page " + std::to_string(codePage) + " is not available on this system");
    fDescriptors.emplace(key, cd);
    return cd;
  }

private:
  std::map<std::pair<uint32_t, bool>, iconv_t> fDescriptors;
};

iconv_t descriptor(uint32_t codePage, bool toUtf8) {
  thread_local DescriptorCache cache;
  return cache.get(codePage, toUtf8);
}

// Runs iconv over the whole input. onInvalid is called with the input left at
// a byte sequence that cannot be converted (EILSEQ) or is cut short at the end
// (EINVAL, with atEnd true); it appends a substitute and returns how many input
// bytes to skip (at least one, at most what is left).
template <typename OnInvalid>
std::string convert(iconv_t cd, std::string_view input, OnInvalid onInvalid) {
  std::string out;
  out.reserve(input.size() * 2 + 16);
  char buffer[1024];
  char* in = const_cast<char*>(input.data());  // iconv's signature; it does not write the input
  std::size_t inLeft = input.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (result != static_cast<std::size_t>(-1)) continue;
    const int error = errno;
    if (error == E2BIG) continue;
    if (error == EILSEQ || error == EINVAL) {
      const std::size_t skip = std::min(inLeft, std::max<std::size_t>(1, onInvalid(out, std::string_view(in, inLeft))));
      in += skip;
      inLeft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    throw EEncodingError("Code-page conversion failed");
  }
  // Flush a stateful encoding's closing sequence.
  char* outPtr = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
  return out;
}

std::string sanitizeUtf8(std::string_view text, std::string_view substitute) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = detail::utf8Next(text, pos);
    if (cp == detail::kReplacementChar && !(pos - start == 3 && text.substr(start, 3) == "\xEF\xBF\xBD"))
      out += substitute;
    else
      out.append(text.substr(start, pos - start));
  }
  return out;
}

}  // namespace

bool IsCodePageSupported(uint32_t codePage) noexcept {
  try {
    return !iconvName(resolve(codePage)).empty();
  } catch (...) {
    return false;
  }
}

std::string AnsiToUtf8(std::string_view bytes, uint32_t codePage) {
  const uint32_t cp = resolve(codePage);
  if (cp == CP_UTF8) return sanitizeUtf8(bytes, "\xEF\xBF\xBD");
  const iconv_t cd = descriptor(cp, true);
  return convert(cd, bytes, [cp](std::string& out, std::string_view rest) -> std::size_t {
    const auto b = static_cast<unsigned char>(rest[0]);
    if (cp == 1252 && isCp1252Gap(b)) {
      detail::utf8Append(out, b);
      return 1;
    }
    detail::utf8Append(out, detail::kReplacementChar);
    // A double-byte character whose trail byte is invalid loses only its lead
    // byte; the next byte is tried again on its own.
    return 1;
  });
}

std::string Utf8ToAnsi(std::string_view text, uint32_t codePage) {
  const uint32_t cp = resolve(codePage);
  if (cp == CP_UTF8) return sanitizeUtf8(text, "?");
  const iconv_t cd = descriptor(cp, false);
  return convert(cd, text, [cp](std::string& out, std::string_view rest) -> std::size_t {
    std::size_t length = 0;
    const char32_t c = detail::utf8Next(rest, length);
    if (cp == 1252 && c < 0x100 && isCp1252Gap(static_cast<unsigned char>(c)))
      out += static_cast<char>(c);
    else
      out += '?';
    return length;
  });
}

std::u16string AnsiToUtf16(std::string_view bytes, uint32_t codePage) { return Utf8ToUtf16(AnsiToUtf8(bytes, codePage)); }

std::string Utf16ToAnsi(std::u16string_view text, uint32_t codePage) { return Utf8ToAnsi(Utf16ToUtf8(text), codePage); }

bool IsDBCSLeadByteEx(uint32_t codePage, uint8_t byte) noexcept {
  switch (resolve(codePage)) {
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    default: return false;
  }
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = detail::utf8Next(text, pos);
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3 / 2 + 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      detail::utf8Append(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      detail::utf8Append(out, u);  // a lone surrogate comes out as U+FFFD
    }
  }
  return out;
}

std::u16string Utf16FromLEBytes(std::string_view bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return out;
}

std::string Utf16ToLEBytes(std::u16string_view text) {
  std::string out(text.size() * 2, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    out[2 * i] = static_cast<char>(text[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return out;
}

}  // namespace varnexa
