#pragma once
// Set of the values of an enumeration with at most 256 members, stored as a
// bit field: the membership test of a Pascal set.

#include <bitset>
#include <cstddef>
#include <initializer_list>
#include <type_traits>

namespace varnexa {

template <typename E, std::size_t N = 256>
class TSet {
  static_assert(std::is_enum_v<E>, "TSet holds enumeration values");

public:
  constexpr TSet() = default;
  TSet(std::initializer_list<E> values) {
    for (E v : values) Include(v);
  }

  bool Contains(E v) const noexcept { return index(v) < N && fBits.test(index(v)); }
  TSet& Include(E v) {
    if (index(v) < N) fBits.set(index(v));
    return *this;
  }
  TSet& Exclude(E v) {
    if (index(v) < N) fBits.reset(index(v));
    return *this;
  }
  bool Empty() const noexcept { return fBits.none(); }
  std::size_t Count() const noexcept { return fBits.count(); }
  void Clear() noexcept { fBits.reset(); }

  // Bits 0..width-1 as an integer (a stored set's low bits).
  unsigned long long ToBits() const { return fBits.to_ullong(); }
  static TSet FromBits(unsigned long long bits) {
    TSet s;
    for (std::size_t i = 0; i < N && i < 64; ++i)
      if (bits & (1ULL << i)) s.fBits.set(i);
    return s;
  }

  TSet operator+(const TSet& o) const { TSet r(*this); r.fBits |= o.fBits; return r; }
  TSet operator-(const TSet& o) const { TSet r(*this); r.fBits &= ~o.fBits; return r; }
  TSet operator*(const TSet& o) const { TSet r(*this); r.fBits &= o.fBits; return r; }
  TSet& operator+=(const TSet& o) { fBits |= o.fBits; return *this; }
  TSet& operator-=(const TSet& o) { fBits &= ~o.fBits; return *this; }
  TSet& operator*=(const TSet& o) { fBits &= o.fBits; return *this; }
  TSet& operator+=(E v) { return Include(v); }
  TSet& operator-=(E v) { return Exclude(v); }
  // Subset test: every member of this set is in o.
  bool operator<=(const TSet& o) const { return (fBits & ~o.fBits).none(); }
  friend bool operator==(const TSet&, const TSet&) = default;

private:
  static constexpr std::size_t index(E v) noexcept {
    return static_cast<std::size_t>(static_cast<std::underlying_type_t<E>>(v));
  }
  std::bitset<N> fBits;
};

}  // namespace varnexa
