/*
 * Implements the dynamic value type and its string-keyed map. A Value holds one of seven kinds,
 * and lists and maps sit behind a Box. The typed accessors throw TypeError naming the wanted and
 * actual kind. Map keeps its entries in a vector in insertion order. Once it reaches 16 entries,
 * it adds an open-addressing index of entry positions plus one, which set and erase keep in step
 * with the vector.
 */
#include "skyloft/value.hpp"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "skyloft/utf8.hpp"

namespace skyloft {

// These are the type names used in error messages, such as "dict" for a Map. The trailing return
// covers a kind value outside the enumerators.
std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::Null: return "NoneType";
    case Kind::Bool: return "bool";
    case Kind::Int: return "int";
    case Kind::Float: return "float";
    case Kind::Text: return "str";
    case Kind::List: return "list";
    case Kind::Map: return "dict";
  }
  return "unknown";
}

Value::Value(List list) : data_(Box<List>(std::move(list))) {}
Value::Value(Map map) : data_(Box<Map>(std::move(map))) {}

namespace {
[[noreturn]] void wrong_kind(const Value& v, std::string_view wanted) {
  throw TypeError(fmt::format("expected {}, got {}", wanted, v.kind_name()));
}
}  // namespace

bool Value::as_bool() const {
  if (!is_bool()) wrong_kind(*this, "bool");
  return std::get<bool>(data_);
}
std::int64_t Value::as_int() const {
  if (!is_int()) wrong_kind(*this, "int");
  return std::get<std::int64_t>(data_);
}
double Value::as_float() const {
  if (!is_float()) wrong_kind(*this, "float");
  return std::get<double>(data_);
}
const std::string& Value::as_text() const {
  if (!is_text()) wrong_kind(*this, "str");
  return std::get<std::string>(data_);
}
const List& Value::as_list() const {
  if (!is_list()) wrong_kind(*this, "list");
  return std::get<Box<List>>(data_).get();
}
List& Value::as_list() {
  if (!is_list()) wrong_kind(*this, "list");
  return std::get<Box<List>>(data_).get();
}
const Map& Value::as_map() const {
  if (!is_map()) wrong_kind(*this, "dict");
  return std::get<Box<Map>>(data_).get();
}
Map& Value::as_map() {
  if (!is_map()) wrong_kind(*this, "dict");
  return std::get<Box<Map>>(data_).get();
}

// Bool counts as 1.0 or 0.0 so it can be compared with numbers. Int is converted to double, which
// rounds integers beyond 2^53.
double Value::numeric() const {
  switch (kind()) {
    case Kind::Bool: return as_bool() ? 1.0 : 0.0;
    case Kind::Int: return static_cast<double>(as_int());
    case Kind::Float: return as_float();
    default:
      throw TypeError(fmt::format("a {} value cannot be compared with a number", kind_name()));
  }
}

// Null, false, zero and empty values are unset. A NaN float counts as set, and -0.0 counts as
// unset.
bool Value::is_set() const {
  switch (kind()) {
    case Kind::Null: return false;
    case Kind::Bool: return as_bool();
    case Kind::Int: return as_int() != 0;
    case Kind::Float: return as_float() != 0.0 || std::isnan(as_float());
    case Kind::Text: return !as_text().empty();
    case Kind::List: return !as_list().empty();
    case Kind::Map: return !as_map().empty();
  }
  return false;
}

// Text length counts code points rather than bytes, so "é" stored as two UTF-8 bytes has length 1.
std::size_t Value::length() const {
  switch (kind()) {
    case Kind::Text: return code_point_count(as_text());
    case Kind::List: return as_list().size();
    case Kind::Map: return as_map().size();
    default:
      throw TypeError(fmt::format("object of type '{}' has no len()", kind_name()));
  }
}

