// Lookup by binary search over the sorted keys and one-shot Brotli decoding into a buffer of the
// recorded size; a stream that fails or decodes to another size is treated as absent.
#include "ravik/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace ravik {

std::optional<Bytes> AssetTable::decode(const AssetEntry& entry) const {
  if (entry.offset > data_.size() || entry.compressed_size > data_.size() - entry.offset) return std::nullopt;
  Bytes out(entry.size);
  std::size_t decoded = out.size();
  const auto result = BrotliDecoderDecompress(entry.compressed_size, data_.data() + entry.offset, &decoded, out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size) return std::nullopt;
  return out;
}

std::optional<Bytes> AssetTable::get(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == entries_.end() || it->key != key) return std::nullopt;
  return decode(*it);
}

void AssetTable::for_each(const std::function<void(std::string_view, const Bytes&)>& visit) const {
  for (const AssetEntry& entry : entries_) {
    if (auto bytes = decode(entry)) visit(entry.key, *bytes);
  }
}

}  // namespace ravik
