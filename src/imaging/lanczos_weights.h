#pragma once
// Lanczos-3 weights and the column pass shared by the whole-image resample and the region
// resample, so both give the same pixels.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace mw::detail {

// Weights are 14-bit fixed point: plenty for 8-bit output and small enough that a sum over the
// widest kernel of 255 * weight stays far inside 32 bits.
constexpr int kLanczosWeightBits = 14;
constexpr int32_t kLanczosOne = 1 << kLanczosWeightBits;

// Taps of one output position: `count` source indices from `first`, their weights at
// weights[offset .. offset + count).
struct LanczosTaps {
    int first = 0;
    int count = 0;
    size_t offset = 0;
};

struct LanczosWeights {
    std::vector<LanczosTaps> taps;
    std::vector<int16_t> weights;
    int maxCount = 0;
};

// Weights for mapping `inSize` samples onto `outSize`. When shrinking, the kernel is stretched
// by the factor so every source sample contributes (antialiasing). Taps that fall outside the
// source are dropped and the rest renormalised; the fixed-point weights are then nudged so
// they sum to exactly kLanczosOne, which keeps a constant signal exactly constant.
LanczosWeights makeLanczos3Weights(int inSize, int outSize);

// The horizontal pass over one row, with the layout the vector code reads when the row is wide
// enough: the weights of makeLanczos3Weights, the same pixels either way.
struct LanczosRowFilter;
std::shared_ptr<const LanczosRowFilter> makeLanczosRowFilter(int inSize, int outSize);
// The source pixels [first, last) that outputs [o0, o1) read.
std::pair<int, int> rowFilterSpan(const LanczosRowFilter& f, int o0, int o1);
// Outputs [o0, o1) of a row into out[0 ..); `in` holds the source pixels from `inFirst` on
// (at least rowFilterSpan's).
void filterRowRange(const LanczosRowFilter& f, const uint8_t* in, int inFirst, uint8_t* out, int o0, int o1);

// One output row from `count` input rows and their weights (`rows` are bytes of equal length):
// sums rounded and clamped to 8 bits, vectorised where the processor allows.
void filterColumnRows(const uint8_t* const* rows, const int16_t* w, int count, uint8_t* out, size_t bytes);

// The horizontally filtered source rows the vertical pass reads, `rows` of them (the widest
// vertical kernel), source row sy in slot sy % rows: the one ring behind the whole-image
// resample, the region resample and the row stream. A row is made by `make(sy, slot)`, which
// fills the slot (`bytes` long) and returns it, or returns the row where it already lies.
class FilteredRowRing {
public:
    FilteredRowRing(int rows, size_t bytes)
        : m_slots(rows < 1 ? 1 : rows), m_bytes(bytes), m_data(size_t(m_slots) * bytes),
          m_held(size_t(m_slots), -1), m_at(size_t(m_slots), nullptr), m_taps(size_t(m_slots))
    {
    }

    // Source row sy, made unless the ring holds it.
    template <typename Make>
    const uint8_t* row(int sy, const Make& make)
    {
        const size_t slot = size_t(sy % m_slots);
        if (m_held[slot] != sy) {
            m_at[slot] = make(sy, m_data.data() + slot * m_bytes);
            m_held[slot] = sy;
        }
        return m_at[slot];
    }
    // Output row of the vertical pass with taps t (weights w) into out, `bytes` long.
    template <typename Make>
    void filterColumn(const LanczosTaps& t, const int16_t* w, uint8_t* out, const Make& make)
    {
        if (size_t(t.count) > m_taps.size())
            m_taps.resize(size_t(t.count));
        for (int k = 0; k < t.count; ++k)
            m_taps[size_t(k)] = row(t.first + k, make);
        filterColumnRows(m_taps.data(), w + t.offset, t.count, out, m_bytes);
    }

private:
    int m_slots;
    size_t m_bytes;
    std::vector<uint8_t> m_data;
    std::vector<int> m_held;            // source row in each slot, -1 for none
    std::vector<const uint8_t*> m_at;   // where that row lies (its slot, or the source itself)
    std::vector<const uint8_t*> m_taps;
};

} // namespace mw::detail
