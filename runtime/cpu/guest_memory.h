// Typed access to guest memory. Guest address a is the host byte at
// kernel::g_base + a; every guest read and write in the runtime and the game
// goes through these helpers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kernel {
// Host address of guest address 0; published at boot (and by the test harness).
extern uint8_t* g_base;
}  // namespace kernel

namespace guest {

constexpr uint64_t kSpaceSize = 0x100000000ull;

inline uint8_t* Host(uint32_t address) {
  return kernel::g_base + address;
}

// True when [address, address + length) stays inside the 4 GB guest window.
// Written as a subtraction so that no length, however large, can wrap the end.
inline bool Fits(uint32_t address, uint64_t length) {
  return length <= kSpaceSize - address;
}

// Host threads share guest words (the clock thread's tick and time words,
// waiters and dispatch, critical sections), and some update them with atomic
// operations. So a naturally aligned value of 1, 2, 4 or 8 bytes is read and
// written with relaxed atomic operations: race-free by the language's rules,
// and on x86-64 the same single moves as plain accesses. Values that straddle
// their alignment stay byte copies.
template <size_t N>
struct SharedWord {};
template <>
struct SharedWord<1> {
  using type = uint8_t;
};
template <>
struct SharedWord<2> {
  using type = uint16_t;
};
template <>
struct SharedWord<4> {
  using type = uint32_t;
};
template <>
struct SharedWord<8> {
  using type = uint64_t;
};

template <class T>
inline constexpr bool kWordSized = sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 ||
                                   sizeof(T) == 8;

template <class T>
inline T Read(uint32_t address) {
  static_assert(std::is_trivially_copyable_v<T>);
  if constexpr (kWordSized<T>) {
    if ((address & (sizeof(T) - 1)) == 0) {
      using W = typename SharedWord<sizeof(T)>::type;
      return std::bit_cast<T>(
          __atomic_load_n(reinterpret_cast<W*>(Host(address)), __ATOMIC_RELAXED));
    }
  }
  T v;
  std::memcpy(&v, Host(address), sizeof(T));
  return v;
}

template <class T>
inline void Write(uint32_t address, T value) {
  static_assert(std::is_trivially_copyable_v<T>);
  if constexpr (kWordSized<T>) {
    if ((address & (sizeof(T) - 1)) == 0) {
      using W = typename SharedWord<sizeof(T)>::type;
      __atomic_store_n(reinterpret_cast<W*>(Host(address)), std::bit_cast<W>(value),
                       __ATOMIC_RELAXED);
      return;
    }
  }
  std::memcpy(Host(address), &value, sizeof(T));
}

inline uint8_t Read8(uint32_t a) {
  return Read<uint8_t>(a);
}
inline uint16_t Read16(uint32_t a) {
  return Read<uint16_t>(a);
}
inline uint32_t Read32(uint32_t a) {
  return Read<uint32_t>(a);
}
inline uint64_t Read64(uint32_t a) {
  return Read<uint64_t>(a);
}
inline float ReadF32(uint32_t a) {
  return Read<float>(a);
}
inline double ReadF64(uint32_t a) {
  return Read<double>(a);
}
inline void Write8(uint32_t a, uint8_t v) {
  Write(a, v);
}
inline void Write16(uint32_t a, uint16_t v) {
  Write(a, v);
}
inline void Write32(uint32_t a, uint32_t v) {
  Write(a, v);
}
inline void Write64(uint32_t a, uint64_t v) {
  Write(a, v);
}
inline void WriteF32(uint32_t a, float v) {
  Write(a, v);
}
inline void WriteF64(uint32_t a, double v) {
  Write(a, v);
}

inline void ReadBytes(uint32_t address, void* out, size_t n) {
  std::memcpy(out, Host(address), n);
}
inline void WriteBytes(uint32_t address, const void* in, size_t n) {
  std::memcpy(Host(address), in, n);
}
inline void Fill(uint32_t address, uint8_t value, size_t n) {
  std::memset(Host(address), value, n);
}

// The guest word itself, for host atomic operations (__atomic builtins) on it.
// Unaligned words are fine on x86-64.
inline uint32_t* Word(uint32_t address) {
  return reinterpret_cast<uint32_t*>(Host(address));
}

// A typed view of one guest value: reads and writes go to guest memory.
template <class T>
class Ref {
 public:
  explicit Ref(uint32_t address) : address_(address) {}
  operator T() const { return Read<T>(address_); }
  Ref& operator=(T v) {
    Write<T>(address_, v);
    return *this;
  }
  Ref& operator=(const Ref& other) { return *this = static_cast<T>(other); }
  Ref& operator+=(T v) { return *this = static_cast<T>(*this + v); }
  Ref& operator-=(T v) { return *this = static_cast<T>(*this - v); }
  Ref& operator|=(T v) { return *this = static_cast<T>(*this | v); }
  Ref& operator&=(T v) { return *this = static_cast<T>(*this & v); }
  uint32_t address() const { return address_; }

 private:
  uint32_t address_;
};

template <class T>
inline Ref<T> At(uint32_t address) {
  return Ref<T>(address);
}

}  // namespace guest
