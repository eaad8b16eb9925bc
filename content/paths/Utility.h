/*
 * Swaps two values, preferring a type's own swap over std::swap.
 */
#pragma once
#include <utility>

class Utility {
 public:
  template <class T>
  static void Swap(T& a, T& b) {
    using std::swap;
    swap(a, b);
  }
};
