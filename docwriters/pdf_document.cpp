// TVXPaginor: the document's fixed objects, pages, shared resources,
// document information and the byte layout of the saved file.

#include "docwriters/pdf_document.h"

#include "docwriters/pdf_spill_store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

#include "foundation/colour_spaces.h"
#include "foundation/string_routines.h"
#include "foundation/text_conversions.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_format.h"

namespace varnexa {

namespace {

std::string documentIntText(int64_t Value) { return VXFormatInvariant("%d", {Value}); }

// "+hh'mm'" / "-hh'mm'" for the local zone's offset from UTC now; empty at
// UTC itself.
std::string timeZoneSuffix() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return {};
  const long offset = local.tm_gmtoff;
  if (offset == 0) return {};
  // Real zones lie within a day of UTC.
  const auto minutes = static_cast<int32_t>(std::min<long>(std::labs(offset) / 60, 24 * 60 - 1));
  // The offset is in seconds east of UTC: 19800 gives 330 minutes and so +05'30'.
  return VXFormatInvariant("%s%.2d'%.2d'", {offset > 0 ? "+" : "-", minutes / 60, minutes % 60});
}

// Fills the 128 bits from the system's random source; the trailer uses the result as the file
// identifier.
TGUID newGUID() {
  std::random_device rd;
  auto word = [&rd] { return static_cast<uint32_t>(rd()); };
  TGUID g;
  g.D1 = word();
  // One 32-bit draw supplies both 16-bit fields.
  const uint32_t w = word();
  g.D2 = static_cast<uint16_t>(w);
  g.D3 = static_cast<uint16_t>(w >> 16);
  for (int i = 0; i < 8; i += 4) {
    const uint32_t v = word();
    for (int k = 0; k < 4; ++k) g.D4[i + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  return g;
}

}  // namespace

// Saving adds the page-tree root, the pages' Parent entries, the Catalog's
// Pages entry and the Info entries; this scope takes them out again when the
// save ends, whichever way, so that the builder can be saved again.
class TVXPaginor::SaveScope {
public:
  // Must be created before the save adds anything: the object count taken here is what the
  // destructor cuts back to.
  explicit SaveScope(TVXPaginor& Owner) : fOwner(Owner), fObjectCount(Owner.fObjects.size()) {}
  // The body runs before the member Root is destroyed, so the raw pointer to it leaves fObjects
  // while it is still valid. Info is emptied completely, since SetInfo fills it anew at each save.
  ~SaveScope() {
    TVXPaginor& o = fOwner;
    o.fObjects.resize(fObjectCount);
    for (auto& page : o.fPages) dropLast(*page, "Parent");
    dropLast(*o.fCatalog, "Pages");
    while (o.fInfo->Count() > 0) o.fInfo->Delete(o.fInfo->Count() - 1);
  }
  SaveScope(const SaveScope&) = delete;
  SaveScope& operator=(const SaveScope&) = delete;

  std::unique_ptr<TVXPDFDictionaryObject> Root = std::make_unique<TVXPDFDictionaryObject>();

private:
  // Checks the key before deleting, because a save that failed early may not have added it; a
  // page's Contents entry, for example, must survive. It looks at the last entry only, so Parent
  // and Pages have to be the last keys added to their dictionaries.
  static void dropLast(TVXPDFDictionaryObject& Dict, const char* Key) noexcept {
    const int32_t n = Dict.Count();
    if (n > 0 && Dict.Key(n - 1) == Key) Dict.Delete(n - 1);
  }

  TVXPaginor& fOwner;
  size_t fObjectCount;
};

// The fixed objects are registered in the order catalog, resources, Info and so get the numbers 1,
// 2 and 3. Pages refer to the resources by number, so these must be registered before the first
// AddPage.
TVXPaginor::TVXPaginor() : fSpill(std::make_shared<detail::PdfSpillStore>()) {
  CreateCatalog();

  fResources = std::make_unique<TVXPDFDictionaryObject>();
  fResources->BuilderOwned = true;
  auto* procSet = fResources->Add("ProcSet", new TVXPDFArrayObject);
  procSet->Add(new TVXPDFNameObject("PDF"));
  procSet->Add(new TVXPDFNameObject("ImageB"));
  fResources->Add("XObject", new TVXPDFDictionaryObject);
  fResources->Add("Font", new TVXPDFDictionaryObject);
  fResources->Add("ExtGState", new TVXPDFDictionaryObject);
  AddObject(fResources.get());

  fInfo = std::make_unique<TVXPDFDictionaryObject>();
  AddObject(fInfo.get());
}

TVXPaginor::~TVXPaginor() = default;

// An object's number is its place in fObjects plus one, as number 0 is reserved in a PDF
// cross-reference table. The list holds plain pointers: whoever registers an object must keep it
// alive for as long as it is listed.
void TVXPaginor::AddObject(TVXPDFObject* Obj) {
  if (Obj == nullptr) throw EVXException("A PDF object to register must not be nil");
  fObjects.push_back(Obj);
  Obj->ObjectNumber = static_cast<int32_t>(fObjects.size());
}

TVXPDFDictionaryObject* TVXPaginor::CreateCatalog() {
  auto catalog = std::make_unique<TVXPDFDictionaryObject>();
  catalog->Add("Type", new TVXPDFNameObject("Catalog"));
  // The registered pointer stays valid when ownership moves to fCatalog, since only the unique_ptr
  // moves, not the object.
  AddObject(catalog.get());
  fCatalog = std::move(catalog);
  return fCatalog.get();
}

// ---- pages ------------------------------------------------------------------------

int32_t TVXPaginor::AddPage(int32_t PaperWidth, int32_t PaperHeight) {
  // The sizes before the change, to which the handler below returns the four lists if a step
  // throws, so that no half-made page remains.
  const size_t objectCount = fObjects.size();
  const size_t contentCount = fContents.size();
  const size_t pageCount = fPages.size();
  try {
    auto content = std::make_unique<TVXPDFStreamObject>();
    // Registered before the page, whose Contents entry needs this number; the page itself gets the
    // next one.
    AddObject(content.get());
    fContents.push_back(std::move(content));
    TVXPDFStreamObject* contentObj = fContents.back().get();

    auto page = std::make_unique<TVXPDFDictionaryObject>();
    page->Add("Type", new TVXPDFNameObject("Page"));
    // All pages share the one resource dictionary, so a graphics state added for one page can be
    // named on any other.
    page->Add("Resources", new TVXPDFRefObject(fResources->ObjectNumber, 0));
    auto* mediaBox = page->Add("MediaBox", new TVXPDFArrayObject);
    mediaBox->Add(new TVXPDFIntegerObject(0));
    mediaBox->Add(new TVXPDFIntegerObject(0));
    mediaBox->Add(new TVXPDFIntegerObject(PaperWidth));
    mediaBox->Add(new TVXPDFIntegerObject(PaperHeight));
    page->Add("Contents", new TVXPDFRefObject(contentObj->ObjectNumber, 0));
    AddObject(page.get());
    fPages.push_back(std::move(page));
    fPageSizes.resize(fPages.size());
  } catch (...) {
    // The plain pointers go first, then the lists that own the objects.
    fObjects.resize(objectCount);
    fContents.resize(contentCount);
    fPages.resize(pageCount);
    fPageSizes.resize(pageCount);
    throw;
  }
  fCurrentPage = static_cast<int32_t>(fPages.size()) - 1;
  fPageSizes[static_cast<size_t>(fCurrentPage)] = TDPoint{static_cast<double>(PaperWidth),
                                                          static_cast<double>(PaperHeight)};
  return fCurrentPage;
}

int32_t TVXPaginor::AddPage(TIOPDFPaperSize Size) {
  int32_t width = 0;
  int32_t height = 0;
  VXPaperSizeToPoints(Size, width, height);
  return AddPage(width, height);
}

// Undoes AddPage for the newest page. The loop stops at the first object that is neither the page
// nor its content, so both must still be the last ones registered when this is called. With no
// pages it does nothing.
void TVXPaginor::removeLastPage() {
  if (fPages.empty()) return;
  const TVXPDFObject* page = fPages.back().get();
  const TVXPDFObject* content = fContents.back().get();
  while (!fObjects.empty() && (fObjects.back() == page || fObjects.back() == content)) fObjects.pop_back();
  fPages.pop_back();
  fContents.pop_back();
  fPageSizes.resize(fPages.size());
  fCurrentPage = static_cast<int32_t>(fPages.size()) - 1;
}

// The common guard of the calls that take a page number: valid numbers run from 0 to the page
// count less one.
void TVXPaginor::checkPage(int32_t Page) const {
  if (Page < 0 || Page >= GetPageCount()) throw EVXException(Format("PDF page %d does not exist", {Page}));
}

TVXPDFStreamObject* TVXPaginor::GetPageContent(int32_t Page) const {
  checkPage(Page);
  return fContents[static_cast<size_t>(Page)].get();
}

void TVXPaginor::AppendToPage(int32_t Page, const std::string& s) { GetPageContent(Page)->AddContent(s); }

// Converts between a Y measured from the top and PDF's Y measured from the bottom: on a page 842
// high, 100 becomes 742. Applying it twice gives back the first value.
void TVXPaginor::FlipY(int32_t Page, double& Y) const {
  checkPage(Page);
  Y = fPageSizes[static_cast<size_t>(Page)].Y - Y;
}

TDPoint TVXPaginor::PageSize(int32_t Page) const {
  checkPage(Page);
  return fPageSizes[static_cast<size_t>(Page)];
}

// ---- graphics states --------------------------------------------------------------

void TVXPaginor::AddExtGState(const std::string& Name, const std::string& Key, double Value) {
  auto* states = dynamic_cast<TVXPDFDictionaryObject*>(fResources->Find("ExtGState"));
  if (states == nullptr) throw EVXException("The PDF resources have no ExtGState dictionary");
  // Held by a unique_ptr while its entry is added, so that an exception there does not leak it.
  auto state = std::make_unique<TVXPDFDictionaryObject>();
  state->Add(Key, new TVXPDFRealObject(Value));
  states->Add(Name, state.release());
}

// Returns the name of a graphics state for the opacity and creates the state on first use.
// Opacities are grouped into 256 levels: 0.5 * 255 is cut to 127, giving GSF127 for a fill, and
// 0.501 finds the same state again. The state carries the opacity of the first request for its
// level.
std::string TVXPaginor::opacityState(double Opacity, std::array<bool, 256>& Flags, const char* Prefix,
                                     const char* Key) {
  // Rejected first, because a NaN would pass through the clamp and has no defined conversion to an
  // integer.
  if (!std::isfinite(Opacity)) throw EVXException("A PDF opacity must be a finite number");
  // Clamped before the cut so that any value maps to a level.
  const double scaled = std::clamp(std::trunc(Opacity * 255), -1.0, 256.0);
  const int32_t level = VXClampByte(static_cast<int32_t>(scaled));
  std::string name = Prefix + documentIntText(level);
  if (!Flags[static_cast<size_t>(level)]) {
    AddExtGState(name, Key, Opacity);
    // Set only after the state was added, so that a failed attempt is repeated at the next
    // request.
    Flags[static_cast<size_t>(level)] = true;
  }
  return name;
}

std::string TVXPaginor::GetStrokeOpacityState(double Opacity) {
  // Strokes and fills have separate flags and prefixes, because CA and ca are separate settings
  // and the same level may be needed for both.
  return opacityState(Opacity, fStrokeOpacity, "GSS", "CA");
}

std::string TVXPaginor::GetFillOpacityState(double Opacity) {
  return opacityState(Opacity, fFillOpacity, "GSF", "ca");
}

// ---- saving -----------------------------------------------------------------------

void TVXPaginor::SetInfo(const std::string& PDF_Title, const std::string& PDF_Author,
                         const std::string& PDF_Subject, const std::string& PDF_Keywords,
                         const std::string& PDF_Creator, const std::string& PDF_Producer,
                         TDateTime CreationDateTime) {
  const std::pair<const char*, const std::string*> texts[] = {
      {"Title", &PDF_Title},     {"Author", &PDF_Author},   {"Subject", &PDF_Subject},
      {"Keywords", &PDF_Keywords}, {"Creator", &PDF_Creator}, {"Producer", &PDF_Producer}};
  // Empty texts get no entry at all, rather than an empty string.
  for (const auto& [key, text] : texts)
    if (!text->empty()) fInfo->Add(key, new TVXPDFStringObject(*text));
  // A date of 0 means the present time.
  if (CreationDateTime == 0) CreationDateTime = Now();
  fInfo->Add("CreationDate", new TVXPDFStringObject("D:" + FormatDateTime("yyyymmddhhnnss", CreationDateTime) +
                                                    timeZoneSuffix()));
}

// Registers the root first, since the Parent and Pages references need its number. Being added at
// save time, it comes after all pages and their content; SaveScope removes it and the references
// to it afterwards.
void TVXPaginor::BuildPageTree(TVXPDFDictionaryObject* Root) {
  AddObject(Root);
  Root->Add("Type", new TVXPDFNameObject("Pages"));
  auto* kids = Root->Add("Kids", new TVXPDFArrayObject);
  for (auto& page : fPages) {
    kids->Add(new TVXPDFRefObject(page->ObjectNumber, 0));
    page->Add("Parent", new TVXPDFRefObject(Root->ObjectNumber, 0));
  }
  Root->Add("Count", new TVXPDFIntegerObject(GetPageCount()));
  fCatalog->Add("Pages", new TVXPDFRefObject(Root->ObjectNumber, 0));
}

void TVXPaginor::WriteHeader(TStream* fs) {
  VXPDFWriteString(fs, "%PDF-1.4\n");
  // A comment line of bytes above 127, by which PDF files show transfer programs that they hold
  // binary data.
  VXPDFWriteString(fs, "%\xC8\xD2\xF0\xFE\n");
}

void TVXPaginor::WriteObjects(TStream* fs) {
  for (TVXPDFObject* object : fObjects) {
    // Taken before the object's first byte, because the cross-reference entry has to point at its
    // number. It is a position in the stream, so the document is expected to start at position 0.
    const int64_t position = fs->Position();
    VXPDFWriteString(fs, documentIntText(object->ObjectNumber) + " 0 obj\n");
    object->Write(fs);
    VXPDFWriteString(fs, "\nendobj\n");
    object->Offset = position;
  }
}

void TVXPaginor::WriteXRefAndTrailer(TStream* fs) {
  // Read before the table is written, as startxref must give the place where the table begins.
  const int64_t xref = fs->Position();
  const int32_t count = ObjectCount();
  // The count includes entry 0, the head of the free list, hence one more than the objects.
  std::string text = "xref\n0 " + documentIntText(count + 1) + "\n0000000000 65535 f \n";
  for (const TVXPDFObject* object : fObjects) {
    // The table has room for ten digits only.
    if (object->Offset < 0 || object->Offset > 9999999999LL)
      throw EVXException("The PDF document is too large for its cross-reference table");
    // Each entry must be exactly 20 bytes, because readers find entry n by multiplication: ten
    // digits, a space, five digits, a space, the letter, a space and the line feed. Entries carry
    // no number, so the order of fObjects has to match the object numbers.
    text += VXPDFPadLeft(documentIntText(object->Offset), 10, '0') + " 00000 n \n";
  }
  // Drawn anew at each save and written twice: the first identifier names the document, the second
  // its current state, and in a newly written file the two agree.
  const std::string id = VXGUIDToStr(newGUID(), '<', "", '>');
  text += "trailer\n<< /Size " + documentIntText(count + 1) + "\n/Root " + documentIntText(fCatalog->ObjectNumber) +
          " 0 R\n/Info " + documentIntText(fInfo->ObjectNumber) + " 0 R\n/ID [" + id + " " + id + "]>>\nstartxref\n" +
          documentIntText(xref) + "\n%%EOF\n";
  VXPDFWriteString(fs, text);
}

void TVXPaginor::SaveToStream(TStream* fs, const std::string& PDF_Title, const std::string& PDF_Author,
                              const std::string& PDF_Subject, const std::string& PDF_Keywords,
                              const std::string& PDF_Creator, const std::string& PDF_Producer,
                              TDateTime CreationDateTime) {
  if (fs == nullptr) throw EVXException("No stream to save the PDF document to");
  // Created before the first change, so that an exception in any later step still restores the
  // builder. What was already written to the stream stays there.
  SaveScope scope(*this);
  SetInfo(PDF_Title, PDF_Author, PDF_Subject, PDF_Keywords, PDF_Creator, PDF_Producer, CreationDateTime);
  // The page tree must be complete before the objects are written, and the table comes last
  // because it needs the offsets that WriteObjects records.
  BuildPageTree(scope.Root.get());
  WriteHeader(fs);
  WriteObjects(fs);
  WriteXRefAndTrailer(fs);
}

void TVXPaginor::SaveToFile(const std::string& FileName, const std::string& PDF_Title,
                            const std::string& PDF_Author, const std::string& PDF_Subject,
                            const std::string& PDF_Keywords, const std::string& PDF_Creator,
                            const std::string& PDF_Producer, TDateTime CreationDateTime) {
  // The document replaces the file only when it is all written.
  TSaveFileStream file(FileName);
  SaveToStream(&file, PDF_Title, PDF_Author, PDF_Subject, PDF_Keywords, PDF_Creator, PDF_Producer, CreationDateTime);
  file.Commit();
}

}  // namespace varnexa
