// Growable vectors: a vector is a pointer to one heap block, an 8-byte
// header (capacity in bits 0-30, bit 31 set when the storage belongs to
// some other object; then the length) followed by the elements.  A null
// pointer is the empty vector.  Elements are copied as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/util.h"

namespace vec {

// The capacity that a vector of CAPACITY places grows to when it needs
// NEEDED places (which must exceed CAPACITY).
uint32_t calculate_allocation_1(uint32_t capacity, uint32_t needed);

// Frees an owned vector's block.
void release_block(void* block);

inline constexpr uint32_t not_owned_bit = 0x80000000u;
inline constexpr uint32_t capacity_mask = 0x7fffffffu;

template <typename T>
struct growable_vector {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8);
  uint32_t capacity_word;
  uint32_t length;

  uint32_t capacity() const { return capacity_word & capacity_mask; }
  bool owned() const { return (capacity_word & not_owned_bit) == 0; }
  T* elements() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + 8); }
  const T* elements() const {
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(this) + 8);
  }
  T& operator[](uint32_t i) { return elements()[i]; }
  const T& operator[](uint32_t i) const { return elements()[i]; }
};

// A vector whose storage lives inside another object: N places, never
// reallocated or freed.
template <typename T, uint32_t N>
struct embedded_vector {
  // The header and the places in one block, as in a vector of the heap, so
  // that the elements lie inside the object the header starts.
  embedded_vector() { ::new (static_cast<void*>(block)) growable_vector<T>{N | not_owned_bit, 0}; }
  growable_vector<T>* get() { return std::launder(reinterpret_cast<growable_vector<T>*>(block)); }
  alignas(8) unsigned char block[8 + N * sizeof(T)];
};

template <typename T>
uint32_t vec_length(const growable_vector<T>* v) {
  return v != nullptr ? v->length : 0;
}

template <typename T>
uint32_t vec_capacity(const growable_vector<T>* v) {
  return v != nullptr ? v->capacity() : 0;
}

// Allocates a null vector with exactly N places.
template <typename T>
void vec_reserve_exact(growable_vector<T>*& v, uint32_t n) {
  if (v != nullptr) return;
  v = static_cast<growable_vector<T>*>(Util::checked_malloc(8 + size_t{n} * sizeof(T)));
  v->capacity_word = n;
  v->length = 0;
}

// Makes room for one more element.
template <typename T>
void vec_grow_for_push(growable_vector<T>*& v) {
  if (v == nullptr) {
    vec_reserve_exact(v, calculate_allocation_1(0, 1));
    return;
  }
  if (!v->owned()) {
    // Fresh owned storage; the old stays with its object.
    const uint32_t capacity = v->length + 1 > 4 ? v->length + 1 : 4;
    growable_vector<T>* fresh = nullptr;
    vec_reserve_exact(fresh, capacity);
    std::memcpy(fresh->elements(), v->elements(), size_t{v->length} * sizeof(T));
    fresh->length = v->length;
    v = fresh;
    return;
  }
  const uint32_t capacity = calculate_allocation_1(v->capacity(), v->length + 1);
  v = static_cast<growable_vector<T>*>(Util::checked_realloc(v, 8 + size_t{capacity} * sizeof(T)));
  v->capacity_word = capacity;
}

template <typename T>
void vec_push(growable_vector<T>*& v, const T& element) {
  if (v == nullptr || v->length == v->capacity()) vec_grow_for_push(v);
  std::memcpy(static_cast<void*>(&v->elements()[v->length]), &element, sizeof(T));
  ++v->length;
}

template <typename T>
void vec_truncate(growable_vector<T>* v, uint32_t length) {
  if (v != nullptr) v->length = length;
}

// Frees an owned vector (the pointer becomes null); storage that is not
// owned only loses its elements.
template <typename T>
void vec_release(growable_vector<T>*& v) {
  if (v == nullptr) return;
  if (!v->owned()) {
    v->length = 0;
    return;
  }
  release_block(v);
  v = nullptr;
}

}  // namespace vec
