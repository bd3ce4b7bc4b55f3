#pragma once
// The cache update shared by the GL devices: store the new value whether or not it
// differs, and tell whether it did. Callers combine several with glesAnyChanged so every
// entry is stored before deciding on the GL call.

template <class T>
inline bool glesCacheStore(T& entry, T value) {
  const bool changed = !(entry == value);
  entry = value;
  return changed;
}

// Whether any of the stores given changed its entry: each argument is a store already
// made, so none is skipped as one of a chain of || would be.
template <class... Changed>
inline bool glesAnyChanged(Changed... changed) {
  return (0u | ... | static_cast<unsigned>(changed)) != 0u;
}
