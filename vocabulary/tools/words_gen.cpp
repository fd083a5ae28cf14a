// Builds the loaders of the built-in translations from the words files.
//
//   words_gen <foundation/word_ids.h> <output .cpp> [<words file>...]
//
// The words files are named <code>.txt after the language they hold
// (builtin_languages.h); the build passes those of vocabulary/words. A words
// file is UTF-8 without a byte-order
// mark, with LF line ends. Empty lines, lines of blanks and lines beginning
// with '#' are skipped; every other line is
//
//   <WordName><TAB><text>
//
// WordName as in word_ids.h (case included), one TAB, then the text to the
// end of the line: no quotes, no escapes, no TAB, no leading or trailing
// blanks. The lines give every word id of the language's coverage
// (builtin_languages.h) exactly once, in rising id order, and nothing else.
// A text keeps the placeholders of its English text (%d, %s, %%) in the same
// order, and holds no other '%' when the English text has placeholders;
// VXMsg_DisplayTheImageAtFullSize, which is shown unformatted, holds a plain
// '%' and no placeholder. Every character must exist in the language's code
// page (VXLanguageTable): the texts are written into the loaders as 8-bit
// text in that code page, as VXSetWordA reads them.
//
// Every fault is reported as "<file>:<line>: error: ..." and the tool ends
// with status 1 without writing its output, which stops the build. A
// language without a words file gets a loader without words (it shows
// English); the tool says so.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/language_table.h"
#include "foundation/word_lookup.h"
#include "platform/rtl/codepages.h"
#include "vocabulary/builtin_languages.h"

namespace {

using varnexa::BuiltInLanguage;

struct Word {
  std::string name;
  std::string english;
};

struct Entry {
  int id;
  int line;
  std::string text;
};

class Reporter {
public:
  void error(const std::string& file, int line, const std::string& message) {
    std::cerr << file;
    if (line > 0) std::cerr << ':' << line;
    std::cerr << ": error: " << message << '\n';
    ++fCount;
  }
  int count() const noexcept { return fCount; }

private:
  int fCount = 0;
};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The word names in id order, read from the enumeration's lines
// "  VXMSG_PREVIEW,  // 0".
bool readWordNames(const std::filesystem::path& header, std::vector<std::string>& names) {
  std::ifstream in(header);
  if (!in) return false;
  const std::regex entry(R"(^\s*(VXM[A-Za-z0-9_]+)\s*,\s*//\s*(\d+)\s*$)");
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, entry)) continue;
    if (std::stoi(m[2].str()) != static_cast<int>(names.size())) return false;
    names.push_back(m[1].str());
  }
  return names.size() == static_cast<std::size_t>(varnexa::kMsgWordCount);
}

bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += extra + 1;
  }
  return true;
}

// The placeholders of a text in order: "%d", "%s", "%%", and "%" for a
// percent sign that starts none of them.
std::vector<std::string> placeholders(std::string_view text) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (next == 'd' || next == 's' || next == '%') {
      found.push_back(std::string("%") + next);
      ++i;
    } else {
      found.push_back("%");
    }
  }
  return found;
}

std::string joined(const std::vector<std::string>& list) {
  if (list.empty()) return "none";
  std::string out;
  for (const std::string& item : list) out += (out.empty() ? "" : " ") + item;
  return out;
}

// Why Text cannot stand for English's word Name, or "" when it can.
std::string placeholderFault(const std::string& name, const std::string& english, const std::string& text) {
  const std::vector<std::string> want = placeholders(english);
  std::vector<std::string> got = placeholders(text);
  const bool formatted = std::any_of(want.begin(), want.end(), [](const std::string& p) { return p != "%"; });
  if (name == "VXMsg_DisplayTheImageAtFullSize") {
    // Shown as it stands: "%" is the percent sign, a placeholder would show.
    if (got.empty() || std::any_of(got.begin(), got.end(), [](const std::string& p) { return p != "%"; }))
      return "placeholders " + joined(got) + ": this text is shown unformatted and keeps a plain % (as in \"100%\")";
    return {};
  }
  if (formatted) {
    if (got != want)
      return "placeholders " + joined(got) + " differ from English's " + joined(want) +
             " (a percent sign in this text is written %%)";
    return {};
  }
  // A text shown unformatted may hold a plain percent sign, no placeholder.
  got.erase(std::remove(got.begin(), got.end(), "%"), got.end());
  if (!got.empty()) return "placeholders " + joined(got) + " in a text that has none in English";
  return {};
}

std::string codePointText(std::string_view utf8Char) {
  const std::u16string units = varnexa::Utf8ToUtf16(utf8Char);
  uint32_t cp = units.empty() ? 0 : units[0];
  if (units.size() == 2) cp = 0x10000 + ((static_cast<uint32_t>(units[0]) - 0xD800) << 10) + (units[1] - 0xDC00);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return std::string(buffer) + " \"" + std::string(utf8Char) + "\"";
}

