// The table of embedded front-end files: each file Brotli-compressed, kept in the executable's
// read-only data, found by its key (its path below the front-end folder with a leading "/"). Every
// `get` decompresses anew into a buffer of its own; an entry that does not decode counts as missing.
// Read-only, so any number of threads may use it at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "ravik/call.hpp"

namespace ravik {

struct AssetEntry {
  std::string_view key;
  // Where the compressed bytes lie in the table's data, and the size they decompress to.
  std::uint64_t offset;
  std::uint64_t compressed_size;
  std::uint64_t size;
};

class AssetTable {
 public:
  // `entries` sorted by key; the compressed bytes of each lie in `data`.
  AssetTable(std::span<const AssetEntry> entries, std::span<const std::uint8_t> data)
      : entries_(entries), data_(data) {}

  std::optional<Bytes> get(std::string_view key) const;
  void for_each(const std::function<void(std::string_view key, const Bytes& bytes)>& visit) const;
  std::size_t size() const { return entries_.size(); }
  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  std::optional<Bytes> decode(const AssetEntry& entry) const;

  std::span<const AssetEntry> entries_;
  std::span<const std::uint8_t> data_;
};

}  // namespace ravik
