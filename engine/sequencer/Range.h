/*
 * Builds interval arithmetic from single bounds. A range is a lower and an upper bound; hull and
 * intersection pick the winning bound on each side, and IsEmpty then judges the pair. The same
 * bound means different things on each side, so the bound helpers come in lower and upper
 * versions. Nothing stops a caller from making a reversed range; it simply counts as empty.
 */
#pragma once
// TRange: an interval whose ends are each inclusive, exclusive or open
// (unbounded). Two closed ends that leave no value between them make an empty
// range.

#include <cstdint>

enum class ERangeBoundTypes : std::uint8_t { Exclusive, Inclusive, Open };

// One end of a range. It does not know which end it is, so the caller must choose the matching
// Lower or Upper helper.
template <class T>
class TRangeBound {
 public:
  // An open bound.
  constexpr TRangeBound() = default;
  // An inclusive bound, as the engine converts values.
  constexpr TRangeBound(const T& value) : Type(ERangeBoundTypes::Inclusive), Value(value) {}  // NOLINT

  static constexpr TRangeBound Inclusive(const T& value) { return TRangeBound(ERangeBoundTypes::Inclusive, value); }
  static constexpr TRangeBound Exclusive(const T& value) { return TRangeBound(ERangeBoundTypes::Exclusive, value); }
  static constexpr TRangeBound Open() { return TRangeBound(); }

  constexpr bool IsOpen() const noexcept { return Type == ERangeBoundTypes::Open; }
  constexpr bool IsClosed() const noexcept { return !IsOpen(); }
  constexpr bool IsInclusive() const noexcept { return Type == ERangeBoundTypes::Inclusive; }
  constexpr bool IsExclusive() const noexcept { return Type == ERangeBoundTypes::Exclusive; }
  constexpr ERangeBoundTypes GetType() const noexcept { return Type; }
  // Meaningless for an open bound.
  constexpr const T& GetValue() const noexcept { return Value; }
  // Keeps the kind, so an open bound stays open whatever value it is given. TRange's value setters
  // behave differently, see KeepKind.
  constexpr void SetValue(const T& value) { Value = value; }

  friend constexpr bool operator==(const TRangeBound& a, const TRangeBound& b) {
    // The value left in an open bound is ignored, so any two open bounds are equal.
    return a.Type == b.Type && (a.IsOpen() || a.Value == b.Value);
  }

  // The lower of two lower bounds: the one admitting more values.
  static constexpr TRangeBound MinLower(const TRangeBound& a, const TRangeBound& b) {
    if (a.IsOpen() || b.IsOpen()) return Open();
    if (a.Value < b.Value) return a;
    if (b.Value < a.Value) return b;
    // At the same value the inclusive bound admits one value more: of [5 and (5, the lower is [5.
    return a.IsInclusive() ? a : b;
  }
  static constexpr TRangeBound MaxLower(const TRangeBound& a, const TRangeBound& b) {
    // An open bound sets no limit, so the other one decides; if both are open the result is open.
    if (a.IsOpen()) return b;
    if (b.IsOpen()) return a;
    if (a.Value < b.Value) return b;
    if (b.Value < a.Value) return a;
    // The tighter bound wins a tie: of [5 and (5, the result is (5.
    return a.IsExclusive() ? a : b;
  }
  static constexpr TRangeBound MaxUpper(const TRangeBound& a, const TRangeBound& b) {
    // Open wins here, the reverse of MinUpper, because no closed end reaches further.
    if (a.IsOpen() || b.IsOpen()) return Open();
    if (a.Value < b.Value) return b;
    if (b.Value < a.Value) return a;
    return a.IsInclusive() ? a : b;
  }
  static constexpr TRangeBound MinUpper(const TRangeBound& a, const TRangeBound& b) {
    if (a.IsOpen()) return b;
    if (b.IsOpen()) return a;
    if (a.Value < b.Value) return a;
    if (b.Value < a.Value) return b;
    // Of 5] and 5), the result is 5), which leaves 5 out.
    return a.IsExclusive() ? a : b;
  }

 private:
  constexpr TRangeBound(ERangeBoundTypes type, const T& value) : Type(type), Value(value) {}

  ERangeBoundTypes Type = ERangeBoundTypes::Open;
  T Value{};
};

// An interval between two bounds, each changeable on its own. Bounds are stored as given, without
// reordering; members that need a proper interval ask IsEmpty first.
template <class T>
class TRange {
 public:
  using BoundType = TRangeBound<T>;

  // An empty range.
  constexpr TRange() : Lower(BoundType::Exclusive(T{})), Upper(BoundType::Exclusive(T{})) {}
  // [value, value].
  explicit constexpr TRange(const T& value) : Lower(BoundType::Inclusive(value)), Upper(BoundType::Inclusive(value)) {}
  // [lower, upper).
  constexpr TRange(const T& lower, const T& upper)
      : Lower(BoundType::Inclusive(lower)), Upper(BoundType::Exclusive(upper)) {}
  // Bounds are taken as they are, so a lower above the upper gives an empty range.
  constexpr TRange(const BoundType& lower, const BoundType& upper) : Lower(lower), Upper(upper) {}

