#pragma once
// Lists of pointers and objects, and lists of strings with their name=value,
// comma-text and line-text forms.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStream;

// Largest element count a list accepts; beyond it the list raises instead of
// trying to allocate.
inline constexpr int32_t MaxListSize = 0x7FFFFFFF / 16;

enum TListNotification : uint8_t { lnAdded, lnExtracted, lnDeleted };

using TListSortCompare = std::function<int32_t(void* Item1, void* Item2)>;

// A list of untyped pointers. Index errors raise EListError
// "List index out of bounds (%d)".
class VARNEXA_API TList : public TObject {
public:
  TList() = default;
  ~TList() override;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;

  int32_t Add(void* Item);
  void Insert(int32_t Index, void* Item);
  void Delete(int32_t Index);
  // Deletes the first occurrence; its former index, or -1.
  int32_t Remove(void* Item);
  int32_t IndexOf(void* Item) const;
  // Takes the first occurrence out without deleting it: Item, or nullptr.
  void* Extract(void* Item);
  void Exchange(int32_t Index1, int32_t Index2);
  void Move(int32_t CurIndex, int32_t NewIndex);
  virtual void Clear();
  // Drops the nullptr entries.
  void Pack();
  void Sort(const TListSortCompare& Compare);

  int32_t Count() const noexcept { return static_cast<int32_t>(fItems.size()); }
  // Growing appends nullptr entries; shrinking deletes from the end.
  void SetCount(int32_t NewCount);
  int32_t Capacity() const noexcept { return static_cast<int32_t>(fItems.capacity()); }
  void SetCapacity(int32_t NewCapacity);

  void* Items(int32_t Index) const;
  void SetItems(int32_t Index, void* Item);
  void* First() const { return Items(0); }
  void* Last() const { return Items(Count() - 1); }
  // The storage, valid until the list next changes size.
  void** List() noexcept { return fItems.data(); }

protected:
  // Told after a non-null pointer enters or leaves the list.
  virtual void Notify(void* Ptr, TListNotification Action) {}
  [[noreturn]] static void IndexError(int32_t Index);

private:
  void checkIndex(int32_t Index) const;
  std::vector<void*> fItems;
};

// A list of objects that, while OwnsObjects, deletes the objects it drops.
class VARNEXA_API TObjectList : public TList {
public:
  explicit TObjectList(bool AOwnsObjects = true) : fOwnsObjects(AOwnsObjects) {}
  ~TObjectList() override;

  int32_t Add(TObject* AObject) { return TList::Add(AObject); }
  void Insert(int32_t Index, TObject* AObject) { TList::Insert(Index, AObject); }
  int32_t Remove(TObject* AObject) { return TList::Remove(AObject); }
  int32_t IndexOf(TObject* AObject) const { return TList::IndexOf(AObject); }
  TObject* Extract(TObject* Item) { return static_cast<TObject*>(TList::Extract(Item)); }
  TObject* Items(int32_t Index) const { return static_cast<TObject*>(TList::Items(Index)); }
  void SetItems(int32_t Index, TObject* AObject) { TList::SetItems(Index, AObject); }
  TObject* First() const { return Items(0); }
  TObject* Last() const { return Items(Count() - 1); }

  bool OwnsObjects() const noexcept { return fOwnsObjects; }
  void SetOwnsObjects(bool Value) noexcept { fOwnsObjects = Value; }

protected:
  void Notify(void* Ptr, TListNotification Action) override;

private:
  bool fOwnsObjects;
};

// ---------------------------------------------------------------------------

enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

// The abstract list of strings, each with an optional object. Storage comes
// from a descendant; everything textual is defined here in terms of it.
// Matching of strings and names ignores ASCII case unless a descendant says
// otherwise (TStringList::CaseSensitive).
class VARNEXA_API TStrings : public TPersistent {
public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  virtual int32_t Count() const = 0;
  virtual std::string Strings(int32_t Index) const = 0;
  virtual void SetStrings(int32_t Index, const std::string& S);
  std::string operator[](int32_t Index) const { return Strings(Index); }
  virtual TObject* Objects(int32_t Index) const { return nullptr; }
  virtual void SetObjects(int32_t Index, TObject* AObject) {}
  virtual int32_t Capacity() const { return Count(); }
  virtual void SetCapacity(int32_t NewCapacity) {}

