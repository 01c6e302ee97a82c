// GDS2 streams made byte by byte for the translator's tests: records,
// the library head with fixed dates and units (1 nm database units, 0.001
// user units), structures, boxes, labels and references.
#pragma once
#include <initializer_list>
#include <string>

namespace gdsstream {

// High byte first. The masks keep the low 16 bits, so -1 gives FF FF and larger values lose their
// upper part.
inline std::string be2(int v) { return {static_cast<char>((v >> 8) & 0xff), static_cast<char>(v & 0xff)}; }
inline std::string be4(int v) { return be2(v >> 16) + be2(v); }

// The length counts its own two bytes and the two type bytes, so a two-byte integer makes a record
// of 6. Data over 65531 bytes would overflow the length field.
inline std::string record(int type, int datatype, const std::string &data) {
  return be2(static_cast<int>(data.size()) + 4) + std::string{static_cast<char>(type), static_cast<char>(datatype)} +
         data;
}
inline std::string i2(int type, int v) { return record(type, 2, be2(v)); }
inline std::string bare(int type) { return record(type, 0, ""); }
// Texts are padded with a zero to an even size, and the padding counts in the length: "lib" takes
// 4 bytes, a record of 8.
inline std::string text(int type, std::string s) {
  if (s.size() % 2) s.push_back('\0');
  return record(type, 6, s);
}
inline std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}
inline const std::string kUnits = record(3, 5, bytes({0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF, 0x39, 0x44, 0xB8,
                                               0x2F, 0xA0, 0x9B, 0x5A, 0x53}));
inline std::string date(int year) { return be2(year) + be2(1) + be2(2) + be2(3) + be2(4) + be2(5); }
inline std::string points(std::initializer_list<int> xy) {
  std::string s;
  for (int v : xy) s += be4(v);
  return record(16, 3, s);
}
// units is a whole record, so a test can pass a different one or an empty string to leave it out.
inline std::string head(int year = 123, int version = 600, const std::string &units = kUnits) {
  return i2(0, version) + record(1, 2, date(year) + date(year)) + text(2, "lib") + units;
}
inline std::string structure(const std::string &name, const std::string &elements) {
  return record(5, 2, date(100) + date(100)) + text(6, name) + elements + bare(7);
}
// The first corner is repeated to close the outline, making five points or 40 bytes of
// coordinates.
inline std::string box(int layer, int x1, int y1, int x2, int y2) {
  return bare(8) + i2(13, layer) + i2(14, 0) + points({x1, y1, x2, y1, x2, y2, x1, y2, x1, y1}) + bare(17);
}
inline std::string label(int layer, const std::string &s, int x, int y) {
  return bare(12) + i2(13, layer) + i2(22, 0) + points({x, y}) + text(25, s) + bare(17);
}
// transform holds finished records, or nothing, and has to sit between the name and the point.
inline std::string sref(const std::string &name, const std::string &transform, int x, int y) {
  return bare(10) + text(18, name) + transform + points({x, y}) + bare(17);
}
inline std::string library(const std::string &structures, int year = 123) { return head(year) + structures + bare(4); }

}  // namespace gdsstream
