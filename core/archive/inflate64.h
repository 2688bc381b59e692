#pragma once
// A streaming inflater for raw DEFLATE data, and for Deflate64 (zip method 9):
// DEFLATE with a 64 KiB window, distance codes 30 and 31 and a length code 285
// that takes 16 extra bits. The compressed bytes are all in memory; the
// decoded bytes come out in pieces of the caller's size.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace tarnwick::core {

class Inflater {
 public:
  Inflater(std::span<const std::uint8_t> input, bool deflate64);

  // Decodes up to out.size() bytes; 0 once the final block has ended. An error
  // (corrupt or truncated data) is final.
  std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out);

  // Input bytes consumed so far (whole bytes; meaningful once the stream ended).
  std::size_t consumed() const { return pos_ - bitcount_ / 8; }
  bool finished() const { return state_ == State::Done; }

  struct Huffman {
    // Fast lookup by the next 9 bits: symbol << 4 | length, 0 when longer.
    std::array<std::uint16_t, 512> fast{};
    std::array<std::uint16_t, 16> count{};
    std::vector<std::uint16_t> symbol;
  };

 private:
  enum class State { Header, Stored, Codes, Done, Failed };

  std::uint32_t bits(unsigned n);
  int decode(const Huffman& h);
  void start_block();
  void read_dynamic_tables();
  void put(std::uint8_t byte) {
    window_[window_pos_ & window_mask] = byte;
    ++window_pos_;
  }

  static constexpr std::size_t window_mask = 0xFFFF;

  std::span<const std::uint8_t> input_;
  std::size_t pos_ = 0;
  std::uint64_t bitbuf_ = 0;
  unsigned bitcount_ = 0;
  bool deflate64_;
  bool last_ = false;
  State state_ = State::Header;
  std::string error_;
  std::size_t stored_left_ = 0;
  std::size_t copy_left_ = 0;
  std::size_t copy_distance_ = 0;
  std::uint64_t window_pos_ = 0;  // bytes decoded so far
  std::vector<std::uint8_t> window_;
  Huffman lit_;
  Huffman dist_;
};

}  // namespace tarnwick::core