  virtual int32_t Add(const std::string& S);
  virtual int32_t AddObject(const std::string& S, TObject* AObject);
  void Append(const std::string& S) { Add(S); }
  int32_t AddPair(const std::string& Name, const std::string& Value, TObject* AObject = nullptr);
  // Objects are shared with Strings, not copied: at most one of two lists
  // may own them.
  virtual void AddStrings(TStrings* Strings);
  void AddStrings(const std::vector<std::string>& Strings);
  void Assign(TPersistent* Source) override;
  virtual void Clear() = 0;
  virtual void Delete(int32_t Index) = 0;
  virtual void Exchange(int32_t Index1, int32_t Index2);
  virtual void Insert(int32_t Index, const std::string& S) = 0;
  virtual void InsertObject(int32_t Index, const std::string& S, TObject* AObject);
  virtual void Move(int32_t CurIndex, int32_t NewIndex);
  virtual int32_t IndexOf(const std::string& S) const;
  // Lines without a separator have no name and never match.
  virtual int32_t IndexOfName(const std::string& Name) const;
  virtual int32_t IndexOfObject(TObject* AObject) const;
  // Same count and byte-identical strings.
  bool Equals(TStrings* Strings) const;

  // Nested calls; only the outermost pair tells the descendant.
  void BeginUpdate();
  void EndUpdate();
  int32_t UpdateCount() const noexcept { return fUpdateCount; }

  // name=value access. The name is the text before the first separator (empty
  // without one); the value the text after it.
  std::string Names(int32_t Index) const;
  std::string Values(const std::string& Name) const;
  // An empty Value deletes the line; an unknown name appends one.
  void SetValues(const std::string& Name, const std::string& Value);
  std::string ValueFromIndex(int32_t Index) const;
  void SetValueFromIndex(int32_t Index, const std::string& Value);
  char NameValueSeparator() const noexcept { return fNameValueSeparator; }
  void SetNameValueSeparator(char Value) noexcept { fNameValueSeparator = Value; }

  // Items joined by Delimiter. An item is quoted with QuoteChar (inner quote
  // characters doubled) when it contains the delimiter, the quote character,
  // or, unless StrictDelimiter, a space or control character; a list of one
  // empty item is written as two quote characters. Reading splits at the
  // delimiter and, unless StrictDelimiter, also at spaces and control
  // characters outside quotes.
  std::string DelimitedText() const;
  void SetDelimitedText(const std::string& Value);
  char Delimiter() const noexcept { return fDelimiter; }
  void SetDelimiter(char Value) noexcept { fDelimiter = Value; }
  char QuoteChar() const noexcept { return fQuoteChar; }
  void SetQuoteChar(char Value) noexcept { fQuoteChar = Value; }
  bool StrictDelimiter() const noexcept { return fStrictDelimiter; }
  void SetStrictDelimiter(bool Value) noexcept { fStrictDelimiter = Value; }
  // DelimitedText with ',' and '"', whatever Delimiter and QuoteChar are.
  std::string CommaText() const;
  void SetCommaText(const std::string& Value);

  // Every line followed by LineBreak (CR LF by default). Reading accepts
  // CR LF, LF or CR after each line; a last line needs none.
  virtual std::string Text() const;
  virtual void SetText(const std::string& Value);
  const std::string& LineBreak() const noexcept { return fLineBreak; }
  void SetLineBreak(const std::string& Value) { fLineBreak = Value; }

  // UTF-8 text from the stream's position to its end; a leading byte-order
  // mark is skipped. Saving writes Text without a mark; SaveToFile replaces
  // the file that was there only once the whole text is written.
  virtual void LoadFromStream(TStream* Stream);
  virtual void SaveToStream(TStream* Stream) const;
  virtual void LoadFromFile(const std::string& FileName);
  virtual void SaveToFile(const std::string& FileName) const;

protected:
  virtual void SetUpdateState(bool Updating) {}
  // Replaces the line at Index on behalf of the name=value setters, which
  // must work on lists that refuse SetStrings (a sorted TStringList).
  virtual void replaceLine(int32_t Index, const std::string& S) { SetStrings(Index, S); }
  // Three-way comparison used by every search; ASCII case-insensitive here.
  virtual int32_t CompareStrings(const std::string& S1, const std::string& S2) const;
  [[noreturn]] static void IndexError(int32_t Index);

private:
  int32_t fUpdateCount = 0;
  char fNameValueSeparator = '=';
  char fDelimiter = ',';
  char fQuoteChar = '"';
  bool fStrictDelimiter = false;
  std::string fLineBreak = "\r\n";
};