// The first character of Text that code page CodePage cannot hold, or "".
std::string unwritableCharacter(const std::string& text, uint16_t codePage) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0) length = 4;
    else if (c >= 0xE0) length = 3;
    else if (c >= 0xC0) length = 2;
    const std::string one = text.substr(i, length);
    if (varnexa::AnsiToUtf8(varnexa::Utf8ToAnsi(one, codePage), codePage) != one) return codePointText(one);
    i += length;
  }
  return {};
}

// A C++ string literal of 8-bit text: printable ASCII as it is, every other
// byte as a three-digit octal escape (which never runs into the next
// character, unlike a hexadecimal one).
std::string literal(std::string_view bytes) {
  std::string out = "\"";
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += ch;
    } else if (b >= 0x20 && b < 0x7F && b != '?') {
      out += ch;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", b);
      out += escape;
    }
  }
  return out + "\"";
}

std::string rangesText(const BuiltInLanguage& language) {
  std::string out;
  for (uint8_t i = 0; i < language.RangeCount; ++i)
    out += (i ? ", " : "") + std::to_string(language.Ranges[i].First) + "-" + std::to_string(language.Ranges[i].Last);
  return out;
}

std::string trimmedBlanks(const std::string& s) {
  const std::size_t begin = s.find_first_not_of(" \t\v\f\r");
  if (begin == std::string::npos) return {};
  const std::size_t end = s.find_last_not_of(" \t\v\f\r");
  return s.substr(begin, end - begin + 1);
}

bool isBlank(const std::string& s) { return s.find_first_not_of(" \t\v\f") == std::string::npos; }

// Reads one words file; every fault goes to Report.
std::vector<Entry> readWordsFile(const std::filesystem::path& path, const std::string& shownPath,
                                 const BuiltInLanguage& language, const std::vector<Word>& words,
                                 const std::map<std::string, int>& idOfName, Reporter& report) {
  const std::string content = readFile(path);
  const uint16_t codePage = varnexa::VXLanguageTable[language.Language].CodePage;
  std::vector<Entry> entries;
  std::map<int, int> lineOfId;
  int previousId = -1;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;

    if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) {
      report.error(shownPath, lineNo, "the file begins with a byte-order mark; save it as UTF-8 without one");
      line.erase(0, 3);
    }
    if (!line.empty() && line.back() == '\r') {
      report.error(shownPath, lineNo, "carriage return at the end of the line; save the file with LF line ends");
      line.pop_back();
    }
    if (!isValidUtf8(line)) {
      report.error(shownPath, lineNo, "the line is not valid UTF-8");
      continue;
    }
    if (isBlank(line) || line[0] == '#') continue;

    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      report.error(shownPath, lineNo, "expected <WordName><TAB><text>, found no TAB");
      continue;
    }
    const std::string name = line.substr(0, tab);
    const std::string text = line.substr(tab + 1);
    const auto found = idOfName.find(name);
    if (found == idOfName.end()) {
      std::string hint;
      for (const auto& [known, id] : idOfName) {
        if (known.size() == name.size() &&
            std::equal(known.begin(), known.end(), name.begin(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                   std::tolower(static_cast<unsigned char>(b)); }))
          hint = " (did you mean " + known + "?)";
      }
      report.error(shownPath, lineNo, "unknown word name \"" + name + "\"" + hint);
      continue;
    }
    const int id = found->second;
    const std::string where = name + " (id " + std::to_string(id) + ")";
    if (!language.Covers(id)) {
      report.error(shownPath, lineNo,
                   where + " is outside the " + language.Name + " words (ids " + rangesText(language) + ")");
      continue;
    }
    if (const auto earlier = lineOfId.find(id); earlier != lineOfId.end()) {
      report.error(shownPath, lineNo, where + " is given twice (first on line " + std::to_string(earlier->second) + ")");
      continue;
    }
    if (id < previousId) {
      report.error(shownPath, lineNo,
                   where + " comes after id " + std::to_string(previousId) + ": the words go in rising id order");
    }
    previousId = std::max(previousId, id);
    lineOfId[id] = lineNo;

    if (text.empty() || isBlank(text)) {
      report.error(shownPath, lineNo, where + " has an empty text");
      continue;
    }
    if (text.find('\t') != std::string::npos) report.error(shownPath, lineNo, where + ": a TAB inside the text");
    if (trimmedBlanks(text) != text) report.error(shownPath, lineNo, where + ": blanks at the start or end of the text");
    if (const std::string fault = placeholderFault(name, words[id].english, text); !fault.empty())
      report.error(shownPath, lineNo, where + ": " + fault);
    if (const std::string bad = unwritableCharacter(text, codePage); !bad.empty())
      report.error(shownPath, lineNo, where + ": the character " + bad + " does not exist in code page " +
                                          std::to_string(codePage) + " of " + language.Name);
    entries.push_back(Entry{id, lineNo, text});
  }

  std::vector<std::string> missing;
  int missingCount = 0;
  for (int id = 0; id < varnexa::kMsgWordCount; ++id) {
    if (!language.Covers(id) || lineOfId.count(id)) continue;
    if (++missingCount <= 10) missing.push_back(words[id].name + " (" + std::to_string(id) + ")");
  }
  if (missingCount > 0) {
    std::string list;
    for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
    if (missingCount > 10) list += ", ...";
    report.error(shownPath, 0, std::to_string(missingCount) + " word(s) of the " + language.Name + " coverage (ids " +
                                   rangesText(language) + ") missing: " + list);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
  return entries;
}

