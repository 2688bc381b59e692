/*
 * Decodes DEFLATE or Deflate64 as a state machine driven by read. In Header, start_block reads the
 * next block's header; Stored copies raw bytes; Codes decodes symbols through the lit_ and dist_
 * tables made by build. A pending match waits in copy_left_ and copy_distance_ and is drawn from
 * the 64 KiB ring window_, which put fills with every output byte. bits and decode share bitbuf_
 * and bitcount_, and errors are thrown as Failure and caught once in read.
 */
#include "core/archive/inflate64.h"

#include <algorithm>
#include <cstring>

namespace tarnwick::core {

namespace {

struct Failure {
  const char* text;
};

// Length symbols 257 to 285 index these by symbol - 257: the length is the base plus that many
// extra bits. Distance codes use their own pair the same way.
constexpr std::array<std::uint16_t, 29> length_base{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> length_extra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint32_t, 32> distance_base{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,   193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> distance_extra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3, 4, 4, 5, 5, 6, 6,
                                                      7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr std::array<std::uint8_t, 19> length_order{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// DEFLATE sends a Huffman code first bit first, while bits() reads from the low end, so codes are
// reversed before going into the fast table. For example, code 110 of length 3 becomes 011.
std::uint32_t reverse_bits(std::uint32_t code, unsigned length) {
  std::uint32_t out = 0;
  for (unsigned i = 0; i < length; ++i) {
    out = (out << 1) | (code & 1);
    code >>= 1;
  }
  return out;
}

// Builds the canonical code of these lengths. An over-subscribed set is an
// error; an incomplete one is accepted (unused codes fail when met).
void build(Inflater::Huffman& h, const std::uint8_t* lengths, std::size_t n) {
  h.count.fill(0);
  h.fast.fill(0);
  for (std::size_t i = 0; i < n; ++i) ++h.count[lengths[i]];
  h.count[0] = 0;
  // left counts the unused codes of each length. It doubles per length and loses one per symbol of
  // that length, so lengths {1,1,1} give 2 - 3 = -1 and are refused.
  int left = 1;
  for (int len = 1; len < 16; ++len) {
    left <<= 1;
    left -= h.count[len];
    if (left < 0) throw Failure{"invalid Huffman code lengths"};
  }
  std::array<std::uint16_t, 16> offset{};
  // offset[len] is where symbols of length len start in `symbol`. This sorts `symbol` by length,
  // then by symbol number, which is the canonical order decode depends on.
  for (int len = 1; len < 15; ++len) offset[len + 1] = offset[len] + h.count[len];
  h.symbol.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    if (lengths[i] != 0) h.symbol[offset[lengths[i]]++] = static_cast<std::uint16_t>(i);
  // The fast table: canonical codes of 9 bits or fewer, bit-reversed.
  std::uint32_t code = 0;
  std::size_t index = 0;
  for (unsigned len = 1; len <= 9; ++len) {
    for (unsigned k = 0; k < h.count[len]; ++k, ++code, ++index) {
      const std::uint32_t rev = reverse_bits(code, len);
      // Every 9-bit index whose low len bits equal the reversed code maps to it, so a 3-bit code
      // fills 64 slots, 8 apart. Slots stay 0 only for longer or unused codes.
      for (std::uint32_t i = rev; i < 512; i += 1u << len)
        h.fast[i] = static_cast<std::uint16_t>(h.symbol[index] << 4 | len);
    }
    code <<= 1;
  }
}

}  // namespace

Inflater::Inflater(std::span<const std::uint8_t> input, bool deflate64)
    : input_(input), deflate64_(deflate64), window_(window_mask + 1) {}

std::uint32_t Inflater::bits(unsigned n) {
  while (bitcount_ < n) {
    // Running out of input in the middle of a read is an error, never a short result.
    if (pos_ >= input_.size()) throw Failure{"unexpected end of compressed data"};
    bitbuf_ |= static_cast<std::uint64_t>(input_[pos_++]) << bitcount_;
    bitcount_ += 8;
  }
  const std::uint32_t out = static_cast<std::uint32_t>(bitbuf_ & ((std::uint64_t{1} << n) - 1));
  bitbuf_ >>= n;
  bitcount_ -= n;
  return out;
}

int Inflater::decode(const Huffman& h) {
  // Fill the bit buffer as far as the input allows, then try the fast table.
  while (bitcount_ <= 56 && pos_ < input_.size()) {
    bitbuf_ |= static_cast<std::uint64_t>(input_[pos_++]) << bitcount_;
    bitcount_ += 8;
  }
  // Bits past the end of the input are zero, so even with fewer than 9 bits buffered a code that
  // fits is found. A longer code fails the length check.
  const std::uint16_t entry = h.fast[bitbuf_ & 511];
  if (entry != 0) {
    const unsigned len = entry & 15;
    if (len > bitcount_) throw Failure{"unexpected end of compressed data"};
    bitbuf_ >>= len;
    bitcount_ -= len;
    return entry >> 4;
  }
  // A longer code: walk it bit by bit.
  int code = 0, first = 0, index = 0;
  std::uint64_t buf = bitbuf_;
  for (unsigned len = 1; len < 16; ++len) {
    if (len > bitcount_) throw Failure{"unexpected end of compressed data"};
    code |= static_cast<int>(buf & 1);
    buf >>= 1;
    const int count = h.count[len];
    // Codes of each length are consecutive from first, so code < first + count places the code
    // among them, at index + (code - first). An incomplete table can run the loop out and fail.
    if (code - count < first) {
      bitbuf_ >>= len;
      bitcount_ -= len;
      return h.symbol[index + (code - first)];
    }
    index += count;
    first += count;
    first <<= 1;
    code <<= 1;
  }
  throw Failure{"invalid Huffman code"};
}

void Inflater::read_dynamic_tables() {
  const unsigned nlen = bits(5) + 257;
  const unsigned ndist = bits(5) + 1;
  const unsigned ncode = bits(4) + 4;
  // Five bits allow up to 288 literal/length codes and 32 distance codes. More than 286
  // literal/length codes is refused, and so is more than 30 distance codes outside Deflate64.
  if (nlen > 286 || (!deflate64_ && ndist > 30)) throw Failure{"too many length or distance codes"};
  std::array<std::uint8_t, 320> lengths{};
  for (unsigned i = 0; i < ncode; ++i) lengths[length_order[i]] = static_cast<std::uint8_t>(bits(3));
  Huffman code_lengths;
  build(code_lengths, lengths.data(), 19);
  // Both tables' lengths are read as one run into the cleared buffer, so a repeat may cross from
  // literal lengths into distance lengths.
  lengths.fill(0);
  unsigned index = 0;
  while (index < nlen + ndist) {
    const int symbol = decode(code_lengths);
    if (symbol < 16) {
      lengths[index++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t value = 0;
    unsigned repeat = 0;
    // Symbol 16 repeats the previous length 3 to 6 times; 17 and 18 repeat zero 3 to 10 and 11 to
    // 138 times.
    if (symbol == 16) {
      if (index == 0) throw Failure{"repeated length with no first length"};
      value = lengths[index - 1];
      repeat = 3 + bits(2);
    } else if (symbol == 17) {
      repeat = 3 + bits(3);
    } else {
      repeat = 11 + bits(7);
    }
    if (index + repeat > nlen + ndist) throw Failure{"too many code lengths"};
    while (repeat--) lengths[index++] = value;
  }
  // Without a code for symbol 256 the block could never end.
  if (lengths[256] == 0) throw Failure{"no end-of-block code"};
  build(lit_, lengths.data(), nlen);
  build(dist_, lengths.data() + nlen, ndist);
}

void Inflater::start_block() {
  last_ = bits(1) != 0;
  switch (bits(2)) {
    case 0: {
      // Stored: skip to a byte boundary, then LEN and its complement.
      bits(bitcount_ % 8);
      const std::uint32_t len = bits(16);
      const std::uint32_t nlen = bits(16);
      if (len != (~nlen & 0xFFFF)) throw Failure{"invalid stored block lengths"};
      stored_left_ = len;
      state_ = State::Stored;
      break;
    }
    case 1: {
      std::array<std::uint8_t, 320> lengths{};
      // The fixed code also gives lengths to distance codes 30 and 31; read turns those away
      // unless the stream is Deflate64.
      std::fill_n(lengths.begin(), 144, 8);
      std::fill_n(lengths.begin() + 144, 112, 9);
      std::fill_n(lengths.begin() + 256, 24, 7);
      std::fill_n(lengths.begin() + 280, 8, 8);
      std::fill_n(lengths.begin() + 288, 32, 5);
      build(lit_, lengths.data(), 288);
      build(dist_, lengths.data() + 288, 32);
      state_ = State::Codes;
      break;
    }
    case 2:
      read_dynamic_tables();
      state_ = State::Codes;
      break;
    default: throw Failure{"invalid block type"};
  }
}

std::expected<std::size_t, std::string> Inflater::read(std::span<std::uint8_t> out) {
  if (state_ == State::Failed) return std::unexpected(error_);
  std::size_t o = 0;
  try {
    while (o < out.size()) {
      // A match may outlast the caller's buffer, and its rest resumes here. Bytes are copied one
      // at a time, so a distance shorter than the length repeats new output: distance 1, length 5
      // repeats the last byte five times.
      if (copy_left_ > 0) {
        const std::size_t n = std::min(copy_left_, out.size() - o);
        for (std::size_t i = 0; i < n; ++i) {
          const std::uint8_t b = window_[(window_pos_ - copy_distance_) & window_mask];
          put(b);
          out[o++] = b;
        }
        copy_left_ -= n;
        continue;
      }
      switch (state_) {
        case State::Header:
          // last_ belongs to the block that just ended. Once it is set, every later read returns
          // 0.
          if (last_) {
            state_ = State::Done;
            break;
          }
          start_block();
          break;
        case State::Stored: {
          if (stored_left_ == 0) {
            state_ = State::Header;
            break;
          }
          // Whole bytes still held in the bit buffer come first.
          while (stored_left_ > 0 && o < out.size() && bitcount_ >= 8) {
            const auto b = static_cast<std::uint8_t>(bits(8));
            put(b);
            out[o++] = b;
            --stored_left_;
          }
          // n is 0 when the output is full, the block is done or the input is exhausted. Only the
          // last case is an error.
          const std::size_t n = std::min({stored_left_, out.size() - o, input_.size() - pos_});
          if (n == 0 && stored_left_ > 0 && o < out.size()) throw Failure{"unexpected end of compressed data"};
          for (std::size_t i = 0; i < n; ++i) {
            put(input_[pos_ + i]);
            out[o + i] = input_[pos_ + i];
          }
          pos_ += n;
          o += n;
          stored_left_ -= n;
          break;
        }
        case State::Codes: {
          const int symbol = decode(lit_);
          if (symbol < 256) {
            const auto b = static_cast<std::uint8_t>(symbol);
            put(b);
            out[o++] = b;
          } else if (symbol == 256) {
            state_ = State::Header;
          } else {
            const int code = symbol - 257;
            if (code >= 29) throw Failure{"invalid literal/length code"};
            std::size_t length = 0;
            // In Deflate64, symbol 285 takes 16 extra bits, giving lengths 3 to 65538.
            if (code == 28 && deflate64_) length = 3 + bits(16);
            else length = length_base[code] + bits(length_extra[code]);
            const int dcode = decode(dist_);
            if (dcode >= (deflate64_ ? 32 : 30)) throw Failure{"invalid distance code"};
            const std::size_t distance = distance_base[dcode] + bits(distance_extra[dcode]);
            // window_pos_ counts every byte decoded, so a distance reaching before the first
            // output byte is refused.
            if (distance > window_pos_) throw Failure{"invalid distance too far back"};
            copy_left_ = length;
            copy_distance_ = distance;
          }
          break;
        }
        case State::Done: return o;
        case State::Failed: return std::unexpected(error_);
      }
    }
  } catch (const Failure& f) {
    state_ = State::Failed;
    error_ = f.text;
    return std::unexpected(error_);
  }
  return o;
}

}  // namespace tarnwick::core