class TStringList;
using TStringListSortCompare = std::function<int32_t(TStringList* List, int32_t Index1, int32_t Index2)>;

// The list of strings kept in memory, optionally sorted. Changes are
// bracketed by OnChanging and OnChange (once per outermost
// BeginUpdate/EndUpdate pair while updating).
class VARNEXA_API TStringList : public TStrings {
public:
  TStringList() = default;
  explicit TStringList(bool OwnsObjects) : fOwnsObjects(OwnsObjects) {}
  ~TStringList() override;

  int32_t Count() const override { return static_cast<int32_t>(fItems.size()); }
  std::string Strings(int32_t Index) const override;
  // Raises EStringListError on a sorted list.
  void SetStrings(int32_t Index, const std::string& S) override;
  TObject* Objects(int32_t Index) const override;
  void SetObjects(int32_t Index, TObject* AObject) override;
  int32_t Capacity() const override { return static_cast<int32_t>(fItems.capacity()); }
  void SetCapacity(int32_t NewCapacity) override;

  // On a sorted list the string goes to its place; a duplicate is ignored
  // (returning the existing index), accepted, or refused with
  // EStringListError "String list does not allow duplicates".
  int32_t Add(const std::string& S) override;
  int32_t AddObject(const std::string& S, TObject* AObject) override;
  void Assign(TPersistent* Source) override;
  void Clear() override;
  void Delete(int32_t Index) override;
  void Exchange(int32_t Index1, int32_t Index2) override;
  // Insert, InsertObject and Move raise EStringListError
  // "Operation not allowed on sorted list" on a sorted list.
  void Insert(int32_t Index, const std::string& S) override;
  void InsertObject(int32_t Index, const std::string& S, TObject* AObject) override;
  void Move(int32_t CurIndex, int32_t NewIndex) override;
  int32_t IndexOf(const std::string& S) const override;

  // Binary search; true when S is present. Index is its first position, or
  // where it would be inserted. Meaningful on sorted lists only.
  [[nodiscard]] bool Find(const std::string& S, int32_t& Index) const;
  virtual void Sort();
  // Does nothing on a list that is kept sorted. Equal items keep their order.
  virtual void CustomSort(const TStringListSortCompare& Compare);

  bool Sorted() const noexcept { return fSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const noexcept { return fDuplicates; }
  void SetDuplicates(TDuplicates Value) noexcept { fDuplicates = Value; }
  // Case-sensitive order is by bytes; case-insensitive order folds ASCII
  // letters to lower case first, so '_' sorts before letters.
  bool CaseSensitive() const noexcept { return fCaseSensitive; }
  void SetCaseSensitive(bool Value);
  // While true, Delete, Clear and destruction delete the items' objects.
  bool OwnsObjects() const noexcept { return fOwnsObjects; }
  void SetOwnsObjects(bool Value) noexcept { fOwnsObjects = Value; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  virtual void Changed();
  virtual void Changing();
  void SetUpdateState(bool Updating) override;
  int32_t CompareStrings(const std::string& S1, const std::string& S2) const override;
  virtual void InsertItem(int32_t Index, const std::string& S, TObject* AObject);
  void replaceLine(int32_t Index, const std::string& S) override;

private:
  struct Item {
    std::string String;
    TObject* Object = nullptr;
  };
  void checkIndex(int32_t Index) const;
  void reorder(const std::vector<int32_t>& order);

  std::vector<Item> fItems;
  bool fSorted = false;
  TDuplicates fDuplicates = dupIgnore;
  bool fCaseSensitive = false;
  bool fOwnsObjects = false;
};

}  // namespace varnexa
