#pragma once

// The dynamic value that travels between the host and a skill: inputs,
// advanced settings, host call arguments and review records.  Whole numbers
// and floating-point numbers are distinct kinds (3 and 3.0 are different
// values and print differently), and mappings keep insertion order.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace skyloft {

class Value;
class Map;
using List = std::vector<Value>;

// Holds a recursive member by value: copies are deep, so two values never
// share a list or mapping.
template <typename T>
class Box {
 public:
  Box() : ptr_(std::make_unique<T>()) {}
  Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}  // NOLINT(google-explicit-constructor)
  Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Box(Box&& other) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  Box& operator=(Box&& other) noexcept = default;
  ~Box() = default;

  T& get() { return *ptr_; }
  const T& get() const { return *ptr_; }

 private:
  std::unique_ptr<T> ptr_;
};

enum class Kind { Null, Bool, Int, Float, Text, List, Map };

// The name a kind goes by in messages ("NoneType", "bool", "int", "float",
// "str", "list", "dict").
std::string_view kind_name(Kind kind);

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Value(bool b) : data_(b) {}  // NOLINT(google-explicit-constructor)
  Value(int i) : data_(static_cast<std::int64_t>(i)) {}  // NOLINT(google-explicit-constructor)
  Value(long i) : data_(static_cast<std::int64_t>(i)) {}  // NOLINT(google-explicit-constructor)
  Value(long long i) : data_(static_cast<std::int64_t>(i)) {}  // NOLINT(google-explicit-constructor)
  Value(unsigned i) : data_(static_cast<std::int64_t>(i)) {}  // NOLINT(google-explicit-constructor)
  Value(unsigned long i) : data_(static_cast<std::int64_t>(i)) {}  // NOLINT(google-explicit-constructor)
  Value(double d) : data_(d) {}  // NOLINT(google-explicit-constructor)
  Value(const char* s) : data_(std::string(s)) {}  // NOLINT(google-explicit-constructor)
  Value(std::string s) : data_(std::move(s)) {}  // NOLINT(google-explicit-constructor)
  Value(std::string_view s) : data_(std::string(s)) {}  // NOLINT(google-explicit-constructor)
  Value(List list);  // NOLINT(google-explicit-constructor)
  Value(Map map);    // NOLINT(google-explicit-constructor)

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  std::string_view kind_name() const { return skyloft::kind_name(kind()); }

  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_int() const { return kind() == Kind::Int; }
  bool is_float() const { return kind() == Kind::Float; }
  bool is_text() const { return kind() == Kind::Text; }
  bool is_list() const { return kind() == Kind::List; }
  bool is_map() const { return kind() == Kind::Map; }
  // A whole number or a floating-point number; truth values are not numbers here.
  bool is_number() const { return is_int() || is_float(); }

  // Typed access; the wrong kind raises a TypeError that names both kinds.
  bool as_bool() const;
  std::int64_t as_int() const;
  double as_float() const;  // the floating-point kind only
  const std::string& as_text() const;
  const List& as_list() const;
  List& as_list();
  const Map& as_map() const;
  Map& as_map();

  // The value as a double for numeric comparison: whole and floating-point
  // numbers, and truth values as 1 or 0.  Null, text, lists and mappings
  // raise a TypeError.
  double numeric() const;

  // False for null, false, a zero number and an empty text, list or mapping;
  // true for everything else, NaN included.
  bool is_set() const;

  // Number of entries of a text (its characters, as `code_point_count`
  // counts them), list or mapping; a TypeError otherwise.
  std::size_t length() const;

  // Structural equality: same kind and same content (3 != 3.0; NaN equals NaN
  // so that records holding NaN can be compared in tests).
  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Box<List>, Box<Map>> data_;
};

// Ordered mapping from text keys to values.  Assigning to an existing key
// replaces its value in place, as a dictionary does.  Lookups and inserts
// take constant time on average: a map of more than a few entries keeps an
// index of its keys (so keys must not be changed through an iterator).
class Map {
 public:
  using Entry = std::pair<std::string, Value>;
  using iterator = std::vector<Entry>::iterator;
  using const_iterator = std::vector<Entry>::const_iterator;

  Map() = default;
  Map(std::initializer_list<Entry> entries);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Raises a KeyError naming the key when it is absent.
  const Value& at(std::string_view key) const;
  Value& at(std::string_view key);

  // Inserts at the end, or replaces the value of an existing key in place.
  void set(std::string key, Value value);
  // Room for `count` entries, so that filling the map does not reallocate.
  void reserve(std::size_t count) { entries_.reserve(count); }
  bool erase(std::string_view key);

  std::vector<std::string> keys() const;

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  friend bool operator==(const Map& a, const Map& b) { return a.entries_ == b.entries_; }

 private:
  // Position of the key's entry, or size() when it is absent.
  std::size_t position(std::string_view key) const;
  void index_entry(std::size_t position);
  void rebuild_index(std::size_t slot_count);

  std::vector<Entry> entries_;
  // Open-addressing table of entry positions plus one (0: an empty slot);
  // empty while the map is small enough for a scan to be quicker.
  std::vector<std::uint32_t> index_;
};

}  // namespace skyloft