  static constexpr TRange All() { return TRange(BoundType::Open(), BoundType::Open()); }
  static constexpr TRange Empty() { return TRange(); }
  static constexpr TRange Inclusive(const T& lower, const T& upper) {
    return TRange(BoundType::Inclusive(lower), BoundType::Inclusive(upper));
  }
  static constexpr TRange Exclusive(const T& lower, const T& upper) {
    return TRange(BoundType::Exclusive(lower), BoundType::Exclusive(upper));
  }
  static constexpr TRange AtLeast(const T& lower) { return TRange(BoundType::Inclusive(lower), BoundType::Open()); }
  static constexpr TRange LessThan(const T& upper) { return TRange(BoundType::Open(), BoundType::Exclusive(upper)); }

  constexpr const BoundType& GetLowerBound() const noexcept { return Lower; }
  constexpr const BoundType& GetUpperBound() const noexcept { return Upper; }
  // Check HasLowerBound first, as an open bound still returns a value here.
  constexpr const T& GetLowerBoundValue() const noexcept { return Lower.GetValue(); }
  constexpr const T& GetUpperBoundValue() const noexcept { return Upper.GetValue(); }
  constexpr bool HasLowerBound() const noexcept { return Lower.IsClosed(); }
  constexpr bool HasUpperBound() const noexcept { return Upper.IsClosed(); }
  constexpr void SetLowerBound(const BoundType& bound) { Lower = bound; }
  constexpr void SetUpperBound(const BoundType& bound) { Upper = bound; }
  // Keep the bound's kind; an open bound becomes inclusive.
  constexpr void SetLowerBoundValue(const T& value) { Lower = KeepKind(Lower, value); }
  constexpr void SetUpperBoundValue(const T& value) { Upper = KeepKind(Upper, value); }

  // Judges the bounds alone and assumes no step between values: (5, 6) is not empty even for whole
  // numbers. An open end makes a range non-empty.
  constexpr bool IsEmpty() const {
    if (Lower.IsOpen() || Upper.IsOpen()) return false;
    if (Upper.GetValue() < Lower.GetValue()) return true;
    if (Lower.GetValue() < Upper.GetValue()) return false;
    // With equal ends only [5, 5] holds a value; [5, 5), (5, 5] and (5, 5) hold none.
    return !(Lower.IsInclusive() && Upper.IsInclusive());
  }

  // Needs no test for emptiness, since no value can pass both sides of an empty range. For [0,
  // 10), 0 passes because it is not below 0, and 10 fails because it is not below 10.
  constexpr bool Contains(const T& value) const {
    const bool aboveLower =
        Lower.IsOpen() || (Lower.IsInclusive() ? !(value < Lower.GetValue()) : Lower.GetValue() < value);
    const bool belowUpper =
        Upper.IsOpen() || (Upper.IsInclusive() ? !(Upper.GetValue() < value) : value < Upper.GetValue());
    return aboveLower && belowUpper;
  }

  // Ranges that merely touch do not overlap: [0, 10) and [10, 20) intersect in [10, 10), which is
  // empty.
  constexpr bool Overlaps(const TRange& other) const { return !Intersection(*this, other).IsEmpty(); }

  // The smallest range holding both; an empty range adds nothing.
  static constexpr TRange Hull(const TRange& a, const TRange& b) {
    // Without these checks the bounds of an empty range would leak in: Empty() is (0, 0) for
    // numbers, and its hull with [10, 20) would come out as (0, 20).
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    // A gap between the two is covered as well: [0, 10) and [20, 30) give [0, 30).
    return TRange(BoundType::MinLower(a.Lower, b.Lower), BoundType::MaxUpper(a.Upper, b.Upper));
  }
  static constexpr TRange Intersection(const TRange& a, const TRange& b) {
    if (a.IsEmpty() || b.IsEmpty()) return Empty();
    const TRange both(BoundType::MaxLower(a.Lower, b.Lower), BoundType::MinUpper(a.Upper, b.Upper));
    // Every empty result is returned in the one form Empty() has, not with leftover bounds.
    return both.IsEmpty() ? Empty() : both;
  }

  friend constexpr bool operator==(const TRange& a, const TRange& b) {
    // All empty ranges are equal, whatever their bounds: [5, 5) equals (0, 0).
    if (a.IsEmpty() && b.IsEmpty()) return true;
    return a.Lower == b.Lower && a.Upper == b.Upper;
  }

 private:
  // Setting 8 on (5 gives (8, while setting it on [5 or on an open bound gives [8.
  static constexpr BoundType KeepKind(const BoundType& bound, const T& value) {
    return bound.IsExclusive() ? BoundType::Exclusive(value) : BoundType::Inclusive(value);
  }

  BoundType Lower;
  BoundType Upper;
};
