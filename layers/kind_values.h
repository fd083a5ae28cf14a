#pragma once
// Value wrappers for the objects a layer kind owns, so a kind's own state is
// one struct that copies and swaps as a whole: assigning a struct copies
// what the objects hold, and std::swap of two structs exchanges it, while
// each layer keeps its own objects.

#include <memory>

namespace varnexa {

class TFont;
class TVXBitmap;

namespace detail {

// A kind's font. A copy takes the attributes, never the object, and does
// not fire the target's OnChange: the handler stays bound to the layer that
// owns the font, and the layer refreshes itself after a copy or a swap.
class KindFont {
public:
  KindFont();
  KindFont(const KindFont& Other);
  KindFont& operator=(const KindFont& Other);
  ~KindFont();

  TFont* get() const noexcept { return fFont.get(); }
  TFont* operator->() const noexcept { return fFont.get(); }
  TFont& operator*() const noexcept { return *fFont; }

private:
  std::unique_ptr<TFont> fFont;
};

// The image layer's bitmap object and whether the layer frees it. A copy
// copies the pixels into this object (the flag stays); a move hands the
// pixels over with SwitchTo, together with the flag, so std::swap of two
// states exchanges pixel contents and flags while each layer keeps its
// bitmap object.
class KindBitmap {
public:
  // A new empty bitmap the layer frees.
  KindBitmap();
  // Takes Bitmap (a new empty one when nullptr); Owned says whether it is
  // freed with this wrapper.
  KindBitmap(TVXBitmap* Bitmap, bool Owned);
  KindBitmap(const KindBitmap& Other);
  KindBitmap(KindBitmap&& Other);
  KindBitmap& operator=(const KindBitmap& Other);
  KindBitmap& operator=(KindBitmap&& Other);
  ~KindBitmap();

  TVXBitmap* get() const noexcept { return fBitmap; }
  TVXBitmap* operator->() const noexcept { return fBitmap; }
  bool owned() const noexcept { return fOwned; }
  void setOwned(bool Value) noexcept { fOwned = Value; }
  // Shows Value (a new empty bitmap when nullptr) in place of the bitmap,
  // freeing the previous one when it was owned.
  void reset(TVXBitmap* Value, bool Owned);

private:
  void release() noexcept;

  TVXBitmap* fBitmap = nullptr;
  bool fOwned = true;
  // A bitmap this wrapper made for itself (the copy or move of another),
  // freed with it whatever the flag says.
  std::unique_ptr<TVXBitmap> fOwnBitmap;
};

}  // namespace detail
}  // namespace varnexa
