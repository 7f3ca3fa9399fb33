#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

// Row-major matrix of 32-bit floats: one row per time stamp, one column per tag.
// It may have zero rows and k columns.
class FloatMatrix {
public:
    FloatMatrix() = default;
    FloatMatrix(std::size_t rows, std::size_t cols,
                float fill = std::numeric_limits<float>::quiet_NaN())
        : rows_(rows), cols_(cols), data_(rows * cols, fill) {}

    std::size_t rows() const { return rows_; }
    std::size_t cols() const { return cols_; }
    bool empty() const { return data_.empty(); }

    float& at(std::size_t row, std::size_t col) { return data_[row * cols_ + col]; }
    float at(std::size_t row, std::size_t col) const { return data_[row * cols_ + col]; }
    float* rowPtr(std::size_t row) { return data_.data() + row * cols_; }
    const float* rowPtr(std::size_t row) const { return data_.data() + row * cols_; }
    float* data() { return data_.data(); }
    const float* data() const { return data_.data(); }

    bool operator==(const FloatMatrix& o) const;
    bool operator!=(const FloatMatrix& o) const { return !(*this == o); }

private:
    std::size_t rows_ = 0;
    std::size_t cols_ = 0;
    std::vector<float> data_;
};

// A column of a FloatMatrix seen in place (stride = the matrix's column count).
template <typename T>
class StridedView {
public:
    StridedView() = default;
    StridedView(T* first, std::size_t size, std::size_t stride)
        : first_(first), size_(size), stride_(stride) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) const { return first_[i * stride_]; }

    std::vector<float> toVector() const
    {
        std::vector<float> out(size_);
        for (std::size_t i = 0; i < size_; ++i)
            out[i] = (*this)[i];
        return out;
    }

private:
    T* first_ = nullptr;
    std::size_t size_ = 0;
    std::size_t stride_ = 1;
};

using ColumnView = StridedView<const float>;
using MutableColumnView = StridedView<float>;

inline ColumnView columnOf(const FloatMatrix& m, std::size_t col)
{
    if (col >= m.cols() || m.rows() == 0)
        return {};
    return {m.data() + col, m.rows(), m.cols()};
}

inline MutableColumnView mutableColumnOf(FloatMatrix& m, std::size_t col)
{
    if (col >= m.cols() || m.rows() == 0)
        return {};
    return {m.data() + col, m.rows(), m.cols()};
}

// Equal shape and equal elements, NaN equal to NaN (held data compared with a fresh read).
inline bool FloatMatrix::operator==(const FloatMatrix& o) const
{
    if (rows_ != o.rows_ || cols_ != o.cols_)
        return false;
    for (std::size_t i = 0; i < data_.size(); ++i) {
        const float a = data_[i], b = o.data_[i];
        if (!(a == b || (std::isnan(a) && std::isnan(b))))
            return false;
    }
    return true;
}
