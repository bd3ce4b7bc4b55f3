#pragma once
// The cache update shared by the GL devices: store the new value whether or not it
// differs, and tell whether it did. Callers combine several with | so every entry is
// stored before deciding on the GL call.

template <class T>
inline bool glesCacheStore(T& entry, T value) {
  const bool changed = !(entry == value);
  entry = value;
  return changed;
}