std::string arrayNameOf(const BuiltInLanguage& language) { return std::string("words") + language.Name; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: words_gen <word_ids.h> <output .cpp> [<words file>...]\n";
    return 2;
  }
  const std::filesystem::path idsHeader = argv[1];
  const std::filesystem::path output = argv[2];
  Reporter report;
  // The words file of each language, by its name.
  std::map<std::string, std::filesystem::path> fileOfCode;
  for (int i = 3; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    const std::string code = path.stem().string();
    const bool known = path.extension() == ".txt" &&
                       std::any_of(varnexa::kBuiltInLanguages.begin(), varnexa::kBuiltInLanguages.end(),
                                   [&](const BuiltInLanguage& l) { return code == l.Code; });
    if (!known)
      report.error("vocabulary/words/" + path.filename().string(), 0,
                   "not the words file of a built-in language (<code>.txt with a code of builtin_languages.h)");
    else
      fileOfCode[code] = path;
  }

  std::vector<std::string> names;
  if (!readWordNames(idsHeader, names)) {
    std::cerr << idsHeader.string() << ": error: cannot read the " << varnexa::kMsgWordCount
              << " word names in id order\n";
    return 1;
  }
  std::vector<Word> words;
  std::map<std::string, int> idOfName;
  for (std::size_t id = 0; id < names.size(); ++id) {
    words.push_back(Word{names[id], varnexa::detail::englishWords[id]});
    idOfName[names[id]] = static_cast<int>(id);
  }

  std::string missingCodes;
  std::ostringstream code;
  code << "// Generated by vocabulary/tools/words_gen.cpp from vocabulary/words/*.txt: do not edit.\n"
          "// Each language's words in rising id order, as 8-bit text in its code page.\n\n"
          "#include \"foundation/word_lookup.h\"\n"
          "#include \"vocabulary/translated_loaders_p.h\"\n\n"
          "namespace varnexa {\n";
  for (const BuiltInLanguage& language : varnexa::kBuiltInLanguages) {
    const auto file = fileOfCode.find(language.Code);
    const std::string shown = "vocabulary/words/" + std::string(language.Code) + ".txt";
    const uint16_t codePage = varnexa::VXLanguageTable[language.Language].CodePage;
    code << "\n";
    if (file == fileOfCode.end()) {
      missingCodes += (missingCodes.empty() ? "" : ", ") + std::string(language.Code);
      code << "// " << language.Name << ": no words file, so every word shows its English text.\n"
           << "void VXLoad" << language.Name << "Words() {}\n";
      continue;
    }
    if (!std::filesystem::is_regular_file(file->second)) {
      report.error(shown, 0, "cannot read the file");
      continue;
    }
    const std::vector<Entry> entries = readWordsFile(file->second, shown, language, words, idOfName, report);
    code << "namespace {\n// " << language.Name << ", code page " << codePage << ", ids " << rangesText(language)
         << ".\nconst BuiltInWord " << arrayNameOf(language) << "[] = {\n";
    for (const Entry& entry : entries)
      code << "    {" << words[entry.id].name << ", " << literal(varnexa::Utf8ToAnsi(entry.text, codePage)) << "},\n";
    code << "};\n}  // namespace\n\n"
         << "void VXLoad" << language.Name << "Words() {\n"
         << "  for (const BuiltInWord& word : " << arrayNameOf(language) << ") VXSetWordA(word.Word, word.Text);\n"
         << "}\n";
  }
  code << "\n}  // namespace varnexa\n";
  if (!missingCodes.empty())
    std::cout << "vocabulary/words: note: no words file for " << missingCodes
              << "; these languages show the English words\n";

  if (report.count() > 0) {
    std::cerr << "words_gen: " << report.count() << " error(s) in the words files; the translations were not built\n";
    std::filesystem::remove(output);
    return 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << code.str();
  if (!out) {
    std::cerr << output.string() << ": error: cannot write the output\n";
    return 1;
  }
  return 0;
}
