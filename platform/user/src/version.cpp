// The version block (VS_VERSIONINFO): a tree of nodes, each { WORD wLength, WORD wValueLength,
// WORD wType, UTF-16 key, padding to 4, value, padding to 4, children }.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "internal.h"

namespace wevo::user {
namespace {

WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// The offsets count from the start of the span given to ReadNode, not from the node itself, so
// they can be used on the block directly at any depth.
struct Node {
  std::size_t begin = 0, end = 0;  // the node's bytes
  std::u16string key;
  std::size_t value = 0;  // offset of the value
  std::size_t value_bytes = 0;
  WORD type = 0;
  std::size_t children = 0;  // offset of the first child
};

// Rounds up to a multiple of 4: 6 becomes 8, and 8 stays 8.
std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Reads the node at `at`, inside [0, limit). False when it does not fit.
bool ReadNode(std::span<const BYTE> data, std::size_t at, std::size_t limit, Node& out) {
  // The six bytes are the three WORDs of the header, which must fit before they can be read.
  if (limit > data.size() || at + 6 > limit) return false;
  WORD length = Le16(&data[at]);
  WORD value_length = Le16(&data[at + 2]);
  WORD type = Le16(&data[at + 4]);
  // A length under 6 could not even cover its own header. Refusing it also guarantees that a
  // caller stepping to child.end moves forward, so a zero length cannot loop forever.
  if (length < 6 || at + length > limit) return false;
  Node n;
  n.begin = at;
  n.end = at + length;
  n.type = type;
  std::size_t p = at + 6;
  for (;;) {
    // The key has no stored length, so the node's end bounds the search for its terminator.
    if (p + 2 > n.end) return false;
    char16_t c = static_cast<char16_t>(Le16(&data[p]));
    p += 2;
    if (c == 0) break;
    n.key += c;
  }
  // Padding is measured from the node's start. For a root at 0 with the key VS_VERSION_INFO, the
  // header and 16 units end at 38, so the value starts at 40.
  p = at + Align4(p - at);
  n.value = p;
  // Type 1 is text, whose length counts UTF-16 units: 5 means 10 bytes. Other types count bytes.
  n.value_bytes = type == 1 ? std::size_t{value_length} * 2 : value_length;
  // Testing p against the end first keeps the unsigned subtraction from wrapping. A node without a
  // value may stop before its padding, so it skips the test.
  if (n.value_bytes > 0 && (p > n.end || n.value_bytes > n.end - p)) return false;
  // The last node may lack its trailing padding. The clamp then puts the children at the node's
  // end, where the walks find none.
  n.children = std::min(n.end, at + Align4(p + n.value_bytes - at));
  out = std::move(n);
  return true;
}

// Letters match without case within ASCII; units from 128 up must be equal.
bool KeyEquals(const std::u16string& key, const std::string& ascii) {
  if (key.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    char16_t a = key[i], b = static_cast<unsigned char>(ascii[i]);
    if (a < 128 && b < 128) {
      if (std::tolower(static_cast<int>(a)) != std::tolower(static_cast<int>(b))) return false;
    } else if (a != b) {
      return false;
    }
  }
  return true;
}

std::string Ascii(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace

// Descends one level per path part, with node as the current parent. Repeated backslashes count as
// one, and a path of backslashes alone gives the root's own value. The result is a view into
// block, not a copy, so it lasts no longer than the block's bytes.
std::optional<std::span<const BYTE>> QueryVersionValue(std::span<const BYTE> block,
                                                       const std::string& path) {
  Node node;
  if (!ReadNode(block, 0, block.size(), node)) return std::nullopt;
  std::size_t start = 0;
  while (start < path.size()) {
    while (start < path.size() && path[start] == '\\') ++start;
    if (start >= path.size()) break;
    std::size_t stop = path.find('\\', start);
    if (stop == std::string::npos) stop = path.size();
    std::string part = path.substr(start, stop - start);
    start = stop;
    bool found = false;
    for (std::size_t at = node.children; at + 6 <= node.end;) {
      Node child;
      // A malformed child ends the whole query, since without its length the next sibling cannot
      // be located.
      if (!ReadNode(block, at, node.end, child)) return std::nullopt;
      if (KeyEquals(child.key, part)) {
        // This replaces the parent that the loop condition reads, so the break has to follow at
        // once.
        node = std::move(child);
        found = true;
        break;
      }
      // Siblings are aligned relative to the parent's start: with a parent at 0, a child that ends
      // at 90 is followed by one at 92.
      at = node.begin + Align4(child.end - node.begin);
    }
    if (!found) return std::nullopt;
  }
  return block.subspan(node.value, node.value_bytes);
}

std::string VersionString(const std::string& key) {
  std::span<const BYTE> block = ResourceBytes(nullptr, MAKEINTRESOURCE(1), RT_VERSION);
  if (block.empty()) return {};
  // The first string table of StringFileInfo.
  Node root, string_info, table;
  if (!ReadNode(block, 0, block.size(), root)) return {};
  // StringFileInfo need not be the first child, so the root's children are searched in order.
  for (std::size_t at = root.children; at + 6 <= root.end;) {
    Node child;
    if (!ReadNode(block, at, root.end, child)) return {};
    if (KeyEquals(child.key, "StringFileInfo")) {
      Node first;
      if (!ReadNode(block, child.children, child.end, first)) return {};
      // The first table's key becomes a path part, so the language of that table is taken whatever
      // it is.
      auto value = QueryVersionValue(block.subspan(0, root.end),
                                     "\\StringFileInfo\\" + Ascii(first.key) + "\\" + key);
      if (!value) return {};
      // Decoding stops at the terminator, so padding counted in the value does not reach the
      // result.
      return DecodeUtf16Le(*value).utf8;
    }
    at = root.begin + Align4(child.end - root.begin);
  }
  return {};
}

std::string VersionNumber() {
  std::span<const BYTE> block = ResourceBytes(nullptr, MAKEINTRESOURCE(1), RT_VERSION);
  if (block.empty()) return {};
  auto fixed = QueryVersionValue(block, "\\");
  // VS_FIXEDFILEINFO: signature, structure version, file version (MS, LS), product version
  // (MS, LS), each a little-endian DWORD.
  constexpr std::uint32_t kSignature = 0xFEEF04BD;
  // The fields read below end with the DWORD at offset 20, hence 24 bytes.
  if (!fixed || fixed->size() < 24) return {};
  auto dword = [&](std::size_t at) {
    return static_cast<std::uint32_t>(Le16(&(*fixed)[at])) |
           static_cast<std::uint32_t>(Le16(&(*fixed)[at + 2])) << 16;
  };
  if (dword(0) != kSignature) return {};
  // These are the product version's two halves. An ms of 0x00010002 and an ls of 0x00030004 print
  // as 1.2.3.4.
  const std::uint32_t ms = dword(16), ls = dword(20);
  return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." +
         std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFF);
}

}  // namespace wevo::user