// Values of different kinds are never equal, so Int 1 and Float 1.0 differ. Lists and maps compare
// element by element through their own ==.
bool operator==(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::Null: return true;
    case Kind::Bool: return a.as_bool() == b.as_bool();
    case Kind::Int: return a.as_int() == b.as_int();
    case Kind::Float: {
      const double x = a.as_float();
      const double y = b.as_float();
      // Unlike IEEE comparison, two NaNs are equal here and 0.0 differs from -0.0, which keeps ==
      // reflexive for every stored float.
      if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
      return x == y && std::signbit(x) == std::signbit(y);
    }
    case Kind::Text: return a.as_text() == b.as_text();
    case Kind::List: return a.as_list() == b.as_list();
    case Kind::Map: return a.as_map() == b.as_map();
  }
  return false;
}

// A key repeated in the list keeps its first position with its last value, since set overwrites in
// place.
Map::Map(std::initializer_list<Entry> entries) {
  for (const auto& entry : entries) set(entry.first, entry.second);
}

namespace {

// Below this many entries a map is searched by a scan and keeps no index.
constexpr std::size_t kIndexedSize = 16;

std::size_t key_hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

}  // namespace

// Returns the entry's index, or entries_.size() when the key is absent. Small maps are scanned.
// Larger ones probe linearly from the hash slot, where 0 marks an empty slot and any other value
// is position plus one, so a miss stops at the first empty slot. The slot count is a power of two,
// so & mask wraps the probe.
std::size_t Map::position(std::string_view key) const {
  if (index_.empty()) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].first == key) return i;
    }
    return entries_.size();
  }
  const std::size_t mask = index_.size() - 1;
  for (std::size_t slot = key_hash(key) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = index_[slot];
    if (held == 0) return entries_.size();
    if (entries_[held - 1].first == key) return held - 1;
  }
}

// Probes linearly to the first empty slot. It is only called while slots outnumber entries at
// least two to one, so the loop ends.
void Map::index_entry(std::size_t position) {
  const std::size_t mask = index_.size() - 1;
  std::size_t slot = key_hash(entries_[position].first) & mask;
  while (index_[slot] != 0) slot = (slot + 1) & mask;
  index_[slot] = static_cast<std::uint32_t>(position + 1);
}

// Clears every slot and re-inserts all entries. This is needed after growth, and after erase
// shifts positions down.
void Map::rebuild_index(std::size_t slot_count) {
  index_.assign(slot_count, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) index_entry(i);
}

const Value* Map::find(std::string_view key) const {
  const std::size_t i = position(key);
  return i < entries_.size() ? &entries_[i].second : nullptr;
}

Value* Map::find(std::string_view key) {
  const std::size_t i = position(key);
  return i < entries_.size() ? &entries_[i].second : nullptr;
}

const Value& Map::at(std::string_view key) const {
  if (const Value* v = find(key)) return *v;
  throw KeyError(fmt::format("'{}'", key));
}

Value& Map::at(std::string_view key) {
  if (Value* v = find(key)) return *v;
  throw KeyError(fmt::format("'{}'", key));
}

// Setting an existing key replaces its value and keeps its position.
void Map::set(std::string key, Value value) {
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  // Positions are stored plus one in uint32 slots, so the entry count must stay below the largest
  // uint32.
  if (entries_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
    throw ValueError("a mapping cannot hold more than 4294967294 entries");
  }
  entries_.emplace_back(std::move(key), std::move(value));
  // At most half the slots are used, so a probe ends soon at an empty one.
  if (!index_.empty() && entries_.size() * 2 <= index_.size()) {
    index_entry(entries_.size() - 1);
  } else if (entries_.size() >= kIndexedSize) {
    // At 16 entries the index gets bit_ceil(64) = 64 slots. Entries 17 to 32 are added to it one
    // at a time, and the 33rd (66 > 64) rebuilds it with bit_ceil(132) = 256 slots.
    rebuild_index(std::bit_ceil(entries_.size() * 4));
  }
}

// Erasing shifts every later entry down by one, making their stored positions stale. The index is
// therefore rebuilt at its current size, or dropped once the map falls below 16 entries.
bool Map::erase(std::string_view key) {
  const std::size_t i = position(key);
  if (i == entries_.size()) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  if (entries_.size() < kIndexedSize) {
    index_.clear();
  } else {
    rebuild_index(index_.size());
  }
  return true;
}

std::vector<std::string> Map::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& entry : entries_) out.push_back(entry.first);
  return out;
}

}  // namespace skyloft
