#pragma once
// The PDF object model of the document builder: one class per kind of PDF
// object, each writing its own PDF text to a stream.
//
// All text is 8-bit and goes out byte for byte; numbers use "." whatever the
// locale. Containers own their values except those whose BuilderOwned flag
// is set (the builder frees those itself).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStream;
class TVXTemporaryFileStream;

namespace detail {
class PdfSpillStore;
}

class VARNEXA_API TVXPDFObject : public TObject {
public:
  TVXPDFObject() = default;
  ~TVXPDFObject() override = default;
  TVXPDFObject(const TVXPDFObject&) = delete;
  TVXPDFObject& operator=(const TVXPDFObject&) = delete;

  // Writes the object's PDF text at the stream's position, which is first
  // noted in Offset.
  virtual void Write(TStream* Stream) = 0;

  // 0 for a direct object; the builder numbers the objects it registers.
  int32_t ObjectNumber = 0;
  // Where the object's text starts in the output; the builder replaces it by
  // the position of the "N 0 obj" line. 64-bit so that large documents keep
  // true offsets.
  int64_t Offset = 0;
  // Set for objects the builder frees: an enclosing container leaves them.
  bool BuilderOwned = false;
};

class VARNEXA_API TVXPDFRefObject : public TVXPDFObject {
public:
  TVXPDFRefObject(int32_t ObjNumber, int32_t GenNumber) : RefNumber(ObjNumber), GenNumber(GenNumber) {}
  void Write(TStream* Stream) override;

  int32_t RefNumber;
  int32_t GenNumber;
};

class VARNEXA_API TVXPDFBooleanObject : public TVXPDFObject {
public:
  explicit TVXPDFBooleanObject(bool vv) : Value(vv) {}
  void Write(TStream* Stream) override;

  bool Value;
};

class VARNEXA_API TVXPDFIntegerObject : public TVXPDFObject {
public:
  explicit TVXPDFIntegerObject(int32_t vv) : Value(vv) {}
  void Write(TStream* Stream) override;

  int32_t Value;
};

class VARNEXA_API TVXPDFRealObject : public TVXPDFObject {
public:
  explicit TVXPDFRealObject(double vv) : Value(vv) {}
  // Raises EVXException for a value that is not a finite number, which PDF
  // cannot express.
  void Write(TStream* Stream) override;

  double Value;
};

class VARNEXA_API TVXPDFStringObject : public TVXPDFObject {
public:
  explicit TVXPDFStringObject(std::string vv) : Value(std::move(vv)) {}
  void Write(TStream* Stream) override;

  std::string Value;
};

class VARNEXA_API TVXPDFNameObject : public TVXPDFObject {
public:
  // Without the leading slash.
  explicit TVXPDFNameObject(std::string vv) : Value(std::move(vv)) {}
  void Write(TStream* Stream) override;

  std::string Value;
};

class VARNEXA_API TVXPDFArrayObject : public TVXPDFObject {
public:
  TVXPDFArrayObject() = default;
  // Frees, last first, every item whose BuilderOwned flag is clear.
  ~TVXPDFArrayObject() override;
  void Write(TStream* Stream) override;

  // Appends Item and takes it over (unless BuilderOwned); returns it. A
  // nullptr item raises EVXException.
  template <typename T>
  T* Add(T* Item) {
    addItem(Item);
    return Item;
  }
  int32_t Count() const noexcept { return static_cast<int32_t>(fItems.size()); }
  TVXPDFObject* Item(int32_t Index) const;

private:
  void addItem(TVXPDFObject* Item);

  std::vector<TVXPDFObject*> fItems;
};

class VARNEXA_API TVXPDFDictionaryObject : public TVXPDFObject {
public:
  TVXPDFDictionaryObject() = default;
  // Frees, last first, every value whose BuilderOwned flag is clear.
  ~TVXPDFDictionaryObject() override;
  void Write(TStream* Stream) override;

