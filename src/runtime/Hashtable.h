#pragma once
// The runtime's hash table ("java.util.Hashtable"): keys and values in two vectors in
// insertion order, and a flat open-addressing index of positions (-1 empty) that is
// rebuilt to 2n+1 slots when an insertion finds it 75% full. Keys are found by their
// virtual hashCode and equals. No removal.
#include <cstdint>

#include "runtime/ReferenceCountedPointer.h"
#include "runtime/VectorSE.h"
#include "runtime/array.h"

namespace midp {

template <class K, class V>
class Hashtable : public Object {
 public:
  explicit Hashtable(int32_t initialCapacity = 11)
      : keys_(initialCapacity), values_(initialCapacity), index_(initialCapacity) {
    fillEmptySlots(index_);
  }
  Hashtable(const Hashtable&) = delete;
  Hashtable& operator=(const Hashtable&) = delete;

  Class* getClass() override { return new NamedClass("java.util.Hashtable"); }

  // Inserts or replaces; returns value. The key is held for the call, so a new key that
  // replaces an existing entry's value (the stored key stays) is freed, not leaked.
  V* put(K* key, V* value) {
    ReferenceCountedPointer<K> hold(key);
    int32_t p = findSlot(key);
    if (p >= 0) {
      values_.setElementAt(value, index_[p]);
      return value;
    }
    int32_t entries = keys_.size();
    if (index_.length > 0 && (entries * 100) / index_.length >= 75) rebuild(2 * index_.length + 1);
    int32_t q = insertionSlot(key);
    if (q < 0) return value;  // only an index of length 0 has no slot
    index_[q] = entries;
    keys_.addElement(key);
    values_.addElement(value);
    return value;
  }

  // Holds key for the search (a count-0 key is freed): callers hold their key.
  V* get(K* key) {
    ReferenceCountedPointer<K> hold(key);
    int32_t p = findSlot(key);
    return p < 0 ? nullptr : values_.elementAt(index_[p]);
  }

  bool containsKey(K* key) { return findSlot(key) >= 0; }

  int32_t size() const { return keys_.size(); }
  // The keys and values in insertion order (values_[i] belongs to keys_[i]).
  const VectorSE<K>& keys() const { return keys_; }
  const VectorSE<V>& values() const { return values_; }
  const array<int32_t>& getIndex() const { return index_; }

 private:
  static void fillEmptySlots(const array<int32_t>& a) {
    for (int32_t i = 0; i < a.length; ++i) a[i] = -1;
  }

  static int64_t hashOf(K* key) { return key ? static_cast<Object*>(key)->hashCode() : 0; }

  bool matches(int32_t e, K* key, int64_t h) const {
    K* k = keys_.elementAt(e);
    if (!k || !key) return k == key;
    return static_cast<Object*>(k)->hashCode() == h && (k == key || static_cast<Object*>(key)->equals(k));
  }

  // Visits slots from the home slot on, wrapping, at most once each. With forInsert the
  // first empty slot is taken as well as a matching one; otherwise an empty slot ends the
  // search.
  int32_t probe(K* key, bool forInsert) const {
    int32_t n = index_.length;
    if (n <= 0) return -1;
    int64_t h = hashOf(key);
    int32_t slot = static_cast<int32_t>((h & 0x7FFFFFFF) % n);
    for (int32_t visited = 0; visited < n; ++visited) {
      int32_t e = index_[slot];
      if (e == -1) return forInsert ? slot : -1;
      if (matches(e, key, h)) return slot;
      slot = slot + 1 == n ? 0 : slot + 1;
    }
    return -1;
  }

  int32_t findSlot(K* key) const { return probe(key, false); }
  int32_t insertionSlot(K* key) const { return probe(key, true); }

  void rebuild(int32_t m) {
    if (m <= index_.length) return;
    index_ = array<int32_t>(m);
    fillEmptySlots(index_);
    for (int32_t i = 0; i < keys_.size(); ++i) {
      int32_t q = insertionSlot(keys_.elementAt(i));
      if (q >= 0) index_[q] = i;
    }
  }

  VectorSE<K> keys_;
  VectorSE<V> values_;
  array<int32_t> index_;
};

}  // namespace midp
