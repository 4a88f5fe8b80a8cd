// Reading and writing little-endian numbers, the byte order of every binary format the module
// handles (STL, PLY, render data). Both targets (x86-64 and WebAssembly) are little-endian, so a
// plain copy suffices; the assertion keeps it from silently going wrong elsewhere.
#pragma once

#include <cstring>
#include <ostream>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the binary formats assume a little-endian machine");

namespace meshfix {

template <class T>
T readLittleEndian(const unsigned char* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <class T>
void writeLittleEndian(std::ostream& out, T value) {
  out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace meshfix