  // Appends the entry Key (without slash) and takes the value over (unless
  // BuilderOwned); returns it. Keys keep their order and are not checked for
  // duplicates. A nullptr value raises EVXException.
  template <typename T>
  T* Add(std::string Key, T* Value) {
    insertItem(Count(), std::move(Key), Value);
    return Value;
  }
  // The same at position Index (0 .. Count); others raise EVXException.
  template <typename T>
  T* Insert(int32_t Index, std::string Key, T* Value) {
    insertItem(Index, std::move(Key), Value);
    return Value;
  }
  // The first entry whose key equals Key, ASCII letters compared without
  // regard to case; -1 when there is none.
  int32_t IndexOf(std::string_view Key) const noexcept;
  // The value of that entry, nullptr when there is none.
  TVXPDFObject* Find(std::string_view Key) const noexcept;
  // Frees the value at Index (unless BuilderOwned) and puts Value there,
  // keeping the key and the position.
  void Replace(int32_t Index, TVXPDFObject* Value);
  // Removes the entry at Index and frees its value (unless BuilderOwned).
  void Delete(int32_t Index);
  int32_t Count() const noexcept { return static_cast<int32_t>(fEntries.size()); }
  const std::string& Key(int32_t Index) const;
  TVXPDFObject* Value(int32_t Index) const;

private:
  void insertItem(int32_t Index, std::string Key, TVXPDFObject* Value);
  void checkIndex(int32_t Index) const;

  std::vector<std::pair<std::string, TVXPDFObject*>> fEntries;
};

class VARNEXA_API TVXPDFStreamObject : public TVXPDFObject {
public:
  // Empty content, no cache, a dictionary holding only Length = 0.
  TVXPDFStreamObject();
  // The same holding a copy of copylength bytes at copydata (none for a
  // length of 0 or less).
  static std::unique_ptr<TVXPDFStreamObject> CreateCopy(const void* copydata, int64_t copylength);
  // A cached stream whose Length bytes lie at Offset in Store already (a
  // document's coders write there directly). A range outside the store's
  // data raises EVXException.
  static std::unique_ptr<TVXPDFStreamObject> CreateStored(std::shared_ptr<detail::PdfSpillStore> Store,
                                                          int64_t Offset, int64_t Length);
  ~TVXPDFStreamObject() override;

  // The dictionary (Length first, its value set at each Write), then
  // "stream", the data and "endstream".
  void Write(TStream* Stream) override;

  // Appends datalen bytes. After FlushToCache it raises EInvalidOperation.
  void AddContent(const void* data, int64_t datalen);
  void AddContent(std::string_view data) { AddContent(data.data(), static_cast<int64_t>(data.size())); }
  // Moves the content into a new delete-on-close temporary file. When the
  // file cannot be created or written the exception passes and the content
  // stays in memory. A second call raises EInvalidOperation.
  void FlushToCache();
  // The same into a document's spill store instead of a file of its own, so
  // that a document takes one scratch file whatever its number of pages (a
  // nullptr Store: as above).
  void FlushToCache(const std::shared_ptr<detail::PdfSpillStore>& Store);

  // The data length: the cached length once flushed, else the content's.
  int64_t DataLength() const noexcept;
  bool IsCached() const noexcept { return fCache != nullptr || fStore != nullptr; }
  const std::vector<uint8_t>& Content() const noexcept { return fContent; }
  TVXPDFDictionaryObject* Dictionary() const noexcept { return fDictionary.get(); }

private:
  std::vector<uint8_t> fContent;
  std::unique_ptr<TVXPDFDictionaryObject> fDictionary;
  std::unique_ptr<TVXTemporaryFileStream> fCache;
  // Or the data lies at fStoredOffset in a document's spill store.
  std::shared_ptr<detail::PdfSpillStore> fStore;
  int64_t fStoredOffset = 0;
  int64_t fCachedLength = 0;
};

// Writes the bytes of s (nothing when empty). A stream that takes fewer
// bytes raises EWriteError, so a full disk cannot pass as a saved document.
VARNEXA_API void VXPDFWriteString(TStream* Stream, std::string_view s);
// s with line feed, carriage return, tab, backspace, form feed, the two
// parentheses and the backslash escaped by a backslash; other bytes as they
// are.
VARNEXA_API std::string VXPDFEscapeString(std::string_view s);
// s with Ch put in front until it has at least Len characters.
VARNEXA_API std::string VXPDFPadLeft(std::string_view s, int32_t Len, char Ch);

namespace detail {

// A real as a PDF number: whole values as integers (2.0 gives 2), others
// as pdfFixed does. Raises EVXException for a value that is not finite.
std::string pdfReal(double Value);
// The "%f" text of the PDF writers: two decimals, rounded, "." whatever the
// locale. Raises EVXException for a value that is not finite.
std::string pdfFixed(double Value);

}  // namespace detail

}  // namespace varnexa
