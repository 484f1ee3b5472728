// base/maxplus: max-plus algebra: time values with minus infinity (mptype.h), vectors and matrices.
//
// Max-plus vectors, square matrices and collections of equally long vectors.
// A matrix stores its N x N entries row-major in one flat vector (entry
// (r, c) at N * r + c); a new matrix holds MP_MINUSINFINITY everywhere.
// Operations that return a vector or matrix create it with new; the caller
// owns the result. Preconditions named in the comments are the caller's to
// keep; errors are CExceptions with fixed texts.
#ifndef RYVO_BASE_MAXPLUS_MPMATRIX_H
#define RYVO_BASE_MAXPLUS_MPMATRIX_H

#include <cstdint>
#include <memory>
#include <vector>

#include "base/maxplus/mptype.h"
#include "base/string/cstring.h"

namespace MaxPlus
{
class Vector
{
public:
    explicit Vector(unsigned int size = 0, MPTime value = MP_MINUSINFINITY);
    explicit Vector(const std::vector<MPTime> &values);
    Vector(const Vector &other) = default;
    // Copies the elements; throws when the sizes differ.
    Vector &operator=(const Vector &other);

    unsigned int getSize() const { return static_cast<unsigned int>(elems.size()); }
    // i < getSize().
    MPTime get(unsigned int i) const { return elems[i]; }
    // Grows the vector (new elements 0) when i is beyond its end.
    void put(unsigned int i, MPTime t);

    // Negates every element in index order; an element equal to
    // MP_MINUSINFINITY stops it with an exception, the earlier ones negated.
    void negate();
    // The largest element (the norm); MP_MINUSINFINITY for an empty vector.
    MPTime largestEntry() const;
    // Subtracts the norm from every element and returns the norm.
    MPTime normalize();

    Vector *add(MPTime t) const;
    void add(MPTime t, Vector *result) const;
    Vector *add(const Vector *vecB) const;
    void add(const Vector *vecB, Vector *result) const;
    void maximum(const Vector *vecB, Vector *result) const;

    // Each element times scale, followed by a blank.
    void toString(CString &out, double scale = 1.0) const;
    // The first smallest element that is not minus infinity and its position;
    // MP_MINUSINFINITY and getSize() + 1 when there is none.
    MPTime smallestFiniteEntry(unsigned int *index = nullptr) const;
    // Same size and every element within MP_EPSILON of other's.
    bool equalsWithin(const Vector &other) const;

    // The elements as one contiguous array, for the hot loops of the analyses.
    const MPTime *data() const { return elems.data(); }
    MPTime *data() { return elems.data(); }

private:
    std::vector<MPTime> elems;
};

class Matrix
{
public:
    // Throws CException, before allocating, when the entries would not fit
    // in the memory the process may use (base/system/resources.h).
    explicit Matrix(unsigned int size);

    // The memory the entries of a size x size matrix take; UINT64_MAX when
    // that does not fit in 64 bits.
    static uint64_t bytesFor(unsigned int size)
    {
        const uint64_t entries = uint64_t(size) * size;
        return entries > UINT64_MAX / sizeof(MPTime) ? UINT64_MAX : entries * sizeof(MPTime);
    }

    unsigned int getSize() const { return size; }
    MPTime get(unsigned int row, unsigned int column) const;
    void put(unsigned int row, unsigned int column, MPTime t);

    // Copies B into the block whose top-left corner is (top, left); the
    // block must fit inside this matrix.
    void insertAt(unsigned int top, unsigned int left, const Matrix *B);

    // The max-plus product of this matrix and v.
    Vector *mpmultiply(const Vector &v) const;
    // The same product into a vector of size N, without allocating.
    void mpmultiply(const Vector &v, Vector &result) const;
    Matrix *duplicate() const;
    Matrix *transposed() const;
    // The K x K matrix of the given rows and columns, in the given order.
    Matrix *restrictTo(const std::vector<unsigned int> &indices) const;

    Matrix *add(MPTime t) const;
    void add(MPTime t, Matrix *result) const;
    void maximum(const Matrix *B, Matrix *result) const;

    // Row by row, each entry times scale followed by a blank, each row ended
    // by a newline.
    void toString(CString &out, double scale = 1.0) const;

    // Entry (j, i) of the result is the weight of the heaviest path from j
    // to i (with zeroDiagonal, at least 0 on the diagonal). A diagonal entry
    // above threshold writes the closure to standard output and throws
    // "Positive cycle!".
    Matrix *longestPathClosure(MPTime threshold, bool zeroDiagonal) const;
    Matrix *plusClosure(MPTime threshold) const { return longestPathClosure(threshold, false); }
    Matrix *starClosure(MPTime threshold) const { return longestPathClosure(threshold, true); }

    MPTime largestMagnitudeEntry() const;
    MPTime smallestFiniteEntry() const;

private:
    unsigned int size;
    std::vector<MPTime> entries;
};

// Vectors of one length (oneVectorSize). The collection owns its vectors.
class VectorCollection
{
public:
    explicit VectorCollection(unsigned int oneVectorSize) : oneVectorSize(oneVectorSize) {}

    unsigned int getOneVectorSize() const { return oneVectorSize; }
    unsigned int getSize() const { return static_cast<unsigned int>(vectors.size()); }
    Vector *get(unsigned int i) const { return vectors[i].get(); }
    // Appends a copy of v; throws when v's length is not oneVectorSize.
    void addVector(const Vector &v);

    void toString(CString &out, double scale = 1.0) const;
    // True when some vector of the collection differs from x by an amount
    // that varies by at most threshold over the finite positions, and both
    // are minus infinity at the same positions.
    bool containsSimilar(const Vector &x, double threshold) const;

private:
    unsigned int oneVectorSize;
    std::vector<std::unique_ptr<Vector>> vectors;
};
} // namespace MaxPlus

#endif
